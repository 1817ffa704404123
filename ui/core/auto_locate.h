// Finding the document on the preview: a light/dark mask of the 24-bit
// preview bitmap and the bounds of its dark pixels inside a search window,
// widened where the document runs over the window's border.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ui_rect.h"

namespace qv {

// One bit per pixel in the bitmap's row order (bottom row first), most
// significant bit first, rows of whole 32-bit words; set = light. One spare
// row and 16 spare bytes (zero, dark) follow, as the side tests may look one
// line past the bitmap.
class LocationMask {
 public:
  // pixels: bottom-up rows of blue, green, red, each padded to 4 bytes; false
  // when the data is shorter than width x height asks or memory runs out.
  bool Build(const uint8_t* pixels, size_t size, int32_t width, int32_t height,
             int threshold);
  // Whether the byte of mask row `row` at byte index holds a dark pixel.
  uint8_t Byte(int32_t row, int32_t index) const;
  bool Dark(int32_t row, int32_t x) const;
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  size_t rowBytes() const { return rowBytes_; }

 private:
  std::vector<uint8_t> bits_;
  int32_t width_ = 0, height_ = 0;
  size_t rowBytes_ = 0;
};

// Bounds of the dark pixels in window (l, t, r, b) of top-down lines; an
// empty rectangle when there are none.
UiRect FindDarkBounds(const LocationMask& mask, const UiRect& window, uint32_t previewWidth,
                      uint32_t previewHeight);

// The selection the automatic location makes. fullSearch: no preview window
// or an all-zero selection. Returns false when the selection stays (nothing
// dark, a bad bitmap, an empty selection that is not all zero).
bool AutoLocateSelection(const uint8_t* pixels, size_t size, int32_t width, int32_t height,
                         bool bwImageType, bool fullSearch, uint32_t previewWidth,
                         uint32_t previewHeight, UiRect* selection);

}  // namespace qv
