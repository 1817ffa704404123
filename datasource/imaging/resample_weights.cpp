/*
 * Builds the table of four-tap weights in the constructor of a function-local static, so the first
 * caller pays for it and later callers share the same read-only entries. The cubic entries are
 * evaluated from the kernel and rounded, while the reduction entries come from integer formulas.
 */
#include "resample_weights.h"

#include <cmath>

namespace qv {
namespace {

// Cubic convolution kernel with a = -1.
double CubicWeight(double x) {
  const double a = -1.0;
  x = std::fabs(x);
  if (x <= 1.0) return (a + 2.0) * x * x * x - (a + 3.0) * x * x + 1.0;
  if (x < 2.0) return a * x * x * x - 5.0 * a * x * x + 8.0 * a * x - 4.0 * a;
  return 0.0;
}

int16_t RoundToNearest(double v) {
  // Rounds the magnitude, so halves go away from zero for either sign.
  return static_cast<int16_t>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

struct Table {
  ResampleWeights entry[kResampleWeightCount];

  Table() {
    // Phase 64 is needed because a remainder just short of a whole step rounds up to it; its
    // weights are (0, 0, 1024, 0).
    for (int k = 0; k <= 64; ++k) {
      const double t = k / 64.0;
      ResampleWeights& e = entry[kCubicPhaseBase + k];
      e.w[0] = RoundToNearest(CubicWeight(1.0 + t) * 1024.0);
      e.w[1] = RoundToNearest(CubicWeight(t) * 1024.0);
      e.w[2] = RoundToNearest(CubicWeight(1.0 - t) * 1024.0);
      e.w[3] = RoundToNearest(CubicWeight(2.0 - t) * 1024.0);
    }
    for (int k = 0; k <= 16; ++k) {
      entry[kReduceBelow2Base + k] = {{0, static_cast<int16_t>(1024 - 64 * k),
                                       static_cast<int16_t>(64 * k), 0}};
      // 682k / 16 rounded to nearest with halves to even: k = 4 gives 170,
      // k = 12 gives 512.
      int x = 682 * k / 16;
      const int rem = 682 * k % 16;
      if (rem > 8 || (rem == 8 && x % 2 == 1)) ++x;
      // Deriving this weight from x keeps the sum at 342 + 682 = 1024; k = 4 gives (342, 512, 170,
      // 0).
      entry[kReduceBelow3Base + k] = {{342, static_cast<int16_t>(682 - x),
                                       static_cast<int16_t>(x), 0}};
      entry[kReduceBelow4Base + k] = {{256, static_cast<int16_t>(512 - 32 * k),
                                       static_cast<int16_t>(32 * k), 256}};
    }
    entry[kReduceAverage] = {{256, 256, 256, 256}};
  }
};

}  // namespace

const ResampleWeights* ResampleWeightTable() {
  static const Table table;
  return table.entry;
}

}  // namespace qv
