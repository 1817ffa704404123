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
#include "port_manager.h"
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
  Handle OpenExisting(const std::string& name) override;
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
  bool FileExists(const std::string& path) override { return installed_.count(path) != 0; }
  // Makes a library with these entry points available at `path`.
  void Install(const std::string& path, const std::map<std::string, void*>& symbols) {
    installed_[path] = symbols;
  }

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

class Events : public CompletionEvents {
 public:
  Handle Create() override;
  void Wait(Handle event) override;
  void Close(Handle event) override { live.erase(event); }
  bool failCreate = false;
  std::set<Handle> live;
  std::set<Handle> signalled;
  int waits = 0;
  int waitsUnsignalled = 0;  // a wait that would never return

 private:
  Handle next_ = 0x500;
};

// One SCSI unit on the fake ASPI buses and NT class devices.
struct ScsiUnit {
  uint8_t deviceType = 3;  // processor
  std::string vendor = "ORVEX   ";
  std::string product = "Quiral Scan 4100";
  int notReadyTests = 0;   // TEST UNIT READY fails this many times first
  int failingSends = 0;    // SEND fails this many times first
  bool failReceive = false;
  std::vector<uint8_t> written;
  std::deque<uint8_t> toRead;
  std::vector<std::vector<uint8_t>> cdbs;  // every CDB sent to the unit
  std::vector<uint8_t> flags;              // the request flags with each
  std::vector<uint32_t> bufLens;
};

// The fake ASPI manager: adapters x targets of units; requests complete
// with SS_COMP, or stay pending and signal their event when `pending`.
struct AspiBus {
  uint8_t supportStatus = 1;
  uint8_t hostAdapters = 1;
  bool pending = true;
  std::map<std::pair<int, int>, ScsiUnit> units;  // (host adapter, target)
  int requests = 0;
  Events* events = nullptr;
};
AspiBus& Aspi();
void ResetAspi();
// Puts the fake WNASPI32.DLL into the loader's system folder.
void InstallAspi(Loader& loader, bool withSupportInfo = true);

// \\.\ScannerN devices of the NT class driver: each at a SCSI address.
class ScsiDevices : public ScsiClassDevices {
 public:
  struct Entry {
    uint8_t pathId = 0, targetId = 0;
    ScsiUnit unit;
    uint32_t inquiryReported = 36;  // the data length the driver reports
    bool failInquiry = false;
    int32_t shortBy = 0;            // transfers report this many bytes fewer
  };
  Handle Open(const std::string& name) override;
  bool GetAddress(Handle device, uint8_t* pathId, uint8_t* targetId) override;
  bool PassThroughIn(Handle device, const uint8_t* cdb, uint8_t cdbLength, uint8_t* data,
                     uint32_t length, uint32_t timeoutSeconds, uint32_t* transferred) override;
  bool Read(Handle device, void* buffer, uint32_t length, uint32_t* moved) override;
  bool Write(Handle device, const void* buffer, uint32_t length, uint32_t* moved) override;
  void Close(Handle device) override { open_.erase(device); }

  std::map<int, Entry> scanners;  // by scanner number
  std::vector<std::string> opened;
  std::vector<uint32_t> readLengths;
  size_t OpenHandles() const { return open_.size(); }

 private:
  Entry* At(Handle h);
  std::map<Handle, int> open_;
  Handle next_ = 0x700;
};

class StillImageFake : public StillImage {
 public:
  struct Device {
    StiDeviceInfo info;
    bool creatable = true;  // in either mode
    bool failRaw = false;
    uint32_t shortBy = 0;
    std::vector<uint8_t> written;
    std::deque<uint8_t> toRead;
  };
  std::unique_ptr<StillImageSession> Connect() override;
  std::string SupportedModels(const std::string& key) override {
    supportedKeys.push_back(key);
    return supported;
  }
  bool connectFails = false;
  bool listFails = false;
  std::vector<Device> devices;
  std::u16string launchDevice;  // empty: not started by an event
  std::string supported;
  std::vector<std::string> supportedKeys;
  std::vector<std::pair<int, int>> creations;  // (device, mode)
  int liveDevices = 0;
  int locks = 0, resets = 0, unlocks = 0;
};

std::u16string Wide(const std::string& s);

// The port manager's whole platform in fakes, with the environment that
// points at them; a fixture derives from it to reach each fake by name.
struct Platform {
  Platform() : locks(clock) {
    env.stores = &stores;
    env.osVersion = &os;
    env.locks = &locks;
    env.clock = &clock;
    env.loader = &loader;
    env.events = &events;
    env.scsiDevices = &scsi;
    env.stillImage = &sti;
  }
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  Stores stores;
  Os os;
  VirtualClock clock;
  Locks locks;
  Loader loader;
  Events events;
  ScsiDevices scsi;
  StillImageFake sti;
  PortManagerEnv env;
};

}  // namespace fake
}  // namespace qv
