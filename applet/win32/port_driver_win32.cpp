// QVCOMX.DLL bound by name behind the core's PortDriver seam.
#include <windows.h>

#include "applet_shell.h"
#include "win32_library.h"

namespace qv::cpl {
namespace {

// T is deduced from the member that receives the address. The library is bound by name only, so
// the compiler cannot check that the member's type matches the exported function.
template <typename T>
bool Bind(HMODULE library, const char* name, T* out) {
  *out = win32::BindProc<T>(library, name);
  return *out != nullptr;
}

// Owns the loaded library, and the function pointers are good only as long as it is. BindAll must
// have returned true before any other method is called, because those methods call through the
// pointers without testing them.
class LoadedPortDriver final : public PortDriver {
 public:
  explicit LoadedPortDriver(HMODULE library) : library_(library) {}
  // Only unloads the library; DDExit is not called here, so Exit has to come before destruction.
  ~LoadedPortDriver() override { FreeLibrary(library_); }

  // All or nothing: the chain stops at the first name that is missing and leaves the later
  // pointers null, so an object for which this fails can only be destroyed.
  bool BindAll() {
    return Bind(library_, "DDInit", &init_) && Bind(library_, "DDExit", &exit_) &&
           Bind(library_, "DDOpen", &open_) && Bind(library_, "DDClose", &close_) &&
           Bind(library_, "DDRead", &read_) && Bind(library_, "DDWrite", &write_) &&
           Bind(library_, "DDGetPort", &getPort_) && Bind(library_, "DDSetPort", &setPort_) &&
           Bind(library_, "DDIsReady", &isReady_) &&
           Bind(library_, "DDDriverChanged", &driverChanged_) &&
           Bind(library_, "DDSelect", &select_) && Bind(library_, "DDGetOpsys", &getOpsys_) &&
           Bind(library_, "DDGetPortDescrip", &getPortDescrip_) &&
           Bind(library_, "DDGetDriver", &getDriver_);
  }

  int Init(RegistryRoot root, const char* key, const char* section, int useLock,
           const char* folder, int openMode) override {
    return init_(root, key, section, useLock, folder, openMode);
  }
  void Exit() override { exit_(); }
  int Open(int openMode) override { return open_(openMode); }
  int Close(int ignored) override { return close_(ignored); }
  int Read(void* buffer, uint32_t length) override { return read_(buffer, length); }
  int Write(const void* buffer, uint32_t length) override { return write_(buffer, length); }
  uint16_t GetPort() override { return getPort_(); }
  void SetPort(uint16_t index, const char* description) override { setPort_(index, description); }
  int IsReady() override { return isReady_(); }
  void DriverChanged() override { driverChanged_(); }
  void Select(int driverType, int openMode) override { select_(driverType, openMode); }
  int GetOpsys() override { return getOpsys_(); }
  int GetPortDescrip(uint16_t index, char* description) override {
    return getPortDescrip_(index, description);
  }
  int GetDriver() override { return getDriver_(); }

 private:
  HMODULE library_;
  DDInitProc init_ = nullptr;
  DDExitProc exit_ = nullptr;
  DDOpenProc open_ = nullptr;
  DDCloseProc close_ = nullptr;
  DDReadProc read_ = nullptr;
  DDWriteProc write_ = nullptr;
  DDGetPortProc getPort_ = nullptr;
  DDSetPortProc setPort_ = nullptr;
  DDIsReadyProc isReady_ = nullptr;
  DDDriverChangedProc driverChanged_ = nullptr;
  DDSelectProc select_ = nullptr;
  DDGetOpsysProc getOpsys_ = nullptr;
  DDGetPortDescripProc getPortDescrip_ = nullptr;
  DDGetDriverProc getDriver_ = nullptr;
};

}  // namespace

std::unique_ptr<PortDriver> LoadPortDriver() {
  // The applet is installed beside the port driver; the system folder is
  // the only other place looked at. Never by bare name: the loader's search
  // order would let the current or the Control Panel's folder supply a
  // library of that name.
  const std::string candidates[] = {win32::FolderOfModule(Module()), win32::SystemFolder()};
  for (const std::string& folder : candidates) {
    // An empty folder would turn the path into "\QVCOMX.DLL", the root of the current drive.
    if (folder.empty()) continue;
    // A folder without a loadable library passes the search on to the next one.
    HMODULE library = win32::LoadByFullPath(folder + "\\QVCOMX.DLL");
    if (!library) continue;
    auto driver = std::make_unique<LoadedPortDriver>(library);
    // The first library that loads settles the search. If it lacks an entry point, the system
    // folder's copy is not tried in its place, and the caller gets nullptr just as when no library
    // is found.
    if (driver->BindAll()) return driver;
    return nullptr;  // frees the library
  }
  return nullptr;
}

}  // namespace qv::cpl
