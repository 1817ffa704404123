// The natural cubic spline against hand values and a textbook solution of
// the second-derivative system.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "cubic_spline.h"
#include "filter_memory.h"

namespace qv {
namespace {

// Textbook natural spline: second derivatives M from the full system
// h[i-1] M[i-1] + 2 (h[i-1] + h[i]) M[i] + h[i] M[i+1] = 6 (slope[i] - slope[i-1]),
// M[0] = M[n-1] = 0, by Gaussian elimination, and the value on each interval
// from the two end second derivatives.
struct TextbookSpline {
  std::vector<double> x, y, M;
  TextbookSpline(std::vector<double> xs, std::vector<double> ys) : x(xs), y(ys) {
    const size_t n = x.size();
    std::vector<std::vector<double>> a(n, std::vector<double>(n + 1, 0.0));
    // The end rows read 1 * M = 0, the natural end condition; their right-hand side in column n is
    // already 0.
    a[0][0] = a[n - 1][n - 1] = 1.0;
    for (size_t i = 1; i + 1 < n; ++i) {
      const double h0 = x[i] - x[i - 1], h1 = x[i + 1] - x[i];
      a[i][i - 1] = h0;
      a[i][i] = 2 * (h0 + h1);
      a[i][i + 1] = h1;
      a[i][n] = 6 * ((y[i + 1] - y[i]) / h1 - (y[i] - y[i - 1]) / h0);
    }
    // Needs no row exchange: with x strictly increasing, each inner diagonal 2 * (h0 + h1) is
    // larger than its two neighbours together, so no pivot becomes 0.
    for (size_t c = 0; c < n; ++c)
      for (size_t r = c + 1; r < n; ++r) {
        const double f = a[r][c] / a[c][c];
        for (size_t k = c; k <= n; ++k) a[r][k] -= f * a[c][k];
      }
    M.assign(n, 0.0);
    // Back substitution from the last row; testing r before decrementing it ends the unsigned loop
    // after row 0 without wrapping.
    for (size_t r = n; r-- > 0;) {
      double s = a[r][n];
      for (size_t k = r + 1; k < n; ++k) s -= a[r][k] * M[k];
      M[r] = s / a[r][r];
    }
  }
  double operator()(double t) const {
    // The search stops at the last interval, so a t outside the points extends the cubic of the
    // nearest end interval: with x = 0, 1, 2 both t = 1.5 and t = 5 give k = 1.
    size_t k = 0;
    while (k + 2 < x.size() && t > x[k + 1]) ++k;
    const double h = x[k + 1] - x[k], A = (x[k + 1] - t) / h, B = (t - x[k]) / h;
    return A * y[k] + B * y[k + 1] +
           ((A * A * A - A) * M[k] + (B * B * B - B) * M[k + 1]) * h * h / 6;
  }
};

TEST(CubicSpline, HandValuesOfThreePoints) {
  // Through (0,0), (1,1), (2,0): M1 = -3, so m[1] = -1/2 and
  // S(0.5) = 0.5 * 1.5 - 0.5^3 / 2 = 0.6875.
  const double x[] = {0, 1, 2}, y[] = {0, 1, 0};
  // Filled with 9 so that the zeros expected at the ends must have been written by SplineSetup.
  double m[3] = {9, 9, 9};
  ASSERT_LT(SplineSetup(x, y, m, 3), 0);
  EXPECT_DOUBLE_EQ(0.0, m[0]);
  EXPECT_DOUBLE_EQ(-0.5, m[1]);
  EXPECT_DOUBLE_EQ(0.0, m[2]);
  EXPECT_DOUBLE_EQ(0.6875, SplineEval(x, y, m, 3, 0.5));
  // The points are symmetric about x = 1, so 1.5 must give the value at 0.5.
  EXPECT_DOUBLE_EQ(0.6875, SplineEval(x, y, m, 3, 1.5));
}

TEST(CubicSpline, PassesThroughItsPointsAndMatchesTheTextbook) {
  std::mt19937 rng(17);
  for (int n = 3; n <= 9; ++n) {
    std::vector<double> x(n), y(n), m(n);
    double at = -20;
    for (int i = 0; i < n; ++i) {
      // Steps of 1 to 60 keep x strictly increasing, so no interval has width 0.
      at += 1 + rng() % 60;
      x[i] = at;
      y[i] = static_cast<double>(rng() % 256);
    }
    ASSERT_LT(SplineSetup(x.data(), y.data(), m.data(), n), 0);
    EXPECT_EQ(0.0, m[0]);
    EXPECT_EQ(0.0, m[n - 1]);
    const TextbookSpline ref(x, y);
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(y[i], SplineEval(x.data(), y.data(), m.data(), n, x[i]), 1e-9);
      // SplineSetup stores a sixth of the second derivative, hence the division.
      EXPECT_NEAR(ref.M[i] / 6, m[i], 1e-9);
    }
    // Starts and ends 10 beyond the points, so extrapolation is compared too.
    for (double t = x[0] - 10; t <= x[n - 1] + 10; t += 0.37)
      EXPECT_NEAR(ref(t), SplineEval(x.data(), y.data(), m.data(), n, t), 1e-7) << "t " << t;
  }
}

TEST(CubicSpline, CollinearPointsGiveTheirLineEverywhere) {
  const double x[] = {0, 10, 35, 40}, y[] = {5, 25, 75, 85};  // y = 2x + 5
  double m[4];
  ASSERT_LT(SplineSetup(x, y, m, 4), 0);
  // Each interval has slope 2, such as (75 - 25) / 25, so there is no curvature to store.
  for (double v : m) EXPECT_NEAR(0.0, v, 1e-12);
  for (double t : {-30.0, 0.0, 3.0, 10.0, 22.5, 40.0, 100.0})
    EXPECT_NEAR(2 * t + 5, SplineEval(x, y, m, 4, t), 1e-9) << t;
}

TEST(CubicSpline, FewPoints) {
  const double x[] = {10, 30}, y[] = {100, 60};
  double m[2] = {7, 7};
  // With no points the setup returns 0 and leaves m alone, and evaluation answers -1.
  EXPECT_EQ(0, SplineSetup(x, y, m, 0));
  EXPECT_EQ(7, m[0]);
  EXPECT_EQ(-1.0, SplineEval(x, y, m, 0, 20));

  // A single point gives a constant, whatever the position.
  ASSERT_LT(SplineSetup(x, y, m, 1), 0);
  EXPECT_EQ(0.0, m[0]);
  EXPECT_EQ(100.0, SplineEval(x, y, m, 1, -5));
  EXPECT_EQ(100.0, SplineEval(x, y, m, 1, 500));

  // With two points m[0] holds the slope instead of a curvature: (60 - 100) / (30 - 10) = -2, so
  // position 0 gives 100 - 2 * (0 - 10) = 120.
  ASSERT_LT(SplineSetup(x, y, m, 2), 0);
  EXPECT_DOUBLE_EQ(-2.0, m[0]);
  EXPECT_DOUBLE_EQ(80.0, SplineEval(x, y, m, 2, 20));
  EXPECT_DOUBLE_EQ(120.0, SplineEval(x, y, m, 2, 0));   // extrapolates
  EXPECT_DOUBLE_EQ(40.0, SplineEval(x, y, m, 2, 40));
}

TEST(CubicSpline, FivePostFitPointsHaveNoCurvatureAtTheEnds) {
  const double x[] = {0, 64, 128, 192, 255}, y[] = {0, 80, 150, 210, 255};
  double m[5];
  ASSERT_LT(SplineSetup(x, y, m, 5), 0);
  const auto s = [&](double t) { return SplineEval(x, y, m, 5, t); };
  const double e = 1e-3;
  // The central difference of a cubic equals its second derivative, and the sample beyond the end
  // comes from the same cubic, so only rounding may remain.
  EXPECT_NEAR(0.0, (s(e) - 2 * s(0) + s(-e)) / (e * e), 1e-6);
  EXPECT_NEAR(0.0, (s(255 + e) - 2 * s(255) + s(255 - e)) / (e * e), 1e-6);
  EXPECT_NEAR(150.0, s(128), 1e-12);
  EXPECT_GT(s(32), 0.0);
  EXPECT_LT(s(32), 80.0);
}

class NoMemory : public ZeroedMemorySource {
  void* Alloc(size_t) override { return nullptr; }
  void Free(void*) override { ADD_FAILURE() << "nothing was allocated"; }
};

TEST(CubicSpline, WithoutScratchMemoryNothingIsWritten) {
  const double x[] = {0, 1, 2}, y[] = {0, 1, 0};
  double m[3] = {4, 4, 4};
  NoMemory none;
  ZeroedMemorySource* previous = SetZeroedMemorySource(&none);
  EXPECT_EQ(0, SplineSetup(x, y, m, 3));
  // The source is a local object, so the previous one must be back before the test returns.
  SetZeroedMemorySource(previous);
  EXPECT_EQ(4, m[0]);
  EXPECT_EQ(4, m[1]);
}

}  // namespace
}  // namespace qv
