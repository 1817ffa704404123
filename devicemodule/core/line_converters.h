// Turning one device line into one row of the caller's buffer, per pixel
// format. `pad` pixels missing at the right end (the area was cut at the
// scanner's maximum) repeat the last pixel delivered.
#pragma once

#include <cstdint>

namespace qv::dm {

// Black and white: `count` device bytes, copied or complemented, then
// ceiling(pad / 8) copies of the last output byte.
void ConvertBlackWhite(const uint8_t* line, uint32_t count, uint8_t* row, uint32_t pad, bool invert);
// Grey: count - pad pixels, through the preview grey table when preview is on.
void ConvertGrey(const uint8_t* line, uint32_t count, uint8_t* row, uint32_t pad, bool preview);
// Colour, three bytes a pixel in the order the scanner delivered.
void ConvertColour(const uint8_t* line, uint32_t count, uint8_t* row, uint32_t pad);

// Entry k of the preview grey table (0..255 onto 0..234).
uint8_t PreviewGrey(uint8_t k);

}  // namespace qv::dm
