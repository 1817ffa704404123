// What the preview needs to know of the current image type: the entries of
// the option tables that its ImageTypeRecord's values index.
#pragma once

#include <cstdint>

#include "named_list.h"

namespace qv {

struct ImageTypeTraits {
  int32_t pixelType = 2;     // TWAIN: 2 RGB, 1 grey, 0 black and white
  int32_t bitsPerPixel = 24;
  int32_t halftoneCode = 0;  // 0..7
  int32_t dropout = 0;       // 0 none, 1 red, 2 green, 3 blue
  int32_t bwOption = 2;      // 0 text enhancement, 1 area segmentation, 2 none
};

// The record's values come from the INI file: an index outside its table
// reads as the table's first entry (pixel depth, halftone, dropout) or as
// "None" (B/W option).
ImageTypeTraits TraitsOf(const ImageTypeRecord& record);

}  // namespace qv
