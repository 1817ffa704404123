// The two custom DG_IMAGE operations about colour: DAT_COLORMATRIX (0x8002),
// the colour-correction coefficients of the scan record as nine TW_FIX32 in
// natural order, and DAT_AUTOTONETABLES (0x8001), tone tables computed from
// an image the application passes.
#pragma once

#include <cstdint>

#include "auto_tone_tables.h"
#include "ini_store.h"
#include "scan_record.h"
#include "twain_protocol.h"

namespace qv {

enum : TW_UINT16 {
  DAT_AUTOTONETABLES = 0x8001,
  DAT_COLORMATRIX = 0x8002,
};

// What a colour triplet receives from the dispatcher. record is null while
// the device is not open. On TWRC_FAILURE *condition holds the code.
struct ColorTripletArgs {
  ScanRecord* record;
  int32_t state;  // 300..700
  TW_UINT16 msg;
  TW_MEMREF data;
  TW_UINT16* condition;
};

// States 400..600: MSG_GET, MSG_GETDEFAULT (the model's coefficients with
// their INI overrides); in 400 also MSG_SET and MSG_RESET.
TW_UINT16 ColorMatrixTriplet(const ColorTripletArgs& a, IniStore& ini);

// State 400, MSG_SET with an AutoToneRequest: the record's tone tables from
// the request's image. The image must be a bottom-up 24-bit BI_RGB DIB with
// a 40-byte header that fits its memory block.
TW_UINT16 AutoToneTablesTriplet(const ColorTripletArgs& a, const AutoToneSources& sources);

}  // namespace qv
