#include "port_manager.h"

#include <functional>

#include "bidi_transport.h"
#include "scan_error.h"
#include "scanio_transport.h"

namespace qv {

PortManager::PortManager(const PortManagerEnv& env) : env_(env) {}

PortManager::~PortManager() { DestroyTransport(); }

int PortManager::Init(RegistryRoot root, const char* keyOrIniFile, const char* section,
                      int useLock, const char* driverFolder, int openMode) {
  location_.root = root;
  location_.key = keyOrIniFile ? keyOrIniFile : "";
  location_.section = section ? section : "";
  driverFolder_ = driverFolder ? driverFolder : "";
  os_ = GetOpsys();
  if (reload_) {
    std::unique_ptr<SettingsStore> store = env_.stores->Open(location_);
    if (store) {
      ReadPortSettings(*store, os_, &settings_);
    } else {
      settings_ = PortSettings();
      settings_.portDscp = kNoPortDscp;
    }
    driverType_ = settings_.driverType;
  }
  lockInUse_ = (driverType_ == kDriverScanIo);
  initialised_ = true;
  // A second DDInit replaces the transport instead of leaking it.
  DestroyTransport();
  CreateTransport(/*usbAllowed=*/true, openMode);
  return 0;
}

void PortManager::CreateTransport(bool usbAllowed, int openMode) {
  kind_ = initialised_ ? ChooseTransport(os_, driverType_, usbAllowed) : TransportKind::kNone;
  switch (kind_) {
    case TransportKind::kBidi:
      transport_.reset(new BidiTransport(
          settings_.settingsType == kDriverBidi ? settings_.driverId : "2", driverFolder_,
          *env_.loader));
      break;
    case TransportKind::kScanIo:
      transport_.reset(new ScanIoTransport(
          settings_.settingsType == kDriverScanIo ? settings_.driverId : "1", driverFolder_,
          openMode, *env_.loader));
      break;
    default:
      // The SCSI, Still Image and USB transports are not part of this
      // library yet: where the table names them the manager has none.
      transport_.reset();
      kind_ = TransportKind::kNone;
      break;
  }
}

void PortManager::DestroyTransport() {
  if (open_) ClosePort();
  transport_.reset();
  kind_ = TransportKind::kNone;
}

void PortManager::Rebuild(int openMode) {
  bool keepUsb = kind_ == TransportKind::kUsb && os_ == kOsWin95 && driverType_ == kDriverUsb;
  rebuild_ = false;
  if (keepUsb) return;
  DestroyTransport();
  CreateTransport(/*usbAllowed=*/false, openMode);
}

void PortManager::ReleasePortLock() {
  if (portLock_ == 0) return;
  env_.locks->Release(portLock_);
  env_.locks->Close(portLock_);
  portLock_ = 0;
}

void PortManager::ClosePort() {
  // The transport is closed whatever the DriverType has become since it was
  // opened; otherwise its device handle would stay open.
  if (!open_) return;
  if (transport_) transport_->Close();
  open_ = false;
  ReleasePortLock();
}

int PortManager::Open(int openMode) {
  if (open_ && (lockInUse_ || !rebuild_)) {
    // Already open: the port is usable, whatever the last transfer gave.
    lastCode_ = kScanOk;
    return lastCode_;
  }
  if (lockInUse_) {
    PortLocks::Handle lock = env_.locks->CreateOrOpen(settings_.portDscp);
    if (lock == 0) {
      // Without the lock another process could use the port at the same
      // time; refuse rather than go on unguarded.
      lastCode_ = kErrPortLockTimeout;
      return lastCode_;
    }
    uint32_t wait = driverType_ == kDriverScanIo ? kScanIoLockWaitMs : kOtherLockWaitMs;
    if (env_.locks->Wait(lock, wait) != PortLocks::kObtained) {
      env_.locks->Close(lock);
      lastCode_ = kErrPortLockTimeout;
      env_.clock->Sleep(kLockTimeoutPauseMs);
      return lastCode_;
    }
    portLock_ = lock;
  }
  if (rebuild_ || !transport_) Rebuild(openMode);
  if (driverType_ == kDriverNone || !transport_) {
    lastCode_ = kErrNoScanner;
  } else if (!open_) {
    lastCode_ = transport_->Open();
    open_ = lastCode_ == kScanOk;
  }
  if (!open_) ReleasePortLock();
  return lastCode_;
}

int PortManager::Close() {
  ClosePort();
  return 0;
}

// A transfer goes to the transport only with a buffer for its bytes.
int PortManager::Transfer(bool haveBuffer, const std::function<int()>& move) {
  if (!transport_) {
    lastCode_ = kErrNoScanner;
  } else if (!haveBuffer) {
    lastCode_ = kErrOpenDevice;
  } else {
    lastCode_ = move();
  }
  return lastCode_;
}

int PortManager::Read(void* buffer, uint32_t length) {
  return Transfer(buffer != nullptr || length == 0,
                  [&] { return transport_->Read(buffer, length); });
}

int PortManager::Write(const void* buffer, uint32_t length) {
  return Transfer(buffer != nullptr || length == 0,
                  [&] { return transport_->Write(buffer, length); });
}

int PortManager::IsReady() {
  lastCode_ = transport_ ? transport_->IsReady() : kErrNoScanner;
  return lastCode_;
}

uint16_t PortManager::GetPort() { return transport_ ? transport_->GetPort() : 0; }

void PortManager::SetPort(uint16_t index, const char* description) {
  settings_.portDscp = CutText(description ? description : "", kPortDscpMax);
  if (transport_) {
    transport_->SetPort(index);
    settings_.driverId = CutText(transport_->GetDriverId(), kDriverIdMax);
  }
  reload_ = false;
}

void PortManager::Save() {
  // The port lock is not waited for here: while this process holds the port
  // the writes are already serialised, and otherwise no lock is held that
  // could be waited on.
  rebuild_ = false;
  std::unique_ptr<SettingsStore> store =
      initialised_ ? env_.stores->Open(location_) : nullptr;
  if (!store) return;
  if (lockInUse_) store->WriteText("PortDscp", settings_.portDscp);
  store->WriteInt("DriverType", driverType_);
  std::string id;
  if (driverType_ == kDriverNone) {
    id = "0";
  } else if (transport_) {
    id = CutText(transport_->GetDriverId(), kDriverIdMax);
  }
  store->WriteText("DriverID", id);
}

void PortManager::DriverChanged() {
  rebuild_ = true;
  reload_ = false;
}

void PortManager::Select(int driverType, int openMode) {
  // The value is persisted by DDSave and indexes the transport table, so it
  // is taken only within 0..4, like a stored one.
  driverType_ = NormalizeDriverType(driverType);
  if (rebuild_ || !transport_) Rebuild(openMode);
}

int PortManager::GetOpsys() { return OsTypeFromVersion(env_.osVersion->Query()); }

int PortManager::GetPortDescrip(uint16_t index, char* description) {
  if (!transport_ || description == nullptr) return 0;
  return transport_->GetPortDescrip(index, description);
}

void PortManager::ReleaseLockAtExit() { ReleasePortLock(); }

}  // namespace qv
