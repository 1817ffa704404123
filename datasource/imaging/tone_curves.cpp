/*
 * Computes each channel's table by moving the level to a log2 scale, applying slope, offset and
 * balance there, dividing by the gamma and stretching the result; negatives then go through the
 * post-fit curve read from the INI store.
 */
#include "tone_curves.h"

#include <cmath>

#include "exposure_analysis.h"
#include "post_fit_curve.h"

namespace qv {

void BuildToneCurves(const float slopeInv[3], const float offset[3], float g,
                     const float balance[3], int h, int s, int strength, int mode,
                     IniStore& ini, uint8_t tables[3][256]) {
  const double gamma = g;
  const double bh = -0.057717 - std::log2(h / 255.0) / gamma;
  const double c = s == 0 ? 0.0 : 0.5 + 255.0 * std::exp2(std::log2(s / 255.0) / gamma + bh);
  // The linear stretch that takes c to 8 and 245 to 245.
  const double e = 237.0 / (245.0 - c);
  const double f = 8.0 - c * e;
  for (int ch = 0; ch < 3; ++ch) {
    const double hc = offset[ch] - strength * balance[ch] * 0.01;
    // log2(0) is minus infinity, so level 0 gets its limit directly.
    tables[ch][0] = slopeInv[ch] < 0.0f ? 255 : 0;
    for (int i = 1; i < 256; ++i) {
      double y = e * (0.5 + 255.0 * std::exp2((std::log2(i / 255.0) / slopeInv[ch] + hc) / gamma +
                                              bh)) +
                 f;
      if (!(y >= 0.0)) y = 0.0;  // also a value that is not a number
      if (y > 255.0) y = 255.0;
      // y is at most 255 here, so 255.45 still truncates to 255 and fits the byte.
      tables[ch][i] = static_cast<uint8_t>(y + 0.45);
    }
  }
  if (mode != kExposureNegative) return;
  PostFitPoint points[kPostFitPointCount];
  ReadPostFitPoints(ini, points);
  uint8_t curve[256];
  // Without a usable curve the tables stay as computed above.
  if (!BuildPostFitCurve(points, curve)) return;
  for (int ch = 0; ch < 3; ++ch)
    for (int i = 0; i < 256; ++i) tables[ch][i] = curve[tables[ch][i]];
}

}  // namespace qv
