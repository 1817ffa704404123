// Smoothing: every sample becomes the weighted blur of its neighbourhood
// (the unsharp mask's blur with nothing added back). Used to de-screen
// printed matter. Driven through StripFilter.
#pragma once

#include <cstdint>

#include "filter_records.h"
#include "kernel_buffers.h"

namespace qv {

// Lives in memory from AllocZeroed: Init, Apply, Release, FreeIfSet.
class SmoothingFilter {
 public:
  void Init(uint32_t radius);
  void Release();

  // Same strip conventions as UnsharpMaskFilter::Apply.
  FilterStatus Apply(const ImageStrip& work, const ImageStrip& out,
                     const uint8_t* contextLines, uint32_t radius,
                     int32_t lastStrip);

  void BuildWeightTables() { buffers.BuildWeightTables(radius); }

 private:
  uint32_t radius;
  const uint8_t* contextLines;
  int32_t lastStrip;
  KernelBuffers buffers;
};

}  // namespace qv
