// Hand-computed values of the kernels: weights, blur, strength, dead zone,
// clamping and luminance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "filter_kernel_table.h"
#include "reference_filter.h"
#include "strip_driver.h"

namespace qv::test {
namespace {

// Each row's total is the sum of its weights over every position of the
// kernel the radius uses (1 centre, 4 per axis or diagonal class, 8 others).
TEST(FilterKernelTable, TotalsAreTheWeightSumsOfTheKernel) {
  for (int radius = 3; radius <= 30; ++radius) {
    const int m = radius < 9 ? 1 : radius < 15 ? 2 : radius < 22 ? 3 : 4;
    int sum = 0;
    int column = 0;
    for (int b = 0; b <= 4; ++b)
      for (int a = 0; a <= b; ++a, ++column) {
        if (b > m) continue;
        const int positions = b == 0 ? 1 : (a == 0 || a == b) ? 4 : 8;
        sum += positions * FilterKernelTable[radius][column];
      }
    EXPECT_EQ(FilterKernelTable[radius][15], sum) << "radius " << radius;
  }
  EXPECT_EQ(512, FilterKernelTable[4][0]);
  EXPECT_EQ(260, FilterKernelTable[3][15]);
  EXPECT_EQ(14448, FilterKernelTable[30][15]);
}

// A 3 x 3 grey image (lines padded to 4 bytes) with the given centre, the
// four direct neighbours and the four diagonal ones; returns the filtered
// centre.
int FilterCentre(FilterMode mode, int radius, int strength, int clipping, int centre,
                 int direct, int diagonal) {
  TestImage image;
  image.width = 3;
  image.height = 3;
  image.pixelBytes = 1;
  image.bytesPerLine = 4;
  image.bytes = {uint8_t(diagonal), uint8_t(direct),   uint8_t(diagonal), 0,
                 uint8_t(direct),   uint8_t(centre),   uint8_t(direct),   0,
                 uint8_t(diagonal), uint8_t(direct),   uint8_t(diagonal), 0};
  const StripRun run = RunStrips(image, {3}, mode, radius, strength, clipping);
  EXPECT_EQ(kFilterOk, run.status);
  return run.status == kFilterOk ? run.image.Line(1)[1] : -1;
}

TEST(WorkedNumbers, CentreOf200AmongNeighboursOf100) {
  // Unsharp mask, strength 200, clipping 3.
  // Radius 3: blur 51600 / 260 = 198, d = 2 * 200 / 100 = 4, 200 + (4 - 3).
  EXPECT_EQ(201, FilterCentre(FilterMode::UnsharpMask, 3, 200, 3, 200, 100, 100));
  // Radius 5: blur 67200 / 416 = 161, d = 78, 200 + 75 clamps to 255.
  EXPECT_EQ(255, FilterCentre(FilterMode::UnsharpMask, 5, 200, 3, 200, 100, 100));
  // Smoothing: the blur itself.
  EXPECT_EQ(198, FilterCentre(FilterMode::Smoothing, 3, 0, 0, 200, 100, 100));
  EXPECT_EQ(161, FilterCentre(FilterMode::Smoothing, 5, 0, 0, 200, 100, 100));
  EXPECT_EQ(125, FilterCentre(FilterMode::Smoothing, 8, 0, 0, 200, 100, 100));  // 128000 / 1024
}

TEST(WorkedNumbers, RadiusThreeWeighsOnlyTheDirectNeighbours) {
  // (256 * 10 + 4 * 200) / 260 = 12, whatever the diagonals hold.
  EXPECT_EQ(12, FilterCentre(FilterMode::Smoothing, 3, 0, 0, 10, 200, 255));
  EXPECT_EQ(12, FilterCentre(FilterMode::Smoothing, 3, 0, 0, 10, 200, 0));
}

TEST(WorkedNumbers, ClippingIsADeadZone) {
  // Radius 8, neighbours 100: centre 104 blurs to 101 and 96 to 99; strength
  // 167 makes d = 3 * 167 / 100 = 5 and -5 (truncated toward zero, not -6).
  EXPECT_EQ(106, FilterCentre(FilterMode::UnsharpMask, 8, 167, 3, 104, 100, 100));
  EXPECT_EQ(94, FilterCentre(FilterMode::UnsharpMask, 8, 167, 3, 96, 100, 100));
  // d = 3 is inside the dead zone of 3: unchanged.
  EXPECT_EQ(104, FilterCentre(FilterMode::UnsharpMask, 8, 100, 3, 104, 100, 100));
  EXPECT_EQ(96, FilterCentre(FilterMode::UnsharpMask, 8, 100, 3, 96, 100, 100));
  // The luminance form of a grey image is the same filter.
  EXPECT_EQ(106, FilterCentre(FilterMode::UnsharpLuma, 8, 167, 3, 104, 100, 100));
  // Clamped at the bottom too: 10 among 250, d far below -255.
  EXPECT_EQ(0, FilterCentre(FilterMode::UnsharpMask, 5, 500, 0, 10, 250, 250));
}

TEST(WorkedNumbers, StrengthZeroAndFlatImagesAreUnchanged) {
  for (int radius : {3, 4, 12, 19, 30}) {
    const TestImage image = RandomImage(11, 14, 3, radius);
    for (FilterMode mode : {FilterMode::UnsharpMask, FilterMode::UnsharpLuma}) {
      const StripRun run = RunStrips(image, {14}, mode, radius, 0, 0);
      ASSERT_EQ(kFilterOk, run.status);
      EXPECT_EQ(image.bytes, run.image.bytes) << "radius " << radius;
    }
    TestImage flat = image;
    for (int y = 0; y < flat.height; ++y)
      for (int i = 0; i < 33; ++i) flat.Line(y)[i] = static_cast<uint8_t>(i % 3 * 90 + 7);
    for (FilterMode mode : {FilterMode::UnsharpMask, FilterMode::Smoothing,
                            FilterMode::UnsharpLuma}) {
      const StripRun run = RunStrips(flat, {9, 5}, mode, radius, 500, 0);
      ASSERT_EQ(kFilterOk, run.status);
      EXPECT_EQ(flat.bytes, run.image.bytes) << "radius " << radius;
    }
  }
}

TEST(WorkedNumbers, LuminanceOfBlueGreenRed) {
  // Bytes 50, 100, 200 have the luminance (700 + 7600 + 7600) >> 7 = 124:
  // beside grey 124 the luminance is flat and nothing changes, beside grey
  // 125 it is not and the strongest mask changes the image.
  for (int grey : {124, 125}) {
    TestImage image = RandomImage(8, 9, 3, 1);
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 8; ++x) {
        uint8_t* px = image.Line(y) + 3 * x;
        const bool colour = (x + y) % 2 == 0;
        px[0] = static_cast<uint8_t>(colour ? 50 : grey);
        px[1] = static_cast<uint8_t>(colour ? 100 : grey);
        px[2] = static_cast<uint8_t>(colour ? 200 : grey);
      }
    const StripRun run = RunStrips(image, {9}, FilterMode::UnsharpLuma, 8, 500, 0);
    ASSERT_EQ(kFilterOk, run.status);
    EXPECT_EQ(grey == 124, image.bytes == run.image.bytes) << "grey " << grey;
  }
}

TEST(WorkedNumbers, LuminanceModeKeepsGreyPixelsGrey) {
  TestImage image = RandomImage(13, 10, 3, 8);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 13; ++x) {
      uint8_t* px = image.Line(y) + 3 * x;
      px[1] = px[2] = px[0];
    }
  const StripRun run = RunStrips(image, {5, 5}, FilterMode::UnsharpLuma, 11, 300, 2);
  ASSERT_EQ(kFilterOk, run.status);
  EXPECT_NE(image.bytes, run.image.bytes);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 13; ++x) {
      const uint8_t* px = run.image.Line(y) + 3 * x;
      EXPECT_TRUE(px[0] == px[1] && px[1] == px[2]) << "pixel " << x << "," << y;
    }
}

TEST(WorkedNumbers, LuminanceModeOnGreyIsThePerChannelMask) {
  const TestImage image = RandomImage(15, 12, 1, 12);
  for (int radius : {6, 13, 20, 29}) {
    const StripRun perChannel = RunStrips(image, {9, 3}, FilterMode::UnsharpMask, radius, 250, 4);
    const StripRun luma = RunStrips(image, {9, 3}, FilterMode::UnsharpLuma, radius, 250, 4);
    ASSERT_EQ(kFilterOk, perChannel.status);
    ASSERT_EQ(kFilterOk, luma.status);
    EXPECT_EQ(perChannel.image.bytes, luma.image.bytes) << "radius " << radius;
  }
}

}  // namespace
}  // namespace qv::test
