#include "exposure_analysis.h"

#include <gtest/gtest.h>

#include <cmath>

#include "test_support.h"

namespace {

using qv_test::Analyze;
using qv_test::Dib;
using qv_test::Exposure;
using qv_test::Rgb;

TEST(GammaLevel, Levels) {
  struct Case {
    int level;
    double gamma;
    int expected;
  };
  // 255 x (L / 255)^(1 / g) + 0.5, truncated.
  const Case cases[] = {{150, 1.0, 150}, {150, 1.8, 190}, {230, 1.8, 241}, {255, 1.8, 255},
                        {6, 1.8, 32},    {1, 1.8, 12},    {0, 1.8, 0},     {128, 2.2, 186}};
  for (const Case& c : cases)
    EXPECT_EQ(qv::GammaLevel(c.level, c.gamma), c.expected) << c.level << " " << c.gamma;
}

// Only the region's pixels count: the image is bottom-up in memory, the
// region is counted from the top row and includes its right and bottom
// edges, and red is the third byte of a pixel. Every pixel outside the
// region is level 5, which would become the shadow if it were counted.
TEST(AnalyzeExposure, ReadsTheRegionFromTheTopRowWithInclusiveEdges) {
  Dib dib(4, 3, {5, 5, 5});
  dib.Set(1, 0, {200, 100, 60});
  dib.Set(2, 0, {210, 100, 60});  // right edge: the red highlight
  dib.Set(1, 1, {90, 40, 60});    // bottom edge: the green shadow
  dib.Set(2, 1, {90, 100, 60});
  const Exposure e = Analyze(dib.Region(1, 0, 2, 1), qv::kExposurePositiveFrom230, 1.0f, 1.0f);
  EXPECT_EQ(e.highlight, 100);
  EXPECT_EQ(e.shadow, 40);
  // Balance: 3.321928095 x the natural log of each channel's top level over
  // green's: ln(2.1) = 0.741937, ln(0.6) = -0.510826.
  EXPECT_NEAR(e.balance[qv::kRed], 3.321928095 * 0.741937, 1e-5);
  EXPECT_FLOAT_EQ(e.balance[qv::kGreen], 0.0f);
  EXPECT_NEAR(e.balance[qv::kBlue], 3.321928095 * -0.510826, 1e-5);
  for (int c = 0; c < 3; ++c) {
    EXPECT_FLOAT_EQ(e.slopeInv[c], 1.0f);
    EXPECT_FLOAT_EQ(e.offset[c], 0.0f);
  }
}

TEST(AnalyzeExposure, UniformRegions) {
  struct Case {
    uint8_t level;
    int mode;
    float basis;
    int highlight, shadow;
  };
  const Case cases[] = {
      {100, 1, 1.0f, 100, 100},  // equal levels: d = 1 in the gamma
      {200, 1, 1.0f, 200, 0},    // the bottom search stops below 150
      {10, 1, 1.0f, 25, 10},     // the top level is at least 25
      {250, 1, 1.0f, 25, 0},     // above 230: not found from 230 down
      {250, 2, 1.0f, 250, 0},    // found from 255 down
      {235, 1, 1.8f, 235, 0},    // 230 after display gamma 1.8 is 241
      {170, 1, 1.8f, 170, 170},  // and 150 is 190
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.level) << " mode " << c.mode << " basis "
                                    << c.basis);
    Dib dib(6, 5, {c.level, c.level, c.level});
    const Exposure e = Analyze(dib.Whole(), c.mode, c.basis, 1.0f);
    EXPECT_EQ(e.highlight, c.highlight);
    EXPECT_EQ(e.shadow, c.shadow);
    for (int ch = 0; ch < 3; ++ch) EXPECT_FLOAT_EQ(e.balance[ch], 0.0f);
  }
}

TEST(AnalyzeExposure, LevelsNeedMoreThanTheFraction) {
  // 1000 pixels: 5 of them (exactly 0.5 %) do not move a level, 6 do.
  struct Case {
    int count;
    uint8_t odd;
    int highlight, shadow;
  };
  const Case cases[] = {{5, 200, 100, 100}, {6, 200, 200, 100},
                        {5, 20, 100, 100},  {6, 20, 100, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " at " << int(c.odd));
    Dib dib(40, 25, {100, 100, 100});
    for (int i = 0; i < c.count; ++i) dib.Set(i, 7, {c.odd, c.odd, c.odd});
    const Exposure e = Analyze(dib.Whole(), 1, 1.0f, 1.0f);
    EXPECT_EQ(e.highlight, c.highlight);
    EXPECT_EQ(e.shadow, c.shadow);
  }
}

TEST(AnalyzeExposure, GammaWorkedOutByHand) {
  struct Case {
    uint8_t shadow, median, highlight;
    float basis, screen;
    double gamma;
  };
  const Case cases[] = {
      // h 220, s 10, d 210, q 310, a 3100; median 76: v = 23560/256 - 3100/256
      // = 92 - 12 = 80, t = 0.64 - 0.096 = 0.544.
      {10, 76, 220, 1.8f, 1.3f, (1.0 / 0.544) * 1.3 / 1.8},
      // h 185, s 20, d 165, q 395 > 384: a = (395 - 105 / 90) x 20 = 7880;
      // v = 39500/256 - 7880/256 = 154 - 30 = 124; t = 1.3888 -> 0.625.
      {20, 100, 185, 1.0f, 1.0f, 1.6},
      // Equal highlight and shadow: v = 0, t = 0 -> 0.5.
      {100, 100, 100, 1.0f, 1.4f, 2.8},
  };
  for (const Case& c : cases) {
    Dib dib(2, 2, {c.median, c.median, c.median});
    dib.Set(0, 0, {c.shadow, c.shadow, c.shadow});
    dib.Set(1, 1, {c.highlight, c.highlight, c.highlight});
    const Exposure e = Analyze(dib.Whole(), 1, c.basis, c.screen);
    EXPECT_EQ(e.highlight, c.highlight);
    EXPECT_EQ(e.shadow, c.shadow);
    EXPECT_NEAR(e.gamma, c.gamma, 1e-5);
  }
}

TEST(AnalyzeExposure, NegativeInvertsEachChannel) {
  // Two grey pixels: every channel's top level is 120 and bottom level 40.
  Dib dib(2, 1, {40, 40, 40});
  dib.Set(1, 0, {120, 120, 120});
  const Exposure e = Analyze(dib.Whole(), qv::kExposureNegative, 1.0f, 1.0f);
  const double t = std::log2(120.0 / 255.0), b = std::log2(40.0 / 255.0);
  const double slope = (-4.672 + 0.017) / (t - b);
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(e.slopeInv[c], 1.0 / slope, 1e-5);
    EXPECT_NEAR(e.offset[c], -4.672 - slope * t, 1e-5);
    EXPECT_FLOAT_EQ(e.balance[c], 0.0f);
  }
  EXPECT_LT(e.slopeInv[qv::kGreen], 0.0f);
  EXPECT_EQ(e.highlight, 245);
  EXPECT_EQ(e.shadow, 8);
  // The inverted green median maps to level 0: v = 0 - 2200 / 256 = -8,
  // t = 0.016 -> 0.5.
  EXPECT_NEAR(e.gamma, 2.0, 1e-6);
}

TEST(AnalyzeExposure, NegativeBottomSearchStartsPerChannel) {
  // Level 4 lies below red's start (6) but not green's (2) or blue's (1):
  // green and blue span 4 .. 120, red finds its bottom on its top level
  // and spans one level, 119 .. 120, instead of dividing by zero.
  Dib dib(2, 1, {4, 4, 4});
  dib.Set(1, 0, {120, 120, 120});
  const Exposure e = Analyze(dib.Whole(), qv::kExposureNegative, 1.0f, 1.0f);
  const double wide = (-4.672 + 0.017) / std::log2(120.0 / 4.0);
  const double narrow = (-4.672 + 0.017) / std::log2(120.0 / 119.0);
  EXPECT_NEAR(e.slopeInv[qv::kGreen], 1.0 / wide, 1e-5);
  EXPECT_NEAR(e.slopeInv[qv::kBlue], 1.0 / wide, 1e-5);
  EXPECT_NEAR(e.slopeInv[qv::kRed], 1.0 / narrow, 1e-6);
  EXPECT_NEAR(e.offset[qv::kRed], -4.672 - narrow * std::log2(120.0 / 255.0), 1e-3);
}

TEST(AnalyzeExposure, DegenerateRegionsGiveFiniteResults) {
  Dib uniform(3, 3, {100, 100, 100});
  Dib empty(3, 3, {100, 100, 100});
  const qv::ExposureRegion regions[] = {
      uniform.Whole(),                 // negative: top and bottom on one level
      empty.Region(2, 0, 1, 2),        // left beyond right: no pixel
      empty.Region(-50, -50, -10, -10) // outside the image
  };
  for (const qv::ExposureRegion& r : regions) {
    for (int mode = 0; mode < 3; ++mode) {
      const Exposure e = Analyze(r, mode, 1.8f, 1.0f);
      for (int c = 0; c < 3; ++c) {
        EXPECT_TRUE(std::isfinite(e.slopeInv[c]) && e.slopeInv[c] != 0.0f);
        EXPECT_TRUE(std::isfinite(e.offset[c]));
        EXPECT_TRUE(std::isfinite(e.balance[c]));
      }
      EXPECT_TRUE(std::isfinite(e.gamma));
    }
  }
  // No pixel: the top level falls back to 25, the bottom to 0.
  const Exposure e = Analyze(regions[1], 1, 1.0f, 1.0f);
  EXPECT_EQ(e.highlight, 25);
  EXPECT_EQ(e.shadow, 0);
  EXPECT_NEAR(e.gamma, 2.0, 1e-6);
}

}  // namespace
