// DG_CONTROL / DAT_CAPABILITY: finds the member of the capability set,
// answers the get messages (some with ranges, unit conversions or device
// probes), and carries out MSG_SET with its range and consistency checks
// and its effects on the scan record and on other members.
#pragma once

#include "capability_set.h"
#include "global_memory.h"
#include "scan_record.h"
#include "twain_protocol.h"

namespace qv {

// The source's own condition code: de-screening is not possible at the
// current resolution and scaling.
enum : TW_UINT16 { QVCC_DESCREENRESOLUTION = 0x8001 };

// The device operations the negotiation needs, bound by the data source to
// the device module (PMGetOptionStatus, PMEnableOption, PMEject,
// PMGetScannerName) and by tests to a fake.
class CapabilityDevice {
 public:
  virtual ~CapabilityDevice() = default;
  // A scan error code: 0 fine, 7 status query failed, 13 out of paper...
  virtual int GetOptionStatus(int optionUnit) = 0;
  virtual int EnableOption(int documentSource) = 0;  // 1 ok, 0 failure
  virtual int Eject() = 0;                            // 1 acknowledged
  // Writes the product name: 16 characters and a zero into name[0..16].
  virtual void GetScannerName(char* name) = 0;
};

struct NegotiationContext {
  CapabilitySet* caps = nullptr;
  ScanRecord* record = nullptr;        // null while the device is closed
  int32_t state = 300;                 // TWAIN state x 100
  GlobalMemory* memory = nullptr;
  CapabilityDevice* device = nullptr;  // null while the device is closed
};

// Handles one DAT_CAPABILITY triplet. On TWRC_FAILURE *conditionCode is set
// (TWCC_BADCAP, TWCC_BADVALUE, TWCC_BADPROTOCOL, TWCC_SEQERROR without an
// open device, TWCC_LOWMEMORY, QVCC_DESCREENRESOLUTION); on success it is
// left as it was.
TW_UINT16 NegotiateCapability(NegotiationContext& ctx, TW_UINT16 msg, TW_CAPABILITY* cap,
                              TW_UINT16* conditionCode);

}  // namespace qv
