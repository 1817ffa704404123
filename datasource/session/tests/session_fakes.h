// Scripted stand-ins of everything the scan session reaches: a device that
// answers option statuses from a script and logs its calls, the data
// source's TWAIN side, the main dialog, the message boxes and the clock.
#pragma once

#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data_source.h"
#include "progress_meter.h"
#include "scan_context.h"
#include "scan_session.h"
#include "session_ports.h"

namespace qv {
namespace session_test {

// Lets a scan session run with no hardware, windows or real waiting: each fake answers from public
// fields that a test sets beforehand, and most keep counters or lists to read afterwards.
// SessionRig joins the fakes to a ScanContext, ProgressMeter, MessageRoutine and ScanSession.
// OpenScanner copies the device's fields into the scan record, so they must be set before Open.
// Scripted answers are used up from the front, one per call, and then fall back to a fixed
// default.
class ScriptedDevice : public PmDevice {
 public:
  // What the device module writes at open.
  int commandLevel = 7;
  int optionUnit = 2;
  uint8_t adfPresent = 0, duplexPresent = 0;
  int32_t flatbedWidth = 850, flatbedHeight = 1169;
  int32_t optionWidth = 0, optionHeight = 0;
  std::vector<uint32_t> resolutions = {300, 600, 1200};
  // Option statuses answered in turn; 0 once the script is used up.
  std::deque<int> statuses;
  // With paperRc 0, GetScanPaperSize writes this width and height; any other value is returned
  // with the caller's variables left untouched.
  int paperRc = 0, paperWidth = 0, paperHeight = 0;
  std::vector<std::string> calls;

  // Matches the whole entry, number included: after EnableOption(1) and EnableOption(0),
  // Count("enable1") is 1 and Count("enable") is 0.
  int Count(const std::string& call) const {
    int n = 0;
    for (const auto& c : calls) n += c == call;
    return n;
  }

  bool ModulePresent() override { return true; }
  bool OpenScanner(ScanRecord* r) override {
    r->commandLevel = commandLevel;
    r->optionUnit = optionUnit;
    // Only unit 2 gives a single source; a test that needs two must change optionUnit before
    // opening.
    r->sourceCount = optionUnit == 2 ? 1 : 2;
    r->flatbedMaxWidth = flatbedWidth;
    r->flatbedMaxHeight = flatbedHeight;
    r->optionMaxWidth = optionWidth;
    r->optionMaxHeight = optionHeight;
    r->halftoneCount = 10;
    for (size_t i = 0; i < resolutions.size() && i < 32; ++i) r->resolutionList[i] = resolutions[i];
    r->resolutionCount = static_cast<int32_t>(resolutions.size());
    r->adfPresent = adfPresent;
    r->duplexPresent = duplexPresent;
    return true;
  }
  void CloseScanner() override {}
  int GetScanError() override { return 0; }
  void AbortScan() override { calls.push_back("abort"); }
  int Reset() override { calls.push_back("reset"); return 1; }
  int EnableOption(int on) override {
    calls.push_back("enable" + std::to_string(on));
    return 1;
  }
  // The unit is logged but does not choose the answer, so one script serves calls for different
  // units in the order they arrive.
  int GetOptionStatus(int unit) override {
    calls.push_back("status" + std::to_string(unit));
    if (statuses.empty()) return 0;
    int s = statuses.front();
    statuses.pop_front();
    return s;
  }
  int Eject() override { calls.push_back("eject"); return 1; }
  int Feed() override { calls.push_back("feed"); return 1; }
  int GetScannerName(char* name) override {
    // Sixteen characters, padded with blanks, and the terminator make 17 bytes; the caller's
    // buffer must hold them all.
    std::memcpy(name, "SCRIPTED        ", 17);
    return 1;
  }
  int GetScanPaperSize(int, int* w, int* h) override {
    calls.push_back("paper");
    if (paperRc == 0) {
      *w = paperWidth;
      *h = paperHeight;
    }
    return paperRc;
  }
  // Succeeds at once: only status is written, and the progress callback is not called.
  // AcquireImage likewise leaves the buffer as it was.
  void InitAcquire(int, AcquireProgressProc, InitAcquireResult* out) override { out->status = 1; }
  void AcquireImage(uint8_t*, uint32_t, AcquireResult* out) override { out->status = 1; }
  // Echoes the requested focus cut to 8 bits, so 256 would come back as 0.
  uint8_t SetFocus(int, int focus) override {
    calls.push_back("focus");
    return static_cast<uint8_t>(focus);
  }
};

class FakeHost : public ScanHost {
 public:
  bool uiShown = false, uiCreated = false;
  int32_t state = kStateEnabled;
  int transferReady = 0, released = 0;
  uintptr_t previewObject = 0x5000;
  bool previewOk = true;
  std::function<void()> onPreview;  // runs in place of the transfer
  std::vector<uintptr_t> freed;

  bool UiShown() override { return uiShown; }
  bool UiCreated() override { return uiCreated; }
  int32_t State() override { return state; }
  void SetState(int32_t s) override { state = s; }
  // Moves the state as well as counting, so code that reads State() right after this call sees the
  // transfer as ready.
  void TransferReady() override {
    ++transferReady;
    state = kStateTransferReady;
  }
  void ReleasePostProcessing() override { ++released; }
  uintptr_t PreviewObjectImage() override { return previewObject; }
  bool TransferPreview() override {
    // Runs before previewOk is read, so the callback can still decide the result of this very
    // call.
    if (onPreview) onPreview();
    return previewOk;
  }
  // Keeps handles in the order they were freed; one freed twice appears twice.
  void FreeGlobal(uintptr_t h) override { freed.push_back(h); }
};

class FakeDialog : public DialogNotifier {
 public:
  bool exists = false;
  std::vector<std::pair<int, int>> notifications;
  int batchNext = 0;
  bool Found() override { return exists; }
  // Recorded even while exists is false, which shows a caller that did not ask Found first.
  void ScanNotify(int w, int l) override { notifications.push_back({w, l}); }
  void BatchScanNext() override { ++batchNext; }
};

class ScriptedBoxes : public MessageBoxes {
 public:
  std::vector<int> errors, notices, asked;
  std::deque<bool> retryAnswers;  // false once used up
  void ShowError(int id) override { errors.push_back(id); }
  void ShowNotice(int id) override { notices.push_back(id); }
  // The id is recorded even when no answer is left. With answers {true, false}, the first call
  // retries, and the second and later ones do not.
  bool AskRetry(int id) override {
    asked.push_back(id);
    if (retryAnswers.empty()) return false;
    bool r = retryAnswers.front();
    retryAnswers.pop_front();
    return r;
  }
};

class FakeColor : public ColorSetup {
 public:
  int model = 0, neutral = 0;
  bool profile = true;
  void ModelCoefficients(ScanRecord&) override { ++model; }
  void NeutralCoefficients(ScanRecord&) override { ++neutral; }
  bool ProfileAvailable(ScanRecord&) override { return profile; }
};

// Notes each requested delay and returns at once, so a test can check the waits without spending
// them.
class FakeWaiter : public Waiter {
 public:
  std::vector<int> waits;
  void WaitMs(int ms) override { waits.push_back(ms); }
};

class FakeStrings : public StringTable {
 public:
  std::string Text(int id) override {
    static const std::map<int, std::string> kTexts = {
        {14, "Aborting"},        {15, "Scanning in Progress"}, {16, "Scanning Page "},
        {17, "Pre-scanning in Progress"}, {20, "Scanning frame "}, {21, "in progress"},
        {160, "Processing data. Please wait..."}, {200, "Scanner is warming up. Please wait..."},
        {5, "ORVEX Quiral Scan FB"}};
    auto it = kTexts.find(id);
    return it == kTexts.end() ? std::string() : it->second;
  }
};

class FakeMeterWindow : public MeterWindow {
 public:
  MainDialog main = MainDialog::kNone;
  // Handed out by each Create; set it to 0 to play a window that could not be created.
  uint32_t nextWindow = 0x700;
  std::vector<std::string> log;
  std::vector<int> bars;
  // Last text from either SetStatus or ShowProcessing; the two are not told apart.
  std::string status;
  // Run inside Pump: what the user does while the scan runs.
  std::function<void()> onPump;

  MainDialog FindMainDialog() override { return main; }
  uint32_t Create(bool owned) override {
    log.push_back(owned ? "create owned" : "create");
    return nextWindow;
  }
  void Destroy(uint32_t) override { log.push_back("destroy"); }
  void EnableMainDialog(bool e) override { log.push_back(e ? "enable main" : "disable main"); }
  // Logged before the callback runs, so whatever the callback adds to the log comes after its
  // "pump".
  void Pump(uint32_t) override {
    log.push_back("pump");
    if (onPump) onPump();
  }
  void DrawBar(uint32_t, int percent) override { bars.push_back(percent); }
  void SetStatus(uint32_t, const std::string& text) override { status = text; }
  void ShowProcessing(uint32_t, const std::string& text) override { status = text; }
};

// One open device session with every seam faked.
struct SessionRig {
  // Members are built in the order they are declared, so a fake passed by reference to a later
  // object must stay declared above it. The device is only referenced and must outlive the rig.
  explicit SessionRig(ScriptedDevice& dev)
      : device(dev),
        context(device, caps, ini),
        meter(context, caps, host, meterWindow, strings),
        messages(context, boxes, meter),
        session(context, caps, state, meter, messages, {host, dialog, boxes, color, waiter}) {
    // The meter and the message routine need each other. The routine takes the meter in its
    // constructor, so the link back can be set only once both exist.
    meter.SetMessageRoutine(&messages);
  }
  bool Open() { return context.OpenDevice(); }
  ScanRecord& record() { return *context.scanRecord(); }

  ScriptedDevice& device;
  FakeIniStore ini;
  CapabilitySet caps;
  ScanContext context;
  SessionState state;
  FakeHost host;
  FakeDialog dialog;
  ScriptedBoxes boxes;
  FakeColor color;
  FakeWaiter waiter;
  FakeStrings strings;
  FakeMeterWindow meterWindow;
  ProgressMeter meter;
  MessageRoutine messages;
  ScanSession session;
};

}  // namespace session_test
}  // namespace qv
