/*
 * Holds the port driver's state and passes its calls to one current transport. In single-device
 * use Init reads the settings and builds owned_, and Open takes the port lock if one is used,
 * rebuilds the transport if that is due and opens it. In multi-device use MultiInit builds one
 * SCSI transport, shared_, and MultiOpen points it at the wanted device. transport_ is a plain
 * pointer to whichever of the two is in use, so it has to be cleared before its owner is reset.
 * Transfers and opens leave their result in lastCode_.
 */
#include "port_manager.h"

#include <functional>

#include "aspi_transport.h"
#include "bidi_transport.h"
#include "nt_scsi_transport.h"
#include "scan_error.h"
#include "scanio_transport.h"
#include "sti_transport.h"
#include "usb_transport.h"

namespace qv {

PortManager::PortManager(const PortManagerEnv& env) : env_(env) {}

PortManager::~PortManager() {
  // This closes an open port and clears transport_, so MultiExit is left with the shared
  // transport, the device table and the locks.
  DestroyTransport();
  MultiExit();
}

// Once SetPort or DriverChanged has cleared reload_, this does nothing, so a choice made in memory
// is not overwritten by the stored one. os_ has to be set beforehand because reading the settings
// depends on it.
void PortManager::ReadSettings() {
  if (!reload_) return;
  std::unique_ptr<SettingsStore> store = env_.stores->Open(location_);
  if (store) {
    ReadPortSettings(*store, os_, &settings_);
  } else {
    settings_ = PortSettings();
    settings_.portDscp = kNoPortDscp;
  }
  driverType_ = settings_.driverType;
}

int PortManager::Init(RegistryRoot root, const char* keyOrIniFile, const char* section,
                      int useLock, const char* driverFolder, int openMode) {
  location_.root = root;
  location_.key = keyOrIniFile ? keyOrIniFile : "";
  location_.section = section ? section : "";
  driverFolder_ = driverFolder ? driverFolder : "";
  os_ = GetOpsys();
  ReadSettings();
  lockInUse_ = (driverType_ == kDriverScanIo);
  // CreateTransport builds nothing while this is false, so it is set first.
  initialised_ = true;
  // A second DDInit replaces the transport instead of leaking it.
  DestroyTransport();
  CreateTransport(/*usbAllowed=*/true, openMode);
  return 0;
}

// Any kind but kAspi gives the NT transport, so callers pass only the two SCSI kinds. The caller
// takes ownership of the returned object.
PortTransport* PortManager::CreateScsi(TransportKind kind, const std::string& driverId) {
  if (kind == TransportKind::kAspi)
    return new AspiTransport(driverId, env_.osVersion->Query(), *env_.loader, *env_.events,
                             *env_.clock);
  return new NtScsiTransport(driverId, *env_.scsiDevices);
}

void PortManager::CreateTransport(bool usbAllowed, int openMode) {
  kind_ = initialised_ ? ChooseTransport(os_, driverType_, usbAllowed) : TransportKind::kNone;
  switch (kind_) {
    case TransportKind::kNtScsi:
    case TransportKind::kAspi:
      owned_.reset(CreateScsi(kind_, settings_.driverId));
      break;
    case TransportKind::kSti:
      owned_.reset(new StiTransport(settings_.primaryInterface, settings_.selectedScanner,
                                    location_.key, *env_.stillImage));
      break;
    case TransportKind::kUsb:
      owned_.reset(new UsbTransport(settings_.driverId));
      break;
    case TransportKind::kBidi:
      // The stored id is used only if it was saved for this driver type, since an id of another
      // type would be misread as a port number. Otherwise "2" selects the third port, 0x278.
      owned_.reset(new BidiTransport(
          settings_.settingsType == kDriverBidi ? settings_.driverId : "2", driverFolder_,
          *env_.loader));
      break;
    case TransportKind::kScanIo:
      owned_.reset(new ScanIoTransport(
          settings_.settingsType == kDriverScanIo ? settings_.driverId : "1", driverFolder_,
          openMode, *env_.loader));
      break;
    default:
      owned_.reset();
      break;
  }
  transport_ = owned_.get();
}

void PortManager::DestroyTransport() {
  // ClosePort reaches the device through transport_, so it has to run before that pointer is
  // cleared.
  if (open_) ClosePort();
  // The shared SCSI transport of the multi-device mode lives until
  // DDMultiExit.
  transport_ = nullptr;
  owned_.reset();
  kind_ = TransportKind::kNone;
}

void PortManager::Rebuild(int openMode) {
  // On Windows 95 a rebuild passes usbAllowed as false and would get kNone, so a USB transport
  // that still matches the driver type is kept instead.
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
  // With a port lock in use, an open port stays as it is even when a rebuild is due; the rebuild
  // then waits for the first Open after a close.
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
    if (!WaitForLock(lock)) return lastCode_;
    portLock_ = lock;
  }
  // If a lock was just taken, the port is not open, so the ClosePort inside the rebuild is skipped
  // and the new lock stays held.
  if (rebuild_ || !transport_) Rebuild(openMode);
  if (driverType_ == kDriverNone || !transport_) {
    lastCode_ = kErrNoScanner;
  } else if (!open_) {
    lastCode_ = transport_->Open();
    open_ = lastCode_ == kScanOk;
  }
  // Every failure after the lock was obtained ends here, so a failed open does not keep other
  // processes out.
  if (!open_) ReleasePortLock();
  return lastCode_;
}

// Waits for a lock the way DDOpen and DDMultiOpen do: 20 seconds for the
// QVSCANIO transport, else 2. A timeout closes the handle (giving nothing
// back) and sets the last code to 30 after a short pause.
bool PortManager::WaitForLock(PortLocks::Handle lock) {
  uint32_t wait = driverType_ == kDriverScanIo ? kScanIoLockWaitMs : kOtherLockWaitMs;
  if (env_.locks->Wait(lock, wait) == PortLocks::kObtained) return true;
  // The handle is closed without Release because the semaphore was never obtained; releasing it
  // would raise a count that belongs to the holder. A failed wait is treated like a timeout.
  env_.locks->Close(lock);
  lastCode_ = kErrPortLockTimeout;
  env_.clock->Sleep(kLockTimeoutPauseMs);
  return false;
}

int PortManager::Close() {
  ClosePort();
  return 0;
}

// A transfer goes to the transport only with a buffer for its bytes.
int PortManager::Transfer(bool haveBuffer, const std::function<int()>& move) {
  // The null check comes before move() because the callers' lambdas use transport_ unchecked.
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
  // A null buffer is accepted only for a transfer of zero bytes.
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
    // The id is read back from the transport rather than derived from the index, so an index that
    // BidiTransport ignores leaves the id of its former port.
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
  // The description doubles as the name of the port lock, and it is stored only when such a lock
  // is in use.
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

// Only marks the change. The old transport stays in place until the next Select or Open rebuilds
// it.
void PortManager::DriverChanged() {
  rebuild_ = true;
  reload_ = false;
}

void PortManager::Select(int driverType, int openMode) {
  // The value is persisted by DDSave and indexes the transport table, so it
  // is taken only within 0..4, like a stored one.
  driverType_ = NormalizeDriverType(driverType);
  // Without a pending DriverChanged an existing transport is kept, even if the type differs, so
  // DriverChanged has to come before Select.
  if (rebuild_ || !transport_) Rebuild(openMode);
}

int PortManager::GetOpsys() { return OsTypeFromVersion(env_.osVersion->Query()); }

int PortManager::GetPortDescrip(uint16_t index, char* description) {
  if (!transport_ || description == nullptr) return 0;
  return transport_->GetPortDescrip(index, description);
}

// Gives back the single-device and the multi-device lock without closing the transport.
void PortManager::ReleaseLockAtExit() {
  ReleasePortLock();
  ReleaseDeviceLock();
}

// Reads each device's settings, lists the ports of one shared SCSI transport and matches devices
// to ports. It returns 0 even if no device matched; MultiOpen then refuses the unmapped ones.
int PortManager::MultiInit(uint16_t count, const MultiDeviceLocation* devices, int useLock) {
  // A second DDMultiInit starts the table afresh instead of leaking the
  // first one's locks and transport.
  MultiExit();
  DestroyTransport();
  os_ = GetOpsys();
  lockInUse_ = os_ != kOsWin98 && os_ != kOsWin2000 && useLock != 0;
  deviceCount_ = devices == nullptr ? 0 : (count < kMaxMultiDevices ? count : kMaxMultiDevices);
  const bool scsiSystem = os_ == kOsNt4 || os_ == kOsWin95;
  const TransportKind scsiKind = os_ == kOsNt4 ? TransportKind::kNtScsi : TransportKind::kAspi;
  initialised_ = true;
  for (uint16_t i = 0; i < deviceCount_; ++i) {
    MultiEntry& e = entries_[i];
    e = MultiEntry();
    e.location.root = devices[i].root;
    e.location.key = devices[i].key ? devices[i].key : "";
    e.location.section = devices[i].section ? devices[i].section : "";
    // ReadSettings works on location_ and settings_, so after the loop both still hold the values
    // of the last device.
    location_ = e.location;
    ReadSettings();
    e.driverType = driverType_;
    e.portDscp = settings_.portDscp;
    // This handle is kept until MultiExit so that the named semaphore exists when MultiOpen looks
    // it up with OpenExisting.
    if (lockInUse_) e.lock = env_.locks->CreateOrOpen(e.portDscp);
    if (e.driverType == kDriverScsi && scsiSystem) {
      // The first SCSI device supplies the starting address; later ones reuse the same transport
      // and are told apart by port index.
      if (!shared_) shared_.reset(CreateScsi(scsiKind, settings_.driverId));
      e.sharedTransport = true;
    }
  }
  if (scsiSystem && !shared_) shared_.reset(CreateScsi(scsiKind, std::string()));
  transport_ = shared_.get();

  listedCount_ = 0;
  if (transport_) {
    char description[kPortDescriptionSize];
    // Counting from 0 makes the NT transport scan afresh; the loop ends at the first index without
    // a port or at the table limit.
    while (listedCount_ < kMaxListedPorts &&
           transport_->GetPortDescrip(listedCount_, description) != 0) {
      description[kPortDescriptionSize - 1] = 0;
      listed_[listedCount_++] = description;
    }
  }
  // A device maps to the listed port whose target digit ("ID %d - ...")
  // is that of its stored description.
  int first = -1;
  for (uint16_t i = 0; i < deviceCount_; ++i) {
    MultiEntry& e = entries_[i];
    // The length test protects the access to character 3 below.
    if (listedCount_ == 0 || e.portDscp == kNoPortDscp || e.driverType != kDriverScsi ||
        e.portDscp.size() < 4 || !e.sharedTransport)
      continue;
    for (uint16_t p = 0; p < listedCount_; ++p) {
      // In "ID 5 - ..." character 3 is '5'. If several ports share the digit, the first one listed
      // is taken.
      if (listed_[p].size() >= 4 && listed_[p][3] == e.portDscp[3]) {
        e.portIndex = p;
        break;
      }
    }
    if (e.portIndex != kUnmapped && first < 0) first = i;
  }
  // The first mapped device is preselected, so the port and driver id in memory describe a real
  // device before any MultiOpen.
  if (first >= 0) {
    MultiEntry& e = entries_[first];
    settings_.portDscp = e.portDscp;
    transport_->SetPort(e.portIndex);
    settings_.driverId = CutText(transport_->GetDriverId(), kDriverIdMax);
  }
  return 0;
}

void PortManager::ReleaseDeviceLock() {
  if (deviceLock_ == 0) return;
  env_.locks->Release(deviceLock_);
  env_.locks->Close(deviceLock_);
  deviceLock_ = 0;
}

int PortManager::MultiOpen(uint16_t device) {
  if (device >= deviceCount_ || entries_[device].portIndex == kUnmapped)
    return lastCode_ = kErrMultiDevice;
  MultiEntry& e = entries_[device];
  if (lockInUse_ && deviceLock_ == 0) {
    PortLocks::Handle lock = env_.locks->OpenExisting(e.portDscp);
    if (lock == 0) return lastCode_ = kErrMultiDevice;
    if (!WaitForLock(lock)) return lastCode_;
    deviceLock_ = lock;
  }
  if (open_ && transport_ != (e.sharedTransport ? shared_.get() : nullptr)) ClosePort();
  driverType_ = e.driverType;
  transport_ = e.sharedTransport ? shared_.get() : nullptr;
  settings_.portDscp = e.portDscp;
  if (transport_) {
    // The port has to be chosen before Open, which uses the address selected at that moment.
    transport_->SetPort(e.portIndex);
    settings_.driverId = CutText(transport_->GetDriverId(), kDriverIdMax);
  }
  if (driverType_ == kDriverNone || !transport_) {
    lastCode_ = kErrNoScanner;
  } else if (!open_) {
    lastCode_ = transport_->Open();
    open_ = lastCode_ == kScanOk;
  }
  // A device that did not open gives its lock back, so that others can try it.
  if (!open_) ReleaseDeviceLock();
  return lastCode_;
}

void PortManager::MultiClose(uint16_t device) {
  if (device >= deviceCount_ || entries_[device].portIndex == kUnmapped || !open_) return;
  if (transport_ && driverType_ != kDriverNone) transport_->Close();
  open_ = false;
  ReleaseDeviceLock();
}

void PortManager::MultiExit() {
  // A port opened on the single-device transport is left alone. The last test matters because two
  // null pointers also compare equal.
  if (open_ && transport_ == shared_.get() && transport_) {
    transport_->Close();
    open_ = false;
  }
  ReleaseDeviceLock();
  for (uint16_t i = 0; i < deviceCount_; ++i) {
    // These handles were never waited on, so they are closed without Release; the lock obtained by
    // MultiOpen has its own handle.
    if (entries_[i].lock) env_.locks->Close(entries_[i].lock);
    entries_[i] = MultiEntry();
  }
  deviceCount_ = 0;
  listedCount_ = 0;
  // Cleared before the reset below, or transport_ would point to a destroyed object.
  if (transport_ == shared_.get()) transport_ = nullptr;
  shared_.reset();
}

uint16_t PortManager::MultiPortIndex(uint16_t device) const {
  return device < deviceCount_ ? entries_[device].portIndex : kUnmapped;
}

}  // namespace qv
