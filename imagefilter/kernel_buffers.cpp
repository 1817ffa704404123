#include "kernel_buffers.h"

#include "filter_kernel_table.h"
#include "filter_memory.h"
#include "filter_records.h"

namespace qv {

namespace {

// Classes a kernel of each margin adds: 0..2 always, 3..5 from margin 2,
// 6..9 from margin 3, 10..14 from margin 4.
int ClassesOfMargin(int margin) { return (margin + 1) * (margin + 2) / 2; }

}  // namespace

void KernelBuffers::BuildWeightTables(uint32_t radius) {
  if (radius > kMaxFilterRadius) return;
  const int16_t* row = FilterKernelTable[radius];
  total = row[kKernelTotalColumn];
  const int classes = ClassesOfMargin(FilterMargin(radius));
  for (int k = 0; k < classes; ++k) {
    if (weightTables[k]) continue;
    // The centre is indexed by one sample, the other classes by a sum of four.
    const int entries = k == 0 ? 256 : kSumEntries;
    auto* table = static_cast<int32_t*>(AllocZeroed(entries * sizeof(int32_t)));
    if (!table) return;
    for (int s = 0; s < entries; ++s) table[s] = s * row[k];
    weightTables[k] = table;
  }
}

bool KernelBuffers::TablesReady(uint32_t radius) const {
  if (radius < kMinFilterRadius || radius > kMaxFilterRadius || total <= 0) return false;
  const int classes = ClassesOfMargin(FilterMargin(radius));
  for (int k = 0; k < classes; ++k)
    if (!weightTables[k]) return false;
  return true;
}

bool KernelBuffers::EnsureRing(int margin, size_t bytes) {
  if (bytes > ringBytes) {
    // A wider strip than before: start over with lines of the new width.
    ReleaseRing();
    ringBytes = bytes;
  }
  const size_t samples = ringBytes + kVectorSlack;
  for (int k = 0; k < 2 * margin + 1; ++k) {
    if (!ringLines[k]) ringLines[k] = static_cast<uint8_t*>(AllocZeroed(samples));
    if (!ringLines[k]) return false;
  }
  for (int d = 0; d < margin; ++d) {
    if (!pairSums[d]) pairSums[d] = static_cast<uint16_t*>(AllocZeroed(samples * sizeof(uint16_t)));
    if (!pairSums[d]) return false;
  }
  if (!centreWide) centreWide = static_cast<uint16_t*>(AllocZeroed(samples * sizeof(uint16_t)));
  return centreWide != nullptr;
}

void KernelBuffers::ReleaseRing() {
  for (auto& line : ringLines) {
    FreeIfSet(line);
    line = nullptr;
  }
  for (auto& sums : pairSums) {
    FreeIfSet(sums);
    sums = nullptr;
  }
  FreeIfSet(centreWide);
  centreWide = nullptr;
  ringBytes = 0;
}

void KernelBuffers::Release() {
  ReleaseRing();
  for (auto& table : weightTables) {
    FreeIfSet(table);
    table = nullptr;
  }
}

}  // namespace qv
