// A SCSI scanner on Windows NT 4 through the system's SCSI scanner class
// driver: the devices \\.\Scanner0 to \\.\Scanner7, mapped by their SCSI
// address, the maker's recognised by INQUIRY.
#pragma once

#include <string>

#include "platform.h"
#include "port_transport.h"
#include "scsi_common.h"

namespace qv {

class NtScsiTransport : public PortTransport {
 public:
  static constexpr uint16_t kBuses = 4;
  static constexpr uint16_t kTargets = 8;
  static constexpr uint16_t kScanners = 8;
  static constexpr uint16_t kMaxFound = 8;
  static constexpr uint8_t kInquiryLength = 36;
  static constexpr uint32_t kInquiryTimeoutSeconds = 10;

  // Builds the slot map: which scanner device sits at each bus and target.
  NtScsiTransport(const std::string& driverId, ScsiClassDevices& devices);
  ~NtScsiTransport() override { Close(); }
  NtScsiTransport(const NtScsiTransport&) = delete;
  NtScsiTransport& operator=(const NtScsiTransport&) = delete;

  int Open() override;
  int IsReady() override { return 0; }
  void Close() override;
  int Read(void* buffer, uint32_t length) override;
  int Write(const void* buffer, uint32_t length) override;
  int GetPortDescrip(uint16_t index, char* description) override;
  void SetPort(uint16_t index) override;
  uint16_t GetPort() override;
  const char* GetDriverId() override;

  static std::string DeviceName(int scanner);

 private:
  void Rescan();

  ScsiClassDevices& devices_;
  ScsiClassDevices::Handle device_ = 0;
  ScsiFoundList found_{kMaxFound};
  int16_t slots_[kBuses][kTargets];
  ScsiAddress current_;
  std::string driverId_;
};

}  // namespace qv
