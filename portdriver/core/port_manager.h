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
  void* GetDevice() { return transport_.get(); }
  int GetDriver() const { return driverType_; }

  // At process exit: gives the port lock back without calling into the
  // transport libraries, which may already be gone.
  void ReleaseLockAtExit();

 private:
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
  std::unique_ptr<PortTransport> transport_;
  TransportKind kind_ = TransportKind::kNone;
  PortLocks::Handle portLock_ = 0;
  int lastCode_ = 0;
};

}  // namespace qv
