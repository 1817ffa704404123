// The vector kernels, written once over a vector of 16-bit lanes. Included
// by filter_kernel_sse2.cpp and filter_kernel_avx2.cpp inside an anonymous
// namespace, after they define for their instruction set:
//   QV_VECTOR        the target attribute of every function here
//   QV_VECTOR_ENTRY  the same for the kernels' entry points
//   QV_MM, QV_MM_SI  the spelling of the set's intrinsics (below)
//   Vec, kLanes      the vector type and its number of 16-bit lanes
//   Widen            kLanes bytes into 16-bit lanes
//   StoreBytes       two vectors as 2 kLanes bytes, clamped to 0..255
//   CorrectColour    2 kLanes pixels' corrections added to their colour
//   VectorLuma       the luminance lines (as TableLuma in filter_kernel.h)
//
// Per window line the vertical pair sums (row -d plus row +d) and the centre
// are widened to 16 bits once; a class sum is then two or four shifted loads
// of those added (at most 8 x 255, so 16 bits hold it), and pairs of classes
// are weighted and added into 32 bits with one multiply-add.

// The wrappers both instruction sets spell alike: QV_MM(op) names the
// intrinsic of the set's width, QV_MM_SI(op) its whole-register form.
QV_VECTOR inline Vec Load(const uint16_t* p) {
  return QV_MM_SI(loadu)(reinterpret_cast<const Vec*>(p));
}
QV_VECTOR inline void Store(uint16_t* p, Vec v) { QV_MM_SI(storeu)(reinterpret_cast<Vec*>(p), v); }
QV_VECTOR inline Vec Add(Vec a, Vec b) { return QV_MM(add_epi16)(a, b); }
QV_VECTOR inline Vec Sub(Vec a, Vec b) { return QV_MM(sub_epi16)(a, b); }
QV_VECTOR inline Vec Xor(Vec a, Vec b) { return QV_MM_SI(xor)(a, b); }
QV_VECTOR inline Vec SignOf(Vec a) { return QV_MM(srai_epi16)(a, 15); }
QV_VECTOR inline Vec MulHigh(Vec a, Vec b) { return QV_MM(mulhi_epu16)(a, b); }
QV_VECTOR inline Vec MulLow(Vec a, Vec b) { return QV_MM(mullo_epi16)(a, b); }
QV_VECTOR inline Vec SubSat(Vec a, Vec b) { return QV_MM(subs_epu16)(a, b); }
QV_VECTOR inline Vec Splat(int16_t v) { return QV_MM(set1_epi16)(v); }
QV_VECTOR inline Vec Splat32(int32_t v) { return QV_MM(set1_epi32)(v); }

// lo and hi gain a x wa + b x wb for the lanes' 32-bit pairs.
QV_VECTOR inline void MulAddPair(Vec a, Vec b, Vec w, Vec& lo, Vec& hi) {
  lo = QV_MM(add_epi32)(lo, QV_MM(madd_epi16)(QV_MM(unpacklo_epi16)(a, b), w));
  hi = QV_MM(add_epi32)(hi, QV_MM(madd_epi16)(QV_MM(unpackhi_epi16)(a, b), w));
}

// The 32-bit sums times the factor, truncated, back in 16-bit lanes.
QV_VECTOR inline Vec DivideTotals(Vec lo, Vec hi, float factor) {
  const auto f = QV_MM(set1_ps)(factor);
  return QV_MM(packs_epi32)(QV_MM(cvttps_epi32)(QV_MM(mul_ps)(QV_MM(cvtepi32_ps)(lo), f)),
                            QV_MM(cvttps_epi32)(QV_MM(mul_ps)(QV_MM(cvtepi32_ps)(hi), f)));
}

// The window's centre widened and its vertical pair sums, over whole
// vectors: the lines carry the slack for the last one.
template <int M>
QV_VECTOR void WidenWindow(const uint8_t* const* rows, uint16_t* centre, uint16_t* const* pairs,
                           size_t samples) {
  for (size_t x = 0; x < samples; x += kLanes) {
    Store(centre + x, Widen(rows[M] + x));
#pragma GCC unroll 4
    for (int d = 1; d <= M; ++d)
      Store(pairs[d - 1] + x, Add(Widen(rows[M - d] + x), Widen(rows[M + d] + x)));
  }
}

// What stays fixed over a strip: the class weights, doubled, in pairs for
// the multiply-adds (see Blur), half the reciprocal of the total and the
// unsharp parameters.
struct VectorConstants {
  Vec weightPairs[(kKernelClasses + 1) / 2];
  float halfInverseTotal;
  Vec strengthHundreds;  // strength / 100
  Vec restMultiplier;    // ceil((strength % 100) x 2^16 / 100)
  Vec clipping;
};

QV_VECTOR void MakeConstants(const KernelJob& job, VectorConstants& k) {
  int weights[kKernelClasses + 1] = {};
  // A product table holds s x weight at s; its entry 1 is the weight.
  for (int c = 0; c < kKernelClasses; ++c)
    if (job.buffers->weightTables[c]) weights[c] = 2 * job.buffers->weightTables[c][1];
  for (int p = 0; p < (kKernelClasses + 1) / 2; ++p)
    k.weightPairs[p] = Splat32(static_cast<int32_t>(
        (static_cast<uint32_t>(weights[2 * p + 1]) << 16) | static_cast<uint16_t>(weights[2 * p])));
  // Divided in the vector unit: one rounding to single precision, as the
  // error bound in Blur assumes (x87 code would round twice).
  k.halfInverseTotal = _mm_cvtss_f32(
      _mm_div_ss(_mm_set_ss(0.5f), _mm_set_ss(static_cast<float>(job.buffers->total))));
  const int rest = job.strength % 100;
  k.strengthHundreds = Splat(static_cast<int16_t>(job.strength / 100));
  k.restMultiplier = Splat(static_cast<int16_t>((rest * 65536 + 99) / 100));
  k.clipping = Splat(static_cast<int16_t>(job.clipping));
}

// The blur of kLanes samples from ring index x: floor(weighted sum / total).
//
// The multiply-adds give 2s + 1 for the weighted sum s (doubled weights, and
// a one with weight one in the spare slot of an odd number of classes, or
// added): an integer below 2^23, exact in single precision. Two roundings
// (of 1 / (2 total) and of the product) leave a relative error below 2^-23,
// under 3.05e-5 for quotients up to 255.5; the true quotient (s + 0.5) /
// total lies at least 0.5 / total >= 3.46e-5 (total at most 14448) inside
// an integer interval, so truncation finds the exact floor of s / total.
template <int M, int S>
QV_VECTOR __attribute__((always_inline)) inline Vec Blur(const uint16_t* centre,
                                                         uint16_t* const* pairs, size_t x,
                                                         const VectorConstants& k) {
  constexpr int n = (M + 1) * (M + 2) / 2;
  Vec sums[n + 1];
  sums[0] = Load(centre + x);
#pragma GCC unroll 4
  for (int b = 1; b <= M; ++b) {
    const uint16_t* vb = pairs[b - 1];
    sums[KernelClassIndex(0, b)] =
        Add(Load(vb + x), Add(Load(centre + x - b * S), Load(centre + x + b * S)));
    sums[KernelClassIndex(b, b)] = Add(Load(vb + x - b * S), Load(vb + x + b * S));
#pragma GCC unroll 4
    for (int a = 1; a < b; ++a) {
      const uint16_t* va = pairs[a - 1];
      sums[KernelClassIndex(a, b)] = Add(Add(Load(vb + x - a * S), Load(vb + x + a * S)),
                                         Add(Load(va + x - b * S), Load(va + x + b * S)));
    }
  }
  // The spare slot pairs a one with the last class; its weight there is 1.
  sums[n] = Splat(1);
  Vec lo = Splat32(n % 2 ? 0 : 1);
  Vec hi = lo;
#pragma GCC unroll 8
  for (int c = 0; c < n; c += 2) {
    const Vec w = c + 1 == n ? Add(k.weightPairs[c / 2], Splat32(1 << 16)) : k.weightPairs[c / 2];
    MulAddPair(sums[c], sums[c + 1], w, lo, hi);
  }
  return DivideTotals(lo, hi, k.halfInverseTotal);
}

// The unsharp correction of kLanes samples, as Correction() computes it, on
// magnitudes: with a = |c - blur| and strength = 100 q + r, the scaled
// difference truncated toward zero has the magnitude a q + floor(a r / 100),
// and floor(a r / 100) = (a x ceil(r x 2^16 / 100)) >> 16 for a <= 255 (the
// multiplier's excess stays below 255 / 2^16 < 1 / 100). The dead zone is a
// saturating subtraction of the clipping; the sign goes back on last.
QV_VECTOR __attribute__((always_inline)) inline Vec CorrectionOf(Vec centre, Vec blur,
                                                                 const VectorConstants& k) {
  const Vec diff = Sub(centre, blur);
  const Vec sign = SignOf(diff);
  const Vec a = Sub(Xor(diff, sign), sign);
  const Vec scaled = Add(MulHigh(a, k.restMultiplier), MulLow(a, k.strengthHundreds));
  const Vec beyond = SubSat(scaled, k.clipping);
  return Sub(Xor(beyond, sign), sign);
}

template <int M, int P, KernelOp Op>
QV_VECTOR_ENTRY void RunVector(const KernelJob& job) {
  using Ring = KernelRing<M, P, Op, VectorLuma>;
  constexpr int C = Ring::C;
  constexpr int R = Ring::R;
  constexpr int kStep = 2 * kLanes;
  const int W = job.width;
  const size_t B = job.bytesPerLine;
  uint16_t* pairs[M];
  for (int d = 0; d < M; ++d) pairs[d] = job.buffers->pairSums[d];
  uint16_t* const centre = job.buffers->centreWide;
  VectorConstants k;
  MakeConstants(job, k);
  const size_t rowSamples = static_cast<size_t>(W + 2 * M) * C;
  const int n = W * C;  // samples of a line (pixels in the luminance form)

  Ring ring(job);
  for (int i = 0; i < job.lines; ++i) {
    const uint8_t* rows[R];
    ring.Window(i, rows);
    WidenWindow<M>(rows, centre, pairs, rowSamples);
    uint8_t* o = job.out + static_cast<size_t>(i) * B;
    const uint8_t* colour = Op == KernelOp::SharpenLuma ? ring.Colour(rows[M]) : nullptr;
    for (int j = 0; j < n; j += kStep) {
      const size_t x = static_cast<size_t>(M * C + j);
      const Vec first = Blur<M, C>(centre, pairs, x, k);
      const Vec second = Blur<M, C>(centre, pairs, x + kLanes, k);
      const int count = n - j < kStep ? n - j : kStep;
      if constexpr (Op == KernelOp::SharpenLuma) {
        const Vec c1 = CorrectionOf(Load(centre + x), first, k);
        const Vec c2 = CorrectionOf(Load(centre + x + kLanes), second, k);
        if (count == kStep) {
          CorrectColour(colour + 3 * j, o + 3 * j, c1, c2);
        } else {
          int16_t part[kStep];
          Store(reinterpret_cast<uint16_t*>(part), c1);
          Store(reinterpret_cast<uint16_t*>(part + kLanes), c2);
          for (int p = 0; p < count; ++p)
            for (int ch = 0; ch < 3; ++ch)
              o[3 * (j + p) + ch] = Clamp255(colour[3 * (j + p) + ch] + part[p]);
        }
      } else {
        Vec a = first, b = second;
        if constexpr (Op == KernelOp::Sharpen) {
          const Vec c1 = Load(centre + x);
          const Vec c2 = Load(centre + x + kLanes);
          a = Add(c1, CorrectionOf(c1, first, k));
          b = Add(c2, CorrectionOf(c2, second, k));
        }
        if (count == kStep) {
          StoreBytes(o + j, a, b);
        } else {
          uint8_t part[kStep];
          StoreBytes(part, a, b);
          std::memcpy(o + j, part, static_cast<size_t>(count));
        }
      }
    }
    ring.Advance(i);
  }
}

// The kernel of the margin and pixel size (the caller has checked the job).
template <KernelOp Op>
void RunKernelFor(int margin, int pixelSize, const KernelJob& job) {
  if (pixelSize == 1)
    WithMargin(margin, [&](auto m) { RunVector<decltype(m)::value, 1, Op>(job); });
  else
    WithMargin(margin, [&](auto m) { RunVector<decltype(m)::value, 3, Op>(job); });
}
