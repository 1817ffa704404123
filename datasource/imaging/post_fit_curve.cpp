#include "post_fit_curve.h"

#include <cmath>
#include <cstdio>

#include "cubic_spline.h"

namespace qv {
namespace {

const PostFitPoint kBuiltInPoints[kPostFitPointCount] = {
    {8, 8, 1}, {64, 83, 1}, {128, 154, 1}, {192, 207, 1}, {245, 245, 1}};

}  // namespace

void ReadPostFitPoints(IniStore& ini, PostFitPoint out[kPostFitPointCount]) {
  for (int i = 0; i < kPostFitPointCount; ++i) {
    char key[24];
    std::snprintf(key, sizeof key, "POSTFIT2POINT%d", i);
    out[i] = kBuiltInPoints[i];
    // The level only shapes the curve, which is clamped to 0 .. 255; keep it
    // within int16 so that it reads back as the number the file holds.
    int y = ini.GetInt("FIT2", key, kBuiltInPoints[i].y);
    if (y < INT16_MIN) y = INT16_MIN;
    if (y > INT16_MAX) y = INT16_MAX;
    out[i].y = static_cast<int16_t>(y);
  }
}

int BuildPostFitCurve(const PostFitPoint points[kPostFitPointCount], uint8_t curve[256]) {
  double x[kPostFitPointCount], y[kPostFitPointCount], m[kPostFitPointCount];
  int n = 0;
  for (int i = 0; i < kPostFitPointCount; ++i) {
    if (!points[i].enabled) continue;
    x[n] = points[i].x;
    y[n] = points[i].y;
    ++n;
  }
  if (n == 0 || SplineSetup(x, y, m, n) >= 0) return 0;
  for (int i = 0; i < 256; ++i) {
    double v = SplineEval(x, y, m, n, i);
    if (v < 0.0) v = 0.0;
    if (v > 255.0) v = 255.0;
    curve[i] = static_cast<uint8_t>(v + 0.5);
  }
  return 1;
}

}  // namespace qv
