// The working memory that the unsharp mask and the smoothing filter share:
// the product tables of the weight classes and the ring of window lines.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

struct KernelBuffers {
  static constexpr int kMaxRing = 9;    // 2 * margin + 1 for margin 4
  static constexpr int kMaxMargin = 4;
  static constexpr int kSumEntries = 1021;  // sums of four samples, 0..1020
  // Samples past the end of every ring, pair-sum and centre line: the vector
  // kernels read and write whole vectors beyond a line's last sample.
  static constexpr size_t kVectorSlack = 64;

  int32_t total;                   // divisor of the weighted sum
  uint8_t* ringLines[kMaxRing];    // window lines, edge columns repeated
  size_t ringBytes;                // size of each ring line
  uint16_t* pairSums[kMaxMargin];  // per window line: row(-d) + row(+d)
  uint16_t* centreWide;            // the window's centre line in 16 bits
  int32_t* weightTables[15];       // sample (sum) times class weight

  // Builds the product tables of the radius's kernel. Stops at the first
  // table that cannot be had; TablesReady then reports false.
  void BuildWeightTables(uint32_t radius);
  bool TablesReady(uint32_t radius) const;
  // Makes (or remakes, when too small) the ring and pair-sum lines for a
  // window of `margin` with `bytes` samples per line.
  bool EnsureRing(int margin, size_t bytes);
  void Release();

 private:
  void ReleaseRing();
};

}  // namespace qv
