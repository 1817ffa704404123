// The colour state of the user interface (per-channel gains, offsets and grey
// balance), the colour balance derived from the colour-wheel position, and
// the eyedropper's arithmetic: reading a preview pixel, the grey balance that
// makes a picked colour neutral, and highlight or shadow from a picked level.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

struct ColourState {
  float gains[3] = {1.0f, 1.0f, 1.0f};  // red, green, blue; negative inverts
  float offsets[3] = {};
  float greyBalance[3] = {};  // relative to green
  int32_t greyBalanceColour = 0xFFFFFF;  // blue x 65536 + green x 256 + red
  int32_t highlightMarker = 0xFFFFFF, shadowMarker = 0xFFFFFF;
  int32_t colorBalance[3] = {};        // wheel components red, green, blue
  int32_t colorSwitches[3] = {0, 0, 1};  // the zero component, one-hot
  // The saved colour set: the gains and offsets a negative-film preview's
  // exposure found, which Reset takes back for that film.
  float savedGains[3] = {1.0f, 1.0f, 1.0f};
  float savedOffsets[3] = {};
};

// A gain as the arithmetic divides by it: 0 or a value that is not finite
// counts as 1.
double UsableGain(float gain);

// The wheel point (pixels from the centre, y upward) of the wheel entries'
// values: (62 v + 128 - k) / 256, k = 256 for v < 1, truncating toward zero.
int32_t WheelCoordinate(int32_t value);

// Components and zero index of a wheel point (radius 62).
struct WheelColour {
  int32_t rgb[3] = {};
  int zero = 3;
};
WheelColour WheelColourAt(int32_t x, int32_t y);

// Stores the wheel point's components where they moved by more than 3, and
// the switches when any did. Answers whether any changed.
bool SetColourWheel(ColourState* s, int32_t x, int32_t y);

// The pixel at (x, y) of a packed DIB (40-byte header, colour table below 24
// bits) as byte 0 x 65536 + byte 1 x 256 + byte 2; x limited to 0..width-1,
// y to 1..height with y = 1 the top row. 0 when there is no image or the
// pixel lies outside the block.
int32_t PreviewPixel(const uint8_t* dib, size_t size, int32_t x, int32_t y);

// The sample of the eyedropper (side 1): red, green and blue of the pixel at
// (x, y) when 0 < x < width and 0 < y < height, else black.
struct PickedColour {
  int32_t packed = 0;  // PreviewPixel's answer
  int32_t r = 0, g = 0, b = 0;
};
PickedColour SamplePick(const uint8_t* dib, size_t size, int32_t x, int32_t y);

// The grey balance that makes (red, green, blue) neutral.
void GreyBalanceFromColour(const float gains[3], const float offsets[3], float balances[3],
                           int32_t red, int32_t green, int32_t blue);

// Highlight and exposure (kind 2) or shadow (kind 3) from a picked green
// level; other kinds change nothing.
void LevelsFromPick(float* exposure, float* gamma, int32_t* highlight, int32_t* shadow,
                    const float gains[3], const float offsets[3], int32_t green, int kind);

}  // namespace qv
