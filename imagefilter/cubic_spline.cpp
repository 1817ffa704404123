#include "cubic_spline.h"

#include <cstddef>
#include <cstdint>

#include "filter_memory.h"

namespace qv {

int32_t SplineSetup(const double* x, const double* y, double* m, int32_t n) {
  if (n <= 0) return 0;
  if (n == 1) {
    m[0] = 0.0;
    return -1;
  }
  if (n == 2) {
    m[0] = (y[1] - y[0]) / (x[1] - x[0]);
    return -1;
  }
  // Scratch: the eliminated diagonal d and right-hand side r. Without it
  // nothing is written and the caller sees the 0 of "no spline".
  auto* d = static_cast<double*>(AllocZeroed(2 * static_cast<size_t>(n) * sizeof(double)));
  if (!d) return 0;
  double* r = d + n;
  auto h = [&](int i) { return x[i + 1] - x[i]; };
  auto s = [&](int i) { return (y[i] - y[i - 1]) / h(i - 1); };  // slope into point i

  // h[i-1] m[i-1] + 2 (x[i+1] - x[i-1]) m[i] + h[i] m[i+1] = s[i+1] - s[i],
  // solved by elimination with m[0] = m[n-1] = 0.
  d[1] = 2.0 * (x[2] - x[0]);
  r[1] = s(2) - s(1);
  for (int i = 2; i <= n - 2; ++i) {
    const double q = h(i - 1) / d[i - 1];
    r[i] = (s(i + 1) - s(i)) - q * r[i - 1];
    d[i] = 2.0 * (x[i + 1] - x[i - 1]) - q * h(i - 1);
  }
  m[0] = 0.0;
  m[n - 1] = 0.0;
  for (int i = n - 2; i >= 1; --i) m[i] = (r[i] - h(i) * m[i + 1]) / d[i];
  FreeIfSet(d);
  return -1;
}

double SplineEval(const double* x, const double* y, const double* m, int32_t n, double t) {
  if (n <= 0) return -1.0;
  if (n == 1) return y[0];
  if (n == 2) return y[0] + (t - x[0]) * m[0];
  int lo = 0;
  int hi = n - 1;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (x[mid] < t)
      lo = mid + 1;
    else
      hi = mid;
  }
  // t at or below x[1] takes the first cubic, above x[n-2] the last; the end
  // cubics extend beyond the points.
  int k = lo > 0 ? lo - 1 : 0;
  if (k > n - 2) k = n - 2;
  const double u = t - x[k];
  const double h = x[k + 1] - x[k];
  return y[k] + u * ((y[k + 1] - y[k]) / h - h * (m[k + 1] + 2.0 * m[k]) +
                     u * (3.0 * m[k] + u * (m[k + 1] - m[k]) / h));
}

}  // namespace qv
