/*
 * Forwards device calls to functions looked up at run time in a device module. OpenScanner loads
 * the module and fills the entry table, the other calls go through that table, and CloseScanner
 * empties it and frees the module. module_ is the state they share: it is non-null between calls
 * only when all the entries were found, so testing it alone is enough before calling through pm_.
 * While it is null, each call gives a fixed answer instead.
 */
#include "win32_pm_device.h"

#include "driver_folder.h"
#include "scan_error.h"

namespace qv {

namespace {

template <typename F>
bool BindEntry(HMODULE module, const char* name, F* out) {
  *out = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  // A missing export leaves a null pointer in the table and stops the && chain in Bind.
  return *out != nullptr;
}

}  // namespace

bool Win32PmDevice::ModulePresent() { return FileExists(path_); }

bool Win32PmDevice::Bind() {
  // A second open reuses the loaded module, so the library's reference count stays at one and a
  // single Unbind releases it.
  if (module_) return true;
  // The altered search path lets QVDEVM's own imports resolve from the
  // driver folder too.
  module_ = LoadLibraryExA(path_.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module_) return false;
  bool ok = BindEntry(module_, "PMAbortScan", &pm_.abortScan) &&
            BindEntry(module_, "PMAcquireImage", &pm_.acquireImage) &&
            BindEntry(module_, "PMCloseScanner", &pm_.closeScanner) &&
            BindEntry(module_, "PMEject", &pm_.eject) &&
            BindEntry(module_, "PMEnableOption", &pm_.enableOption) &&
            BindEntry(module_, "PMFeed", &pm_.feed) &&
            BindEntry(module_, "PMGetOptionStatus", &pm_.getOptionStatus) &&
            BindEntry(module_, "PMGetScanError", &pm_.getScanError) &&
            BindEntry(module_, "PMGetScanPaperSize", &pm_.getScanPaperSize) &&
            BindEntry(module_, "PMGetScannerName", &pm_.getScannerName) &&
            BindEntry(module_, "PMInitAcquire", &pm_.initAcquire) &&
            BindEntry(module_, "PMOpenScanner", &pm_.openScanner) &&
            BindEntry(module_, "PMReset", &pm_.reset) &&
            BindEntry(module_, "PMSetFocus", &pm_.setFocus);
  // One missing entry rejects the whole module; clearing the partly filled table keeps module_ and
  // pm_ in step.
  if (!ok) Unbind();
  return ok;
}

void Win32PmDevice::Unbind() {
  if (module_) FreeLibrary(module_);
  module_ = nullptr;
  pm_ = Entries{};
}

bool Win32PmDevice::OpenScanner(ScanRecord* record) {
  if (!Bind()) return false;
  // When the module refuses to open, it stays bound, so GetScanError can still ask it for the
  // reason. CloseScanner or the destructor frees it later.
  return pm_.openScanner(record) != 0;
}

void Win32PmDevice::CloseScanner() {
  if (!module_) return;
  // The module must close the scanner before Unbind, which unloads the code this pointer leads to.
  pm_.closeScanner();
  Unbind();
}

// Without the library bound every call fails the way a scanner that is not
// ready does.
int Win32PmDevice::GetScanError() { return module_ ? pm_.getScanError() : kErrNotReady; }
void Win32PmDevice::AbortScan() {
  if (module_) pm_.abortScan();
}
int Win32PmDevice::Reset() { return module_ ? pm_.reset() : 0; }
int Win32PmDevice::EnableOption(int on) { return module_ ? pm_.enableOption(on) : 0; }
int Win32PmDevice::GetOptionStatus(int optionUnit) {
  return module_ ? pm_.getOptionStatus(optionUnit) : kErrNoReply;
}
int Win32PmDevice::Eject() { return module_ ? pm_.eject(0) : 0; }
int Win32PmDevice::Feed() { return module_ ? pm_.feed(0) : 0; }
int Win32PmDevice::GetScannerName(char* name) {
  if (module_) return pm_.getScannerName(name);
  // An empty name gives the caller a terminated string even when the call fails.
  name[0] = '\0';
  return 0;
}
int Win32PmDevice::GetScanPaperSize(int flatbed, int* width, int* height) {
  return module_ ? pm_.getScanPaperSize(flatbed, width, height) : kErrNoReply;
}
void Win32PmDevice::InitAcquire(int mode, AcquireProgressProc progress, InitAcquireResult* out) {
  if (module_) {
    pm_.initAcquire(mode, progress, out);
  } else {
    out->status = kAcquireError;
  }
}
void Win32PmDevice::AcquireImage(uint8_t* buffer, uint32_t size, AcquireResult* out) {
  if (module_) {
    pm_.acquireImage(buffer, size, out);
  } else {
    out->status = kAcquireError;
  }
}
uint8_t Win32PmDevice::SetFocus(int mode, int focus) {
  // Unbound, the requested focus comes back as if accepted, cut to its low byte.
  return module_ ? pm_.setFocus(mode, focus) : static_cast<uint8_t>(focus);
}

}  // namespace qv
