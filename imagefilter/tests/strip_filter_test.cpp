// The strip filter against the direct reference convolution: every radius,
// both pixel layouts, all three modes, whole images and images in strips, on
// the plain kernels and (where the processor has them) each vector kernel.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kernel_path.h"
#include "reference_filter.h"
#include "strip_driver.h"
#include "strip_filter.h"

namespace qv::test {
namespace {

const FilterMode kModes[] = {FilterMode::UnsharpMask, FilterMode::Smoothing,
                             FilterMode::UnsharpLuma};

int MarginOf(int radius) { return radius <= 8 ? 1 : radius <= 14 ? 2 : radius <= 21 ? 3 : 4; }

// The kernel paths this machine can run.
std::vector<KernelPath> PathsHere() {
  std::vector<KernelPath> paths;
  for (KernelPath path : {KernelPath::Plain, KernelPath::Sse2, KernelPath::Avx2})
    if (KernelPathAvailable(path)) paths.push_back(path);
  return paths;
}

const char* NameOf(KernelPath path) {
  return path == KernelPath::Plain ? "plain" : path == KernelPath::Sse2 ? "sse2" : "avx2";
}

// Runs the filters on one path while it lives.
class PathScope {
 public:
  explicit PathScope(KernelPath path) : previous(ActiveKernelPath()) { UseKernelPath(path); }
  ~PathScope() { UseKernelPath(previous); }

 private:
  KernelPath previous;
};

// Compares image lines sample by sample and names the first difference.
::testing::AssertionResult SameImage(const TestImage& want, const TestImage& got) {
  if (want.height != got.height)
    return ::testing::AssertionFailure() << "lines " << got.height << ", want " << want.height;
  for (int y = 0; y < want.height; ++y)
    for (int i = 0; i < want.bytesPerLine; ++i)
      if (want.Line(y)[i] != got.Line(y)[i])
        return ::testing::AssertionFailure()
               << "line " << y << " byte " << i << ": " << int(got.Line(y)[i]) << ", want "
               << int(want.Line(y)[i]);
  return ::testing::AssertionSuccess();
}

struct Case {
  int radius;
  int pixelBytes;
  FilterMode mode;
  KernelPath path;
};

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (KernelPath path : PathsHere())
    for (int radius = 3; radius <= 30; ++radius)
      for (int pixelBytes : {1, 3})
        for (FilterMode mode : kModes) cases.push_back({radius, pixelBytes, mode, path});
  return cases;
}

class EveryKernel : public ::testing::TestWithParam<Case> {};

TEST_P(EveryKernel, WholeImageAndRandomStripsMatchReference) {
  const Case k = GetParam();
  const PathScope path(k.path);
  const int mode = static_cast<int>(k.mode);
  const uint32_t seed = static_cast<uint32_t>(k.radius * 31 + k.pixelBytes * 7 + mode);
  // Width 21 is odd (padded lines); 53 fills several vectors of the vector
  // kernels and ends in a part of one. The smooth image keeps corrections
  // away from the clamps, the raw one drives them into the clamps.
  for (auto [width, smooth] : {std::pair{21, false}, {21, true}, {53, false}, {53, true}}) {
    const TestImage image = RandomImage(width, 26, k.pixelBytes, seed, smooth);
    const int strength = smooth ? 37 + k.radius * 13 : 500;
    const int clipping = smooth ? k.radius % 5 : 0;
    const TestImage want = ReferenceFilter(image, mode, k.radius, strength, clipping);

    const StripRun whole = RunStrips(image, {image.height}, k.mode, k.radius, strength, clipping);
    ASSERT_EQ(kFilterOk, whole.status);
    EXPECT_TRUE(SameImage(want, whole.image))
        << "whole image, width " << width << ", smooth " << smooth;

    for (uint32_t p = 0; p < 3; ++p) {
      const std::vector<int> strips = RandomPartition(image.height, MarginOf(k.radius), seed + p);
      const StripRun run = RunStrips(image, strips, k.mode, k.radius, strength, clipping);
      ASSERT_EQ(kFilterOk, run.status) << "strip " << run.failedStrip;
      EXPECT_TRUE(SameImage(want, run.image))
          << "strips of partition " << p << ", width " << width;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllRadii, EveryKernel, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(NameOf(info.param.path)) + "_r" +
                                  std::to_string(info.param.radius) +
                                  (info.param.pixelBytes == 1 ? "_grey_m" : "_colour_m") +
                                  std::to_string(static_cast<int>(info.param.mode));
                         });

// Lines narrower than the kernel: pixels within the margin of both side
// edges are copied, the rest filtered with the edge columns repeated.
TEST(StripFilter, NarrowLinesMatchReference) {
  struct Narrow {
    int width, pixelBytes, radius;
  };
  const Narrow cases[] = {{3, 1, 9},  {3, 1, 3}, {4, 1, 22}, {5, 1, 22}, {7, 1, 30},
                          {4, 3, 22}, {4, 3, 9}, {5, 3, 15}, {6, 3, 30}, {7, 1, 15}};
  for (KernelPath path : PathsHere())
    for (const Narrow& n : cases)
      for (FilterMode mode : kModes) {
        const PathScope scope(path);
        const TestImage image = RandomImage(n.width, 12, n.pixelBytes, n.width * 100 + n.radius);
        const TestImage want = ReferenceFilter(image, static_cast<int>(mode), n.radius, 300, 1);
        const StripRun run = RunStrips(image, {image.height}, mode, n.radius, 300, 1);
        ASSERT_EQ(kFilterOk, run.status);
        EXPECT_TRUE(SameImage(want, run.image))
            << "width " << n.width << " bytes " << n.pixelBytes << " radius " << n.radius
            << " mode " << static_cast<int>(mode) << " " << NameOf(path);
      }
}

// Which columns of a narrow line are filtered ('f') and which copied ('-').
TEST(StripFilter, NarrowLinesCopyThePixelsNearBothEdges) {
  const struct {
    int width, pixelBytes, radius;
    const char* columns;
  } cases[] = {{3, 1, 9, "f-f"},     // 5 x 5
               {5, 1, 22, "f---f"},  // 9 x 9
               {4, 3, 22, "----"},   // 9 x 9, colour
               {4, 3, 9, "ffff"}};   // 5 x 5, colour
  for (const auto& c : cases) {
    const TestImage image = RandomImage(c.width, 10, c.pixelBytes, c.width + c.radius);
    const StripRun run = RunStrips(image, {10}, FilterMode::Smoothing, c.radius, 0, 0);
    ASSERT_EQ(kFilterOk, run.status);
    for (int x = 0; x < c.width; ++x) {
      int changed = 0;
      for (int y = 0; y < 10; ++y)
        for (int ch = 0; ch < c.pixelBytes; ++ch) {
          const int i = x * c.pixelBytes + ch;
          changed += image.Line(y)[i] != run.image.Line(y)[i];
        }
      if (c.columns[x] == '-')
        EXPECT_EQ(0, changed) << "width " << c.width << " column " << x;
      else
        EXPECT_GT(changed, 5) << "width " << c.width << " column " << x;
    }
  }
}

TEST(StripFilter, FirstStripOfTwoMarginsPlusOneLines) {
  for (KernelPath path : PathsHere())
    for (int radius : {3, 9, 15, 22, 30}) {
      const PathScope scope(path);
      const int m = MarginOf(radius);
      for (FilterMode mode : kModes) {
        // The whole image in one strip of exactly 2m + 1 lines.
        const TestImage shortest = RandomImage(9, 2 * m + 1, 3, radius);
        const StripRun run = RunStrips(shortest, {2 * m + 1}, mode, radius, 250, 2);
        ASSERT_EQ(kFilterOk, run.status) << "radius " << radius;
        EXPECT_TRUE(SameImage(ReferenceFilter(shortest, static_cast<int>(mode), radius, 250, 2),
                              run.image));
        // One line fewer is refused, as a whole image and as a first strip.
        const TestImage tooShort = RandomImage(9, 2 * m, 3, radius);
        EXPECT_EQ(kFilterFirstStripShort,
                  RunStrips(tooShort, {2 * m}, mode, radius, 250, 2).status);
        const TestImage tall = RandomImage(9, 6 * m + 3, 3, radius);
        EXPECT_EQ(kFilterFirstStripShort,
                  RunStrips(tall, {2 * m, 4 * m + 3}, mode, radius, 250, 2).status);
        // A first strip of 2m + 1 lines followed by more strips.
        const StripRun strips =
            RunStrips(tall, {2 * m + 1, 2 * m, 2 * m + 1, 1}, mode, radius, 250, 2);
        ASSERT_EQ(kFilterOk, strips.status) << "strip " << strips.failedStrip;
        EXPECT_TRUE(
            SameImage(ReferenceFilter(tall, static_cast<int>(mode), radius, 250, 2), strips.image));
      }
    }
}

TEST(StripFilter, OutputLagsInputByTheMargin) {
  const struct { int radius, lag; } cases[] = {{8, 1}, {9, 2}, {21, 3}, {22, 4}, {30, 4}};
  for (const auto& c : cases) {
    const TestImage image = RandomImage(10, 40, 1, 3);
    const StripRun run = RunStrips(image, {15, 10, 15}, FilterMode::UnsharpMask, c.radius, 100, 0);
    ASSERT_EQ(kFilterOk, run.status);
    EXPECT_EQ((std::vector<int>{15 - c.lag, 10, 15 + c.lag}), run.linesOut) << c.radius;
  }
}

TEST(StripFilter, FilteringInPlaceEqualsFilteringIntoAnotherBuffer) {
  for (KernelPath path : PathsHere())
    for (FilterMode mode : kModes)
      for (int radius : {5, 12, 18, 27}) {
        const PathScope scope(path);
        // 37 pixels: whole vectors of the vector kernels and a part of one.
        TestImage image = RandomImage(37, 23, 3, radius, true);
        const TestImage want = ReferenceFilter(image, static_cast<int>(mode), radius, 180, 2);
        FilterParams params{180, static_cast<uint32_t>(radius), 2};
        StripFilter filter(GeometryOf(image), params, mode);
        ImageStrip strip{image.bytes.data(), image.width, image.height,
                         static_cast<uint32_t>(image.bytesPerLine), 24};
        ImageStrip out{image.bytes.data()};
        ASSERT_EQ(kFilterOk, filter.Process(strip, out));
        EXPECT_EQ(image.height, out.lines);
        EXPECT_TRUE(SameImage(want, image))
            << "mode " << int(mode) << " radius " << radius << " " << NameOf(path);
      }
}

// Every strip filtered in place: its output goes over its own lines (the
// last strip's block has room for the margin's extra lines). Strips after
// the first must not read lines the output has already replaced.
TEST(StripFilter, FilteringEveryStripInPlaceEqualsTheReference) {
  for (FilterMode mode : kModes)
    for (int pixelBytes : {1, 3})
      for (int radius : {5, 12, 18, 27}) {
        SCOPED_TRACE(::testing::Message() << "mode " << int(mode) << " pixel bytes " << pixelBytes
                                          << " radius " << radius);
        const TestImage image = RandomImage(17, 40, pixelBytes, radius + pixelBytes, false);
        const TestImage want = ReferenceFilter(image, static_cast<int>(mode), radius, 300, 1);
        const int margin = MarginOf(radius);
        FilterParams params{300, static_cast<uint32_t>(radius), 1};
        StripFilter filter(GeometryOf(image), params, mode);
        TestImage got = image;
        got.height = 0;
        got.bytes.clear();
        int y = 0;
        for (int lines : RandomPartition(image.height, margin, 7u * radius + pixelBytes)) {
          const bool last = y + lines == image.height;
          std::vector<uint8_t> block(static_cast<size_t>(lines + (last ? margin : 0)) *
                                     image.bytesPerLine);
          std::memcpy(block.data(), image.Line(y), static_cast<size_t>(lines) * image.bytesPerLine);
          ImageStrip strip{block.data(), image.width, lines,
                           static_cast<uint32_t>(image.bytesPerLine),
                           static_cast<int16_t>(8 * pixelBytes)};
          ImageStrip out{block.data()};
          ASSERT_EQ(kFilterOk, filter.Process(strip, out)) << "strip at " << y;
          got.bytes.insert(got.bytes.end(), block.begin(),
                           block.begin() + static_cast<long>(out.lines) * image.bytesPerLine);
          got.height += out.lines;
          y += lines;
        }
        EXPECT_TRUE(SameImage(want, got));
      }
}

TEST(StripFilter, FillsTheOutputStripFieldsFromTheInput) {
  TestImage image = RandomImage(6, 9, 3, 1);
  StripFilter filter(GeometryOf(image), FilterParams{100, 5, 0}, FilterMode::UnsharpMask);
  std::vector<uint8_t> outBytes(image.bytes.size());
  ImageStrip in{image.bytes.data(), 6, 9, 20, 24};
  ImageStrip out{outBytes.data()};
  ASSERT_EQ(kFilterOk, filter.Process(in, out));
  EXPECT_EQ(6, out.width);
  EXPECT_EQ(9, out.lines);
  EXPECT_EQ(20u, out.bytesPerLine);
  EXPECT_EQ(24, out.bitsPerPixel);
}

}  // namespace
}  // namespace qv::test
