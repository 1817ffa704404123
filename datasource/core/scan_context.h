// The data source's device session: the shared ScanRecord, which exists
// exactly while the device is open, the opening and closing of the device
// through the PM interface, and the message code of the last failure.
#pragma once

#include <cstdint>

#include "capability_negotiation.h"
#include "capability_set.h"
#include "ini_store.h"
#include "pm_device.h"
#include "scan_record.h"

namespace qv {

// The device probes of the capability negotiation, on the PM interface.
class PmCapabilityDevice : public CapabilityDevice {
 public:
  explicit PmCapabilityDevice(PmDevice& device) : device_(device) {}
  int GetOptionStatus(int optionUnit) override { return device_.GetOptionStatus(optionUnit); }
  int EnableOption(int documentSource) override { return device_.EnableOption(documentSource); }
  int Eject() override { return device_.Eject(); }
  void GetScannerName(char* name) override { device_.GetScannerName(name); }

 private:
  PmDevice& device_;
};

class ScanContext {
 public:
  ScanContext(PmDevice& device, CapabilitySet& caps, IniStore& ini)
      : device_(device), caps_(caps), ini_(ini), capabilityDevice_(device) {}
  ~ScanContext();
  ScanContext(const ScanContext&) = delete;
  ScanContext& operator=(const ScanContext&) = delete;

  // Allocates the record, opens the device, writes the record's initial
  // values and fills the capability set from the device. True when the device is open; false with messageCode set
  // (8 no memory, 37 printing in progress, 22 any other device failure).
  bool OpenDevice();
  // Closes the device, frees the record and empties the device's lists in
  // the capability set; nothing when it is not open.
  void CloseDevice();

  bool deviceOpen() const { return deviceOpen_; }
  ScanRecord* scanRecord() const { return scanRecord_; }
  PmDevice& device() const { return device_; }
  CapabilityDevice* capabilityDevice() { return deviceOpen_ ? &capabilityDevice_ : nullptr; }
  int messageCode() const { return messageCode_; }
  void setMessageCode(int code) { messageCode_ = code; }

 private:
  void WriteInitialValues();

  PmDevice& device_;
  CapabilitySet& caps_;
  IniStore& ini_;
  PmCapabilityDevice capabilityDevice_;
  bool deviceOpen_ = false;
  ScanRecord* scanRecord_ = nullptr;
  int messageCode_ = 0;
};

// Fixed resolution lists the source gives scanners of command levels 7 and
// 8 in place of the three entries the device module reports.
extern const uint32_t kLevel7Resolutions[17];
extern const uint32_t kLevel8Resolutions[14];

}  // namespace qv
