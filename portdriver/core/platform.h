// The few platform services the port driver's core needs. Windows builds
// bind them to the real API (win32/), tests to fakes with virtual time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

// Loads the outside transport libraries by full path and binds their entry
// points by name.
class LibraryLoader {
 public:
  typedef uintptr_t Handle;  // 0 = not loaded
  virtual ~LibraryLoader() = default;
  virtual Handle Load(const std::string& path) = 0;
  virtual void* Symbol(Handle library, const char* name) = 0;
  virtual void Free(Handle library) = 0;
  // The Windows folder and the system folder, without a trailing
  // backslash; empty when unknown.
  virtual std::string WindowsFolder() = 0;
  virtual std::string SystemFolder() = 0;
  // Whether a file of that full path exists.
  virtual bool FileExists(const std::string& path) = 0;
};

// Named semaphores of count 1 shared by every process of the machine.
class PortLocks {
 public:
  typedef uintptr_t Handle;  // 0 = none
  enum WaitResult { kObtained, kTimedOut, kFailed };
  virtual ~PortLocks() = default;
  // Creates the semaphore (initial count 1, maximum 1) or opens the existing
  // one of that name; 0 when neither is possible.
  virtual Handle CreateOrOpen(const std::string& name) = 0;
  // Opens an existing semaphore of that name; 0 when there is none.
  virtual Handle OpenExisting(const std::string& name) = 0;
  virtual WaitResult Wait(Handle lock, uint32_t milliseconds) = 0;
  virtual void Release(Handle lock) = 0;
  virtual void Close(Handle lock) = 0;
};

// Events that an asynchronous ASPI request signals when it completes.
class CompletionEvents {
 public:
  typedef uintptr_t Handle;  // 0 = none
  virtual ~CompletionEvents() = default;
  virtual Handle Create() = 0;  // auto-reset, initially clear; 0 on failure
  virtual void Wait(Handle event) = 0;  // without a time limit
  virtual void Close(Handle event) = 0;
};

// The Windows NT SCSI scanner class driver's device files (\\.\ScannerN).
class ScsiClassDevices {
 public:
  typedef uintptr_t Handle;  // 0 = not open
  virtual ~ScsiClassDevices() = default;
  // Opens an existing device file for reading and writing, unshared.
  virtual Handle Open(const std::string& name) = 0;
  // The device's SCSI address (IOCTL_SCSI_GET_ADDRESS).
  virtual bool GetAddress(Handle device, uint8_t* pathId, uint8_t* targetId) = 0;
  // A pass-through request with data in (IOCTL_SCSI_PASS_THROUGH): `cdb`
  // of cdbLength bytes, up to `length` bytes into `data`; `transferred` is
  // the data length the driver reports.
  virtual bool PassThroughIn(Handle device, const uint8_t* cdb, uint8_t cdbLength, uint8_t* data,
                             uint32_t length, uint32_t timeoutSeconds, uint32_t* transferred) = 0;
  virtual bool Read(Handle device, void* buffer, uint32_t length, uint32_t* moved) = 0;
  virtual bool Write(Handle device, const void* buffer, uint32_t length, uint32_t* moved) = 0;
  virtual void Close(Handle device) = 0;
};

// One Still Image device as the device list describes it; texts in 8-bit
// form except the internal name, which creates the device.
struct StiDeviceInfo {
  std::u16string internalName;
  uint32_t hardwareConfiguration = 0;
  std::string vendor;
  std::string description;
};

// A connection to the Still Image service (STI.DLL's still-image object);
// released when destroyed.
class StillImageSession {
 public:
  typedef uintptr_t Device;  // 0 = none
  enum Mode { kStatusMode = 1, kDataMode = 2 };
  virtual ~StillImageSession() = default;
  virtual bool GetDeviceList(std::vector<StiDeviceInfo>* devices) = 0;
  // The device whose event started this process; false when none did.
  virtual bool GetLaunchDevice(std::u16string* internalName) = 0;
  virtual Device CreateDevice(const std::u16string& internalName, Mode mode) = 0;
  virtual void LockDevice(Device device, uint32_t timeoutMs) = 0;
  virtual void ResetDevice(Device device) = 0;
  virtual void UnlockDevice(Device device) = 0;
  // count: in, the bytes wanted; out, the bytes read.
  virtual bool RawRead(Device device, void* buffer, uint32_t* count) = 0;
  virtual bool RawWrite(Device device, const void* buffer, uint32_t count) = 0;
  virtual void Release(Device device) = 0;
};

class StillImage {
 public:
  virtual ~StillImage() = default;
  // Loads STI.DLL from the system folder and creates the still-image
  // object; null when either fails.
  virtual std::unique_ptr<StillImageSession> Connect() = 0;
  // The "Supported" text under the machine's key of that name; empty when
  // missing.
  virtual std::string SupportedModels(const std::string& key) = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual void Sleep(uint32_t milliseconds) = 0;
};

// What the system reports about its version (GetVersionExA).
struct OsVersion {
  bool known = false;    // false when the query failed
  uint32_t platform = 0;  // 0 Win32s, 1 Windows 9x, 2 Windows NT
  uint32_t major = 0;
  uint32_t minor = 0;
};

class OsVersionSource {
 public:
  virtual ~OsVersionSource() = default;
  virtual OsVersion Query() = 0;
};

}  // namespace qv
