// The phase table of the band resampler's four-tap kernels. Every entry holds
// the weights of the source samples at p - 1, p, p + 1 and p + 2 and sums to
// 1024, so a constant image stays constant.
#pragma once

#include <cstdint>

namespace qv {

struct ResampleWeights {
  int16_t w[4];
};

enum : int {
  kResampleWeightCount = 117,
  kCubicPhaseBase = 0,     // 0..64: cubic convolution, enlarging or equal size
  kReduceBelow2Base = 65,  // 65..81: reduction by less than 2
  kReduceBelow3Base = 82,  // 82..98: reduction by 2 to less than 3
  kReduceBelow4Base = 99,  // 99..115: reduction by 3 to less than 4
  kReduceAverage = 116,    // reduction by 4 or more: four-sample average
};

// The 117 entries, built once.
const ResampleWeights* ResampleWeightTable();

}  // namespace qv
