// Fakes of the data source's outside world for the core's tests.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "data_source.h"

namespace qv {
namespace testing_fakes {

// A scanner that opens as configured and fills the device fields of the
// record the way the device module does.
class FakePmDevice : public PmDevice {
 public:
  bool present = true;
  bool openSucceeds = true;
  // GetScanError returns this value as it stands, whatever calls came before; a failed open does
  // not change it.
  int scanError = 0;
  int commandLevel = 2;
  int optionUnit = 2;
  int32_t flatbedWidth = 850, flatbedHeight = 1169;
  // OpenScanner copies as many bytes as the record's own field holds, so this array must be at
  // least that large.
  char modelCodeName[8] = "";
  std::vector<std::string> calls;
  // Borrowed pointer to the caller's record, set even when the open fails; it is good only as long
  // as that record lives.
  ScanRecord* openedWith = nullptr;

  bool ModulePresent() override { return present; }
  // Logs the call and keeps the pointer before looking at openSucceeds, so a refused open still
  // counts in Count("open") but leaves the record's fields untouched.
  bool OpenScanner(ScanRecord* r) override {
    calls.push_back("open");
    openedWith = r;
    if (!openSucceeds) return false;
    r->commandLevel = commandLevel;
    std::memcpy(r->commandLevelText, "B5", 3);
    r->optionUnit = optionUnit;
    std::memcpy(r->modelCodeName, modelCodeName, sizeof r->modelCodeName);
    r->sourceCount = 1;
    r->flatbedMaxWidth = flatbedWidth;
    r->flatbedMaxHeight = flatbedHeight;
    r->halftoneCount = 10;
    // Only the first three entries are written; whatever follows them is left as the caller had
    // it.
    r->resolutionList[0] = 300;
    r->resolutionList[1] = 600;
    r->resolutionList[2] = 1200;
    r->resolutionCount = 3;
    return true;
  }
  void CloseScanner() override { calls.push_back("close"); }
  int GetScanError() override { return scanError; }
  void AbortScan() override { calls.push_back("abort"); }
  int Reset() override { calls.push_back("reset"); return 1; }
  int EnableOption(int) override { return 1; }
  int GetOptionStatus(int) override { return 0; }
  int Eject() override { return 1; }
  int Feed() override { return 1; }
  int GetScannerName(char* name) override {
    // Sixteen characters, padded with spaces, plus the terminator make 17 bytes, which the
    // caller's buffer must have room for.
    std::memcpy(name, "FAKE SCANNER    ", 17);
    return 1;
  }
  int GetScanPaperSize(int, int*, int*) override { return 7; }
  void InitAcquire(int, AcquireProgressProc, InitAcquireResult* out) override {
    // Acquisition fails at the first step, and the progress callback is never called.
    out->status = kAcquireError;
  }
  void AcquireImage(uint8_t*, uint32_t, AcquireResult* out) override {
    out->status = kAcquireError;
  }
  uint8_t SetFocus(int, int focus) override { return static_cast<uint8_t>(focus); }

  int Count(const std::string& call) const {
    int n = 0;
    // Each exact match adds 1, so a log of open, close, open gives 2 for "open".
    for (const auto& c : calls) n += c == call;
    return n;
  }
};

class FakeUi : public UiLibrary {
 public:
  uintptr_t dialog = 0x1234;  // 0 makes activation fail
  bool claimsMessages = false;
  int activations = 0, hides = 0, unloads = 0;
  void* lastParent = nullptr;
  void* lastMessage = nullptr;
  int32_t stateSeenDuringActivate = 0;
  // Null unless a test sets it; Activate then leaves stateSeenDuringActivate at 0.
  const DataSource* source = nullptr;

  uintptr_t Activate(void* parent, ScanRecord*, CapabilitySet*) override {
    ++activations;
    lastParent = parent;
    // Read while the activation is still running, so a test can check the state the source is in
    // before it learns the dialog handle.
    if (source) stateSeenDuringActivate = source->state();
    return dialog;
  }
  bool IsDialogMessage(void* msg) override {
    lastMessage = msg;
    return claimsMessages;
  }
  void Hide() override { ++hides; }
  void Unload() override { ++unloads; }
};

class FakeSourceManager : public SourceManagerLink {
 public:
  struct Note {
    TW_UINT32 sourceId, appId;
    TW_UINT16 msg;
  };
  std::vector<Note> notes;
  void Notify(TW_IDENTITY* source, TW_IDENTITY* app, TW_UINT16 msg) override {
    // The ids are copied, so a note stays valid after the identities change; both pointers must be
    // non-null.
    notes.push_back({source->Id, app->Id, msg});
  }
};

class FakeMessages : public MessageSink {
 public:
  std::vector<int> shown;
  void Show(int id) override { shown.push_back(id); }
};

inline SourceStrings TestStrings() {
  return {"ORVEX", "ORVEX Flatbed Scanner", "ORVEX Quiral Scan FB", "1.00",
          "ORVEX Quiral Scan FB"};
}

// A data source with fakes all round.
struct SourceRig {
  FakePmDevice device;
  FakeUi ui;
  FakeSourceManager dsm;
  FakeMessages messages;
  FakeIniStore ini;
  FakeGlobalMemory memory;
  // Declared last so that it is constructed after the fakes it is given and destroyed before them;
  // keep new fakes above it.
  DataSource source{{device, ui, dsm, messages, ini, memory}, TestStrings()};
};

}  // namespace testing_fakes
}  // namespace qv
