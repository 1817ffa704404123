// DG_IMAGE triplets about the image rather than its pixels: DAT_IMAGELAYOUT,
// DAT_PALETTE8 and DAT_RGBRESPONSE. DAT_IMAGEINFO, which also concerns the
// memory transfer in progress, is in transfer_triplets.h.
#pragma once

#include <cstdint>

#include "capability_set.h"
#include "scan_record.h"
#include "twain_protocol.h"

namespace qv {

// What an image triplet receives from the dispatcher. record is null while
// the device is not open. On TWRC_FAILURE *condition holds the code.
struct ImageTripletArgs {
  CapabilitySet& caps;
  ScanRecord* record;
  int32_t state;  // 300..700
  TW_UINT16 msg;
  TW_MEMREF data;
  TW_UINT16* condition;
};

TW_UINT16 ImageLayoutTriplet(const ImageTripletArgs& a);
TW_UINT16 Palette8Triplet(const ImageTripletArgs& a);
TW_UINT16 RgbResponseTriplet(const ImageTripletArgs& a);

}  // namespace qv
