// A device module for tests: a level-7 flatbed scanner without option unit
// that opens at once and names itself "TEST FLATBED".
#include <cstring>

#include "pm_interface.h"

namespace {
qv::ScanRecord* g_record = nullptr;
}

extern "C" {

void QV_STDCALL PMAbortScan() {}
// Refuses every acquisition: only the status is written, so the buffer and the other result fields
// stay as the caller left them.
void QV_STDCALL PMAcquireImage(uint8_t*, uint32_t, qv::AcquireResult* out) {
  out->status = qv::kAcquireError;
}
void QV_STDCALL PMCloseScanner() { g_record = nullptr; }
int QV_STDCALL PMEject(int) { return 1; }
int QV_STDCALL PMEnableOption(int) { return 1; }
int QV_STDCALL PMFeed(int) { return 1; }
int QV_STDCALL PMGetOptionStatus(int) { return 0; }
int QV_STDCALL PMGetScanError() { return 0; }
int QV_STDCALL PMGetScanPaperSize(int, int*, int*) { return 7; }
int QV_STDCALL PMGetScannerName(char* name) {
  // Seventeen bytes are 12 name characters, 4 blanks and the terminator, so the caller's buffer
  // needs at least that much room.
  std::memcpy(name, "TEST FLATBED    ", 17);
  return 1;
}
void QV_STDCALL PMInitAcquire(int, qv::AcquireProgressProc, qv::InitAcquireResult* out) {
  out->status = qv::kAcquireError;
}
int QV_STDCALL PMOpenScanner(qv::ScanRecord* record) {
  g_record = record;
  record->commandLevel = 7;
  std::memcpy(record->commandLevelText, "B7", 3);
  record->optionUnit = 2;
  record->sourceCount = 1;
  record->flatbedMaxWidth = 850;
  record->flatbedMaxHeight = 1169;
  record->builtInCalibrationCount = 6;
  record->halftoneCount = 10;
  // resolutionCount below must match the entries filled in here; with 3 the list ends at 1200.
  record->resolutionList[0] = 300;
  record->resolutionList[1] = 600;
  record->resolutionList[2] = 1200;
  record->resolutionCount = 3;
  return 1;
}
int QV_STDCALL PMReset() { return 1; }
// Echoes the focus cut to its low byte, so 300 comes back as 44.
uint8_t QV_STDCALL PMSetFocus(int, int focus) { return static_cast<uint8_t>(focus); }

}  // extern "C"
