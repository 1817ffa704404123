// Which implementation of the filter kernels runs. The plain kernels run on
// every processor; the vector kernels run where the processor has the
// instructions (SSE2, AVX2) and the system keeps the vector registers across
// task switches. All give the same bytes.
#pragma once

namespace qv {

enum class KernelPath { Plain, Sse2, Avx2 };

// The path the filters take: the widest one that can run here, unless a
// caller chose another.
KernelPath ActiveKernelPath();

// Whether the path can run here (the plain one always can).
bool KernelPathAvailable(KernelPath path);

// Chooses the path for every filter run after it (tests and benchmarks
// compare them). Asking for a path that cannot run here changes nothing and
// returns false.
bool UseKernelPath(KernelPath path);

// The system half of the SSE2 check: whether it saves the SSE registers of
// a thread (one file per platform). AVX2 needs no such question: the
// processor reports whether the system enabled the AVX registers.
bool SystemKeepsVectorRegisters();

}  // namespace qv
