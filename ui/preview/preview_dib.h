// The packed 24-bit device-independent bitmap of the preview (a 40-byte
// information header, pixels in bottom-up rows padded to 4 bytes): its header
// fields read from the bytes and checked against the memory that holds them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

constexpr size_t kDibInfoHeaderBytes = 40;

struct DibGeometry {
  int32_t width = 0;
  int32_t height = 0;         // lines; bottom-up
  int32_t bitsPerPixel = 0;
  uint32_t imageSize = 0;     // bytes of pixels used (biSizeImage, or the rows when 0)
  uint32_t rowBytes = 0;      // padded to 4 bytes
  uint32_t pixelOffset = 0;   // from the start of the header
};

// Bytes of a row of `width` pixels at `bits` per pixel, padded to 4.
inline uint32_t DibRowBytes(int32_t width, int32_t bits) {
  return static_cast<uint32_t>(((static_cast<int64_t>(width) * bits + 31) / 32) * 4);
}

// Reads the header at `dib` (blockBytes long). False unless it is a 40-byte
// uncompressed header of positive size at 1, 4, 8 or 24 bits whose colour
// table and rows lie inside the block: the drawing trusts these numbers to
// size its working copy and its loops.
bool ReadDibGeometry(const uint8_t* dib, size_t blockBytes, DibGeometry* out);

}  // namespace qv
