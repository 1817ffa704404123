/*
 * Looks for the configured scanner, polls its button and starts an application when the button is
 * pressed. Construction reads the configuration and binds the port driver; after that the caller
 * drives everything by calling Start once and OnTimer whenever a timer fires, setting the timer
 * each call returns. A scanner command opens the port, transfers and closes it, so the port is not
 * held between commands. Init, Open, Read and Write leave their result in lastCode_, which
 * outlives the binding and helps choose the next interval. A failed detection may drop the
 * binding, and the next OpenPort then loads it again.
 */
#include "scanner_monitor.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "scan_error.h"
#include "scanner_protocol.h"

namespace qv::mon {

namespace {

constexpr int kOpenMode = 1;
// The first binding passes 1 for the port lock, a binding again after a
// failed open 0. QVCOMX takes its cross-process lock by the port type it
// reads from the settings, whatever the caller passes here, so the monitor
// never uses the port while the data source or the applet holds it.
constexpr int kFirstBindUseLock = 1;
constexpr int kRebindUseLock = 0;
constexpr uint32_t kAfterResetMs = 100;
constexpr uint32_t kBeforeAckMs = 200;
constexpr uint32_t kAfterPressMs = 4000;
constexpr size_t kDetectionDataBytes = 128 - proto::kReplyHeaderSize;
// Counted from the first data byte, since ExtendedStatus strips the reply header before it copies.
constexpr size_t kProductOffset = 26;

}  // namespace

RegistryRoot CurrentUserRoot() {
  // The step through int32_t makes the value negative, so widening on a 64-bit build gives
  // 0xFFFFFFFF80000001. Widening the unsigned value directly would give 0x80000001, a different
  // handle.
  return reinterpret_cast<RegistryRoot>(static_cast<intptr_t>(static_cast<int32_t>(0x80000001u)));
}

ScannerMonitor::ScannerMonitor(IniStore& ini, AppInfo& apps, DdLoader& loader, Clock& clock,
                               std::function<void(int)> startApplication)
    : ini_(ini), apps_(apps), loader_(loader), clock_(clock),
      startApplication_(std::move(startApplication)) {
  LoadConfiguration();
}

ScannerMonitor::~ScannerMonitor() { UnbindPortDriver(); }

void ScannerMonitor::LoadConfiguration() {
  if (ConfiguredScannerCount(ini_) == 0) return;
  if (loadedCount_ == 0) {
    ScannerRecord first = ReadScannerRecord(ini_, 0);
    // The id becomes a registry key and a folder name; one that is empty or
    // holds a path separator names no scanner.
    if (!UsableScannerId(first.scannerId)) return;
    scanners_[0] = first;
    portKey_ = PortKeyFor(first.scannerId);
    driverFolder_ = DriverFolderFor(portKey_);
    // The result is not checked here: the scanner counts as loaded even when the library is
    // missing, and OpenPort tries the binding again. The key and folder must be set first because
    // the binding reads them.
    BindPortDriver(kFirstBindUseLock, kOpenMode);
    loadedCount_ = 1;
  }
  app_ = ReadAppSettings(ini_, apps_);
}

void ScannerMonitor::BindPortDriver(int useLock, int openMode) {
  if (!dd_) dd_ = loader_.Load();
  if (!dd_) {
    lastCode_ = kErrPortLibrary;
    return;
  }
  lastCode_ = dd_->Init(CurrentUserRoot(), portKey_.c_str(), "", useLock, driverFolder_.c_str(),
                        openMode);
}

// Does nothing when no driver is bound, so the destructor may follow Shutdown or a failed
// detection.
void ScannerMonitor::UnbindPortDriver() {
  if (!dd_) return;
  dd_->Close(1);
  dd_->Exit();
  dd_.reset();
}

int ScannerMonitor::OpenPort(int mode) {
  if (!dd_) BindPortDriver(kRebindUseLock, kOpenMode);
  if (!dd_) return lastCode_ = kErrPortLibrary;
  return lastCode_ = dd_->Open(mode);
}

// Closing keeps the last code: it is the open or transfer that failed which
// chooses the next interval.
void ScannerMonitor::ClosePort() {
  if (dd_) dd_->Close(0);
}

bool ScannerMonitor::ReadPort(void* buffer, uint32_t n) {
  if (!dd_) return false;
  lastCode_ = dd_->Read(buffer, n);
  return lastCode_ == 0;
}

bool ScannerMonitor::WritePort(const void* buffer, uint32_t n) {
  if (!dd_) return false;
  lastCode_ = dd_->Write(buffer, n);
  return lastCode_ == 0;
}

int ScannerMonitor::LastPortError() { return dd_ ? dd_->GetError() : lastCode_; }

// Sends ESC @ and expects a single ACK byte. A failed open releases the binding, so the next
// attempt starts from a fresh load; a failed write just closes the port.
bool ScannerMonitor::DetectScanner(int i) {
  if (!Valid(i)) return false;
  if (OpenPort(kOpenMode) != 0) {
    UnbindPortDriver();
    return false;
  }
  const uint8_t reset[2] = {proto::kEsc, '@'};
  if (!WritePort(reset, sizeof reset)) {
    ClosePort();
    return false;
  }
  clock_.Sleep(kAfterResetMs);
  clock_.Sleep(kBeforeAckMs);
  uint8_t ack = 0;
  bool read = ReadPort(&ack, 1);
  ClosePort();
  return read && ack == proto::kAck;
}

// The caller must have opened the port and cleared `data`, because an empty reply returns 0
// without touching it. The result is the announced length and can exceed `keep`: with 200
// announced and 124 kept, 200 bytes are read, 124 copied and 200 returned.
int ScannerMonitor::ExtendedStatus(uint8_t* data, size_t keep) {
  const uint8_t command[2] = {proto::kEsc, 'f'};
  uint8_t header[proto::kReplyHeaderSize] = {};
  if (!WritePort(command, sizeof command) || !ReadPort(header, sizeof header) ||
      header[0] != proto::kStx)
    return -1;
  uint16_t n = proto::Get16(header + 2);
  if (n == 0) return 0;
  std::vector<uint8_t> reply(n);
  if (!ReadPort(reply.data(), n)) return -1;
  std::memcpy(data, reply.data(), std::min<size_t>(n, keep));
  return n;
}

bool ScannerMonitor::ScannerHasButton(int i) {
  if (!DetectScanner(i)) return false;
  if (OpenPort(kOpenMode) != 0) return false;
  uint8_t data[kDetectionDataBytes] = {};
  int n = ExtendedStatus(data, sizeof data);
  ClosePort();
  if (n < 0) {
    UnbindPortDriver();
    return false;
  }
  return (data[0] & 0x01) != 0;
}

int ScannerMonitor::ReadExtendedStatus(int i, uint8_t* data) {
  if (!Valid(i)) return 0;
  std::memset(data, 0, kStatusDataBytes);
  if (OpenPort(kOpenMode) != 0) return 0;
  int n = ExtendedStatus(data, kStatusDataBytes);
  ClosePort();
  return n < 0 ? 0 : n;
}

bool ScannerMonitor::ButtonPressed(int i) {
  if (!Valid(i)) return false;
  if (OpenPort(kOpenMode) != 0) return false;
  const uint8_t command[2] = {proto::kEsc, '!'};
  uint8_t header[proto::kReplyHeaderSize] = {};
  uint8_t pressed = 0;
  bool ok = WritePort(command, sizeof command) && ReadPort(header, sizeof header) &&
            header[0] == proto::kStx && ReadPort(&pressed, 1);
  ClosePort();
  return ok && pressed != 0;
}

int ScannerMonitor::DetectionPass() {
  presentCount_ = 0;
  for (int i = 0; i < loadedCount_; ++i) {
    ScannerRecord& s = scanners_[i];
    if (!ScannerHasButton(i)) {
      s.present = false;
      continue;
    }
    s.productName.clear();
    uint8_t data[kStatusDataBytes];
    if (ReadExtendedStatus(i, data) > 0) {
      const char* name = reinterpret_cast<const char*>(data + kProductOffset);
      // A name that fills the whole field has no terminating zero, so the search for one stops at
      // the field size.
      s.productName.assign(name, strnlen(name, proto::kProductNameSize));
    }
    s.present = true;
    ++presentCount_;
  }
  return presentCount_;
}

TimerRequest ScannerMonitor::Start() {
  if (DetectionPass() > 0) return {kPollTimer, 1000};
  // lastCode_ still holds the code of the step that ended the pass, as neither closing nor
  // unbinding changes it.
  return {kSearchTimer, lastCode_ == kErrPrinting ? 1000u : 5000u};
}

TimerRequest ScannerMonitor::OnTimer(int id) {
  if (id != kPollTimer) {
    if (DetectionPass() > 0) return {kPollTimer, 1000};
    return {kSearchTimer, 5000};
  }
  TimerRequest next = {kSearchTimer, 5000};
  for (int i = 0; i < loadedCount_; ++i) {
    if (!scanners_[i].present) continue;
    if (ButtonPressed(i)) {
      if (startApplication_) startApplication_(i);
      // The wait comes before the next timer is requested, so the next poll follows a press by
      // about 4000 + 1000 ms.
      clock_.Sleep(kAfterPressMs);
      next = {kPollTimer, 1000};
      continue;
    }
    // ButtonPressed gives false both for an idle button and for a failed transfer; the port's
    // error code tells them apart.
    switch (LastPortError()) {
      case kErrPortLibrary:
      case kErrNoParallelDevice: next = {kSearchTimer, 5000}; break;
      case kErrPortLockTimeout: next = {kPollTimer, 8000}; break;
      case kErrPrinting: next = {kSearchTimer, 1000}; break;
      default: next = {kPollTimer, 1000}; break;
    }
  }
  return next;
}

// The resets must come before the release, since DetectScanner would otherwise bind the driver
// again through OpenPort.
void ScannerMonitor::Shutdown() {
  for (int i = 0; i < loadedCount_; ++i)
    if (scanners_[i].present) DetectScanner(i);
  UnbindPortDriver();
}

}  // namespace qv::mon
