// The black-and-white previews: a 24-bit image turned into a 1-bit bitmap the
// way the image type's halftone renders it on the scan (plain threshold,
// ordered dither, error diffusion), in place.
#pragma once

#include <cstdint>
#include <vector>

namespace qv {

// Dropout colour of the image type: 0 none, 1 red, 2 green, 3 blue.
struct HalftoneMatrix {
  int32_t size;             // n, a power of two; 0 for code 0
  const int32_t* values;    // n x n thresholds, row by row
};
// Halftone codes 0..7; codes outside that range have no matrix.
HalftoneMatrix HalftoneMatrixFor(int32_t code);

// Grey value of a pixel (bytes blue, green, red) for the halftone routines.
int32_t HalftoneGrey(const uint8_t* pixel, int32_t offset, int32_t dropout);

int32_t ThresholdOffset(int32_t level);
int32_t MatrixOffset(int32_t level);

// Each turns width x height 24-bit pixels (rows padded to 4 bytes) into a
// 1-bit bitmap at `out` (rows padded to 4 bytes, most significant bit first,
// bit set = white, the bits after the last pixel set, padding bytes as they
// were). out may be the input itself.
void ThresholdPreview(const uint8_t* in, uint8_t* out, int32_t width, int32_t height,
                      int32_t level, int32_t dropout);
// Nothing happens for a code without a matrix.
void OrderedDitherPreview(const uint8_t* in, uint8_t* out, int32_t width, int32_t height,
                          int32_t level, int32_t dropout, int32_t code);
void ErrorDiffusionPreview(const uint8_t* in, uint8_t* out, int32_t width, int32_t height,
                           int32_t level, int32_t dropout, int32_t code);

// The rendering of halftone code `code` (0 threshold with `thresholdLevel`,
// 1..3 error diffusion and 4..7 ordered dither at level 128).
void HalftonePreview(uint8_t* pixels, int32_t width, int32_t height, int32_t code,
                     int32_t thresholdLevel, int32_t dropout);

}  // namespace qv
