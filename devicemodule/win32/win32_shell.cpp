// The Win32 side of the device module: the port driver loaded by full path
// and bound by name, the data source's warm-up notice, the clock and the
// progress window.
#include <windows.h>

#include <string>

#include "comm_driver_binding.h"
#include "win32_library.h"
#include "win32_shell.h"

namespace qv::dm {
namespace {

using win32::LoadByFullPath;
using win32::SystemFolder;
using win32::WindowsFolder;

template <typename T>
T Bind(HMODULE library, const char* name) {
  return win32::BindProc<T>(library, name);
}

// The folder of this DLL, found from an address inside it.
std::string ModuleFolder() {
  HMODULE self = win32::ModuleContaining(reinterpret_cast<const void*>(&ModuleFolder));
  return self ? win32::FolderOfModule(self) : std::string();
}

std::string DriverFolder() { return WindowsFolder() + "\\TWAIN_32\\" + kDriverFolderName; }

// DSShowWarmUp is declared by the data source with an int result and by its
// callers as void; both take one 32-bit BOOL with the standard calling
// convention, so calling it as int-returning and ignoring the result is
// right for either.
typedef int(WINAPI* ShowWarmUpProc)(BOOL show);

class Win32Host final : public SessionHost {
 public:
  Win32Host() {
    std::string windows = WindowsFolder();
    if (!windows.empty()) source_ = LoadByFullPath(DriverFolder() + "\\QVSRCE.DS");
    if (source_) showWarmUp_ = Bind<ShowWarmUpProc>(source_, "DSShowWarmUp");
  }
  ~Win32Host() override {
    if (source_) FreeLibrary(source_);
  }
  void Sleep(uint32_t ms) override { ::Sleep(ms); }
  void ShowWarmUp(bool show) override {
    if (showWarmUp_) showWarmUp_(show ? TRUE : FALSE);
  }
  void RepaintProgress(uint32_t window) override {
    HWND hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(window));
    if (!IsWindow(hwnd)) return;
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
  }

 private:
  HMODULE source_ = nullptr;
  ShowWarmUpProc showWarmUp_ = nullptr;
};

}  // namespace

HMODULE LoadPortDriver() {
  // The device module is installed beside the port driver; the system
  // folder is the only other place looked at.
  const std::string candidates[] = {ModuleFolder(), SystemFolder()};
  for (const std::string& folder : candidates) {
    if (folder.empty()) continue;
    if (HMODULE m = LoadByFullPath(folder + "\\QVCOMX.DLL")) return m;
  }
  return nullptr;
}

std::unique_ptr<DeviceLink> Win32Factory::CreateBinding() {
  HMODULE library = LoadPortDriver();
  DdEntryPoints dd;
  if (library) {
    dd.init = Bind<DDInitProc>(library, "DDInit");
    dd.exit = Bind<DDExitProc>(library, "DDExit");
    dd.open = Bind<DDOpenProc>(library, "DDOpen");
    dd.close = Bind<DDCloseProc>(library, "DDClose");
    dd.read = Bind<DDReadProc>(library, "DDRead");
    dd.write = Bind<DDWriteProc>(library, "DDWrite");
    dd.isReady = Bind<DDIsReadyProc>(library, "DDIsReady");
  }
  std::function<void()> release;
  if (library) release = [library] { FreeLibrary(library); };
  return std::unique_ptr<DeviceLink>(new CommDriverBinding(dd, release));
}

std::unique_ptr<SessionHost> Win32Factory::CreateHost() {
  return std::unique_ptr<SessionHost>(new Win32Host());
}

}  // namespace qv::dm
