/*
 * Renders 24-bit pixels as a 1-bit bitmap, which may overwrite its own input. HalftonePreview
 * picks one of three methods by code; each turns the level into a grey offset, takes a pixel's
 * value from HalftoneGrey and lets PackRow pack the white or black answers. Working in place
 * depends on going forward through rows and pixels, since the output then stays behind the input
 * still to be read. Error diffusion also carries errors along the row and over from the two rows
 * before it.
 */
#include "halftone.h"

#include <cmath>

#include "preview_dib.h"

namespace qv {
namespace {

const int32_t kModeA[64] = {
    128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128,
    128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128,
    128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128,
    128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128};
const int32_t kModeB[64] = {
    131, 136, 136, 131, 124, 119, 119, 124, 136, 149, 149, 136, 119, 106, 106, 119,
    136, 149, 149, 136, 119, 106, 106, 119, 128, 128, 128, 128, 128, 128, 128, 128,
    131, 136, 136, 131, 124, 119, 119, 124, 124, 119, 119, 124, 131, 136, 136, 131,
    119, 106, 106, 119, 136, 149, 149, 136, 124, 119, 119, 124, 131, 136, 136, 131};
const int32_t kModeC[64] = {
    146, 173, 173, 146, 109, 82,  82,  109, 173, 236, 236, 173, 82,  19,  19,  82,
    173, 236, 236, 173, 82,  19,  19,  82,  146, 173, 173, 146, 109, 82,  82,  109,
    109, 82,  82,  109, 148, 173, 173, 146, 82,  19,  19,  82,  173, 236, 236, 173,
    82,  19,  19,  82,  173, 236, 236, 173, 109, 89,  82,  109, 146, 173, 173, 146};
const int32_t kDitherA[16] = {248, 120, 216, 88, 56, 184, 24, 152,
                              200, 72,  232, 104, 8, 136, 40, 168};
const int32_t kDitherB[16] = {40, 152, 136, 24, 168, 248, 232, 120,
                              184, 200, 216, 104, 56, 72, 88, 8};
const int32_t kDitherC[16] = {24, 40, 152, 104, 56, 248, 232, 136,
                              168, 200, 216, 88, 120, 184, 72, 8};
const int32_t kDitherD[64] = {
    236, 188, 52,  4,   68,  100, 164, 228, 180, 44,  12,  140, 132, 92,  108, 172,
    36,  20,  148, 212, 204, 124, 84,  76,  28,  156, 220, 252, 244, 196, 116, 60,
    68,  100, 164, 228, 236, 188, 52,  4,   132, 92,  108, 172, 180, 44,  12,  140,
    204, 124, 84,  76,  36,  20,  148, 212, 244, 196, 116, 60,  28,  156, 220, 252};

constexpr double kLevelExponent = 0.5555555555555556;

// The level is the threshold slider's value, which a settings file may hold
// outside the slider's 0..255: a negative one has no power to take.
int32_t LevelCurve(int32_t level) {
  if (level < 0) level = 0;
  if (level > 255) level = 255;
  // Truncated, not rounded: level 128 gives 173.88 and so 173, while 0 and 255 map to themselves.
  return static_cast<int32_t>(255.0 * std::pow(level / 255.0, kLevelExponent));
}

// Packs the bits of one row: bit(x) answers white for pixel x. The 24-bit
// row is read a byte's worth of pixels ahead of the byte written.
template <typename WhiteAt>
void PackRow(uint8_t* outRow, int32_t width, WhiteAt white) {
  // A width of 10 needs 2 bytes; the last 6 bits of the second are set without calling white,
  // which has no pixel there. The calls come once per pixel from left to right, an order error
  // diffusion relies on.
  const int32_t bytes = (width + 7) / 8;
  for (int32_t k = 0; k < bytes; ++k) {
    uint8_t v = 0;
    for (int32_t bit = 0; bit < 8; ++bit) {
      const int32_t x = 8 * k + bit;
      if (x >= width || white(x)) v = static_cast<uint8_t>(v | (0x80 >> bit));
    }
    // Stored only after its eight pixels were read: in place, byte 0 lies on the first pixel.
    outRow[k] = v;
  }
}

}  // namespace

// The size must stay a power of two, because callers wrap coordinates with size - 1 as a mask.
// Size 0 tells them there is no matrix.
HalftoneMatrix HalftoneMatrixFor(int32_t code) {
  switch (code) {
    case 1: return {8, kModeA};
    case 2: return {8, kModeB};
    case 3: return {8, kModeC};
    case 4: return {4, kDitherA};
    case 5: return {4, kDitherB};
    case 6: return {4, kDitherC};
    case 7: return {8, kDitherD};
    default: return {0, nullptr};
  }
}

// The offset is added and clamped per channel before the channels are weighed 1:3:1 or one is
// picked for dropout. Blue 10, green 20, red 30 without offset or dropout give (10 + 60 + 30) * 2
// / 10 = 20.
int32_t HalftoneGrey(const uint8_t* pixel, int32_t offset, int32_t dropout) {
  int32_t c[3];
  for (int i = 0; i < 3; ++i) {
    c[i] = pixel[i] + offset;
    if (offset != 0) c[i] = c[i] < 0 ? 0 : c[i] > 255 ? 255 : c[i];
  }
  switch (dropout) {
    case 1: return c[2];
    case 2: return c[1];
    case 3: return c[0];
    default: return (c[0] + 3 * c[1] + c[2]) * 2 / 10;
  }
}

// Added to the grey and compared with 128, this makes LevelCurve(level) the cut: level 128 gives
// -45, so a neutral grey of 174 turns white and 173 stays black.
int32_t ThresholdOffset(int32_t level) { return 128 - LevelCurve(level); }

// Level 128 gives 0.88, cut to 0, and so leaves the greys as they are; level 255 darkens them by
// 81.
int32_t MatrixOffset(int32_t level) {
  return static_cast<int32_t>(255.0 * std::pow(128 / 255.0, kLevelExponent) - LevelCurve(level));
}

void ThresholdPreview(const uint8_t* in, uint8_t* out, int32_t width, int32_t height,
                      int32_t level, int32_t dropout) {
  const int32_t offset = ThresholdOffset(level);
  const uint32_t inRow = DibRowBytes(width, 24), outRow = DibRowBytes(width, 1);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = in + static_cast<size_t>(y) * inRow;
    PackRow(out + static_cast<size_t>(y) * outRow, width,
            [&](int32_t x) { return HalftoneGrey(row + 3 * x, offset, dropout) > 128; });
  }
}

void OrderedDitherPreview(const uint8_t* in, uint8_t* out, int32_t width, int32_t height,
                          int32_t level, int32_t dropout, int32_t code) {
  const HalftoneMatrix m = HalftoneMatrixFor(code);
  if (m.size == 0) return;
  const int32_t offset = MatrixOffset(level);
  const uint32_t inRow = DibRowBytes(width, 24), outRow = DibRowBytes(width, 1);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = in + static_cast<size_t>(y) * inRow;
    // Repeats the table down the image: with size 4, row 5 uses the four thresholds starting at
    // entry 4.
    const int32_t* thresholds = m.values + m.size * (y & (m.size - 1));
    PackRow(out + static_cast<size_t>(y) * outRow, width, [&](int32_t x) {
      // A value equal to its threshold is white here, whereas ThresholdPreview needs more than
      // 128.
      return HalftoneGrey(row + 3 * x, offset, dropout) >= thresholds[x & (m.size - 1)];
    });
  }
}

void ErrorDiffusionPreview(const uint8_t* in, uint8_t* out, int32_t width, int32_t height,
                           int32_t level, int32_t dropout, int32_t code) {
  const HalftoneMatrix m = HalftoneMatrixFor(code);
  if (m.size == 0) return;
  const int32_t offset = MatrixOffset(level);
  const uint32_t inRow = DibRowBytes(width, 24), outRow = DibRowBytes(width, 1);
  // Errors of the current row and the two before it, two leading entries and
  // one trailing entry of zeros so that x - 2 and x + 1 need no test.
  const size_t stride = static_cast<size_t>(width) + 3;
  std::vector<int32_t> buffers(3 * stride, 0);
  int32_t* cur = buffers.data();
  int32_t* prev1 = cur + stride;
  int32_t* prev2 = prev1 + stride;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = in + static_cast<size_t>(y) * inRow;
    const int32_t* thresholds = m.values + m.size * (y & (m.size - 1));
    int32_t* e = cur + 2;
    const int32_t* e1 = prev1 + 2;
    const int32_t* e2 = prev2 + 2;
    PackRow(out + static_cast<size_t>(y) * outRow, width, [&](int32_t x) {
      // The weights are four eighths and two quarters, so the whole error is handed on apart from
      // what integer division drops. With code 1, level 128 and a flat grey of 100, the first row
      // runs 100 black, 125 black, then 100 + 12 + 31 = 143 white.
      const int32_t v = HalftoneGrey(row + 3 * x, offset, dropout) +
                        (e[x - 2] + e1[x - 1] + e1[x + 1] + e2[x]) / 8 + (e[x - 1] + e1[x]) / 4;
      const bool white = v >= thresholds[x & (m.size - 1)];
      // The error is what the output missed: 143 shown as 255 leaves -112, which darkens the
      // pixels that take a share of it.
      e[x] = white ? v - 255 : v;
      return white;
    });
    // Rotate: the current row becomes the previous one.
    int32_t* oldest = prev2;
    prev2 = prev1;
    prev1 = cur;
    cur = oldest;
    for (size_t i = 0; i < stride; ++i) cur[i] = 0;
  }
}

void HalftonePreview(uint8_t* pixels, int32_t width, int32_t height, int32_t code,
                     int32_t thresholdLevel, int32_t dropout) {
  // Codes outside 0..7 end in the ordered dither, which finds no matrix and leaves the pixels in
  // their 24-bit form. The fixed level 128 means no grey shift for the matrix methods.
  if (code == 0)
    ThresholdPreview(pixels, pixels, width, height, thresholdLevel, dropout);
  else if (code >= 1 && code <= 3)
    ErrorDiffusionPreview(pixels, pixels, width, height, 128, dropout, code);
  else
    OrderedDitherPreview(pixels, pixels, width, height, 128, dropout, code);
}

}  // namespace qv
