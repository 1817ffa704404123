/*
 * Runs the data source, the device module and the port driver in one process against an emulated
 * scanner. A TWAIN call enters through Call or CallFrom and passes the DataSource, NativePmDevice
 * and PmModule; the Dd functions lead on to the PortManager, and the four Scan functions to the
 * emulator. Those plain functions carry no object, so Parts publishes the emulator and manager in
 * globals, and only one stack may exist at a time. The usual order is Open, SetOne and SetFrame,
 * EnableWithoutUi, the transfers, EndTransfer and Disable.
 */
#include "native_stack.h"

#include <chrono>
#include <cmath>
#include <cstring>

#include "comm_driver_binding.h"
#include "fakes.h"          // the port driver's platform fakes
#include "paper_resolution_device.h"
#include "pm_device.h"
#include "pm_module.h"
#include "port_manager.h"
#include "session_fakes.h"  // the scan session's seams
#include "source_scanning.h"
#include "transfer_hook.h"
#include "transfer_seams.h"
#include "../../core/tests/fakes.h"  // the data source's outside world

namespace qv {
namespace bench {

namespace {

// The one scanner and port manager of the process, as QVSCANIO.DLL and
// QVCOMX.DLL each have one.
emu::Emulator* g_scanner = nullptr;
// Borrowed from Parts. The Dd functions use it without a null check, so it must be set for as long
// as a device can call them.
PortManager* g_manager = nullptr;
// Time spent inside the emulator (it makes each block's pixels when the
// host acknowledges the previous one).
double g_scannerSeconds = 0;

// Adds its own lifetime to g_scannerSeconds, so a local one times the rest of its function
// whichever way that returns.
class ScannerTime {
 public:
  ScannerTime() : start_(std::chrono::steady_clock::now()) {}
  ~ScannerTime() {
    g_scannerSeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::chrono::steady_clock::time_point start_;
};

int32_t QV_STDCALL OpenScan(const char* port, int32_t, int32_t* handle) {
  // Only the prefix counts, so LPT1 and LPT2 would both reach the one emulator. The handle is a
  // constant that the other three functions ignore.
  if (!g_scanner || !handle || !port || std::strncmp(port, "LPT", 3) != 0) return -9;
  *handle = 1;
  return 0;
}
int32_t QV_STDCALL ReadScan(int32_t, void* buffer, uint32_t length, uint32_t* count) {
  if (!g_scanner || !count) return -9;
  ScannerTime t;
  *count = static_cast<uint32_t>(g_scanner->HostRead(static_cast<uint8_t*>(buffer), length));
  return 0;
}
int32_t QV_STDCALL WriteScan(int32_t, const void* buffer, uint32_t length, uint32_t* count) {
  if (!g_scanner || !count) return -9;
  // The emulator logs every exchange with its reply bytes; the rig keeps
  // none, so that the log does not hold a whole page's image.
  ScannerTime t;
  g_scanner->ClearLog();
  g_scanner->HostWrite(static_cast<const uint8_t*>(buffer), length);
  *count = length;
  return 0;
}
int32_t QV_STDCALL CloseScan(int32_t) { return 0; }

int QV_STDCALL DdInit(RegistryRoot root, const char* key, const char* section, int useLock,
                      const char* folder, int openMode) {
  return g_manager->Init(root, key, section, useLock, folder, openMode);
}
// Nothing to release: the manager belongs to Parts and outlives the device module.
void QV_STDCALL DdExit() {}
int QV_STDCALL DdOpen(int mode) { return g_manager->Open(mode); }
int QV_STDCALL DdClose(int) { return g_manager->Close(); }
int QV_STDCALL DdRead(void* buffer, uint32_t n) { return g_manager->Read(buffer, n); }
int QV_STDCALL DdWrite(const void* buffer, uint32_t n) { return g_manager->Write(buffer, n); }
int QV_STDCALL DdIsReady() { return g_manager->IsReady(); }

// The device module's host: a clock that takes no time.
class InstantHost : public dm::SessionHost {
 public:
  void Sleep(uint32_t) override {}
  void ShowWarmUp(bool) override {}
  void RepaintProgress(uint32_t) override {}
};

class NativeFactory : public dm::PmFactory {
 public:
  // Each binding made here leads to the same g_manager, so bindings share the state of the port.
  std::unique_ptr<dm::DeviceLink> CreateBinding() override {
    dm::DdEntryPoints dd;
    dd.init = &DdInit;
    dd.exit = &DdExit;
    dd.open = &DdOpen;
    dd.close = &DdClose;
    dd.read = &DdRead;
    dd.write = &DdWrite;
    dd.isReady = &DdIsReady;
    return std::unique_ptr<dm::DeviceLink>(new dm::CommDriverBinding(dd, nullptr));
  }
  std::unique_ptr<dm::SessionHost> CreateHost() override {
    return std::unique_ptr<dm::SessionHost>(new InstantHost);
  }
};

// The PM interface as QVDEVM.DLL's exports give it, over the module core.
class NativePmDevice : public PmDevice {
 public:
  bool ModulePresent() override { return true; }
  bool OpenScanner(ScanRecord* record) override { return module_.OpenScanner(record, &factory_) != 0; }
  void CloseScanner() override { module_.CloseScanner(); }
  int GetScanError() override { return module_.GetScanError(); }
  void AbortScan() override { module_.AbortScan(); }
  int Reset() override { return module_.Reset(); }
  int EnableOption(int on) override { return module_.EnableOption(on); }
  int GetOptionStatus(int unit) override { return module_.GetOptionStatus(unit); }
  int Eject() override { return module_.Eject(); }
  int Feed() override { return module_.Feed(); }
  int GetScannerName(char* name) override { return module_.GetScannerName(name); }
  int GetScanPaperSize(int flatbed, int* w, int* h) override {
    return module_.GetScanPaperSize(flatbed, w, h);
  }
  void InitAcquire(int mode, AcquireProgressProc progress, InitAcquireResult* out) override {
    module_.InitAcquire(mode, progress, out);
  }
  void AcquireImage(uint8_t* buffer, uint32_t size, AcquireResult* out) override {
    module_.AcquireImage(buffer, size, out);
  }
  uint8_t SetFocus(int mode, int focus) override { return module_.SetFocus(mode, focus); }

 private:
  // Declared before module_, so it is destroyed after it; the module is handed its address at each
  // OpenScanner.
  NativeFactory factory_;
  dm::PmModule module_;
};

}  // namespace

// Rounds to the nearest 1/65536 and splits the result: 8.5 becomes 557056, which is Whole 8 and
// Frac 32768. Whole rounds down for negative values, so -0.25 is Whole -1 and Frac 49152.
TW_FIX32 ToFix32(double v) {
  const long whole = std::lround(v * 65536.0);
  TW_FIX32 f;
  f.Whole = static_cast<TW_INT16>(whole >> 16);
  f.Frac = static_cast<TW_UINT16>(whole & 0xFFFF);
  return f;
}

// The port driver's platform in fakes (the base).
struct NativeStack::Parts : fake::Platform {
  // The members, source and scanning included, are built before this body runs. Their constructors
  // must therefore not reach the port, as g_manager is set only further down.
  explicit Parts(const emu::EmulatorConfig& config) : scanner(config) {
    g_scanner = &scanner;
    // Windows 2000, the QVSCANIO parallel transport on LPT1, the library in
    // the driver folder.
    os.Set(2, 5, 0);
    loader.Install(loader.windowsFolder + "\\TWAIN_32\\QVDRVFB\\QVSCANIO.DLL",
                   {{"OpenSCAN", reinterpret_cast<void*>(&OpenScan)},
                    {"ReadSCAN", reinterpret_cast<void*>(&ReadScan)},
                    {"WriteSCAN", reinterpret_cast<void*>(&WriteScan)},
                    {"CloseSCAN", reinterpret_cast<void*>(&CloseScan)}});
    fake::StoreValues& port = stores.At(dm::CurrentUserRoot(), dm::kDriverSetKey, "");
    port.ints["DriverType"] = kDriverScanIo;
    port.text["DriverID"] = "1";
    port.text["PortDscp"] = "LPT1";
    // Created once the fake system version, transport library and driver settings are in place, so
    // that it finds them whenever it looks.
    manager.reset(new PortManager(env));
    g_manager = manager.get();
    app.Id = 1;
    std::strcpy(app.ProductName, "bench");
  }
  // Taken down from the top: scanning refers to the source, the source to the device, and the
  // device can still call the manager while it closes. Each global is cleared only when its users
  // are gone.
  ~Parts() {
    scanning.reset();
    source.reset();
    device.reset();
    g_manager = nullptr;
    manager.reset();
    g_scanner = nullptr;
  }

  emu::Emulator scanner;
  std::unique_ptr<PortManager> manager;
  // The data source's outside world; the source reaches the device module
  // through the session's wrapper, as QVSRCE.DS does.
  std::unique_ptr<NativePmDevice> device{new NativePmDevice};
  // Shared by the device wrapper and SourceScanning, so both work on the same session state.
  SessionState session;
  PaperResolutionDevice sessionDevice{*device, session};
  testing_fakes::FakeUi ui;
  testing_fakes::FakeSourceManager dsm;
  testing_fakes::FakeMessages messages;
  FakeIniStore ini;
  TransferPostProcessor post{ini};
  FakeGlobalMemory memory;
  StdioFileSystem files;
  session_test::FakeMeterWindow meterWindow;
  session_test::FakeStrings strings;
  session_test::FakeDialog dialog;
  session_test::ScriptedBoxes boxes;
  NoColorSetup color;
  session_test::FakeWaiter waiter;
  // The initialisers here and below bind references to the members above, so these two must stay
  // declared after them.
  std::unique_ptr<DataSource> source{
      new DataSource({sessionDevice, ui, dsm, messages, ini, memory}, testing_fakes::TestStrings())};
  std::unique_ptr<SourceScanning> scanning{new SourceScanning(
      *source,
      {sessionDevice, memory, files, meterWindow, strings, dialog, boxes, color, waiter, session})};
  TW_IDENTITY app{};
};

NativeStack::NativeStack() : NativeStack(emu::DefaultEmulatorConfig()) {}

NativeStack::NativeStack(const emu::EmulatorConfig& scanner) : parts_(new Parts(scanner)) {}

NativeStack::~NativeStack() {
  // A source still in such a state is closed in TWAIN order, disabled first and then closed. The
  // results are ignored, since a source that is open but not enabled may refuse the first step.
  if (parts_->source->state() >= 400) {
    Disable();
    TW_IDENTITY id = parts_->source->dsIdentity();
    Call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &id);
  }
}

TW_UINT16 NativeStack::Call(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  return parts_->source->Entry(&parts_->app, dg, dat, msg, data);
}

// Lets a call come from an application identity other than the rig's own.
TW_UINT16 NativeStack::CallFrom(TW_IDENTITY* origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                                TW_MEMREF data) {
  return parts_->source->Entry(origin, dg, dat, msg, data);
}

// Ask right after the call that failed, because calls in between may replace the code. If the
// query itself is refused, the zero from the initialiser is returned.
TW_UINT16 NativeStack::ConditionCode() {
  TW_STATUS status{};
  Call(DG_CONTROL, DAT_STATUS, MSG_GET, &status);
  return status.ConditionCode;
}

GlobalMemory& NativeStack::memory() { return parts_->memory; }
FakeIniStore& NativeStack::ini() { return parts_->ini; }
emu::Emulator& NativeStack::scanner() { return parts_->scanner; }

// A running total for the process, not reset by a new stack; take the difference of two readings
// to time one step.
double NativeStack::ScannerSeconds() const { return g_scannerSeconds; }

// A string id becomes a code by taking off 80, so 85 is reported as 5. Codes are grouped by list,
// not by time, and the ids passed to AskRetry are left out.
std::vector<int> NativeStack::MessagesShown() {
  std::vector<int> codes;
  for (int id : parts_->messages.shown) codes.push_back(id - 80);
  for (int id : parts_->boxes.errors) codes.push_back(id - 80);
  for (int id : parts_->boxes.notices) codes.push_back(id - 80);
  return codes;
}

std::vector<std::string> NativeStack::MeterLog() { return parts_->meterWindow.log; }

bool NativeStack::Open() {
  TW_IDENTITY id{};
  std::strcpy(id.ProductName, "ORVEX Quiral Scan FB");
  return Call(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &id) == TWRC_SUCCESS;
}

bool NativeStack::SetOne(TW_UINT16 cap, TW_UINT16 itemType, TW_UINT32 item) {
  GlobalMemory& mem = parts_->memory;
  const MemHandle h = mem.Alloc(sizeof(TW_ONEVALUE));
  if (!h) return false;
  TW_ONEVALUE* one = static_cast<TW_ONEVALUE*>(mem.Lock(h));
  one->ItemType = itemType;
  // The raw 32 bits of the value; a caller setting a TW_FIX32 must pack it first.
  one->Item = item;
  mem.Unlock(h);
  TW_CAPABILITY c{cap, TWON_ONEVALUE, reinterpret_cast<TW_HANDLE>(h)};
  const TW_UINT16 rc = Call(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &c);
  // The caller keeps ownership of the container on MSG_SET, so it is freed here whether or not the
  // source accepted it.
  mem.Free(h);
  // TWRC_CHECKSTATUS counts as success although the source may have adjusted the value; read it
  // back where the exact one matters.
  return rc == TWRC_SUCCESS || rc == TWRC_CHECKSTATUS;
}

// The edges are passed on in whatever unit the source is using; nothing is converted here.
bool NativeStack::SetFrame(double left, double top, double right, double bottom) {
  TW_IMAGELAYOUT layout{};
  layout.Frame.Left = ToFix32(left);
  layout.Frame.Top = ToFix32(top);
  layout.Frame.Right = ToFix32(right);
  layout.Frame.Bottom = ToFix32(bottom);
  const TW_UINT16 rc = Call(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout);
  return rc == TWRC_SUCCESS || rc == TWRC_CHECKSTATUS;
}

bool NativeStack::EnableWithoutUi() {
  TW_USERINTERFACE ui{0, 0, nullptr};
  const size_t before = parts_->dsm.notes.size();
  if (Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui) != TWRC_SUCCESS) return false;
  // Success alone is not enough: this call must also have added a note, with MSG_XFERREADY as the
  // last one. Comparing the sizes keeps a note from an earlier scan from passing.
  return parts_->dsm.notes.size() > before && parts_->dsm.notes.back().msg == MSG_XFERREADY;
}

int NativeStack::EndTransfer() {
  TW_PENDINGXFERS pending{};
  if (Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending) != TWRC_SUCCESS) return -2;
  // Count is unsigned, so 65535, TWAIN's value for an unknown number of images, comes back as -1.
  // Failure uses -2 to stay apart from it.
  return static_cast<int16_t>(pending.Count);
}

// The processor exists from the start but takes part in transfers only after this call. It is lent
// by pointer and stays owned by Parts.
void NativeStack::UsePostProcessing() { parts_->scanning->transfer().SetPostProcessor(&parts_->post); }

// Writes straight into the scan record, past the capability calls, and returns false when the
// source has no record.
bool NativeStack::RequestUnsharpMask(bool on) {
  ScanRecord* record = parts_->source->context().scanRecord();
  if (record == nullptr) return false;
  record->unsharpMask = on ? 1 : 0;
  return true;
}

bool NativeStack::Disable() {
  TW_USERINTERFACE ui{0, 0, nullptr};
  return Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui) == TWRC_SUCCESS;
}

}  // namespace bench
}  // namespace qv
