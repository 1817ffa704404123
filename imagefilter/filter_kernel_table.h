// Weights of the unsharp mask's blur and of the smoothing filter.
//
// A position (dx, dy) from the kernel centre belongs to the class (a, b) with
// a = min(|dx|, |dy|), b = max(|dx|, |dy|); all positions of a class share one
// weight. Classes are numbered b * (b + 1) / 2 + a: (0,0), (0,1), (1,1),
// (0,2), (1,2), (2,2), (0,3) ... (4,4). A kernel of margin m uses the classes
// with b <= m.
#pragma once

#include <cstdint>

namespace qv {

constexpr int kKernelClasses = 15;
constexpr int kKernelTotalColumn = 15;
constexpr uint32_t kMaxFilterRadius = 30;
constexpr uint32_t kMinFilterRadius = 3;

// Row r: the 15 class weights of radius r, then the sum of the weights over
// every position of that radius's kernel.
extern const int16_t FilterKernelTable[31][16];

constexpr int KernelClassIndex(int a, int b) { return b * (b + 1) / 2 + a; }

}  // namespace qv
