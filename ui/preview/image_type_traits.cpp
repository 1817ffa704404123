/*
 * Maps the option indices of an image type record to the values the preview works with, replacing
 * an index outside its table by a fixed fallback.
 */
#include "image_type_traits.h"

namespace qv {

ImageTypeTraits TraitsOf(const ImageTypeRecord& record) {
  // The pixel-depth table: "24-bit Color", "8-bit Gray", "Black & White".
  static const int32_t kPixelTypes[3] = {2, 1, 0};
  static const int32_t kBits[3] = {24, 8, 1};
  ImageTypeTraits t;
  const int32_t depth = record.values[0];
  // Index 1 gives grey at 8 bits; a failed test keeps the struct's 24-bit RGB start values.
  if (depth >= 0 && depth < 3) {
    t.pixelType = kPixelTypes[depth];
    t.bitsPerPixel = kBits[depth];
  }
  const int32_t halftone = record.values[1];
  t.halftoneCode = halftone >= 0 && halftone < 8 ? halftone : 0;
  const int32_t dropout = record.values[2];
  t.dropout = dropout >= 0 && dropout < 4 ? dropout : 0;
  const int32_t bw = record.values[4];
  t.bwOption = bw >= 0 && bw < 3 ? bw : 2;
  return t;
}

}  // namespace qv
