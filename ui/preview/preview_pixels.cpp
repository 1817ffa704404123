/*
 * Does the preview's pixel arithmetic in place. The colour matrix is built in integer steps:
 * SetSaturationMatrix fills it at a scale of 300, CombineColourMatrix brings it down to 50, and
 * ApplyColourMatrix divides by 50. The table and matrix loops step by the padded row length and
 * leave the padding bytes alone.
 */
#include "preview_pixels.h"

#include "preview_dib.h"
#include "strip_filter.h"

namespace qv {

void SetIdentityTables(uint8_t tables[][256], int count) {
  for (int c = 0; c < count; ++c)
    for (int v = 0; v < 256; ++v) tables[c][v] = static_cast<uint8_t>(v);
}

void InvertToneTables(ToneTables tables) {
  for (int c = 0; c < 3; ++c)
    for (int v = 0; v < 256; ++v) tables[c][v] = static_cast<uint8_t>(255 - tables[c][v]);
}

void ApplyToneTables(uint8_t* pixels, int32_t width, int32_t height, const ToneTables tables) {
  const uint32_t rowBytes = DibRowBytes(width, 24);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* p = pixels + static_cast<size_t>(y) * rowBytes;
    for (int32_t x = 0; x < width; ++x, p += 3) {
      p[0] = tables[2][p[0]];
      p[1] = tables[1][p[1]];
      p[2] = tables[0][p[2]];
    }
  }
}

void SetSaturationMatrix(int32_t saturation, ColourMatrix m) {
  // The saturation slider's value may come from a settings file outside its
  // -100..100; far beyond any visible difference, it is held where 300 + 2s
  // cannot overflow.
  constexpr int32_t kLimit = 1000000;
  if (saturation > kLimit) saturation = kLimit;
  if (saturation < -kLimit) saturation = -kLimit;
  // A saturation of 50 gives 400 on the diagonal and -50 beside it; the row still adds up to 300,
  // so a grey pixel keeps three equal components.
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) m[r][k] = r == k ? 300 + 2 * saturation : -saturation;
}

void CombineColourMatrix(const float scannerMatrix[9], ColourMatrix m) {
  double d[3][3];
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) d[r][k] = scannerMatrix[8 - (3 * r + k)];
  double p[3][3];
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) {
      double sum = 0.0;
      for (int j = 0; j < 3; ++j) sum += d[r][j] * static_cast<double>(m[j][k]);
      // m is a factor as well as the target, so the products wait in p until the last one is
      // computed.
      p[r][k] = sum;
    }
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) {
      // At saturation 0 with an identity scanner matrix, 300 becomes 300.5 / 6, cut to 50, and
      // ApplyColourMatrix then returns each byte unchanged.
      const double v = (p[r][k] + 0.5) / 6.0;
      // A damaged matrix must not overflow the conversion.
      m[r][k] = v > 2.0e9 ? 2000000000 : v < -2.0e9 ? -2000000000 : static_cast<int32_t>(v);
    }
}

void ApplyColourMatrix(uint8_t* pixels, int32_t width, int32_t height, const ColourMatrix m) {
  const uint32_t rowBytes = DibRowBytes(width, 24);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* p = pixels + static_cast<size_t>(y) * rowBytes;
    for (int32_t x = 0; x < width; ++x, p += 3) {
      // The copy keeps later rows of the matrix from reading bytes already overwritten, and its 64
      // bits hold the sums even for entries near 2000000000.
      const int64_t b[3] = {p[0], p[1], p[2]};
      for (int r = 0; r < 3; ++r) {
        int64_t v = (m[r][0] * b[0] + m[r][1] * b[1] + m[r][2] * b[2]) / 50;
        p[r] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
  }
}

bool SharpenPreview(uint8_t* pixels, int32_t width, int32_t height, int32_t strength,
                    int32_t radius, int32_t clipping) {
  // A negative radius is stopped here because the cast to unsigned below would turn -1 into
  // 4294967295.
  if (pixels == nullptr || width <= 0 || height <= 0 || radius < 0) return false;
  ScalingDescriptor geometry;
  geometry.inWidth = geometry.outWidth = width;
  geometry.inHeight = geometry.outHeight = height;
  geometry.inBytesPerLine = geometry.outBytesPerLine = static_cast<int32_t>(DibRowBytes(width, 24));
  geometry.bitsPerPixel = 24;
  FilterParams params;
  params.strength = strength;
  params.radius = static_cast<uint32_t>(radius);
  params.clipping = clipping;
  StripFilter filter(geometry, params, FilterMode::UnsharpLuma);
  ImageStrip in;
  in.data = pixels;
  in.width = width;
  in.lines = height;
  in.bytesPerLine = static_cast<uint32_t>(geometry.inBytesPerLine);
  in.bitsPerPixel = 24;
  ImageStrip out;
  out.data = pixels;
  return filter.Process(in, out) == kFilterOk;
}

}  // namespace qv
