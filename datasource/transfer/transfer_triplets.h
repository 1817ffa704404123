// DG_IMAGE triplets of the transfer: DAT_IMAGEINFO, DAT_IMAGEMEMXFER,
// DAT_IMAGEFILEXFER and DAT_IMAGENATIVEXFER, answering TWAIN return codes
// and the condition code of a failure.
#pragma once

#include <cstdint>

#include "capability_set.h"
#include "global_memory.h"
#include "image_triplets.h"
#include "scan_record.h"
#include "transfer_engine.h"
#include "transfer_seams.h"
#include "twain_protocol.h"

namespace qv {

// Everything a transfer triplet needs from the source.
struct TransferArgs {
  TransferEngine& engine;
  CapabilitySet& caps;
  ScanRecord* record;    // null while the device is not open
  GlobalMemory& memory;  // for a TW_MEMORY that carries a handle
  TransferHost& host;
  int32_t state;         // 300..700
  bool uiCreated;
  const char* fileName;  // of DAT_SETUPFILEXFER
  TW_UINT16 msg;
  TW_MEMREF data;
  TW_UINT16* condition;
};

// Copies the coming image's TW_IMAGEINFO. It describes the image; it does
// not restart a memory transfer already under way.
TW_UINT16 ImageInfoTriplet(const ImageTripletArgs& a);
TW_UINT16 ImageMemXferTriplet(const TransferArgs& a);
TW_UINT16 ImageFileXferTriplet(const TransferArgs& a);
TW_UINT16 ImageNativeXferTriplet(const TransferArgs& a);

}  // namespace qv
