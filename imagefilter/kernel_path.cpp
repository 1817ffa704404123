#include "kernel_path.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace qv {

namespace {

#if defined(__i386__) || defined(__x86_64__)
bool ProcessorHasSse2() {
#if defined(__x86_64__)
  return true;
#else
  // __get_cpuid also copes with processors without the CPUID instruction.
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  return (edx & bit_SSE2) != 0;
#endif
}

// AVX2 in the processor, and the AVX state enabled by the system (XSAVE on
// and the SSE and AVX halves of the registers in XCR0).
bool ProcessorAndSystemHaveAvx2() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  if (!(ecx & bit_OSXSAVE) || !(ecx & bit_AVX)) return false;
  unsigned xcr0 = 0, xcr0High = 0;
  __asm__ volatile("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0));
  if ((xcr0 & 6) != 6) return false;
  if (__get_cpuid_max(0, nullptr) < 7) return false;
  __cpuid_count(7, 0, eax, ebx, ecx, edx);
  return (ebx & bit_AVX2) != 0;
}

KernelPath Widest() {
  if (!ProcessorHasSse2() || !SystemKeepsVectorRegisters()) return KernelPath::Plain;
  return ProcessorAndSystemHaveAvx2() ? KernelPath::Avx2 : KernelPath::Sse2;
}
#else
KernelPath Widest() { return KernelPath::Plain; }
#endif

KernelPath WidestHere() {
  static const KernelPath widest = Widest();
  return widest;
}

bool chosenByCaller = false;
KernelPath chosen = KernelPath::Plain;

}  // namespace

bool KernelPathAvailable(KernelPath path) {
  return static_cast<int>(path) <= static_cast<int>(WidestHere());
}

KernelPath ActiveKernelPath() { return chosenByCaller ? chosen : WidestHere(); }

bool UseKernelPath(KernelPath path) {
  if (!KernelPathAvailable(path)) return false;
  chosen = path;
  chosenByCaller = true;
  return true;
}

}  // namespace qv
