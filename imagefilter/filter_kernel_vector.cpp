/*
 * Chooses the instruction set per job at run time; each refusal comes before a kernel starts, so
 * the caller can still run another on the same job.
 */
#include "filter_kernel_vector.h"

#include "kernel_path.h"

namespace qv {

template <KernelOp Op>
bool RunVectorKernel(int margin, int pixelSize, const KernelJob& job) {
  const KernelPath path = ActiveKernelPath();
  if (path == KernelPath::Plain) return false;
  // EnsureRing allocates centreWide last, so null here means the line buffers are incomplete.
  if (job.width < 2 * margin || !job.buffers->centreWide) return false;
  // The 16-bit correction holds strengths to 500 and dead zones to 255.
  if (Op != KernelOp::Smooth &&
      (job.strength < 0 || job.strength > 500 || job.clipping < 0 || job.clipping > 255))
    return false;
#if defined(__i386__) || defined(__x86_64__)
  if (path == KernelPath::Avx2)
    RunAvx2Kernel<Op>(margin, pixelSize, job);
  else
    RunSse2Kernel<Op>(margin, pixelSize, job);
  return true;
#else
  return false;  // no vector kernels for this processor
#endif
}

// The template body is visible only in this file, so callers elsewhere link against these
// instantiations.
template bool RunVectorKernel<KernelOp::Smooth>(int, int, const KernelJob&);
template bool RunVectorKernel<KernelOp::Sharpen>(int, int, const KernelJob&);
template bool RunVectorKernel<KernelOp::SharpenLuma>(int, int, const KernelJob&);

}  // namespace qv
