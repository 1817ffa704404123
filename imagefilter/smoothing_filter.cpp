/*
 * Packs a strip into a KernelJob and runs the smoothing kernel on it, using buffers that Init
 * prepares for one radius and Release gives back.
 */
#include "smoothing_filter.h"

#include "filter_kernel.h"

namespace qv {

void SmoothingFilter::Init(uint32_t radius_) {
  radius = radius_;
  contextLines = nullptr;
  lastStrip = 0;
  buffers = KernelBuffers{};
  BuildWeightTables();
}

void SmoothingFilter::Release() { buffers.Release(); }

FilterStatus SmoothingFilter::Apply(const ImageStrip& work, const ImageStrip& out,
                                    const uint8_t* context, uint32_t radius_, int32_t last) {
  // The weight tables were built for Init's radius, so another one is refused.
  if (radius_ != radius) return kFilterBadParameter;
  contextLines = context;
  lastStrip = last;
  const KernelJob job{work.data, work.lines, work.width, work.bytesPerLine, out.data,
                      contextLines, lastStrip != 0, &buffers, 0, 0,
                      nullptr, nullptr, nullptr};
  return static_cast<FilterStatus>(RunFilter<KernelOp::Smooth>(job, radius));
}

}  // namespace qv
