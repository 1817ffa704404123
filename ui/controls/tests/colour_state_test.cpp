#include "colour_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace qv {
namespace {

TEST(ColourWheel, CoordinateFromEntryValue) {
  EXPECT_EQ(WheelCoordinate(256), 62);   // 16000 / 256 = 62.5
  EXPECT_EQ(WheelCoordinate(0), 0);      // -128 / 256 truncates to 0
  EXPECT_EQ(WheelCoordinate(-100), -24); // -6328 / 256 = -24.7
  EXPECT_EQ(WheelCoordinate(100), 24);   // 6328 / 256 = 24.7
}

TEST(ColourWheel, ComponentsBySector) {
  struct Case {
    int x, y;
    int r, g, b, zero;
  };
  // Radius 62 everywhere: F = 255; P(30) = 128, P(60) = 255.
  const Case cases[] = {
      {62, 0, 255, 0, 0, 2},    // 0 degrees, sector 0
      {0, 62, 128, 255, 0, 2},  // 90: sector 1, red P(30)
      {-62, 0, 0, 255, 255, 0}, // 180: sector 2, blue P(60)
      {0, -62, 128, 0, 255, 1}, // -90: sector 4, red P(30)
      {54, -31, 255, 0, 127, 1},  // about -29.9: sector 5
      {0, 0, 0, 0, 0, 3},
  };
  for (const Case& c : cases) {
    const WheelColour w = WheelColourAt(c.x, c.y);
    EXPECT_EQ(w.rgb[0], c.r) << c.x << "," << c.y;
    EXPECT_EQ(w.rgb[1], c.g) << c.x << "," << c.y;
    EXPECT_NEAR(w.rgb[2], c.b, 1) << c.x << "," << c.y;
    EXPECT_EQ(w.zero, c.zero) << c.x << "," << c.y;
  }
}

TEST(ColourWheel, StoresOnlyChangesAboveThree) {
  ColourState s;
  EXPECT_TRUE(SetColourWheel(&s, 62, 0));
  EXPECT_EQ(s.colorBalance[0], 255);
  EXPECT_EQ(s.colorSwitches[0], 0);
  EXPECT_EQ(s.colorSwitches[2], 1);
  // Back to the centre: all components 0, all switches 1.
  EXPECT_TRUE(SetColourWheel(&s, 0, 0));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(s.colorBalance[i], 0);
    EXPECT_EQ(s.colorSwitches[i], 1);
  }
  // A change of exactly 3 is kept out, 4 is taken.
  s.colorBalance[0] = 252;
  s.colorSwitches[0] = 1;
  EXPECT_FALSE(SetColourWheel(&s, 62, 0));
  EXPECT_EQ(s.colorBalance[0], 252);
  EXPECT_EQ(s.colorSwitches[0], 1);
  s.colorBalance[0] = 251;
  EXPECT_TRUE(SetColourWheel(&s, 62, 0));
  EXPECT_EQ(s.colorBalance[0], 255);
  EXPECT_EQ(s.colorSwitches[0], 0);
}

// A 3 x 2 DIB: stride 12; memory row 0 is the bottom row.
std::vector<uint8_t> SmallDib(int bits) {
  const size_t table = bits < 24 ? (size_t{1} << bits) * 4 : 0;
  std::vector<uint8_t> d(40 + table + 24, 0);
  d[4] = 3;
  d[8] = 2;
  d[14] = static_cast<uint8_t>(bits);
  uint8_t* rows = d.data() + 40 + table;
  for (int x = 0; x < 3; ++x) {
    rows[3 * x] = static_cast<uint8_t>(10 + x);  // bottom row: blue 10.., green 20.., red 30..
    rows[3 * x + 1] = static_cast<uint8_t>(20 + x);
    rows[3 * x + 2] = static_cast<uint8_t>(30 + x);
    rows[12 + 3 * x] = static_cast<uint8_t>(110 + x);  // top row
    rows[12 + 3 * x + 1] = static_cast<uint8_t>(120 + x);
    rows[12 + 3 * x + 2] = static_cast<uint8_t>(130 + x);
  }
  return d;
}

int32_t Pack(int b, int g, int r) { return b * 65536 + g * 256 + r; }

TEST(PreviewPixel, RowsColumnsAndLimits) {
  const std::vector<uint8_t> d = SmallDib(24);
  struct Case {
    int x, y;
    int32_t expected;
  };
  const Case cases[] = {
      {1, 1, Pack(111, 121, 131)},  // y = 1 is the top row
      {2, 2, Pack(12, 22, 32)},
      {-5, 0, Pack(110, 120, 130)}, // limited to column 0, row 1
      {9, 9, Pack(12, 22, 32)},     // limited to the last column and the bottom row
  };
  for (const Case& c : cases) EXPECT_EQ(PreviewPixel(d.data(), d.size(), c.x, c.y), c.expected) << c.x << "," << c.y;
  EXPECT_EQ(PreviewPixel(nullptr, 0, 1, 1), 0);
  EXPECT_EQ(PreviewPixel(d.data(), d.size() - 13, 1, 1), 0);  // top row cut off
  const std::vector<uint8_t> d8 = SmallDib(8);  // behind a 256-entry colour table
  EXPECT_EQ(PreviewPixel(d8.data(), d8.size(), 1, 1), Pack(111, 121, 131));
}

TEST(PreviewPixel, PickInTheFirstColumnOrRowIsBlack) {
  const std::vector<uint8_t> d = SmallDib(24);
  PickedColour p = SamplePick(d.data(), d.size(), 0, 1);
  EXPECT_EQ(p.r + p.g + p.b, 0);
  p = SamplePick(d.data(), d.size(), 1, 0);
  EXPECT_EQ(p.r + p.g + p.b, 0);
  p = SamplePick(d.data(), d.size(), 2, 1);
  EXPECT_EQ(p.r, 132);
  EXPECT_EQ(p.g, 122);
  EXPECT_EQ(p.b, 112);
  // The bottom row (y = height) lies outside the sample's bounds.
  p = SamplePick(d.data(), d.size(), 1, 2);
  EXPECT_EQ(p.g, 0);
}

TEST(GreyBalance, MakesThePickedColourNeutral) {
  const float gains[3] = {1, 1, 1}, offsets[3] = {0, 0, 0};
  float bal[3] = {9, 9, 9};
  GreyBalanceFromColour(gains, offsets, bal, 128, 128, 128);
  for (float b : bal) EXPECT_NEAR(b, 0.0f, 1e-6);
  GreyBalanceFromColour(gains, offsets, bal, 255, 128, 128);
  EXPECT_NEAR(bal[0], 0.99435, 1e-4);  // log2(255 / 128)
  EXPECT_NEAR(bal[1], 0.0, 1e-6);
  EXPECT_NEAR(bal[2], 0.0, 1e-6);
  // A gain of 2 halves the distance in log space.
  const float g2[3] = {2, 1, 1};
  GreyBalanceFromColour(g2, offsets, bal, 64, 128, 128);
  EXPECT_NEAR(bal[0], std::log2(64.0 / 255) / 2 - std::log2(128.0 / 255), 1e-4);
}

TEST(LevelsFromPick, HighlightShadowAndLimits) {
  const float gains[3] = {1, 1, 1}, offsets[3] = {0, 0, 0};
  float exposure = 0.7f, gamma = 0.57f;
  int32_t h = 245, s = 8;
  LevelsFromPick(&exposure, &gamma, &h, &s, gains, offsets, 200, 2);
  EXPECT_EQ(h, 200);
  EXPECT_NEAR(exposure, 0.29278, 1e-4);  // -0.05772 - log2(200 / 255)
  EXPECT_FLOAT_EQ(gamma, 0.57f);
  EXPECT_EQ(s, 8);

  exposure = 0.7f;
  h = 245;
  LevelsFromPick(&exposure, &gamma, &h, &s, gains, offsets, 40, 3);
  EXPECT_EQ(s, 40);
  EXPECT_FLOAT_EQ(exposure, 0.7f);
  EXPECT_EQ(h, 245);
  LevelsFromPick(&exposure, &gamma, &h, &s, gains, offsets, 200, 3);
  EXPECT_EQ(s, 60);  // limited

  // Black: log of 0; a positive gain runs the highlight to 61, exposure to 2.
  LevelsFromPick(&exposure, &gamma, &h, &s, gains, offsets, 0, 2);
  EXPECT_EQ(h, 61);
  EXPECT_FLOAT_EQ(exposure, 2.0f);
  h = 100;
  LevelsFromPick(&exposure, &gamma, &h, &s, gains, offsets, 200, 4);
  EXPECT_EQ(h, 100);
}

}  // namespace
}  // namespace qv
