/*
 * Reaches SCSI scanners through Windows NT device files, looked up by bus and target. The
 * constructor fills slots_ once, Rescan sends INQUIRY to the devices in it to build found_, and
 * SetPort turns an index of that list into current_, the address Open looks up in slots_. Read and
 * Write work on device_, so they fail until Open has succeeded, and a SetPort on an open device
 * takes effect only after Close and another Open.
 */
#include "nt_scsi_transport.h"

#include <cstring>

#include "scan_error.h"

namespace qv {

std::string NtScsiTransport::DeviceName(int scanner) {
  return "\\\\.\\Scanner" + std::to_string(scanner);
}

NtScsiTransport::NtScsiTransport(const std::string& driverId, ScsiClassDevices& devices)
    : devices_(devices) {
  current_ = ParseScsiDriverId(driverId, kBuses);
  for (auto& bus : slots_)
    for (auto& slot : bus) slot = -1;
  for (int n = 0; n < kScanners; ++n) {
    ScsiClassDevices::Handle h = devices_.Open(DeviceName(n));
    if (h == 0) continue;
    uint8_t path = 0, target = 0;
    // Addresses outside the table are dropped before they can index it, and the first device
    // number at an address wins: if Scanner0 and Scanner2 both report bus 0, target 3, the slot
    // keeps 0.
    if (devices_.GetAddress(h, &path, &target) && path < kBuses && target < kTargets &&
        slots_[path][target] == -1) {
      slots_[path][target] = int16_t(n);
    }
    devices_.Close(h);
  }
}

void NtScsiTransport::Rescan() {
  found_.Clear();
  for (uint16_t bus = 0; bus < kBuses; ++bus) {
    for (uint16_t target = 0; target < kTargets; ++target) {
      int16_t n = slots_[bus][target];
      if (n < 0) continue;
      ScsiClassDevices::Handle h = devices_.Open(DeviceName(n));
      if (h == 0) continue;
      uint8_t cdb[kCdb6Length];
      BuildInquiryCdb(kInquiryLength, cdb);
      uint8_t reply[kInquiryLength] = {};
      uint32_t got = 0;
      bool ok = devices_.PassThroughIn(h, cdb, kCdb6Length, reply, kInquiryLength,
                                       kInquiryTimeoutSeconds, &got);
      devices_.Close(h);
      // Only the bytes the driver reports as transferred are the reply.
      if (!ok) continue;
      ScsiFoundList::Entry found;
      found.address.bus = bus;
      found.address.target = target;
      found.scanner = uint16_t(n);
      // The reported count is capped at the buffer size: 20 transferred bytes are read as 20,
      // while a count of 40 is cut to 36.
      found.text = MakersInquiryText(reply, got < kInquiryLength ? got : kInquiryLength);
      if (!found.text.empty()) found_.Add(found);
    }
  }
}

int NtScsiTransport::GetPortDescrip(uint16_t index, char* description) {
  // Index 0 starts a new scan, so ports are listed by counting up from 0; higher indexes read the
  // list that scan left.
  if (index == 0) Rescan();
  return found_.Describe(index, description);
}

void NtScsiTransport::SetPort(uint16_t index) { found_.Choose(index, &current_); }

uint16_t NtScsiTransport::GetPort() { return found_.IndexOf(current_); }

const char* NtScsiTransport::GetDriverId() {
  driverId_ = FormatScsiDriverId(current_);
  return driverId_.c_str();
}

int NtScsiTransport::Open() {
  if (device_ != 0) return kScanOk;
  // No scanner device at this address: nothing to open.
  int16_t n = (current_.bus < kBuses && current_.target < kTargets)
                  ? slots_[current_.bus][current_.target]
                  : -1;
  if (n < 0) return kErrOpenDevice;
  device_ = devices_.Open(DeviceName(n));
  return device_ != 0 ? kScanOk : kErrOpenDevice;
}

void NtScsiTransport::Close() {
  if (device_ == 0) return;
  devices_.Close(device_);
  device_ = 0;
}

int NtScsiTransport::Read(void* buffer, uint32_t length) {
  if (device_ == 0) return kErrOpenDevice;
  uint32_t moved = 0;
  if (length < 2) {
    // The driver is always asked for two bytes at least.
    uint8_t two[2] = {};
    // With length 1, one moved byte is enough and only that byte is copied, so the caller's buffer
    // is not overrun. With length 0 the buffer is not touched.
    if (!devices_.Read(device_, two, 2, &moved) || moved < length) return kErrOpenDevice;
    if (length) std::memcpy(buffer, two, length);
    return kScanOk;
  }
  if (!devices_.Read(device_, buffer, length, &moved) || moved < length) return kErrOpenDevice;
  return kScanOk;
}

int NtScsiTransport::Write(const void* buffer, uint32_t length) {
  if (device_ == 0) return kErrOpenDevice;
  uint32_t moved = 0;
  if (!devices_.Write(device_, buffer, length, &moved) || moved < length) return kErrOpenDevice;
  return kScanOk;
}

}  // namespace qv
