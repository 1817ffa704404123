#include "filter_kernel.h"

#include "filter_kernel_vector.h"
#include "filter_records.h"

namespace qv {

template <KernelOp Op>
int16_t RunFilter(const KernelJob& job, uint32_t radius) {
  KernelBuffers& buffers = *job.buffers;
  // Tables missing since Init are built again: a shortage of memory then
  // need not outlast the call that met it.
  if (!buffers.TablesReady(radius)) buffers.BuildWeightTables(radius);
  if (!buffers.TablesReady(radius)) return kFilterNoMemory;
  const int margin = FilterMargin(radius);
  if (!job.work || !job.out || !job.context || job.lines <= 0 ||
      (job.last && job.lines <= margin))
    return kFilterBadParameter;
  // The pixel size is the quotient of the padded line length and the width:
  // narrow lines whose padding dominates come out as neither 1 nor 3.
  if (job.width <= 0) return kFilterNoMemory;
  const size_t pixelSize = job.bytesPerLine / static_cast<size_t>(job.width);
  if (pixelSize != 1 && pixelSize != 3) return kFilterNoMemory;
  const uint64_t samples = Op == KernelOp::SharpenLuma ? 1 : pixelSize;
  // The luminance form of a colour strip keeps the line's colour bytes
  // behind its luminance samples.
  const uint64_t colourBytes =
      Op == KernelOp::SharpenLuma && pixelSize == 3 ? static_cast<uint64_t>(job.width) * 3 : 0;
  const uint64_t ringBytes =
      (static_cast<uint64_t>(job.width) + 2 * margin) * samples + colourBytes;
  if (ringBytes > SIZE_MAX / 4 || !buffers.EnsureRing(margin, static_cast<size_t>(ringBytes)))
    return kFilterNoMemory;

  const bool vector = pixelSize == 1 ? RunVectorKernel<kGreyOp<Op>>(margin, 1, job)
                                     : RunVectorKernel<Op>(margin, 3, job);
  if (vector) return kFilterOk;
  if (pixelSize == 1) {
    WithMargin(margin, [&](auto m) { RunKernel<decltype(m)::value, 1, kGreyOp<Op>>(job); });
  } else {
    WithMargin(margin, [&](auto m) { RunKernel<decltype(m)::value, 3, Op>(job); });
  }
  return kFilterOk;
}

template int16_t RunFilter<KernelOp::Smooth>(const KernelJob&, uint32_t);
template int16_t RunFilter<KernelOp::Sharpen>(const KernelJob&, uint32_t);
template int16_t RunFilter<KernelOp::SharpenLuma>(const KernelJob&, uint32_t);

}  // namespace qv
