/*
 * Builds a device-independent bitmap in one global memory block and tracks who may touch or free
 * it. BuildHeader sizes the image from the capabilities and writes only header and colour table;
 * AllocateNative starts from that block and moves it into a larger one with room for the pixels.
 * Callers then reach the memory through LockHeader or LockBits, each paired with Unlock, and
 * finish with Free or Release. A failed build leaves no block behind.
 */
#include "dib_image.h"

#include <cstring>
#include <limits>

namespace qv {

DibImage::DibImage(GlobalMemory& memory) : memory_(memory) {
  std::memset(&info_, 0, sizeof info_);
  // Until the first build, info() reports a size of -1 by -1.
  info_.ImageWidth = -1;
  info_.ImageLength = -1;
}

int DibImage::BuildHeader(CapabilitySet& caps, const ScanRecord& record) {
  info_ = ImageInfoFromCapabilities(caps, record);
  // The old block goes before the size is checked, so a refused size cannot leave an earlier image
  // in place.
  Free();
  if (info_.ImageWidth <= 0 || info_.ImageLength <= 0) return 0;
  const uint32_t row = DibRowBytes(info_.ImageWidth, info_.BitsPerPixel);
  // The product is taken in 64 bits so that the check below sees an overflow. For 100 x 50 pixels
  // at 24 bits, a row is 300 bytes and the image 15000.
  const uint64_t image = static_cast<uint64_t>(row) * static_cast<uint32_t>(info_.ImageLength);
  // The whole image, its headers and the spare bytes must fit one 32-bit size.
  if (row == 0 || image > std::numeric_limits<uint32_t>::max() - 2048u) return 0;

  BitmapInfoHeader h;
  h.biWidth = info_.ImageWidth;
  h.biHeight = info_.ImageLength;
  h.biBitCount = static_cast<uint16_t>(info_.BitsPerPixel);
  h.biSizeImage = static_cast<uint32_t>(image);
  h.biClrUsed = ColorTableEntries(h);
  const uint32_t entries = h.biClrUsed;

  // Each colour table entry takes 4 bytes: 256 entries make 40 + 1024 = 1064 bytes.
  dib_ = memory_.Alloc(kBitmapInfoHeaderBytes + 4 * entries);
  if (dib_ == 0) return 0;
  uint8_t* p = static_cast<uint8_t*>(memory_.Lock(dib_));
  if (p == nullptr) {
    Free();
    return 0;
  }
  WriteBitmapInfoHeader(h, p);
  RgbQuadWriter table(p + kBitmapInfoHeaderBytes, static_cast<int>(entries));
  FillPalette(table, caps);
  memory_.Unlock(dib_);
  rowBytes_ = row;
  headerBytes_ = kBitmapInfoHeaderBytes + 4 * entries;
  return 1;
}

void DibImage::ReadHeader(BitmapInfoHeader* out) {
  if (dib_ == 0 || memory_.Size(dib_) < kBitmapInfoHeaderBytes) return;
  const uint8_t* p = static_cast<const uint8_t*>(memory_.Lock(dib_));
  if (p == nullptr) return;
  *out = ReadBitmapInfoHeader(p);
  memory_.Unlock(dib_);
  if (out->biSizeImage == 0) {
    // A negative height marks a top-down bitmap, so its magnitude counts the rows. A size beyond
    // 32 bits is reported as 0.
    const uint64_t image = static_cast<uint64_t>(DibRowBytes(out->biWidth, out->biBitCount)) *
                           static_cast<uint32_t>(out->biHeight < 0 ? -out->biHeight : out->biHeight);
    out->biSizeImage = image > std::numeric_limits<uint32_t>::max()
                           ? 0 : static_cast<uint32_t>(image);
  }
  if (out->biClrUsed == 0) out->biClrUsed = ColorTableEntries(*out);
}

int DibImage::AllocateNative(CapabilitySet& caps, const ScanRecord& record) {
  if (!BuildHeader(caps, record)) return 0;
  BitmapInfoHeader h;
  ReadHeader(&h);
  imageBytes_ = h.biSizeImage;
  // A 100 x 50 image at 24 bits without a colour table asks for 40 + 15000 + 16 = 15056 bytes.
  const MemHandle bigger = memory_.Alloc(static_cast<size_t>(headerBytes_) + imageBytes_ + 16);
  if (bigger == 0) {
    Free();
    return 0;
  }
  // These locks bypass locks_, so each path below must undo them itself before a block is freed.
  uint8_t* to = static_cast<uint8_t*>(memory_.Lock(bigger));
  const uint8_t* from = static_cast<const uint8_t*>(memory_.Lock(dib_));
  if (to == nullptr || from == nullptr) {
    if (to) memory_.Unlock(bigger);
    if (from) memory_.Unlock(dib_);
    memory_.Free(bigger);
    Free();
    return 0;
  }
  std::memcpy(to, from, headerBytes_);
  memory_.Unlock(bigger);
  memory_.Unlock(dib_);
  memory_.Free(dib_);
  dib_ = bigger;
  return 1;
}

uint8_t* DibImage::LockHeader() {
  if (dib_ == 0) return nullptr;
  uint8_t* p = static_cast<uint8_t*>(memory_.Lock(dib_));
  if (p != nullptr) ++locks_;
  return p;
}

uint8_t* DibImage::LockBits() {
  uint8_t* p = LockHeader();
  return p == nullptr ? nullptr : p + headerBytes_;
}

void DibImage::Unlock() {
  // Only locks taken through LockHeader and LockBits are counted; a surplus Unlock does nothing.
  if (dib_ == 0 || locks_ == 0) return;
  memory_.Unlock(dib_);
  --locks_;
}

void DibImage::Free() {
  if (dib_ == 0) return;
  while (locks_ > 0) Unlock();
  memory_.Free(dib_);
  dib_ = 0;
  imageBytes_ = 0;
}

void DibImage::FreeWithPreview(ScanRecord& record) {
  const MemHandle preview = LoadMemoryHandle32(record.previewImage);
  // A preview that is this object's own block is left to Free below, since freeing it here too
  // would release it twice.
  if (preview != 0 && preview != dib_) {
    memory_.Unlock(preview);
    memory_.Free(preview);
    record.previewImage = 0;
  }
  Free();
}

MemHandle DibImage::Release() {
  while (locks_ > 0) Unlock();
  // Clearing dib_ keeps the destructor from freeing the block the caller now owns, and the locks
  // are already undone at this point.
  const MemHandle h = dib_;
  dib_ = 0;
  imageBytes_ = 0;
  return h;
}

}  // namespace qv
