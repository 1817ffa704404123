// Unsharp mask: each sample is compared with the weighted blur of its
// neighbourhood and the difference, scaled by the strength and reduced by the
// clipping dead zone, is added back. Driven through StripFilter.
#pragma once

#include <cstdint>

#include "filter_records.h"
#include "kernel_buffers.h"

namespace qv {

// Lives in memory from AllocZeroed: Init, the apply calls, Release, FreeIfSet.
class UnsharpMaskFilter {
 public:
  void Init(uint32_t radius);
  void Release();

  // `work` follows the 2 * margin `contextLines`; with `lastStrip` only its
  // first lines - margin lines are read and the last of them is repeated.
  // Writes work.lines lines at out.data. kFilterOk or kFilterNoMemory.
  FilterStatus Apply(const ImageStrip& work, const ImageStrip& out,
                     const uint8_t* contextLines, int32_t strength,
                     uint32_t radius, int32_t clipping, int32_t lastStrip);
  // The same with the correction computed from the luminance and added to all
  // three bytes of a colour pixel.
  FilterStatus ApplyLuma(const ImageStrip& work, const ImageStrip& out,
                         const uint8_t* contextLines, int32_t strength,
                         uint32_t radius, int32_t clipping, int32_t lastStrip);

  void BuildWeightTables() { buffers.BuildWeightTables(radius); }
  void BuildLumaTables();

 private:
  int32_t strength;
  uint32_t radius;
  int32_t clipping;
  const uint8_t* contextLines;
  int32_t lastStrip;
  uint16_t lumaRed[256];
  uint16_t lumaGreen[256];
  uint16_t lumaBlue[256];
  KernelBuffers buffers;

  FilterStatus Run(const ImageStrip& work, const ImageStrip& out,
                   const uint8_t* context, int32_t strength, uint32_t radius,
                   int32_t clipping, int32_t lastStrip, bool luma);
};

}  // namespace qv
