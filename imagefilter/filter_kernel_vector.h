// The kernels of filter_kernel.h on vectors of 16-bit lanes, for processors
// that have SSE2 or AVX2 (see kernel_path.h): same ring, same edges, same
// integer results. The kernels are written once (filter_kernel_vector_body.h)
// and compiled for each instruction set.
#pragma once

#include "filter_kernel.h"

namespace qv {

// Runs the vector kernel of the active path, the margin and the pixel size
// when it can take the job (a vector path chosen; lines at least 2 * margin
// pixels wide, so that every pixel is filtered; unsharp parameters within
// their checked ranges) and returns true; otherwise returns false and
// touches nothing. On grey strips Op is Smooth or Sharpen.
template <KernelOp Op>
bool RunVectorKernel(int margin, int pixelSize, const KernelJob& job);

// The kernels of each instruction set, for jobs RunVectorKernel accepted.
template <KernelOp Op>
void RunSse2Kernel(int margin, int pixelSize, const KernelJob& job);
template <KernelOp Op>
void RunAvx2Kernel(int margin, int pixelSize, const KernelJob& job);

}  // namespace qv
