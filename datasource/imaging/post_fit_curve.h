// The post-fit tone curve of negative scans: a natural cubic spline through
// five points whose output levels come from QVSRCE.INI [FIT2].
#pragma once

#include <cstdint>

#include "ini_store.h"

namespace qv {

struct PostFitPoint {
  int16_t x;        // input level
  int16_t y;        // output level
  int32_t enabled;  // non-zero: the curve passes through the point
};

enum : int { kPostFitPointCount = 5 };

// The built-in points (8, 8), (64, 83), (128, 154), (192, 207), (245, 245)
// with the output levels of "POSTFIT2POINT0" .. "POSTFIT2POINT4" in [FIT2]
// where the INI file has them.
void ReadPostFitPoints(IniStore& ini, PostFitPoint out[kPostFitPointCount]);

// Fills curve[0..255] with the spline through the enabled points, clamped to
// 0 .. 255 and rounded. Answers 1, or 0 (curve untouched) when no point is
// enabled or the spline cannot be set up.
int BuildPostFitCurve(const PostFitPoint points[kPostFitPointCount], uint8_t curve[256]);

}  // namespace qv
