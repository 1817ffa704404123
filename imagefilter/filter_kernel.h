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

#include <cstddef>
#include <cstdint>
#include <cstring>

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

template <int M, int P, KernelOp Op>
void RunKernel(const KernelJob& job) {
  constexpr int C = RingSamples<P, Op>();
  constexpr int R = 2 * M + 1;
  const int W = job.width;
  const int L = job.lines;
  const size_t B = job.bytesPerLine;
  const int readable = job.last ? L - M : L;
  uint8_t* const* ring = job.buffers->ringLines;
  uint16_t* const* pairs = job.buffers->pairSums;
  int32_t* const* tables = job.buffers->weightTables;
  const int32_t total = job.buffers->total;
  const size_t rowSamples = static_cast<size_t>(W + 2 * M) * C;

  auto runLine = [&](int k) -> const uint8_t* {
    if (k < 2 * M) return job.context + static_cast<size_t>(k) * B;
    int w = k - 2 * M;
    if (w > readable - 1) w = readable - 1;
    return job.work + static_cast<size_t>(w) * B;
  };
  auto fill = [&](int k) {
    uint8_t* dst = ring[k % R];
    const uint8_t* src = runLine(k);
    if constexpr (Op == KernelOp::SharpenLuma) {
      for (int j = 0; j < W; ++j)
        dst[M + j] = static_cast<uint8_t>(
            (job.lumaBlue[src[3 * j]] + job.lumaGreen[src[3 * j + 1]] + job.lumaRed[src[3 * j + 2]]) >> 7);
    } else {
      std::memcpy(dst + M * P, src, static_cast<size_t>(W) * P);
    }
    for (int e = 0; e < M; ++e)
      for (int ch = 0; ch < C; ++ch) {
        dst[e * C + ch] = dst[M * C + ch];
        dst[(M + W + e) * C + ch] = dst[(M + W - 1) * C + ch];
      }
  };

  for (int k = 0; k < R; ++k) fill(k);
  for (int i = 0; i < L; ++i) {
    const uint8_t* rows[R];
    for (int d = -M; d <= M; ++d) rows[d + M] = ring[(i + M + d) % R];
    for (int d = 1; d <= M; ++d) {
      const uint8_t* up = rows[M - d];
      const uint8_t* down = rows[M + d];
      uint16_t* v = pairs[d - 1];
      for (size_t x = 0; x < rowSamples; ++x) v[x] = static_cast<uint16_t>(up[x] + down[x]);
    }
    const uint8_t* centre = rows[M];
    uint8_t* o = job.out + static_cast<size_t>(i) * B;
    // The colour bytes of the centre line; read before line i of `out` is
    // written, which keeps filtering in place sound.
    const uint8_t* colour = Op == KernelOp::SharpenLuma ? runLine(i + M) : nullptr;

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
          const int blur = WeightedSum<M, 1>(centre, pairs, x, tables) / total;
          const int d = (c - blur) * job.strength / 100;
          if (d > job.clipping)
            correction = d - job.clipping;
          else if (d < -job.clipping)
            correction = d + job.clipping;
        }
        for (int ch = 0; ch < 3; ++ch) {
          const int v = px[ch] + correction;
          o[3 * j + ch] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
        }
      } else {
        for (int ch = 0; ch < P; ++ch) {
          const size_t x = static_cast<size_t>(j + M) * P + ch;
          const int c = centre[x];
          if (!filtered) {
            o[j * P + ch] = static_cast<uint8_t>(c);
            continue;
          }
          const int blur = WeightedSum<M, P>(centre, pairs, x, tables) / total;
          if constexpr (Op == KernelOp::Smooth) {
            o[j * P + ch] = static_cast<uint8_t>(blur);
          } else {
            const int d = (c - blur) * job.strength / 100;
            int v = c;
            if (d > job.clipping)
              v += d - job.clipping;
            else if (d < -job.clipping)
              v += d + job.clipping;
            o[j * P + ch] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
          }
        }
      }
    }
    if (i < L - 1) fill(i + 2 * M + 1);
  }
}

// Checks a strip handed to a filter, makes its ring and runs the kernel of
// the radius's size and the strip's pixel layout.
template <KernelOp Op>
int16_t RunFilter(const KernelJob& job, uint32_t radius);

}  // namespace qv
