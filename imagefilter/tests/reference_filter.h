// A direct two-dimensional convolution of a whole image, written for the
// tests without the strip machinery, ring or product tables of the library:
// every output sample sums weight x sample over its window, with rows and
// columns outside the image taken from the nearest edge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv::test {

struct TestImage {
  int width = 0;
  int height = 0;
  int pixelBytes = 1;  // 1 grey, 3 colour
  int bytesPerLine = 0;
  std::vector<uint8_t> bytes;  // height lines, padding zero

  uint8_t* Line(int y) { return bytes.data() + static_cast<size_t>(y) * bytesPerLine; }
  const uint8_t* Line(int y) const { return bytes.data() + static_cast<size_t>(y) * bytesPerLine; }
};

int PaddedBytesPerLine(int width, int pixelBytes);
// Random samples; `smooth` mixes in a gradient so that corrections are not all
// clamped.
TestImage RandomImage(int width, int height, int pixelBytes, uint32_t seed, bool smooth = false);

// mode 1 unsharp per channel, 2 smoothing, 3 unsharp on luminance.
TestImage ReferenceFilter(const TestImage& in, int mode, int radius, int strength, int clipping);

}  // namespace qv::test
