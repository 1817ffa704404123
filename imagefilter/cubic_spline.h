// Natural cubic spline through n points with strictly increasing abscissas.
#pragma once

#include <cstdint>

namespace qv {

// Fills m: for n >= 3 the second derivative at each x[i] divided by 6 (zero at
// both ends); for n = 2 the slope of the line; for n = 1 zero. Returns 0 when
// nothing was written (n <= 0, or no scratch memory), -1 otherwise: callers
// test for a negative result before evaluating.
int32_t SplineSetup(const double* x, const double* y, double* m, int32_t n);

// The spline at t; the end cubics (or the line, for n = 2) extend beyond the
// points. n <= 0 gives -1.0, n = 1 gives y[0].
double SplineEval(const double* x, const double* y, const double* m, int32_t n,
                  double t);

}  // namespace qv
