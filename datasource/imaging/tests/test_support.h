// Small stand-ins shared by the exposure tests: a 24-bit bottom-up DIB built
// from its top row down, the analysis in one call and a reference spline.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "exposure_analysis.h"

namespace qv_test {

struct Rgb {
  uint8_t r, g, b;
};

// Pixels given top row first, as one sees the image; stored bottom-up with
// blue, green, red bytes and rows padded to four bytes.
class Dib {
 public:
  Dib(int width, int rows, Rgb fill)
      : width_(width), rows_(rows), stride_((width * 3 + 3) / 4 * 4),
        bytes_(static_cast<size_t>(stride_) * rows, 0xEE) {
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < width; ++x) Set(x, y, fill);
  }
  void Set(int x, int y, Rgb c) {
    uint8_t* p = bytes_.data() + static_cast<size_t>(rows_ - 1 - y) * stride_ + 3 * x;
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
  }
  qv::ExposureRegion Region(int left, int top, int right, int bottom) const {
    qv::ExposureRegion r;
    r.width = static_cast<int16_t>(width_);
    r.rows = static_cast<int16_t>(rows_);
    r.stride = static_cast<int16_t>(stride_);
    r.left = static_cast<int16_t>(left);
    r.top = static_cast<int16_t>(top);
    r.right = static_cast<int16_t>(right);
    r.bottom = static_cast<int16_t>(bottom);
    r.pixels = bytes_.data();
    return r;
  }
  qv::ExposureRegion Whole() const { return Region(0, 0, width_ - 1, rows_ - 1); }
  // The packed DIB: a 40-byte header, then the rows.
  std::vector<uint8_t> Packed(int bitCount = 24) const {
    std::vector<uint8_t> out(40, 0);
    Put32(out, 0, 40);
    Put32(out, 4, static_cast<uint32_t>(width_));
    Put32(out, 8, static_cast<uint32_t>(rows_));
    out[12] = 1;
    out[14] = static_cast<uint8_t>(bitCount);
    out.insert(out.end(), bytes_.begin(), bytes_.end());
    return out;
  }
  static void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
  }

 private:
  int width_, rows_, stride_;
  std::vector<uint8_t> bytes_;
};

struct Exposure {
  float slopeInv[3], offset[3], gamma, balance[3];
  int16_t highlight, shadow;
};

// The natural cubic spline by its second derivatives M (M = 0 at both
// ends), solved by Gaussian elimination on the full system, and evaluated
// in the textbook form; the end cubics extend beyond the end points.
inline double NaturalSpline(const std::vector<double>& x, const std::vector<double>& y, double t) {
  const size_t n = x.size();
  std::vector<std::vector<double>> a(n, std::vector<double>(n + 1, 0.0));
  a[0][0] = a[n - 1][n - 1] = 1.0;
  for (size_t i = 1; i + 1 < n; ++i) {
    const double h0 = x[i] - x[i - 1], h1 = x[i + 1] - x[i];
    a[i][i - 1] = h0;
    a[i][i] = 2 * (h0 + h1);
    a[i][i + 1] = h1;
    a[i][n] = 6 * ((y[i + 1] - y[i]) / h1 - (y[i] - y[i - 1]) / h0);
  }
  for (size_t c = 0; c < n; ++c)
    for (size_t r = c + 1; r < n; ++r) {
      const double f = a[r][c] / a[c][c];
      for (size_t k = c; k <= n; ++k) a[r][k] -= f * a[c][k];
    }
  std::vector<double> m(n);
  for (size_t r = n; r-- > 0;) {
    double v = a[r][n];
    for (size_t k = r + 1; k < n; ++k) v -= a[r][k] * m[k];
    m[r] = v / a[r][r];
  }
  size_t k = 0;
  while (k + 2 < n && t > x[k + 1]) ++k;
  const double h = x[k + 1] - x[k], l = x[k + 1] - t, r = t - x[k];
  return m[k] * l * l * l / (6 * h) + m[k + 1] * r * r * r / (6 * h) +
         (y[k] / h - m[k] * h / 6) * l + (y[k + 1] / h - m[k + 1] * h / 6) * r;
}

inline Exposure Analyze(const qv::ExposureRegion& region, int mode, float displayBasis,
                        float screenGamma) {
  Exposure e{};
  qv::AnalyzeExposure(e.slopeInv, e.offset, &e.highlight, &e.shadow, &e.gamma, e.balance,
                      &region, static_cast<int16_t>(mode), displayBasis, screenGamma);
  return e;
}

}  // namespace qv_test
