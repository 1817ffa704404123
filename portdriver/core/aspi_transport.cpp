#include "aspi_transport.h"

#include <cstring>

#include "scan_error.h"

namespace qv {

namespace {

// Until the manager is bound, every request answers "no ASPI manager".
uint32_t QV_CDECL NoAspi(void*) { return kSsNoAspi; }

constexpr uint16_t kHostAdapterLimit = 10;  // a DriverID names one digit

}  // namespace

AspiTransport::AspiTransport(const std::string& driverId, const OsVersion& version,
                             LibraryLoader& loader, CompletionEvents& events, Clock& clock)
    : loader_(loader), events_(events), clock_(clock), send_(&NoAspi) {
  current_ = ParseScsiDriverId(driverId, kHostAdapterLimit);
  // NT-family systems, and 9x systems below version 4, need RECEIVE to ask
  // for two bytes at least.
  readAtLeastTwo_ = version.known && (version.platform == 2 || version.major < 4);

  // Only the manager in the system folder is used, by its full path, so that
  // no other folder of the search order can supply it.
  std::string system = loader_.SystemFolder();
  if (system.empty()) return;
  std::string path = system + "\\" + kAspiLibraryName;
  if (!loader_.FileExists(path)) return;
  library_ = loader_.Load(path);
  if (library_ == 0) return;
  auto send = reinterpret_cast<SendAspi32CommandProc>(loader_.Symbol(library_, "SendASPI32Command"));
  if (send) send_ = send;
  supportInfo_ =
      reinterpret_cast<GetAspi32SupportInfoProc>(loader_.Symbol(library_, "GetASPI32SupportInfo"));
}

AspiTransport::~AspiTransport() {
  if (library_ != 0) loader_.Free(library_);
}

void AspiTransport::Execute() {
  CompletionEvents::Handle event = events_.Create();
  if (event == 0) {
    exec_.status = kSsErr;
    return;
  }
  exec_.flags |= kSrbEventNotify;
  exec_.postProc = reinterpret_cast<void*>(event);
  if (send_(&exec_) == kSsPending) events_.Wait(event);
  events_.Close(event);
  exec_.postProc = nullptr;
}

bool AspiTransport::Command(const uint8_t cdb[kCdb6Length], uint8_t flags, uint8_t* data,
                            uint32_t length) {
  // A fresh block each time: a status left from the last request must not
  // pass for this one's when the manager does not touch the block.
  std::memset(&exec_, 0, sizeof exec_);
  exec_.cmd = kScExecScsiCmd;
  exec_.haId = uint8_t(current_.bus);
  exec_.target = uint8_t(current_.target);
  exec_.flags = flags;
  exec_.bufLen = length;
  exec_.bufPointer = data;
  exec_.senseLen = kAspiSenseLength;
  exec_.cdbLen = kCdb6Length;
  std::memcpy(exec_.cdb, cdb, kCdb6Length);
  Execute();
  return exec_.status == kSsComp;
}

int AspiTransport::Open() {
  if (library_ == 0) return kErrAspiMissing;
  if (supportInfo_ == nullptr) return kErrAspiBad;
  uint32_t info = supportInfo_();
  if (((info >> 8) & 0xFF) != kSsComp) return kErrAspiBad;
  hostAdapters_ = uint16_t(info & 0xFF);
  if (current_.target == 0 && found_.Count() > 0) current_ = found_.At(0).address;
  open_ = true;
  return kScanOk;
}

int AspiTransport::IsReady() {
  if (current_.target == 0) return kErrNotReady;
  uint8_t cdb[kCdb6Length] = {kScsiTestUnitReady};
  for (int i = 0; i < kReadyTries; ++i) {
    if (Command(cdb, 0, nullptr, 0)) return kScanOk;
  }
  return kErrNotReady;
}

int AspiTransport::Read(void* buffer, uint32_t length) {
  if (current_.target == 0) return kErrOpenDevice;
  // The command carries 16 bits of the count: a longer request would ask
  // the device for other bytes than the buffer expects.
  if (length > kScsiMaxTransfer) return kErrOpenDevice;
  uint8_t cdb[kCdb6Length];
  if (readAtLeastTwo_ && length < 2) {
    uint8_t two[2] = {};
    BuildTransferCdb(kScsiReceive, 2, cdb);
    if (!Command(cdb, 0, two, 2)) return kErrOpenDevice;
    if (length) std::memcpy(buffer, two, length);
    return kScanOk;
  }
  BuildTransferCdb(kScsiReceive, uint16_t(length), cdb);
  return Command(cdb, 0, static_cast<uint8_t*>(buffer), length) ? kScanOk : kErrOpenDevice;
}

int AspiTransport::Write(const void* buffer, uint32_t length) {
  if (current_.target == 0) return kErrOpenDevice;
  if (length > kScsiMaxTransfer) return kErrOpenDevice;
  uint8_t cdb[kCdb6Length];
  BuildTransferCdb(kScsiSend, uint16_t(length), cdb);
  // The manager reads the data through a non-const pointer; it does not
  // change it for SEND.
  uint8_t* data = const_cast<uint8_t*>(static_cast<const uint8_t*>(buffer));
  for (int attempt = 1; attempt <= kWriteAttempts; ++attempt) {
    if (Command(cdb, 0, data, length)) return kScanOk;
    clock_.Sleep(kWriteRetryStepMs * uint32_t(attempt));
  }
  return kErrOpenDevice;
}

void AspiTransport::Rescan() {
  found_.Clear();
  if (supportInfo_ == nullptr) return;
  uint32_t info = supportInfo_();
  if (((info >> 8) & 0xFF) != kSsComp) return;
  hostAdapters_ = uint16_t(info & 0xFF);
  ScsiAddress keep = current_;
  for (uint16_t ha = 0; ha < hostAdapters_; ++ha) {
    for (uint16_t target = 1; target <= 7; ++target) {
      std::memset(&gdev_, 0, sizeof gdev_);
      gdev_.cmd = kScGetDevType;
      gdev_.haId = uint8_t(ha);
      gdev_.target = uint8_t(target);
      send_(&gdev_);
      if (gdev_.status != kSsComp || gdev_.deviceType != kDeviceTypeProcessor) continue;
      uint8_t reply[kInquiryLength] = {};
      uint8_t cdb[kCdb6Length];
      BuildInquiryCdb(kInquiryLength, cdb);
      current_.bus = ha;
      current_.target = target;
      bool ok = Command(cdb, kSrbDirIn, reply, kInquiryLength);
      if (!ok) continue;
      clock_.Sleep(kInquiryPauseMs);
      ScsiFoundList::Entry found;
      found.address = current_;
      found.text = MakersInquiryText(reply, sizeof reply);
      if (!found.text.empty()) found_.Add(found);
    }
  }
  current_ = keep;
}

int AspiTransport::GetPortDescrip(uint16_t index, char* description) {
  if (index == 0) Rescan();
  return found_.Describe(index, description);
}

void AspiTransport::SetPort(uint16_t index) { found_.Choose(index, &current_); }

uint16_t AspiTransport::GetPort() { return found_.IndexOf(current_); }

const char* AspiTransport::GetDriverId() {
  driverId_ = FormatScsiDriverId(current_);
  return driverId_.c_str();
}

}  // namespace qv
