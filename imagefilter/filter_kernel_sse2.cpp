// The vector kernels on SSE2: eight 16-bit lanes.
#include "filter_kernel_vector.h"

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>

// The only SSE2 code of the 32-bit build, whose other code runs on
// processors without it. The entry points realign the stack: Windows keeps
// 32-bit stacks only four-byte aligned.
#define QV_VECTOR __attribute__((target("sse2")))
#define QV_VECTOR_ENTRY __attribute__((target("sse2"), force_align_arg_pointer))

namespace qv {
namespace {

using Vec = __m128i;
#define QV_MM(op) _mm_##op
#define QV_MM_SI(op) _mm_##op##_si128

constexpr int kLanes = 8;

QV_VECTOR inline Vec Widen(const uint8_t* p) {
  return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const Vec*>(p)), _mm_setzero_si128());
}

// Two vectors of samples as 16 bytes, clamped to 0..255.
QV_VECTOR inline void StoreBytes(uint8_t* p, Vec a, Vec b) {
  _mm_storeu_si128(reinterpret_cast<Vec*>(p), _mm_packus_epi16(a, b));
}

#include "vector_colour_spread.h"

QV_VECTOR inline void CorrectColour(const uint8_t* colour, uint8_t* out, Vec first, Vec second) {
  CorrectSixteenPixels(colour, out, first, second);
}

// SSE2 has no byte shuffles to gather the three bytes of a pixel: the
// tables of the plain kernels.
using VectorLuma = TableLuma;

#include "filter_kernel_vector_body.h"

}  // namespace

template <KernelOp Op>
void RunSse2Kernel(int margin, int pixelSize, const KernelJob& job) {
  RunKernelFor<Op>(margin, pixelSize, job);
}

template void RunSse2Kernel<KernelOp::Smooth>(int, int, const KernelJob&);
template void RunSse2Kernel<KernelOp::Sharpen>(int, int, const KernelJob&);
template void RunSse2Kernel<KernelOp::SharpenLuma>(int, int, const KernelJob&);

}  // namespace qv

#endif
