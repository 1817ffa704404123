/*
 * Applies an unsharp mask to one strip of lines, per channel or from the luminance. Init comes
 * first, since it fixes the radius and builds the weight tables; both apply calls then go through
 * Run, which packs their arguments into a KernelJob for the kernel.
 */
#include "unsharp_mask_filter.h"

#include "filter_kernel.h"

namespace qv {

void UnsharpMaskFilter::Init(uint32_t radius_) {
  radius = radius_;
  strength = 0;
  clipping = 0;
  contextLines = nullptr;
  lastStrip = 0;
  // Must precede BuildWeightTables, which works on these buffers with the radius set above.
  buffers = KernelBuffers{};
  BuildWeightTables();
}

void UnsharpMaskFilter::Release() { buffers.Release(); }

// The weights 38, 76 and 14 add up to 128, so a pixel's three entries sum to at most 128 * 255 =
// 32640, which fits 16 bits, and a shift by 7 returns the sum to 0..255.
void UnsharpMaskFilter::BuildLumaTables() {
  for (int v = 0; v < 256; ++v) {
    lumaRed[v] = static_cast<uint16_t>(38 * v);
    lumaGreen[v] = static_cast<uint16_t>(76 * v);
    lumaBlue[v] = static_cast<uint16_t>(14 * v);
  }
}

FilterStatus UnsharpMaskFilter::Apply(const ImageStrip& work, const ImageStrip& out,
                                      const uint8_t* context, int32_t strength_,
                                      uint32_t radius_, int32_t clipping_, int32_t last) {
  return Run(work, out, context, strength_, radius_, clipping_, last, false);
}

FilterStatus UnsharpMaskFilter::ApplyLuma(const ImageStrip& work, const ImageStrip& out,
                                          const uint8_t* context, int32_t strength_,
                                          uint32_t radius_, int32_t clipping_, int32_t last) {
  // Init leaves the luminance tables unfilled, so they are built before Run passes them on.
  BuildLumaTables();
  return Run(work, out, context, strength_, radius_, clipping_, last, true);
}

FilterStatus UnsharpMaskFilter::Run(const ImageStrip& work, const ImageStrip& out,
                                    const uint8_t* context, int32_t strength_,
                                    uint32_t radius_, int32_t clipping_, int32_t last,
                                    bool luma) {
  // The tables were built for the radius given to Init.
  if (radius_ != radius) return kFilterBadParameter;
  strength = strength_;
  clipping = clipping_;
  contextLines = context;
  lastStrip = last;
  const KernelJob job{work.data, work.lines, work.width, work.bytesPerLine, out.data,
                      contextLines, lastStrip != 0, &buffers, strength, clipping,
                      lumaRed, lumaGreen, lumaBlue};
  return static_cast<FilterStatus>(luma ? RunFilter<KernelOp::SharpenLuma>(job, radius)
                                        : RunFilter<KernelOp::Sharpen>(job, radius));
}

}  // namespace qv
