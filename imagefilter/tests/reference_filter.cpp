/*
 * Makes test images and filters them directly, as a yardstick for the strip filter.
 * ReferenceFilter sums the full square of weighted neighbours around a pixel, divides by the
 * kernel total and, except in mode 2, turns the difference from the centre into a correction. It
 * works on the whole image at once, so no lines are carried, and positions beyond an edge read the
 * nearest edge pixel.
 */
#include "reference_filter.h"

#include <algorithm>
#include <cstdlib>
#include <random>

#include "filter_kernel_table.h"

namespace qv::test {

namespace {

int MarginOf(int radius) {
  if (radius <= 8) return 1;
  if (radius <= 14) return 2;
  if (radius <= 21) return 3;
  return 4;
}

// Offsets that differ only in sign or in swapped axes share one weight. For (dx, dy) = (-2, 1), a
// = 1 and b = 2; the classes with smaller b take 1 + 2 columns, so the column is 3 + 1 = 4.
int WeightAt(int radius, int dx, int dy) {
  const int a = std::min(std::abs(dx), std::abs(dy));
  const int b = std::max(std::abs(dx), std::abs(dy));
  // Column of class (a, b): classes are listed by b, then a.
  int column = 0;
  for (int bb = 0; bb < b; ++bb) column += bb + 1;
  return FilterKernelTable[radius][column + a];
}

int KernelTotal(int radius, int m) {
  int total = 0;
  for (int dy = -m; dy <= m; ++dy)
    for (int dx = -m; dx <= m; ++dx) total += WeightAt(radius, dx, dy);
  return total;
}

int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Differences within the clipping vanish and larger ones shrink by it, so there is no jump at the
// threshold. Centre 120, blur 100, strength 200 and clipping 5 give d = 40 and a correction of 35.
int Correction(int centre, int blur, int strength, int clipping) {
  const int d = (centre - blur) * strength / 100;
  if (d > clipping) return d - clipping;
  if (d < -clipping) return d + clipping;
  return 0;
}

}  // namespace

int PaddedBytesPerLine(int width, int pixelBytes) { return (width * pixelBytes + 3) / 4 * 4; }

TestImage RandomImage(int width, int height, int pixelBytes, uint32_t seed, bool smooth) {
  TestImage image;
  image.width = width;
  image.height = height;
  image.pixelBytes = pixelBytes;
  image.bytesPerLine = PaddedBytesPerLine(width, pixelBytes);
  image.bytes.assign(static_cast<size_t>(image.bytesPerLine) * height, 0);
  std::mt19937 rng(seed);
  for (int y = 0; y < height; ++y)
    for (int i = 0; i < width * pixelBytes; ++i) {
      int v = static_cast<int>(rng() % 256);
      // At most 31 of noise plus 223 of ramp makes 254, so the sum still fits a byte.
      if (smooth) v = (v / 8 + (i * 7 + y * 5) % 224);
      image.Line(y)[i] = static_cast<uint8_t>(v);
    }
  return image;
}

TestImage ReferenceFilter(const TestImage& in, int mode, int radius, int strength, int clipping) {
  const int m = MarginOf(radius);
  const int total = KernelTotal(radius, m);
  const int W = in.width;
  const int H = in.height;
  const int p = in.pixelBytes;
  // Starting from a copy keeps the input bytes of skipped pixels and line padding.
  TestImage out = in;
  auto sample = [&](int x, int y, int ch) {
    x = std::clamp(x, 0, W - 1);
    y = std::clamp(y, 0, H - 1);
    return static_cast<int>(in.Line(y)[x * p + ch]);
  };
  auto luma = [&](int x, int y) {
    if (p == 1) return sample(x, y, 0);
    // Bytes blue, green, red: 14/128, 76/128, 38/128.
    return (14 * sample(x, y, 0) + 76 * sample(x, y, 1) + 38 * sample(x, y, 2)) / 128;
  };
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // With m = 2 and W = 3 this skips only x = 1.
      if (x < m && x + m >= W) continue;  // too close to both side edges: kept
      if (mode == 3) {
        long sum = 0;
        for (int dy = -m; dy <= m; ++dy)
          for (int dx = -m; dx <= m; ++dx) sum += WeightAt(radius, dx, dy) * luma(x + dx, y + dy);
        // One correction from the luma goes to every channel, so their differences stay unless
        // clamping cuts one off.
        const int corr = Correction(luma(x, y), static_cast<int>(sum / total), strength, clipping);
        for (int ch = 0; ch < p; ++ch) out.Line(y)[x * p + ch] = Clamp255(sample(x, y, ch) + corr);
        continue;
      }
      for (int ch = 0; ch < p; ++ch) {
        long sum = 0;
        for (int dy = -m; dy <= m; ++dy)
          for (int dx = -m; dx <= m; ++dx)
            sum += WeightAt(radius, dx, dy) * sample(x + dx, y + dy, ch);
        const int blur = static_cast<int>(sum / total);
        const int c = sample(x, y, ch);
        out.Line(y)[x * p + ch] =
            mode == 2 ? blur : Clamp255(c + Correction(c, blur, strength, clipping));
      }
    }
  return out;
}

}  // namespace qv::test
