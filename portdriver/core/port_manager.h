// The one port manager of a process: where the port choice is persisted,
// which transport it names, whether the port is open, the last result code
// and the cross-process port lock. Each DD export forwards to one member.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "dd_interface.h"
#include "os_type.h"
#include "platform.h"
#include "port_settings.h"
#include "port_transport.h"

namespace qv {

// The platform services the manager uses; all must outlive it.
struct PortManagerEnv {
  SettingsStoreProvider* stores = nullptr;
  OsVersionSource* osVersion = nullptr;
  PortLocks* locks = nullptr;
  Clock* clock = nullptr;
  LibraryLoader* loader = nullptr;
  CompletionEvents* events = nullptr;
  ScsiClassDevices* scsiDevices = nullptr;
  StillImage* stillImage = nullptr;
};

// One device of the multi-device mode as DDMultiInit hands it over.
struct MultiDeviceLocation {
  RegistryRoot root = nullptr;
  const char* key = nullptr;
  const char* section = nullptr;
};

class PortManager {
 public:
  static constexpr uint32_t kScanIoLockWaitMs = 20000;
  static constexpr uint32_t kOtherLockWaitMs = 2000;
  static constexpr uint32_t kLockTimeoutPauseMs = 50;

  explicit PortManager(const PortManagerEnv& env);
  ~PortManager();  // closes an open port, destroys the transport
  PortManager(const PortManager&) = delete;
  PortManager& operator=(const PortManager&) = delete;

  int Init(RegistryRoot root, const char* keyOrIniFile, const char* section, int useLock,
           const char* driverFolder, int openMode);
  int Open(int openMode);
  int Close();
  int Read(void* buffer, uint32_t length);
  int Write(const void* buffer, uint32_t length);
  int GetError() const { return lastCode_; }
  uint16_t GetPort();
  void SetPort(uint16_t index, const char* description);
  int IsReady();
  void Save();
  void DriverChanged();
  void Select(int driverType, int openMode);
  int GetOpsys();
  int GetPortDescrip(uint16_t index, char* description);
  void* GetDevice() { return transport_; }
  int GetDriver() const { return driverType_; }

  // The multi-device mode: several SCSI scanners, each with its own
  // settings, sharing one SCSI transport.
  static constexpr uint16_t kMaxMultiDevices = 5;
  static constexpr uint16_t kMaxListedPorts = 8;
  static constexpr uint16_t kUnmapped = 0xFFFF;
  int MultiInit(uint16_t count, const MultiDeviceLocation* devices, int useLock);
  void MultiExit();
  int MultiOpen(uint16_t device);
  void MultiClose(uint16_t device);
  // The port index a device is mapped to (kUnmapped when none).
  uint16_t MultiPortIndex(uint16_t device) const;

  // At process exit: gives the port lock back without calling into the
  // transport libraries, which may already be gone.
  void ReleaseLockAtExit();

 private:
  struct MultiEntry {
    SettingsLocation location;
    PortLocks::Handle lock = 0;
    int driverType = kDriverNone;
    std::string portDscp;
    bool sharedTransport = false;
    uint16_t portIndex = kUnmapped;
  };
  void ReadSettings();
  PortTransport* CreateScsi(TransportKind kind, const std::string& driverId);
  void ReleaseDeviceLock();
  bool WaitForLock(PortLocks::Handle lock);
  void Rebuild(int openMode);
  void CreateTransport(bool usbAllowed, int openMode);
  void DestroyTransport();
  void ClosePort();
  void ReleasePortLock();
  int Transfer(bool haveBuffer, const std::function<int()>& move);

  PortManagerEnv env_;
  SettingsLocation location_;
  bool initialised_ = false;
  bool lockInUse_ = false;
  std::string driverFolder_;
  PortSettings settings_;
  bool rebuild_ = false;
  bool reload_ = true;
  bool open_ = false;
  int os_ = kOsNt4;
  int driverType_ = kDriverScsi;
  // The current transport: the one the manager owns, or in the
  // multi-device mode the shared SCSI transport.
  PortTransport* transport_ = nullptr;
  std::unique_ptr<PortTransport> owned_;
  TransportKind kind_ = TransportKind::kNone;
  std::unique_ptr<PortTransport> shared_;
  MultiEntry entries_[kMaxMultiDevices];
  uint16_t deviceCount_ = 0;
  std::string listed_[kMaxListedPorts];
  uint16_t listedCount_ = 0;
  PortLocks::Handle deviceLock_ = 0;
  PortLocks::Handle portLock_ = 0;
  int lastCode_ = 0;
};

}  // namespace qv
