/*
 * Checks how five fit points are read from an ini store and turned into a 256-level curve. The
 * curve is compared level by level with the reference spline from the shared test support, fed
 * with the same enabled points. The remaining cases cover two enabled points, which give a
 * straight line, and none, where the builder returns 0.
 */
#include "post_fit_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ini_store.h"
#include "test_support.h"

namespace {

// Clamps before adding one half, so the cast stays in range: 300 becomes 255, then 255.5, then
// 255.
uint8_t Level(double v) { return static_cast<uint8_t>(std::fmin(std::fmax(v, 0.0), 255.0) + 0.5); }

TEST(PostFitPoints, DefaultsAndIniLevels) {
  qv::FakeIniStore ini;
  qv::PostFitPoint p[5];
  qv::ReadPostFitPoints(ini, p);
  const int x[5] = {8, 64, 128, 192, 245}, y[5] = {8, 83, 154, 207, 245};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(p[i].x, x[i]);
    EXPECT_EQ(p[i].y, y[i]);
    EXPECT_NE(p[i].enabled, 0);
  }
  ini.Set("FIT2", "POSTFIT2POINT2", "170");
  // The lower-case names must reach the same settings as upper-case ones; point 1 has no entry and
  // keeps its default 83.
  ini.Set("fit2", "postfit2point4", "250");
  qv::ReadPostFitPoints(ini, p);
  EXPECT_EQ(p[2].x, 128);
  EXPECT_EQ(p[2].y, 170);
  EXPECT_EQ(p[4].y, 250);
  EXPECT_EQ(p[1].y, 83);
}

TEST(PostFitCurve, FollowsTheNaturalSpline) {
  struct Case {
    std::vector<int> y;
    std::vector<int> enabled;
  };
  const Case cases[] = {
      {{8, 83, 154, 207, 245}, {1, 1, 1, 1, 1}},  // the built-in points
      {{8, 83, 170, 207, 245}, {1, 1, 1, 1, 1}},
      {{0, 200, 40, 255, 300}, {1, 1, 1, 1, 1}},  // overshoots both ways: clamped
      {{8, 83, 154, 207, 245}, {1, 0, 1, 0, 1}},  // three points
  };
  const int xs[5] = {8, 64, 128, 192, 245};
  for (const Case& c : cases) {
    qv::PostFitPoint p[5];
    std::vector<double> x, y;
    for (int i = 0; i < 5; ++i) {
      p[i] = {static_cast<int16_t>(xs[i]), static_cast<int16_t>(c.y[i]), c.enabled[i]};
      // Disabled points are left out of the reference too, so the last case is a spline through x
      // = 8, 128 and 245.
      if (c.enabled[i]) {
        x.push_back(xs[i]);
        y.push_back(c.y[i]);
      }
    }
    uint8_t curve[256];
    ASSERT_EQ(qv::BuildPostFitCurve(p, curve), 1);
    for (int i = 0; i < 256; ++i) {
      const double v = qv_test::NaturalSpline(x, y, i);
      // Away from a rounding boundary the levels must agree exactly.
      if (std::fabs(v - std::floor(v) - 0.5) > 1e-6) {
        ASSERT_EQ(curve[i], Level(v)) << "level " << i;
      }
    }
  }
}

// Both enabled points lie on y = x, so the line must also run on beyond them to 0 and 255; the
// disabled 128, 154 would bend it.
TEST(PostFitCurve, TwoPointsGiveTheLine) {
  qv::PostFitPoint p[5] = {{8, 8, 0}, {64, 64, 1}, {128, 154, 0}, {192, 192, 1}, {245, 245, 0}};
  uint8_t curve[256];
  ASSERT_EQ(qv::BuildPostFitCurve(p, curve), 1);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(curve[i], i);
}

TEST(PostFitCurve, NoEnabledPointLeavesTheCurve) {
  qv::PostFitPoint p[5] = {{8, 8, 0}, {64, 83, 0}, {128, 154, 0}, {192, 207, 0}, {245, 245, 0}};
  uint8_t curve[256];
  // A falling ramp as prefill makes a write to the curve show up.
  for (int i = 0; i < 256; ++i) curve[i] = static_cast<uint8_t>(255 - i);
  EXPECT_EQ(qv::BuildPostFitCurve(p, curve), 0);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(curve[i], 255 - i);
}

}  // namespace
