// The device module's exported interface (QVDEVM.DLL), its result records and
// its progress callback. The data source links against these by import.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scan_record.h"

#if defined(_WIN32)
#define QV_STDCALL __stdcall
#else
#define QV_STDCALL
#endif

namespace qv {

// Percentage 0..100 during PMAcquireImage.
typedef void(QV_STDCALL* AcquireProgressProc)(int percent);

enum AcquireStatus : uint32_t { kAcquireOk = 1, kAcquireError = 2 };
enum AcquireMode : int { kAcquireBitmap = 0, kAcquireMemory = 1, kAcquireFile = 2 };

#pragma pack(push, 1)
struct InitAcquireResult {
  uint32_t status;       // 1 ok, 2 error (PMGetScanError gives the reason)
  uint32_t unused4;
  uint32_t bytesPerRow;  // a multiple of 4
  uint32_t unused12;
  uint32_t width;        // pixels
  uint32_t height;       // rows
};

struct AcquireResult {
  uint32_t status;       // 1 ok, 2 error
  uint32_t unused4;
  uint32_t endOfImage;   // 1 once the last row has been delivered
  uint32_t rows;         // rows delivered by this call
};
#pragma pack(pop)

static_assert(sizeof(InitAcquireResult) == 24, "InitAcquireResult");
static_assert(offsetof(InitAcquireResult, bytesPerRow) == 8, "InitAcquireResult");
static_assert(offsetof(InitAcquireResult, height) == 20, "InitAcquireResult");
static_assert(sizeof(AcquireResult) == 16, "AcquireResult");
static_assert(offsetof(AcquireResult, rows) == 12, "AcquireResult");

}  // namespace qv

// Exports with their ordinals (ordinal 1 is the module entry).
extern "C" {
void QV_STDCALL PMAbortScan();                                                  // 2
void QV_STDCALL PMAcquireImage(uint8_t* buffer, uint32_t size, qv::AcquireResult* out);  // 3
void QV_STDCALL PMCloseScanner();                                               // 4
int QV_STDCALL PMEject(int ignored);                                            // 5
int QV_STDCALL PMEnableOption(int on);                                          // 6
int QV_STDCALL PMFeed(int ignored);                                             // 7
int QV_STDCALL PMGetOptionStatus(int optionUnit);                               // 8
int QV_STDCALL PMGetScanError();                                                // 9
int QV_STDCALL PMGetScanPaperSize(int flatbed, int* width, int* height);        // 10
int QV_STDCALL PMGetScannerName(char* name);                                    // 11
void QV_STDCALL PMInitAcquire(int mode, qv::AcquireProgressProc progress,
                              qv::InitAcquireResult* out);                      // 12
int QV_STDCALL PMOpenScanner(qv::ScanRecord* record);                           // 13 BOOL
int QV_STDCALL PMReset();                                                       // 14
uint8_t QV_STDCALL PMSetFocus(int mode, int focus);                             // 15
}
