/*
 * Checks auto exposure from the selected region to the finished tone tables. Dib builds one-colour
 * bitmaps in memory for RunAutoExposure, whose results are read back from a slider table that
 * InitSliderTable has to fill first. The table tests hold BuildExposureToneTables against
 * ReferenceEntry, a direct rendering of the formula, and against values worked out by hand.
 * Damaged settings and picks with a channel at zero are covered as well, since both could bring
 * infinities into the logarithms.
 */
#include "auto_exposure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace qv {
namespace {

// A bottom-up 24-bit DIB of w x h pixels, every pixel (b, g, r).
std::vector<uint8_t> Dib(int w, int h, int bits, uint8_t b, uint8_t g, uint8_t r) {
  // DIB rows are padded to a multiple of 4 bytes: 8 pixels take 24 bytes as they are, while 3
  // pixels would take 9 and be padded to 12.
  const int stride = (w * 3 + 3) / 4 * 4;
  std::vector<uint8_t> d(40 + static_cast<size_t>(stride) * h, 0);
  // Header fields are little-endian: header size at 0, width at 4, height at 8, planes at 12, bit
  // count at 14. Two bytes are written for width and height, so each can be at most 65535 here.
  d[0] = 40;
  d[4] = static_cast<uint8_t>(w);
  d[5] = static_cast<uint8_t>(w >> 8);
  d[8] = static_cast<uint8_t>(h);
  d[9] = static_cast<uint8_t>(h >> 8);
  d[12] = 1;
  // bits only labels the image; the rows keep 3 bytes a pixel whatever it says. That is enough for
  // a header that has to be refused.
  d[14] = static_cast<uint8_t>(bits);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &d[40 + static_cast<size_t>(y) * stride + 3 * x];
      p[0] = b;
      p[1] = g;
      p[2] = r;
    }
  return d;
}

TEST(AutoExposureRegion, ClippedToTheImage) {
  struct Case {
    // The order is left, top, right, bottom with the far edges exclusive: {10, 5, 60, 40} is 60 -
    // 10 = 50 wide and 40 - 5 = 35 high.
    UiRect sel;
    int left, top, width, height;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, 0, 0, 100, 80},          // empty: the whole image
      {{10, 5, 60, 40}, 10, 5, 50, 35},       // inside
      {{50, 10, 150, 40}, 50, 10, 50, 30},    // past the right edge: right-most columns
      {{-20, -10, 130, 95}, 0, 0, 100, 80},   // wider and taller than the image
      {{30, 0, 140, 20}, 30, 0, 70, 20},
  };
  for (const Case& c : cases) {
    const AutoExposureRegion r = ClipExposureRegion(c.sel, 100, 80);
    EXPECT_EQ(r.left, c.left) << c.sel.left;
    EXPECT_EQ(r.top, c.top) << c.sel.left;
    EXPECT_EQ(r.width, c.width) << c.sel.left;
    EXPECT_EQ(r.height, c.height) << c.sel.left;
  }
}

TEST(AutoExposureMode, FromOptionUnitAndSource) {
  EXPECT_EQ(AutoExposureMode(1, 1), 0);
  EXPECT_EQ(AutoExposureMode(1, 2), 1);
  EXPECT_EQ(AutoExposureMode(1, 0), 2);
  EXPECT_EQ(AutoExposureMode(0, 1), 2);
  EXPECT_EQ(AutoExposureMode(2, 2), 2);
}

TEST(AutoExposureScreenGamma, FromCalibrationLevel) {
  EXPECT_FLOAT_EQ(ScreenGammaFromLevel(150), 1.3f);
  EXPECT_FLOAT_EQ(ScreenGammaFromLevel(128), 1.0f);
  EXPECT_FLOAT_EQ(ScreenGammaFromLevel(203), 3.0f);
  // 152 lies between 150 and 203 and still gives 1.0, so levels are matched and not interpolated.
  EXPECT_FLOAT_EQ(ScreenGammaFromLevel(152), 1.0f);  // in no position
  EXPECT_FLOAT_EQ(ScreenGammaFromLevel(0), 1.0f);
}

TEST(AutoExposure, RefusesWhatIsNotAUsable24BitImage) {
  SliderTable t;
  InitSliderTable(&t, 3);
  ColourState c;
  AutoExposureInput in;
  EXPECT_FALSE(RunAutoExposure(in, &t, &c));
  std::vector<uint8_t> grey8 = Dib(8, 8, 8, 100, 100, 100);
  in.dib = grey8.data();
  in.dibSize = grey8.size();
  EXPECT_FALSE(RunAutoExposure(in, &t, &c));
  // A header that claims more rows than the block holds.
  std::vector<uint8_t> rgb = Dib(8, 8, 24, 100, 100, 100);
  in.dib = rgb.data();
  in.dibSize = rgb.size() - 1;
  EXPECT_FALSE(RunAutoExposure(in, &t, &c));
  // These are the starting values: a refused run must leave both the table and the colour state as
  // they were.
  EXPECT_EQ(t.e[2].current, 245);
  EXPECT_EQ(t.e[1].current, 100);
  EXPECT_FLOAT_EQ(c.gains[0], 1.0f);
}

TEST(AutoExposure, WritesLimitedLevelsAndTheirExposure) {
  SliderTable t;
  InitSliderTable(&t, 3);
  ColourState c;
  std::vector<uint8_t> img = Dib(16, 12, 24, 90, 90, 90);
  AutoExposureInput in;
  in.dib = img.data();
  in.dibSize = img.size();
  ASSERT_TRUE(RunAutoExposure(in, &t, &c));
  // Entry 2 is the highlight, 3 the shadow and 1 the gamma; the bounds below are their slider
  // ranges at level 3.
  const int h = t.e[2].current;
  EXPECT_GE(h, 61);
  EXPECT_LE(h, 490);
  EXPECT_GE(t.e[3].current, 0);
  EXPECT_LE(t.e[3].current, 60);
  EXPECT_GE(t.e[1].current, 50);
  EXPECT_LE(t.e[1].current, 500);
  // Exposure is derived again from the stored, already rounded highlight, because the slider has
  // to agree with that one. A highlight of 200 would give 0.293 and slider value 2.
  double e = -0.05772 - std::log2(h / 255.0);
  e = e < -1.0 ? -1.0 : (e > 2.0 ? 2.0 : e);
  EXPECT_EQ(t.e[0].current, static_cast<int>(10 * e));
  for (int i = 0; i <= 3; ++i) EXPECT_EQ(t.e[i].previous, t.e[i].current) << i;
  // A positive scan keeps gains of 1 and offsets of 0.
  EXPECT_FLOAT_EQ(c.gains[1], 1.0f);
  EXPECT_FLOAT_EQ(c.offsets[1], 0.0f);

  // With colour matching the gamma stays 1.0.
  in.colorMatchingActive = true;
  // Starting from 300 proves that the run writes gamma 1.0 and does not merely leave the old
  // value.
  t.e[1].current = 300;
  ASSERT_TRUE(RunAutoExposure(in, &t, &c));
  EXPECT_EQ(t.e[1].current, 100);
}

// The curve builder written out as the formula reads, for comparison.
uint8_t ReferenceEntry(double gain, double offset, double balance, double g, int h, int s, int p,
                       int i) {
  // bh brings i = h to 255 x 2^-0.05772 = 245 at gain 1 without offset. e and f then stretch
  // c..245 to 8..245, so the shadow s comes out at 8.
  const double bh = -0.05772 - std::log2(h / 255.0) / g;
  const double c = s == 0 ? 0.0 : 0.5 + 255.0 * std::pow(2.0, std::log2(s / 255.0) / g + bh);
  const double e = 237.0 / (245.0 - c), f = 8.0 - c * e;
  // Level 0 is handled apart because its logarithm is minus infinity.
  if (i == 0) return gain < 0 ? 255 : 0;
  const double hc = offset - p * balance * 0.01;
  double y = e * (0.5 + 255.0 * std::pow(2.0, (std::log2(i / 255.0) / gain + hc) / g + bh)) + f;
  y = y < 0 ? 0 : (y > 255 ? 255 : y);
  return static_cast<uint8_t>(y);
}

TEST(ExposureToneTables, MatchTheFormulaAndComposeTheMaps) {
  ColourState c;
  c.gains[2] = -1.2f;
  c.offsets[0] = 0.3f;
  c.greyBalance[0] = 0.5f;
  c.greyBalance[2] = -0.25f;
  uint8_t identity[256], invert[256], maps[3][256];
  for (int i = 0; i < 256; ++i) {
    identity[i] = static_cast<uint8_t>(i);
    invert[i] = static_cast<uint8_t>(255 - i);
  }
  for (int ch = 0; ch < 3; ++ch)
    for (int i = 0; i < 256; ++i) maps[ch][i] = identity[i];
  uint8_t tables[3][256];
  BuildExposureToneTables(c, 0.0f, 1.4f, 200, 12, 60, identity, maps, tables);
  // Steps of 17 reach both ends, as 15 x 17 = 255. The tolerance of 1 allows for a tiny rounding
  // difference just before the truncation.
  for (int ch = 0; ch < 3; ++ch)
    for (int i = 0; i < 256; i += 17)
      EXPECT_NEAR(tables[ch][i],
                  ReferenceEntry(c.gains[ch], c.offsets[ch], c.greyBalance[ch], 1.4, 200, 12, 60, i),
                  1)
          << ch << " " << i;
  EXPECT_EQ(tables[2][0], 255);  // the negative gain inverts
  EXPECT_EQ(tables[0][0], 0);

  // Hand values for h 245, s 0, gamma 1: y = 237/245 (0.5 + i) + 8, truncated.
  ColourState plain;
  // Highlight 245 makes bh 0, since log2(245 / 255) = -0.05772, and shadow 0 makes c 0; that
  // leaves the short form above.
  BuildExposureToneTables(plain, 0.0f, 1.0f, 245, 0, 0, identity, maps, tables);
  EXPECT_EQ(tables[1][1], 9);     // 9.45
  EXPECT_EQ(tables[1][128], 132);  // 132.30
  EXPECT_EQ(tables[1][255], 255);
  // The master map comes first, then the channel's map.
  uint8_t shifted[3][256];
  for (int ch = 0; ch < 3; ++ch)
    for (int i = 0; i < 256; ++i) shifted[ch][i] = static_cast<uint8_t>(i / 2);
  // Entry 128 shows the order: 132 is inverted to 123, then halved to 61. The other way round it
  // would be 255 - 66 = 189.
  BuildExposureToneTables(plain, 0.0f, 1.0f, 245, 0, 0, invert, shifted, tables);
  EXPECT_EQ(tables[1][128], (255 - 132) / 2);
  EXPECT_EQ(tables[0][0], 255 / 2);
}

TEST(ExposureToneTables, TriplesFormMatchesTheColourStateForm) {
  ColourState c;
  c.gains[1] = 0.8f;
  c.offsets[2] = -0.2f;
  c.greyBalance[0] = 0.4f;
  uint8_t identity[256], maps[3][256];
  for (int i = 0; i < 256; ++i) identity[i] = maps[0][i] = maps[1][i] = maps[2][i] = static_cast<uint8_t>(i);
  uint8_t a[3][256], b[3][256];
  BuildExposureToneTables(c, 0.0f, 1.2f, 230, 5, 50, identity, maps, a);
  BuildExposureToneTables(c.gains, c.offsets, c.greyBalance, 0.0f, 1.2f, 230, 5, 50, identity, maps, b);
  for (int ch = 0; ch < 3; ++ch)
    for (int i = 0; i < 256; ++i) EXPECT_EQ(a[ch][i], ReferenceEntry(c.gains[ch], c.offsets[ch], c.greyBalance[ch], 1.2, 230, 5, 50, i)) << ch << " " << i;
  for (int ch = 0; ch < 3; ++ch)
    for (int i = 0; i < 256; ++i) EXPECT_EQ(a[ch][i], b[ch][i]);
}

TEST(ExposureToneTables, DamagedValuesDoNotDivideByZero) {
  ColourState c;
  c.gains[0] = 0.0f;  // as a settings file could hold it
  uint8_t identity[256], maps[3][256];
  for (int i = 0; i < 256; ++i) identity[i] = maps[0][i] = maps[1][i] = maps[2][i] = static_cast<uint8_t>(i);
  uint8_t a[3][256], b[3][256];
  // Gain 0 has to act like gain 1, while gamma 0, highlight 0 and shadow 500 act like the nearest
  // slider limits 0.5, 61 and 60.
  BuildExposureToneTables(c, 0.0f, 0.0f, 0, 500, 0, identity, maps, a);
  ColourState one;
  BuildExposureToneTables(one, 0.0f, 0.5f, 61, 60, 0, identity, maps, b);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(a[0][i], b[0][i]) << i;
}

TEST(ExposureToneTables, GreyPickWithAChannelAtZero) {
  // A channel at 0 counts as level 1: red log2(1/255) - log2(128/255) = -7.
  ColourState c;
  GreyBalanceFromColour(c.gains, c.offsets, c.greyBalance, 0, 128, 128);
  EXPECT_NEAR(c.greyBalance[0], -7.0, 1e-4);
  EXPECT_NEAR(c.greyBalance[1], 0.0, 1e-6);
  EXPECT_NEAR(c.greyBalance[2], 0.0, 1e-6);
  // Black in every channel is neutral already.
  GreyBalanceFromColour(c.gains, c.offsets, c.greyBalance, 0, 0, 0);
  for (float b : c.greyBalance) EXPECT_NEAR(b, 0.0, 1e-6);

  // At intensity 0 the pick changes no table: the hand values of h 245,
  // s 0, gamma 1 (y = 237/245 (0.5 + i) + 8), not a channel gone black.
  uint8_t identity[256], maps[3][256], tables[3][256];
  for (int i = 0; i < 256; ++i)
    identity[i] = maps[0][i] = maps[1][i] = maps[2][i] = static_cast<uint8_t>(i);
  // Without the floor at level 1 the balance would be infinite, and infinity times intensity 0 is
  // NaN, not 0.
  GreyBalanceFromColour(c.gains, c.offsets, c.greyBalance, 0, 0, 200);
  BuildExposureToneTables(c, 0.0f, 1.0f, 245, 0, 0, identity, maps, tables);
  for (int ch = 0; ch < 3; ++ch) {
    EXPECT_EQ(tables[ch][1], 9) << ch;     // 9.45
    EXPECT_EQ(tables[ch][128], 132) << ch;  // 132.30
  }
}

}  // namespace
}  // namespace qv
