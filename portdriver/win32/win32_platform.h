// The real platform services of the port driver: libraries, named
// semaphores, Sleep, the system version, and the three settings stores.
#pragma once

#include "platform.h"
#include "port_settings.h"

namespace qv {

class Win32LibraryLoader : public LibraryLoader {
 public:
  Handle Load(const std::string& path) override;
  void* Symbol(Handle library, const char* name) override;
  void Free(Handle library) override;
  std::string WindowsFolder() override;
  std::string SystemFolder() override;
};

class Win32PortLocks : public PortLocks {
 public:
  Handle CreateOrOpen(const std::string& name) override;
  WaitResult Wait(Handle lock, uint32_t milliseconds) override;
  void Release(Handle lock) override;
  void Close(Handle lock) override;
};

class Win32Clock : public Clock {
 public:
  void Sleep(uint32_t milliseconds) override;
};

class Win32OsVersion : public OsVersionSource {
 public:
  OsVersion Query() override;
};

// Registry values, a section of win.ini, or a section of a private INI file.
class Win32SettingsStores : public SettingsStoreProvider {
 public:
  std::unique_ptr<SettingsStore> Open(const SettingsLocation& location) override;
};

}  // namespace qv
