/*
 * Exchanges the outer bytes of each pixel in place, row by row.
 */
#include "swap_red_blue.h"

namespace qv {

void SwapRedBlue(uint8_t* data, int32_t rowBytes, int32_t rows) {
  if (!data || rows <= 0 || rowBytes < 3) return;
  const int32_t pixels = rowBytes / 3;
  for (int32_t y = 0; y < rows; ++y) {
    // The 64-bit product keeps offsets into large images from overflowing.
    uint8_t* p = data + static_cast<int64_t>(y) * rowBytes;
    for (int32_t x = 0; x < pixels; ++x, p += 3) {
      const uint8_t t = p[0];
      p[0] = p[2];
      p[2] = t;
    }
  }
}

}  // namespace qv
