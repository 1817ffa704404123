// The monitor core's view of the platform: the clock it sleeps on, its INI
// file, the port driver's entry points and the facts it asks about the
// chosen application. The Win32 shell implements them with the real API;
// the tests with fakes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dd_interface.h"

namespace qv::mon {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual void Sleep(uint32_t ms) = 0;
};

// A private-profile INI file. GetInt follows the profile integer reader: a
// missing key gives the default, a value without leading digits 0.
class IniStore {
 public:
  virtual ~IniStore() = default;
  virtual int GetInt(const std::string& section, const std::string& key, int def) = 0;
  virtual std::string GetString(const std::string& section, const std::string& key,
                                const std::string& def) = 0;
  virtual void WriteString(const std::string& section, const std::string& key,
                           const std::string& value) = 0;
};

// The seven DD entry points the monitor uses, on one loaded QVCOMX.
class DdApi {
 public:
  virtual ~DdApi() = default;
  virtual int Init(RegistryRoot root, const char* key, const char* section, int useLock,
                   const char* driverFolder, int openMode) = 0;
  virtual void Exit() = 0;
  virtual int Open(int mode) = 0;
  virtual int Close(int flag) = 0;
  virtual int Read(void* buffer, uint32_t n) = 0;
  virtual int Write(const void* buffer, uint32_t n) = 0;
  virtual int GetError() = 0;
};

// Loads QVCOMX (nullptr when it cannot be found or lacks an entry point);
// destroying the DdApi frees the library.
class DdLoader {
 public:
  virtual ~DdLoader() = default;
  virtual std::unique_ptr<DdApi> Load() = 0;
};

// What the configuration needs to know about applications.
class AppInfo {
 public:
  virtual ~AppInfo() = default;
  // False when the file has no version resource. Otherwise `text` is its
  // FileVersion string of the first translation, empty when there is none.
  virtual bool FileVersion(const std::string& path, std::string* text) = 0;
  // The launcher's App Paths value; empty when unset or unreadable.
  virtual std::string LauncherPath() = 0;
};

}  // namespace qv::mon
