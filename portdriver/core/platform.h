// The few platform services the port driver's core needs. Windows builds
// bind them to the real API (win32/), tests to fakes with virtual time.
#pragma once

#include <cstdint>
#include <string>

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
  virtual WaitResult Wait(Handle lock, uint32_t milliseconds) = 0;
  virtual void Release(Handle lock) = 0;
  virtual void Close(Handle lock) = 0;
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
