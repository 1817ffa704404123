// Fakes of the port driver's platform services for host tests: an in-memory
// settings store, named semaphores shared by several managers (as if by
// several processes) on a virtual clock, a library loader that serves fake
// parallel-port libraries, and a settable system version.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform.h"
#include "port_settings.h"

namespace qv {
namespace fake {

// Values of one store; integers and texts kept apart as the stores keep
// their kinds.
struct StoreValues {
  std::map<std::string, std::string> text;
  std::map<std::string, int> ints;
};

class Stores : public SettingsStoreProvider {
 public:
  std::unique_ptr<SettingsStore> Open(const SettingsLocation& location) override;
  // The values of a location, keyed the way Open finds them.
  StoreValues& At(RegistryRoot root, const std::string& key, const std::string& section = "");
  int opens = 0;

 private:
  std::map<std::string, StoreValues> stores_;
};

class VirtualClock : public Clock {
 public:
  void Sleep(uint32_t ms) override { now += ms; }
  uint64_t now = 0;
};

// Named semaphores of count 1. A wait that cannot be satisfied at once
// advances the virtual clock by its timeout and times out.
class Locks : public PortLocks {
 public:
  explicit Locks(VirtualClock& clock) : clock_(clock) {}
  Handle CreateOrOpen(const std::string& name) override;
  WaitResult Wait(Handle lock, uint32_t ms) override;
  void Release(Handle lock) override;
  void Close(Handle lock) override;

  int Count(const std::string& name) const;  // -1 when no such semaphore
  size_t OpenHandles() const { return handles_.size(); }
  bool failCreate = false;
  std::vector<uint32_t> waits;  // timeouts asked for, in order

 private:
  VirtualClock& clock_;
  std::map<std::string, int> counts_;
  std::map<Handle, std::string> handles_;
  Handle next_ = 0x100;
};

class Os : public OsVersionSource {
 public:
  OsVersion Query() override { return version; }
  void Set(uint32_t platform, uint32_t major, uint32_t minor) {
    version.known = true;
    version.platform = platform;
    version.major = major;
    version.minor = minor;
  }
  OsVersion version;
};

// The scripted device behind both fake parallel libraries.
struct ParallelDevice {
  // QVBID32
  std::vector<uint16_t> bidiOpens;
  uint16_t bidiTransferResult = 1;
  // QVSCANIO: results of OpenSCAN per port name (absent: 0 = opened)
  std::map<std::string, int32_t> openResults;
  std::vector<std::string> openNames;
  std::vector<int32_t> openModes;
  int32_t handleGiven = 77;
  std::vector<int32_t> closedHandles;
  std::vector<int32_t> transferHandles;
  int32_t transferResult = 0;
  int64_t countShortBy = 0;  // the count reported is length minus this
  // both: bytes written, bytes to be read
  std::vector<uint8_t> written;
  std::deque<uint8_t> toRead;
};

ParallelDevice& Device();
void ResetDevice();

class Loader : public LibraryLoader {
 public:
  Loader();
  Handle Load(const std::string& path) override;
  void* Symbol(Handle library, const char* name) override;
  void Free(Handle library) override;
  std::string WindowsFolder() override { return windowsFolder; }
  std::string SystemFolder() override { return systemFolder; }

  // Makes the fake QVBID32 or QVSCANIO available at `path`; `missing`
  // leaves one entry point out.
  void InstallBidi(const std::string& path, const char* missing = nullptr);
  void InstallScanIo(const std::string& path, const char* missing = nullptr);

  std::string windowsFolder = "C:\\WINDOWS";
  std::string systemFolder = "C:\\WINDOWS\\SYSTEM";
  std::vector<std::string> loadAttempts;
  int live = 0;  // loaded and not yet freed

 private:
  std::map<std::string, std::map<std::string, void*>> installed_;
  std::map<Handle, std::string> loaded_;
  Handle next_ = 0x1000;
};

}  // namespace fake
}  // namespace qv
