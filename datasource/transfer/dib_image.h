// One packed DIB in movable global memory (BITMAPINFOHEADER, colour table,
// rows bottom-up) with the TW_IMAGEINFO it was built from. The object owns
// the block until Release hands it to someone else.
#pragma once

#include <cstdint>

#include "capability_set.h"
#include "global_memory.h"
#include "image_info.h"
#include "scan_record.h"
#include "twain_protocol.h"

namespace qv {

class DibImage {
 public:
  explicit DibImage(GlobalMemory& memory);
  ~DibImage() { Free(); }
  DibImage(const DibImage&) = delete;
  DibImage& operator=(const DibImage&) = delete;

  // Header and colour table of the image the capabilities describe, in a
  // fresh block; 1, or 0 (no block) for an unusable size or no memory.
  int BuildHeader(CapabilitySet& caps, const ScanRecord& record);
  // The header as built; a zero biSizeImage or biClrUsed is filled in.
  // Nothing is written when there is no block.
  void ReadHeader(BitmapInfoHeader* out);
  // BuildHeader, then a block with zeroed room for the pixels behind the
  // header and colour table (and 16 spare bytes); 1, or 0 with no block.
  int AllocateNative(CapabilitySet& caps, const ScanRecord& record);
  // Locks the block: the header's first byte, or null.
  uint8_t* LockHeader();
  // Locks the block: the first pixel byte, or null.
  uint8_t* LockBits();
  void Unlock();
  void Free();
  // Frees the record's preview image when it is another block, then Free.
  void FreeWithPreview(ScanRecord& record);
  // Gives the block up to the caller, who frees it from now on.
  MemHandle Release();

  const TW_IMAGEINFO& info() const { return info_; }
  MemHandle dib() const { return dib_; }
  uint32_t imageBytes() const { return imageBytes_; }
  uint32_t headerBytes() const { return headerBytes_; }  // header + colour table
  uint32_t rowBytes() const { return rowBytes_; }

 private:
  GlobalMemory& memory_;
  TW_IMAGEINFO info_;
  MemHandle dib_ = 0;
  uint32_t imageBytes_ = 0;
  uint32_t headerBytes_ = 0;
  uint32_t rowBytes_ = 0;
  int locks_ = 0;
};

}  // namespace qv
