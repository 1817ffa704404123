// The small records through which every user of the image filter library
// talks to it: band geometry, strips, filter parameters, mode and result.
#pragma once

#include <cstdint>

namespace qv {

// Geometry of a band conversion, shared by the strip filter, the
// de-screening filter and the band resampler. Copying takes the seven size
// fields and recomputes heightRatio from the copied heights, so the ratio
// always matches them.
struct ScalingDescriptor {
  int32_t inWidth = 0;         // pixels per input line
  int32_t inHeight = 0;        // input lines of the whole image
  int32_t inBytesPerLine = 0;  // padded to a multiple of 4
  int32_t outWidth = 0;
  int32_t outHeight = 0;
  int32_t outBytesPerLine = 0;
  int16_t bitsPerPixel = 0;    // 8 (grey) or 24 (colour)
  float heightRatio = 0.0f;    // outHeight / inHeight; 0 when inHeight is 0

  ScalingDescriptor() = default;
  ScalingDescriptor(const ScalingDescriptor& other) { *this = other; }
  ScalingDescriptor& operator=(const ScalingDescriptor& other);
};

// One strip of whole lines. The first line in memory is treated as the top.
// The caller owns the bytes; for an output strip it sets `data` and the filter
// fills the other fields.
struct ImageStrip {
  uint8_t* data = nullptr;
  int32_t width = 0;          // pixels per line
  int32_t lines = 0;
  uint32_t bytesPerLine = 0;  // including the padding to a multiple of 4
  int16_t bitsPerPixel = 0;   // 8 or 24
};
static_assert(sizeof(void*) != 4 || sizeof(ImageStrip) == 20,
              "the strip descriptor is 20 bytes in the 32-bit build");

struct FilterParams {
  int32_t strength = 0;  // percent of the difference added back, at most 500
  uint32_t radius = 0;   // 3..30: kernel size and weights
  int32_t clipping = 0;  // 0..255: dead zone of the unsharp mask
};

enum class FilterMode : uint8_t {
  UnsharpMask = 1,  // each channel on its own
  Smoothing = 2,
  UnsharpLuma = 3,  // correction from luminance, added to all three channels
};

// Result of StripFilter::Process and of the filters' apply calls.
enum FilterStatus : int16_t {
  kFilterOk = 0,
  kFilterNoMemory = 1,          // also: pixel size other than 1 or 3 bytes
  kFilterFirstStripShort = 3,   // a strip too short to carry the context
  kFilterBadParameter = 4,
};

// Lines needed above and below an output line for a radius; also half the
// kernel size (3x3, 5x5, 7x7, 9x9).
inline int FilterMargin(uint32_t radius) {
  return radius < 9 ? 1 : radius < 15 ? 2 : radius < 22 ? 3 : 4;
}

}  // namespace qv
