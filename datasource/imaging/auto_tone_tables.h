// DAT_AUTOTONETABLES: tone tables computed from an image that the
// application passes, written into the scan record's tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "global_memory.h"
#include "ini_store.h"
#include "screen_gamma.h"
#include "twain_protocol.h"

namespace qv {

// The triplet's data as the application passes it, packed to two bytes like
// every TWAIN structure.
#pragma pack(push, 2)
struct AutoToneRequest {
  TW_HANDLE image;           // packed DIB: 40-byte header, 24 bits per pixel
  TW_INT16 left, top, right, bottom;  // the region, inclusive
  TW_INT16 mode;             // 0 positive from 230, 1 negative, 2 positive from 255
  TW_INT16 displayBasis;     // 0: 1.0, otherwise 1.8
  TW_FIX32 screenGamma;      // 0: from SCREEN.CAL
  TW_INT16 strength;         // colour-balance strength in percent
};
#pragma pack(pop)
static_assert(sizeof(void*) != 4 || sizeof(AutoToneRequest) == 22, "32-bit layout");
static_assert(sizeof(void*) != 4 || offsetof(AutoToneRequest, left) == 4, "32-bit layout");
static_assert(offsetof(AutoToneRequest, left) == sizeof(TW_HANDLE), "the region follows the handle");
static_assert(offsetof(AutoToneRequest, mode) == sizeof(TW_HANDLE) + 8, "layout");
static_assert(offsetof(AutoToneRequest, displayBasis) == sizeof(TW_HANDLE) + 10, "layout");
static_assert(offsetof(AutoToneRequest, screenGamma) == sizeof(TW_HANDLE) + 12, "layout");
static_assert(offsetof(AutoToneRequest, strength) == sizeof(TW_HANDLE) + 16, "layout");

// What the computation reads besides the request: the application's global
// memory, QVSRCE.INI (post-fit points) and the calibration file. All are
// required.
struct AutoToneSources {
  GlobalMemory* memory;
  IniStore* ini;
  FileOpener* files;
  std::string windowsFolder;
};

// Analyses the request's image and region and writes the three tables into
// toneTables in the scan record's order (blue, green, red). Answers 1, or 0
// with the tables unchanged for a missing request, an image that cannot be
// locked or is not a 24-bit bottom-up DIB that fits its memory, or an
// unknown mode.
int AutoToneTables(const AutoToneRequest* request, const AutoToneSources& sources,
                   uint8_t toneTables[3][256]);

}  // namespace qv
