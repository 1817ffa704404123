#include "halftone.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv {
namespace {

TEST(Halftone, LevelOffsets) {
  // 255 x (128/255)^(1/1.8) = 173.9.
  EXPECT_EQ(ThresholdOffset(128), 128 - 173);
  EXPECT_EQ(ThresholdOffset(0), 128);
  EXPECT_EQ(ThresholdOffset(255), -127);
  EXPECT_EQ(MatrixOffset(128), 0);
  EXPECT_EQ(MatrixOffset(255), -81);  // trunc(173.9 - 255)
  // A threshold from a settings file outside the slider's 0..255 counts as
  // the nearest end of it.
  EXPECT_EQ(ThresholdOffset(-20), 128);
  EXPECT_EQ(ThresholdOffset(1000), -127);
  EXPECT_EQ(MatrixOffset(-1), 173);  // trunc(173.9 - 0)
}

TEST(Halftone, GreyOfAPixelByDropout) {
  const uint8_t px[3] = {40, 100, 200};  // blue, green, red
  EXPECT_EQ(HalftoneGrey(px, 0, 0), (40 + 300 + 200) * 2 / 10);
  EXPECT_EQ(HalftoneGrey(px, 0, 1), 200);
  EXPECT_EQ(HalftoneGrey(px, 0, 2), 100);
  EXPECT_EQ(HalftoneGrey(px, 0, 3), 40);
  // Each component is limited after the offset: 200 + 100 -> 255.
  EXPECT_EQ(HalftoneGrey(px, 100, 1), 255);
  EXPECT_EQ(HalftoneGrey(px, -50, 3), 0);
}

TEST(Halftone, MatricesByCode) {
  EXPECT_EQ(HalftoneMatrixFor(0).size, 0);
  EXPECT_EQ(HalftoneMatrixFor(8).size, 0);
  EXPECT_EQ(HalftoneMatrixFor(-1).size, 0);
  struct Case { int code, n, first, last; } cases[] = {
      {1, 8, 128, 128}, {2, 8, 131, 131}, {3, 8, 146, 146},
      {4, 4, 248, 168}, {5, 4, 40, 8},   {6, 4, 24, 8}, {7, 8, 236, 252}};
  for (const Case& c : cases) {
    const HalftoneMatrix m = HalftoneMatrixFor(c.code);
    ASSERT_EQ(m.size, c.n) << c.code;
    EXPECT_EQ(m.values[0], c.first) << c.code;
    EXPECT_EQ(m.values[c.n * c.n - 1], c.last) << c.code;
  }
  EXPECT_EQ(HalftoneMatrixFor(3).values[8 * 4 + 4], 148);
  EXPECT_EQ(HalftoneMatrixFor(3).values[8 * 7 + 1], 89);
}

// A w x h grey ramp, varied per row, with its padding bytes marked.
std::vector<uint8_t> Ramp(int w, int h) {
  const int row = (3 * w + 3) / 4 * 4;
  std::vector<uint8_t> px(row * h, 0xA5);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) px[y * row + 3 * x + c] = static_cast<uint8_t>((x * 23 + y * 41) % 256);
  return px;
}

bool BitOf(const std::vector<uint8_t>& bits, int w, int x, int y) {
  const int row = (w + 31) / 32 * 4;
  return (bits[y * row + x / 8] >> (7 - x % 8)) & 1;
}

TEST(Halftone, ThresholdRowsArePackedWithTrailingBitsSetAndPaddingKept) {
  // 10 pixels: 30 bytes + 2 padding per input row; output rows of 4 bytes.
  const int w = 10, h = 2;
  std::vector<uint8_t> px = Ramp(w, h);
  std::vector<uint8_t> in = px;
  ThresholdPreview(px.data(), px.data(), w, h, 128, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int v = in[y * 32 + 3 * x];
      const int g = v - 45 < 0 ? 0 : v - 45;
      EXPECT_EQ(BitOf(px, w, x, y), g > 128) << x << "," << y;
    }
    // Bits 10..15 of the second byte are set.
    EXPECT_EQ(px[y * 4 + 1] & 0x3F, 0x3F);
  }
  // The padding bytes of the output rows keep what lay there (input bytes).
  EXPECT_EQ(px[2], in[2]);
  EXPECT_EQ(px[3], in[3]);
}

TEST(Halftone, OrderedDitherMatchesTheMatrixPerPosition) {
  const int w = 9, h = 6;
  for (int code = 4; code <= 7; ++code) {
    std::vector<uint8_t> px = Ramp(w, h);
    const std::vector<uint8_t> in = px;
    const int row = (3 * w + 3) / 4 * 4;
    std::vector<uint8_t> out(((w + 31) / 32 * 4) * h, 0);
    OrderedDitherPreview(px.data(), out.data(), w, h, 128, 0, code);
    const HalftoneMatrix m = HalftoneMatrixFor(code);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int g = in[y * row + 3 * x];  // equal components: grey = value
        EXPECT_EQ(BitOf(out, w, x, y), g >= m.values[m.size * (y % m.size) + x % m.size])
            << code << " " << x << "," << y;
      }
  }
}

// The error diffusion written out plainly, with the whole error image kept.
std::vector<int> NaiveDiffusion(const std::vector<uint8_t>& in, int w, int h, int code) {
  const int row = (3 * w + 3) / 4 * 4;
  const HalftoneMatrix m = HalftoneMatrixFor(code);
  std::vector<std::vector<int>> e(h, std::vector<int>(w, 0));
  auto E = [&](int x, int y) { return x < 0 || x >= w || y < 0 ? 0 : e[y][x]; };
  std::vector<int> white;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &in[y * row + 3 * x];
      const int grey = (p[0] + 3 * p[1] + p[2]) * 2 / 10;
      const int v = grey + (E(x - 2, y) + E(x - 1, y - 1) + E(x + 1, y - 1) + E(x, y - 2)) / 8 +
                    (E(x - 1, y) + E(x, y - 1)) / 4;
      const bool wh = v >= m.values[m.size * (y % m.size) + x % m.size];
      e[y][x] = wh ? v - 255 : v;
      white.push_back(wh);
    }
  return white;
}

TEST(Halftone, ErrorDiffusionMatchesAPlainReference) {
  const int w = 13, h = 7;
  for (int code = 1; code <= 3; ++code) {
    std::vector<uint8_t> px = Ramp(w, h);
    const std::vector<int> want = NaiveDiffusion(px, w, h, code);
    ErrorDiffusionPreview(px.data(), px.data(), w, h, 128, 0, code);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        EXPECT_EQ(BitOf(px, w, x, y), want[y * w + x] != 0) << code << " " << x << "," << y;
  }
}

TEST(Halftone, ModeAOnMidGreyAlternates) {
  // Mode A: constant threshold 128. A flat row of 128: the first pixel is
  // white (error -127), the next 128 - 127/4 = 97 is black (error 97), the
  // third 128 + (-127)/8 + 97/4 = 128 - 15 + 24 = 137 is white.
  std::vector<uint8_t> px(12, 128);
  ErrorDiffusionPreview(px.data(), px.data(), 3, 1, 128, 0, 1);
  EXPECT_EQ(px[0], 0xBF);  // 1 0 1 and the unused bits
}

TEST(Halftone, RedDropoutHidesRedDrawings) {
  // Pure red on white: with red dropout both are 255 in red, so all white.
  std::vector<uint8_t> px = {0, 0, 255, 255, 255, 255, 0, 0};
  HalftonePreview(px.data(), 2, 1, 0, 128, 1);
  EXPECT_EQ(px[0], 0xFF);
  px = {0, 0, 255, 255, 255, 255, 0, 0};
  HalftonePreview(px.data(), 2, 1, 0, 128, 0);
  EXPECT_EQ(px[0], 0x7F);
}

}  // namespace
}  // namespace qv
