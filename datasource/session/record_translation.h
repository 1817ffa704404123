// Translation between the capability set and the shared scan record: the
// request the user interface wrote goes into the capabilities, and the
// capabilities become the device parameters before every acquisition. The
// requested resolution and scaling are fitted to the device, the tone tables
// built and the scan area computed in device pixels.
#pragma once

#include <cstdint>

#include "capability_set.h"
#include "scan_record.h"
#include "session_ports.h"

namespace qv {

// The device's limits in device pixels: width, and lines or offsets.
constexpr int64_t kMaxDeviceWidth = 32745;  // 0x7FE9
constexpr int64_t kMaxDeviceLines = 65528;  // 0xFFF8

// a x 100 / b and a x b / 100, integer and truncating. ToPercent answers 0
// for b = 0 rather than dividing.
int32_t ToPercent(int32_t a, int32_t b);
int32_t FromPercent(int32_t a, int32_t b);

// Identity tables; unless neutral, brightness and contrast (-1000..1000,
// anything else counts as 0) and then gamma (hundredths, 50..300) applied.
void BuildToneTables(bool neutral, int32_t brightness, int32_t contrast, int32_t gamma,
                     uint8_t tables[3][256]);

// The neutral tables, or the ones of the current brightness, contrast and
// gamma capabilities; userToneTablesValid := 1 either way.
void SelectToneTables(ScanRecord& record, const CapabilitySet& caps, bool neutral);

// Fits a resolution (dpi) and scaling (percent) to the device's resolution
// list. False, with both left as they are, when the list is unusable (no
// valid count, or an entry of 0 where one is needed).
bool FitResolution(const ScanRecord& record, int32_t* resolution, int32_t* scaling);

// The scan area in device pixels from a frame in hundredths of an inch, at
// the record's effective resolutions. 0, or the message code of the failure
// (35 too wide or too high, 34 offset out of range).
int ComputeDeviceArea(ScanRecord& record, int32_t width, int32_t height, int32_t left,
                      int32_t top);

// The user interface's request from the record into the capabilities.
// Nothing unless the user interface is shown.
void RecordToCapabilities(const ScanRecord& record, CapabilitySet& caps, bool uiShown);

// The device parameters from the capabilities into the record. 0, or the
// message code of the failure; the record keeps what was written before it.
int CapabilitiesToRecord(ScanRecord& record, CapabilitySet& caps, const SessionState& session,
                         bool uiShown, ColorSetup& color);

}  // namespace qv
