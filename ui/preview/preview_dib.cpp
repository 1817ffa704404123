/*
 * Reads the header of a packed DIB from raw bytes and works out where its pixels start and how
 * many bytes they take, refusing sizes that do not fit the block. The result is written only once
 * all checks have passed.
 */
#include "preview_dib.h"

#include "le_bytes.h"

namespace qv {
namespace {
uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
}  // namespace

bool ReadDibGeometry(const uint8_t* dib, size_t blockBytes, DibGeometry* out) {
  if (dib == nullptr || blockBytes < kDibInfoHeaderBytes) return false;
  if (GetI32(dib) != static_cast<int32_t>(kDibInfoHeaderBytes)) return false;
  const int32_t width = GetI32(dib + 4);
  const int32_t height = GetI32(dib + 8);
  const int32_t bits = GetU16(dib + 14);
  const int32_t compression = GetI32(dib + 16);
  const uint32_t sizeImage = static_cast<uint32_t>(GetI32(dib + 20));
  // The preview is at most a few thousand pixels each way; the bound keeps
  // every product below in 32 bits.
  if (width <= 0 || height <= 0 || width > 30000 || height > 30000) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return false;
  if (compression != 0) return false;
  const uint32_t rowBytes = DibRowBytes(width, bits);
  // At the limits a 24-bit row takes 90000 bytes and 30000 rows take 2700000000, which still fits
  // an unsigned 32-bit field.
  const uint64_t rows = static_cast<uint64_t>(rowBytes) * static_cast<uint64_t>(height);
  uint64_t colours = 0;
  // A full colour table is assumed, whatever count the header states: 8 bits give 256 entries of 4
  // bytes and a pixel offset of 1064.
  if (bits != 24) colours = uint64_t{1} << bits;
  const uint64_t pixelOffset = kDibInfoHeaderBytes + colours * 4;
  const uint64_t imageSize = sizeImage != 0 ? sizeImage : rows;
  if (imageSize < rows) return false;
  if (pixelOffset + imageSize > blockBytes) return false;
  out->width = width;
  out->height = height;
  out->bitsPerPixel = bits;
  out->imageSize = static_cast<uint32_t>(imageSize);
  out->rowBytes = rowBytes;
  out->pixelOffset = static_cast<uint32_t>(pixelOffset);
  return true;
}

}  // namespace qv
