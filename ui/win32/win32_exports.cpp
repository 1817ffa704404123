// QVUIDL's entry point and exports, the module state, the window-procedure
// stubs that reach the current ScanUi, and the callback wrappers into the
// data source.
#include <windows.h>

#include <new>

#include "scan_ui.h"
#include "win32_profile_store.h"

namespace qv {

UiModule& Module() {
  static UiModule module;
  return module;
}

std::string WindowsFolder() {
  char buf[MAX_PATH] = {};
  UINT n = GetWindowsDirectoryA(buf, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return std::string();
  std::string s(buf, n);
  if (!s.empty() && s.back() == '\\') s.pop_back();
  return s;
}

// --- window-procedure stubs -------------------------------------------------

namespace {
template <INT_PTR (ScanUi::*Proc)(HWND, UINT, WPARAM, LPARAM)>
INT_PTR Forward(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  ScanUi* ui = Module().ui;
  return ui ? (ui->*Proc)(w, m, wp, lp) : FALSE;
}
}  // namespace

INT_PTR CALLBACK AdvancedDialogStub(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return Forward<&ScanUi::AdvancedDialogProc>(w, m, wp, lp);
}
INT_PTR CALLBACK SimpleDialogStub(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return Forward<&ScanUi::SimpleDialogProc>(w, m, wp, lp);
}
INT_PTR CALLBACK SplashDialogStub(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return Forward<&ScanUi::SplashDialogProc>(w, m, wp, lp);
}
INT_PTR CALLBACK AdfDialogStub(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return Forward<&ScanUi::AdfDialogProc>(w, m, wp, lp);
}

// --- callback wrappers --------------------------------------------------------

namespace {

// The data source, loaded for the one call and released after it.
class DataSourceCall {
 public:
  explicit DataSourceCall(const char* entry) {
    const std::string& path = Module().dataSourcePath;
    if (path.empty()) return;
    module_ = LoadLibraryA(path.c_str());
    if (module_) proc_ = reinterpret_cast<void*>(GetProcAddress(module_, entry));
  }
  ~DataSourceCall() {
    if (module_) FreeLibrary(module_);
  }
  template <typename Fn>
  Fn get() const {
    return reinterpret_cast<Fn>(proc_);
  }

 private:
  HMODULE module_ = nullptr;
  void* proc_ = nullptr;
};

}  // namespace

void CallFinalScan() {
  DataSourceCall call("UIFinalScan");
  if (auto fn = call.get<int(WINAPI*)()>()) fn();
}

void CallCloseScan() {
  DataSourceCall call("UICloseScan");
  if (auto fn = call.get<int(WINAPI*)()>()) fn();
}

HGLOBAL CallPreviewScan() {
  DataSourceCall call("UIPreviewScan");
  auto fn = call.get<HGLOBAL(WINAPI*)()>();
  return fn ? fn() : nullptr;
}

void CallGetIcmProfileName(const char* modelCodeName) {
  DataSourceCall call("UIGetIcmProfileName");
  if (auto fn = call.get<LPSTR(WINAPI*)(LPCSTR)>()) fn(modelCodeName);
}

INT_PTR CallCheckIcmProfile(HWND owner) {
  DataSourceCall call("UICheckICMProfile");
  auto fn = call.get<int(WINAPI*)(HWND)>();
  // Unreachable data source: callers take the owner handle as "present".
  return fn ? fn(owner) : reinterpret_cast<INT_PTR>(owner);
}

}  // namespace qv

using qv::Module;
using qv::ScanUi;

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (!instance) return FALSE;
  if (reason == DLL_PROCESS_ATTACH) Module().instance = instance;
  return TRUE;
}

__declspec(dllexport) BOOL WINAPI IsDialogMsg(MSG* msg) {
  qv::UiModule& m = Module();
  if (!m.active || !msg || !m.ui) return FALSE;
  // Both dialogs see the message, whichever takes it.
  BOOL taken = FALSE;
  if (m.ui->mainWindow && IsWindow(m.ui->mainWindow))
    taken |= IsDialogMessageA(m.ui->mainWindow, msg);
  HWND modeless = m.ui->activeModeless();
  if (modeless && IsWindow(modeless)) taken |= IsDialogMessageA(modeless, msg);
  return taken ? TRUE : FALSE;
}

__declspec(dllexport) HWND WINAPI ActivateDialog(HWND parent, qv::ScanRecord* record,
                                                 qv::CapabilitySet* caps) {
  qv::UiModule& m = Module();
  if (parent != m.previousParent || !m.ui) {
    // An object made for an earlier parent would keep its main dialog on the
    // screen with every message of it reaching the new object: it goes first.
    if (m.ui) {
      m.ui->DestroyMainDialog();
      delete m.ui;
      m.ui = nullptr;
    }
    m.previousParent = parent;
    m.ui = new (std::nothrow) ScanUi();
    if (!m.ui) return nullptr;
  }
  m.record = record;
  m.caps = caps;
  m.active = true;
  m.activationDefaults = true;
  m.splashShown = false;
  // Without a scan record there is nothing to show or write to.
  if (!record) return nullptr;
  if (!m.ui->CreateMainDialog(parent)) return nullptr;
  m.mainDialog = m.ui->mainWindow;
  return m.mainDialog;
}

__declspec(dllexport) void WINAPI DeleteDialog() {
  qv::UiModule& m = Module();
  if (!m.ui) return;
  m.ui->DestroyMainDialog();
  if (m.active) {
    delete m.ui;
    m.active = false;
  }
  m.ui = nullptr;
  m.previousParent = nullptr;
  m.mainDialog = nullptr;
}

__declspec(dllexport) void WINAPI HideDialog() {
  qv::UiModule& m = Module();
  if (m.ui && m.ui->mainWindow) ShowWindow(m.ui->mainWindow, SW_HIDE);
}

__declspec(dllexport) void WINAPI PostProcess(DWORD, DWORD) {}

}  // extern "C"
