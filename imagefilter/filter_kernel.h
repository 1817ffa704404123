// The one kernel behind both filters, generated per kernel size (margin M),
// pixel layout (P bytes per pixel) and operation.
//
// The rows of a strip form a run: the 2M context lines, then the strip's
// lines (for the last strip only the first lines - M of them, the last one
// repeated below). Output line i is centred on run line i + M. A ring of
// 2M + 1 lines holds the window; each line enters it once, with M edge pixels
// repeated on either side so that the inner loop needs no column checks.
//
// The weighted sum uses the symmetry of the classes: for every distance d the
// window rows -d and +d are added once per line (pairSums), and each class is
// then one lookup of a sum of four samples in its product table (two lookups
// for the eight-member classes). No multiplication per sample is left but
// the strength.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "filter_kernel_table.h"
#include "kernel_buffers.h"

namespace qv {

enum class KernelOp { Smooth, Sharpen, SharpenLuma };

struct KernelJob {
  const uint8_t* work;
  int32_t lines;
  int32_t width;
  size_t bytesPerLine;
  uint8_t* out;
  const uint8_t* context;
  bool last;
  KernelBuffers* buffers;
  int32_t strength;
  int32_t clipping;
  const uint16_t* lumaRed;
  const uint16_t* lumaGreen;
  const uint16_t* lumaBlue;
};

// Samples per pixel in the ring: the luminance form keeps one.
template <int P, KernelOp Op>
constexpr int RingSamples() {
  return Op == KernelOp::SharpenLuma ? 1 : P;
}

// A grey sample is its own luminance: on grey strips both unsharp forms are
// one kernel.
template <KernelOp Op>
constexpr KernelOp kGreyOp = Op == KernelOp::Smooth ? KernelOp::Smooth : KernelOp::Sharpen;

// Weighted sum of the window around sample x of the centre row; S is the
// distance in samples between neighbouring pixels.
template <int M, int S>
inline int32_t WeightedSum(const uint8_t* centre, uint16_t* const* pairs, size_t x,
                           int32_t* const* tables) {
  int32_t acc = tables[0][centre[x]];
  for (int b = 1; b <= M; ++b) {
    const uint16_t* vb = pairs[b - 1];
    // (0, b): straight up/down and left/right.
    acc += tables[KernelClassIndex(0, b)][vb[x] + centre[x - b * S] + centre[x + b * S]];
    // (b, b): the diagonals.
    acc += tables[KernelClassIndex(b, b)][vb[x - b * S] + vb[x + b * S]];
    for (int a = 1; a < b; ++a) {
      const uint16_t* va = pairs[a - 1];
      const int32_t* t = tables[KernelClassIndex(a, b)];
      acc += t[vb[x - a * S] + vb[x + a * S]] + t[va[x - b * S] + va[x + b * S]];
    }
  }
  return acc;
}

// Exact division of a weighted sum (below 2^22: 255 times a total of at most
// 14448) by the kernel total, as a multiplication: with magic = ceil(2^40 /
// total) the error stays below one part in 2^40 / 2^22 of a unit.
struct TotalDivider {
  uint64_t magic;
  explicit TotalDivider(int32_t total)
      : magic(((uint64_t{1} << 40) + static_cast<uint64_t>(total) - 1) / static_cast<uint64_t>(total)) {}
  int operator()(int32_t sum) const { return static_cast<int>((static_cast<uint64_t>(sum) * magic) >> 40); }
};

// The unsharp correction: the difference scaled by the strength (truncated
// toward zero) less the dead zone, or none inside it. Branch-free, since the
// sign of the difference is as good as random on real images.
inline int Correction(int centre, int blur, int32_t strength, int32_t clipping) {
  const int d = (centre - blur) * strength / 100;
  return d - std::max(-clipping, std::min(clipping, d));
}

// Clamps to 0..255 without branches (the compiler turns comparisons into
// jumps here, and corrections clamp often): a negative value is masked to 0,
// one above 255 is or-ed with all ones.
inline uint8_t Clamp255(int v) {
  v &= ~(v >> 31);
  return static_cast<uint8_t>((v | ((255 - v) >> 31)) & 255);
}

// The luminance of a line of colour pixels through the product tables.
struct TableLuma {
  static void Row(const KernelJob& job, const uint8_t* src, uint8_t* dst, int width) {
    for (int j = 0; j < width; ++j)
      dst[j] = static_cast<uint8_t>(
          (job.lumaBlue[src[3 * j]] + job.lumaGreen[src[3 * j + 1]] + job.lumaRed[src[3 * j + 2]]) >> 7);
  }
};

// The run of a strip's rows and the ring of window lines over it (see the
// top of this file), shared by the plain and the vector kernels. Each line
// enters the ring once, with M edge samples repeated on either side; Luma
// makes the luminance lines of the luminance form.
template <int M, int P, KernelOp Op, class Luma = TableLuma>
struct KernelRing {
  static constexpr int C = RingSamples<P, Op>();
  static constexpr int R = 2 * M + 1;
  const KernelJob& job;
  int readable;
  size_t rowSamples;
  // The luminance form keeps each line's colour bytes behind its samples:
  // the correction is added to them once the line is the centre, and in
  // place they would be overwritten by then.
  size_t colourBytes;
  // The last readable run line, which the last strip repeats below.
  int lastRunLine;

  explicit KernelRing(const KernelJob& j)
      : job(j),
        readable(j.last ? j.lines - M : j.lines),
        rowSamples(static_cast<size_t>(j.width + 2 * M) * C),
        colourBytes(Op == KernelOp::SharpenLuma ? static_cast<size_t>(j.width) * 3 : 0),
        lastRunLine(readable - 1 + 2 * M) {
    for (int k = 0; k < R; ++k) Fill(k);
  }

  void Fill(int k) {
    const int W = job.width;
    uint8_t* const* ring = job.buffers->ringLines;
    uint8_t* dst = ring[k % R];
    if (k > lastRunLine) {
      // Repeated from the ring, not from the strip: filtering in place has
      // written output over that line already.
      std::memcpy(dst, ring[lastRunLine % R], rowSamples + colourBytes);
      return;
    }
    const uint8_t* src = k < 2 * M ? job.context + static_cast<size_t>(k) * job.bytesPerLine
                                   : job.work + static_cast<size_t>(k - 2 * M) * job.bytesPerLine;
    if constexpr (Op == KernelOp::SharpenLuma) {
      Luma::Row(job, src, dst + M, W);
      std::memcpy(dst + rowSamples, src, colourBytes);
    } else {
      std::memcpy(dst + M * P, src, static_cast<size_t>(W) * P);
    }
    for (int e = 0; e < M; ++e)
      for (int ch = 0; ch < C; ++ch) {
        dst[e * C + ch] = dst[M * C + ch];
        dst[(M + W + e) * C + ch] = dst[(M + W - 1) * C + ch];
      }
  }

  // The window of output line i: rows[M + d] is the line d below its centre.
  void Window(int i, const uint8_t** rows) const {
    for (int d = -M; d <= M; ++d) rows[d + M] = job.buffers->ringLines[(i + M + d) % R];
  }

  // The colour bytes of a window's centre line (luminance form), as the
  // ring took them in.
  const uint8_t* Colour(const uint8_t* centre) const { return centre + rowSamples; }

  // After output line i: the line that left the window makes room for the
  // next one.
  void Advance(int i) {
    if (i < job.lines - 1) Fill(i + 2 * M + 1);
  }
};

template <int M, int P, KernelOp Op>
void RunKernel(const KernelJob& job) {
  using Ring = KernelRing<M, P, Op>;
  constexpr int C = Ring::C;
  constexpr int R = Ring::R;
  const int W = job.width;
  const int L = job.lines;
  const size_t B = job.bytesPerLine;
  // Local copies: the byte stores of the output could alias the buffers'
  // pointer arrays and would otherwise force a reload per sample.
  uint16_t* pairs[M];
  for (int d = 0; d < M; ++d) pairs[d] = job.buffers->pairSums[d];
  int32_t* tables[kKernelClasses];
  for (int k = 0; k < kKernelClasses; ++k) tables[k] = job.buffers->weightTables[k];
  const int32_t strength = job.strength;
  const int32_t clipping = job.clipping;
  const TotalDivider divide(job.buffers->total);
  const size_t rowSamples = static_cast<size_t>(W + 2 * M) * C;

  Ring ring(job);
  for (int i = 0; i < L; ++i) {
    const uint8_t* rows[R];
    ring.Window(i, rows);
    for (int d = 1; d <= M; ++d) {
      const uint8_t* up = rows[M - d];
      const uint8_t* down = rows[M + d];
      uint16_t* v = pairs[d - 1];
      for (size_t x = 0; x < rowSamples; ++x) v[x] = static_cast<uint16_t>(up[x] + down[x]);
    }
    const uint8_t* centre = rows[M];
    uint8_t* o = job.out + static_cast<size_t>(i) * B;
    const uint8_t* colour = Op == KernelOp::SharpenLuma ? ring.Colour(centre) : nullptr;

    for (int j = 0; j < W; ++j) {
      // A pixel within M of both side edges (lines narrower than 2M) is
      // copied unchanged.
      const bool filtered = j >= M || j + M < W;
      if constexpr (Op == KernelOp::SharpenLuma) {
        const uint8_t* px = colour + 3 * j;
        int correction = 0;
        if (filtered) {
          const size_t x = static_cast<size_t>(j + M);
          const int c = centre[x];
          const int blur = divide(WeightedSum<M, 1>(centre, pairs, x, tables));
          correction = Correction(c, blur, strength, clipping);
        }
        for (int ch = 0; ch < 3; ++ch) o[3 * j + ch] = Clamp255(px[ch] + correction);
      } else {
        for (int ch = 0; ch < P; ++ch) {
          const size_t x = static_cast<size_t>(j + M) * P + ch;
          const int c = centre[x];
          if (!filtered) {
            o[j * P + ch] = static_cast<uint8_t>(c);
            continue;
          }
          const int blur = divide(WeightedSum<M, P>(centre, pairs, x, tables));
          if constexpr (Op == KernelOp::Smooth)
            o[j * P + ch] = static_cast<uint8_t>(blur);
          else
            o[j * P + ch] = Clamp255(c + Correction(c, blur, strength, clipping));
        }
      }
    }
    ring.Advance(i);
  }
}

// Calls f with the margin as a compile-time constant (1 to 4).
template <class F>
void WithMargin(int margin, F&& f) {
  switch (margin) {
    case 1: f(std::integral_constant<int, 1>{}); break;
    case 2: f(std::integral_constant<int, 2>{}); break;
    case 3: f(std::integral_constant<int, 3>{}); break;
    default: f(std::integral_constant<int, 4>{}); break;
  }
}

// Checks a strip handed to a filter, makes its ring and runs the kernel of
// the radius's size and the strip's pixel layout.
template <KernelOp Op>
int16_t RunFilter(const KernelJob& job, uint32_t radius);

}  // namespace qv
