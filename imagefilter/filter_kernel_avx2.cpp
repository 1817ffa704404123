// The vector kernels on AVX2: sixteen 16-bit lanes. The 256-bit unpacks and
// packs work within each 128-bit half; an unpack followed by the pack of its
// results gives the lanes back in order, and the bytes of a pack are put in
// order with one permutation.
#include "filter_kernel_vector.h"

#if defined(__i386__) || defined(__x86_64__)
#include <immintrin.h>

#define QV_VECTOR __attribute__((target("avx2")))
#define QV_VECTOR_ENTRY __attribute__((target("avx2"), force_align_arg_pointer))

namespace qv {
namespace {

using Vec = __m256i;
#define QV_MM(op) _mm256_##op
#define QV_MM_SI(op) _mm256_##op##_si256

constexpr int kLanes = 16;

QV_VECTOR inline Vec Widen(const uint8_t* p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

QV_VECTOR inline void StoreBytes(uint8_t* p, Vec a, Vec b) {
  const Vec packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), _MM_SHUFFLE(3, 1, 2, 0));
  _mm256_storeu_si256(reinterpret_cast<Vec*>(p), packed);
}

#include "vector_colour_spread.h"

QV_VECTOR inline void CorrectColour(const uint8_t* colour, uint8_t* out, Vec first, Vec second) {
  CorrectSixteenPixels(colour, out, _mm256_castsi256_si128(first),
                       _mm256_extracti128_si256(first, 1));
  CorrectSixteenPixels(colour + 48, out + 48, _mm256_castsi256_si128(second),
                       _mm256_extracti128_si256(second, 1));
}

// The luminance of eight pixels at a time: their bytes gathered four to a
// 32-bit group (blue, green, red, zero), each group weighed 14, 76, 38 and
// summed in two steps (the pairs of a byte multiply-add, then neighbouring
// pairs), then shifted down by 7 as in TableLuma. The loads read 28 bytes
// from a pixel: the last pixels of a line are left to the tables.
struct VectorLuma {
  QV_VECTOR static void Row(const KernelJob& job, const uint8_t* src, uint8_t* dst, int width) {
    const __m128i groups = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i weights =
        _mm_setr_epi8(14, 76, 38, 0, 14, 76, 38, 0, 14, 76, 38, 0, 14, 76, 38, 0);
    int j = 0;
    for (; j + 10 <= width; j += 8) {
      const uint8_t* p = src + 3 * j;
      const __m128i first =
          _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), groups);
      const __m128i second =
          _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), groups);
      const __m128i sums =
          _mm_hadd_epi16(_mm_maddubs_epi16(first, weights), _mm_maddubs_epi16(second, weights));
      const __m128i luma = _mm_srli_epi16(sums, 7);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + j), _mm_packus_epi16(luma, luma));
    }
    TableLuma::Row(job, src + 3 * j, dst + j, width - j);
  }
};

#include "filter_kernel_vector_body.h"

}  // namespace

template <KernelOp Op>
void RunAvx2Kernel(int margin, int pixelSize, const KernelJob& job) {
  RunKernelFor<Op>(margin, pixelSize, job);
}

template void RunAvx2Kernel<KernelOp::Smooth>(int, int, const KernelJob&);
template void RunAvx2Kernel<KernelOp::Sharpen>(int, int, const KernelJob&);
template void RunAvx2Kernel<KernelOp::SharpenLuma>(int, int, const KernelJob&);

}  // namespace qv

#endif
