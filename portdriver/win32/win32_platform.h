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
  bool FileExists(const std::string& path) override;
};

class Win32PortLocks : public PortLocks {
 public:
  Handle CreateOrOpen(const std::string& name) override;
  Handle OpenExisting(const std::string& name) override;
  WaitResult Wait(Handle lock, uint32_t milliseconds) override;
  void Release(Handle lock) override;
  void Close(Handle lock) override;
};

class Win32CompletionEvents : public CompletionEvents {
 public:
  Handle Create() override;
  void Wait(Handle event) override;
  void Close(Handle event) override;
};

// \\.\ScannerN through CreateFileA, DeviceIoControl, ReadFile and WriteFile.
class Win32ScsiClassDevices : public ScsiClassDevices {
 public:
  Handle Open(const std::string& name) override;
  bool GetAddress(Handle device, uint8_t* pathId, uint8_t* targetId) override;
  bool PassThroughIn(Handle device, const uint8_t* cdb, uint8_t cdbLength, uint8_t* data,
                     uint32_t length, uint32_t timeoutSeconds, uint32_t* transferred) override;
  bool Read(Handle device, void* buffer, uint32_t length, uint32_t* moved) override;
  bool Write(Handle device, const void* buffer, uint32_t length, uint32_t* moved) override;
  void Close(Handle device) override;
};

// STI.DLL from the system folder, and the machine's "Supported" value.
class Win32StillImage : public StillImage {
 public:
  std::unique_ptr<StillImageSession> Connect() override;
  std::string SupportedModels(const std::string& key) override;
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
