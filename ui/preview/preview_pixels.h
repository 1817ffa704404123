// The pixel steps of the preview chain on a 24-bit working copy (bytes blue,
// green, red; rows padded to 4 bytes): tone tables, the saturation and colour
// matrix, and the unsharp mask on luminance, each in place.
#pragma once

#include <cstdint>

namespace qv {

// Tone tables in the order red, green, blue.
using ToneTables = uint8_t[3][256];

void SetIdentityTables(uint8_t tables[][256], int count);
void InvertToneTables(ToneTables tables);

// Every pixel's blue byte through table 2, green through 1, red through 0.
void ApplyToneTables(uint8_t* pixels, int32_t width, int32_t height, const ToneTables tables);

// Rows in output byte order (byte 0, 1, 2 of a pixel), each adding up to 300
// after SetSaturationMatrix.
using ColourMatrix = int32_t[3][3];

// Every entry -s, the diagonal 300 + 2s.
void SetSaturationMatrix(int32_t saturation, ColourMatrix m);

// Multiplies the scanner's colour matrix (nine floats, rows red first) in
// blue-green-red order into m: m := trunc((D x m + 0.5) / 6), D being the
// scanner's matrix reversed.
void CombineColourMatrix(const float scannerMatrix[9], ColourMatrix m);

// Byte r of every pixel := clamp(trunc(sum_k m[r][k] x b_k / 50), 0, 255),
// from the bytes as they were before the pixel was changed.
void ApplyColourMatrix(uint8_t* pixels, int32_t width, int32_t height, const ColourMatrix m);

// The unsharp mask on luminance over the whole image as one strip, in place.
// Parameters the filter refuses (a radius outside 3..30, for one) leave the
// pixels as they are; answers whether the image was sharpened.
bool SharpenPreview(uint8_t* pixels, int32_t width, int32_t height, int32_t strength,
                    int32_t radius, int32_t clipping);

}  // namespace qv
