/*
 * Cuts a test image into strips, feeds them in order to one StripFilter and joins the lines that
 * come out, ready for comparison with a whole-image reference. One filter serves the whole run
 * because its output lags its input from strip to strip. The first refusal ends the run.
 */
#include "strip_driver.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>

namespace qv::test {

ScalingDescriptor GeometryOf(const TestImage& image) {
  ScalingDescriptor g;
  g.inWidth = g.outWidth = image.width;
  g.inHeight = g.outHeight = image.height;
  g.inBytesPerLine = g.outBytesPerLine = image.bytesPerLine;
  g.bitsPerPixel = static_cast<int16_t>(8 * image.pixelBytes);
  return g;
}

StripRun RunStrips(const TestImage& image, const std::vector<int>& strips, FilterMode mode,
                   int radius, int strength, int clipping) {
  FilterParams params;
  params.strength = strength;
  params.radius = static_cast<uint32_t>(radius);
  params.clipping = clipping;
  StripFilter filter(GeometryOf(image), params, mode);
  const int m = filter.Margin();
  const size_t B = image.bytesPerLine;

  StripRun run;
  run.image = image;
  run.image.bytes.clear();
  int y = 0;
  for (size_t s = 0; s < strips.size(); ++s) {
    const int lines = strips[s];
    const bool first = s == 0;
    const bool last = y + lines == image.height;
    // The first strip gives m lines fewer than it takes and the last one m more, so the total is
    // unchanged. With m = 1, strips of 15, 10 and 15 lines give 14, 10 and 16.
    const int expected = first && last ? lines : first ? lines - m : last ? lines + m : lines;
    std::unique_ptr<uint8_t[]> inBytes(new uint8_t[lines * B]());
    // A partition that overruns the image (to test its refusal) gets zero lines.
    const int available = std::max(0, std::min(lines, image.height - y));
    // Clamping the line keeps the pointer inside the image when y has reached its end and nothing
    // is copied.
    std::memcpy(inBytes.get(), image.Line(std::min(y, image.height - 1)), available * B);
    const size_t outSize = expected > 0 ? expected * B : 1;
    std::unique_ptr<uint8_t[]> outBytes(new uint8_t[outSize]());

    ImageStrip in;
    in.data = inBytes.get();
    in.width = image.width;
    in.lines = lines;
    in.bytesPerLine = static_cast<uint32_t>(B);
    in.bitsPerPixel = static_cast<int16_t>(8 * image.pixelBytes);
    ImageStrip out;
    out.data = outBytes.get();
    const FilterStatus status = filter.Process(in, out);
    if (status != kFilterOk) {
      run.status = status;
      run.failedStrip = static_cast<int>(s);
      return run;
    }
    run.linesOut.push_back(out.lines);
    if (out.lines == expected)
      run.image.bytes.insert(run.image.bytes.end(), outBytes.get(), outBytes.get() + expected * B);
    y += lines;
  }
  run.image.height = static_cast<int>(run.image.bytes.size() / B);
  return run;
}

std::vector<int> RandomPartition(int height, int margin, uint32_t seed) {
  std::mt19937 rng(seed);
  const int c = 2 * margin;
  std::vector<int> strips;
  // Needs height > c. The result lies in c + 1..height: 26 lines with margin 4 give 9 to 26.
  int first = c + 1 + static_cast<int>(rng() % (height - c));
  strips.push_back(first);
  int left = height - first;
  while (left > 0) {
    // A middle strip carries c lines to the next, and leaves at least one.
    if (left - 1 < c || rng() % 4 == 0) {
      strips.push_back(left);
      break;
    }
    // Here left > c, so the modulus is at least 1 and size stays below left: with left = 20 and c
    // = 8 it is 8 to 19.
    const int size = c + static_cast<int>(rng() % (left - c));
    strips.push_back(size);
    left -= size;
  }
  return strips;
}

}  // namespace qv::test
