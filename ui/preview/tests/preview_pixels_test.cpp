#include "preview_pixels.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv {
namespace {

// A 2 x 2 image: rows of 6 pixel bytes and 2 padding bytes.
std::vector<uint8_t> TwoByTwo() {
  return {10, 20, 30, 40, 50, 60, 0xEE, 0xEE,  //
          70, 80, 90, 100, 110, 120, 0xEE, 0xEE};
}

TEST(PreviewToneTables, EachByteGoesThroughItsChannelAndPaddingStays) {
  uint8_t t[3][256];
  for (int v = 0; v < 256; ++v) {
    t[0][v] = static_cast<uint8_t>(v + 1);  // red
    t[1][v] = static_cast<uint8_t>(v + 2);  // green
    t[2][v] = static_cast<uint8_t>(v + 3);  // blue
  }
  std::vector<uint8_t> px = TwoByTwo();
  ApplyToneTables(px.data(), 2, 2, t);
  const std::vector<uint8_t> want = {13, 22, 31, 43, 52, 61, 0xEE, 0xEE,
                                     73, 82, 91, 103, 112, 121, 0xEE, 0xEE};
  EXPECT_EQ(px, want);
}

TEST(PreviewToneTables, InversionMirrorsEveryEntry) {
  uint8_t t[3][256];
  SetIdentityTables(t, 3);
  t[1][7] = 200;
  InvertToneTables(t);
  EXPECT_EQ(t[0][0], 255);
  EXPECT_EQ(t[2][255], 0);
  EXPECT_EQ(t[0][100], 155);
  EXPECT_EQ(t[1][7], 55);
}

TEST(PreviewColourMatrix, SaturationRowsAddUpTo300) {
  ColourMatrix m;
  SetSaturationMatrix(25, m);
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(m[r][k], r == k ? 350 : -25);
}

TEST(PreviewColourMatrix, SaturationFromADamagedSettingsFileIsHeldAtAMillion) {
  for (int32_t s : {INT32_MAX, INT32_MIN, 1000001}) {
    ColourMatrix m;
    SetSaturationMatrix(s, m);
    const int32_t held = s > 0 ? 1000000 : -1000000;
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k) EXPECT_EQ(m[r][k], r == k ? 300 + 2 * held : -held) << s;
  }
}

TEST(PreviewColourMatrix, IdentityScannerMatrixGives50OnTheDiagonal) {
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  ColourMatrix m;
  SetSaturationMatrix(0, m);
  CombineColourMatrix(identity, m);
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(m[r][k], r == k ? 50 : 0);
}

TEST(PreviewColourMatrix, ScannerMatrixIsTakenInBlueGreenRedOrder) {
  // C (rows red first) = [[1 2 3] [4 5 6] [7 8 9]]; reversed D = [[9 8 7]
  // [6 5 4] [3 2 1]]. With s = 10 the matrix is 320 on the diagonal, -10
  // elsewhere. D x M row 0: 9*320 - 8*10 - 7*10 = 2730, -90+2560-70 = 2400,
  // -90-80+2240 = 2070; (x + 0.5) / 6 truncated: 455, 400, 345.
  const float c[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  ColourMatrix m;
  SetSaturationMatrix(10, m);
  CombineColourMatrix(c, m);
  EXPECT_EQ(m[0][0], 455);
  EXPECT_EQ(m[0][1], 400);
  EXPECT_EQ(m[0][2], 345);
  // Row 2: 3*320-20-10 = 930, -30+640-10 = 600, -30-20+320 = 270.
  EXPECT_EQ(m[2][0], 155);
  EXPECT_EQ(m[2][1], 100);
  EXPECT_EQ(m[2][2], 45);
}

TEST(PreviewColourMatrix, NegativeProductsTruncateTowardZero) {
  // Identity C, s = 10: off-diagonal (-10 + 0.5) / 6 = -1.58 gives -1, the
  // diagonal (320.5) / 6 = 53.4 gives 53.
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  ColourMatrix m;
  SetSaturationMatrix(10, m);
  CombineColourMatrix(identity, m);
  EXPECT_EQ(m[0][0], 53);
  EXPECT_EQ(m[0][1], -1);
}

TEST(PreviewColourMatrix, ApplyReadsThePixelBeforeWritingAndClamps) {
  // A matrix that swaps bytes 0 and 2 and doubles byte 1 (x 50 per unit).
  ColourMatrix m = {{0, 0, 50}, {0, 100, 0}, {50, 0, 0}};
  std::vector<uint8_t> px = TwoByTwo();
  px[4] = 200;  // doubled, clamps at 255
  ApplyColourMatrix(px.data(), 2, 2, m);
  const std::vector<uint8_t> want = {30, 40, 10, 60, 255, 40, 0xEE, 0xEE,
                                     90, 160, 70, 120, 220, 100, 0xEE, 0xEE};
  EXPECT_EQ(px, want);
  // Negative sums clamp at 0; division truncates toward zero (-49 / 50 = 0).
  ColourMatrix neg = {{-50, 0, 0}, {0, 0, 0}, {0, 0, 1}};
  uint8_t p[4] = {10, 0, 49, 0};
  ApplyColourMatrix(p, 1, 1, neg);
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[1], 0);
  EXPECT_EQ(p[2], 0);
}

TEST(PreviewSharpen, RefusedRadiusLeavesThePixelsAndAnEdgeIsSharpened) {
  // 12 x 12 grey image, left half 100, right half 150.
  const int w = 12, h = 12, row = 36;
  std::vector<uint8_t> px(row * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) px[y * row + 3 * x + c] = x < 6 ? 100 : 150;
  const std::vector<uint8_t> before = px;
  EXPECT_FALSE(SharpenPreview(px.data(), w, h, 100, 2, 0));
  EXPECT_EQ(px, before);
  EXPECT_TRUE(SharpenPreview(px.data(), w, h, 100, 5, 0));
  // Far from the edge nothing changes; next to it the dark side darkens and
  // the light side lightens.
  EXPECT_EQ(px[6 * row + 0], 100);
  EXPECT_EQ(px[6 * row + 3 * 11], 150);
  EXPECT_LT(px[6 * row + 3 * 5], 100);
  EXPECT_GT(px[6 * row + 3 * 6], 150);
}

}  // namespace
}  // namespace qv
