// QVCOMX.DLL: the process's one port manager, created at attach and
// destroyed at detach, and the DD exports that forward to it.
#include <windows.h>

#include <new>

#include "dd_interface.h"
#include "multi_device.h"
#include "port_manager.h"
#include "win32_platform.h"

namespace {

// The services are objects of file scope: the C++ runtime constructs them before DllMain sees the
// attach and destroys them after the detach, so the pointers handed to the manager stay valid for
// its whole life.
qv::Win32SettingsStores g_stores;
qv::Win32OsVersion g_osVersion;
qv::Win32PortLocks g_locks;
qv::Win32Clock g_clock;
qv::Win32LibraryLoader g_loader;
qv::Win32CompletionEvents g_events;
qv::Win32ScsiClassDevices g_scsiDevices;
qv::Win32StillImage g_stillImage;
// Set at attach and used by the exports without a null test. That holds because a failed creation
// makes the attach fail, and then no caller gets a loaded library to call into.
qv::PortManager* g_manager = nullptr;

// The nothrow form turns lack of memory into a null pointer, which DllMain reports as a failed
// load instead of letting an exception leave it.
bool CreateManager() {
  qv::PortManagerEnv env;
  env.stores = &g_stores;
  env.osVersion = &g_osVersion;
  env.locks = &g_locks;
  env.clock = &g_clock;
  env.loader = &g_loader;
  env.events = &g_events;
  env.scsiDevices = &g_scsiDevices;
  env.stillImage = &g_stillImage;
  g_manager = new (std::nothrow) qv::PortManager(env);
  return g_manager != nullptr;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      return CreateManager() ? TRUE : FALSE;
    case DLL_PROCESS_DETACH:
      // Windows also sends the detach after an attach that returned FALSE, so there may be no
      // manager to take down.
      if (g_manager == nullptr) break;
      if (reserved != nullptr) {
        // The process is ending: the transport libraries may be gone
        // already, but the port lock must not stay taken for the others.
        g_manager->ReleaseLockAtExit();
      } else {
        // A null reserved pointer means FreeLibrary: the process lives on, so the manager has to
        // be destroyed in full.
        delete g_manager;
        g_manager = nullptr;
      }
      break;
  }
  // Thread notifications match no case and end here with nothing done.
  return TRUE;
}

extern "C" {

int QV_STDCALL DDOpen(int openMode) { return g_manager->Open(openMode); }
int QV_STDCALL DDClose(int) { return g_manager->Close(); }
int QV_STDCALL DDRead(void* buffer, uint32_t length) { return g_manager->Read(buffer, length); }
int QV_STDCALL DDWrite(const void* buffer, uint32_t length) {
  return g_manager->Write(buffer, length);
}
int QV_STDCALL DDGetError() { return g_manager->GetError(); }
uint16_t QV_STDCALL DDGetPort() { return g_manager->GetPort(); }
void QV_STDCALL DDSetPort(uint16_t index, const char* description) {
  g_manager->SetPort(index, description);
}
int QV_STDCALL DDIsReady() { return g_manager->IsReady(); }
void QV_STDCALL DDSave() { g_manager->Save(); }
void QV_STDCALL DDDriverChanged() { g_manager->DriverChanged(); }
void QV_STDCALL DDSelect(int driverType, int openMode) { g_manager->Select(driverType, openMode); }
int QV_STDCALL DDGetOpsys() { return g_manager->GetOpsys(); }
int QV_STDCALL DDGetPortDescrip(uint16_t index, char* description) {
  return g_manager->GetPortDescrip(index, description);
}
void* QV_STDCALL DDGetDevice() { return g_manager->GetDevice(); }
int QV_STDCALL DDGetDriver() { return g_manager->GetDriver(); }
int QV_STDCALL DDInit(qv::RegistryRoot root, const char* keyOrIniFile, const char* section,
                      int useLock, const char* driverFolder, int openMode) {
  return g_manager->Init(root, keyOrIniFile, section, useLock, driverFolder, openMode);
}
// Takes nothing down: the manager stays usable until the library is unloaded.
void QV_STDCALL DDExit() {}

// Translates the caller's records into the manager's own form. A null record pointer counts as
// zero devices, and a count above kMaxMultiDevices is cut to it, so the surplus records are
// dropped without an error and the loop stays inside the array.
int QV_STDCALL DDMultiInit(uint16_t count, const qv::DDMultiDeviceRecord* records, int useLock) {
  qv::MultiDeviceLocation devices[qv::PortManager::kMaxMultiDevices];
  uint16_t n = records == nullptr ? 0 : count;
  if (n > qv::PortManager::kMaxMultiDevices) n = qv::PortManager::kMaxMultiDevices;
  for (uint16_t i = 0; i < n; ++i) {
    devices[i].root = records[i].root;
    devices[i].key = records[i].key;
    devices[i].section = records[i].section;
  }
  return g_manager->MultiInit(n, devices, useLock);
}
void QV_STDCALL DDMultiExit() { g_manager->MultiExit(); }
int QV_STDCALL DDMultiOpen(uint16_t device) { return g_manager->MultiOpen(device); }
// The second argument is ignored, as in DDClose; it remains in the signature because a stdcall
// function removes its own arguments from the stack.
void QV_STDCALL DDMultiClose(uint16_t device, int) { g_manager->MultiClose(device); }

}  // extern "C"
