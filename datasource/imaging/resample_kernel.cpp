#include "resample_kernel.h"

#include <cstring>

#include "filter_memory.h"
#include "resample_weights.h"

namespace qv {
namespace {

// Phase within a reduction band of the table, in sixteenths, or the cubic
// phase in sixty-fourths; `rest` is the remainder of the position division.
int32_t Phase(int64_t rest, int64_t span, int64_t steps) {
  return static_cast<int32_t>((span / 2 + rest * steps) / span);
}

int32_t ReductionBase(int64_t source, int64_t target) {
  // source and target are the spans (size - 1) of input and output.
  if (source < 2 * target) return kReduceBelow2Base;
  if (source < 3 * target) return kReduceBelow3Base;
  if (source < 4 * target) return kReduceBelow4Base;
  return kReduceAverage;
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

uint8_t ToSample(int32_t sum) {
  const int32_t v = (sum + 0x80000) >> 20;
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Position index x source / target and the entry for its remainder: the
// cubic phase when enlarging (or, across a line, at equal size), else the
// reduction band of the table with its phase in sixteenths.
ResamplePlanStep PlanStep(int32_t index, int64_t source, int64_t target, bool cubic) {
  const int64_t s = static_cast<int64_t>(index) * source;
  ResamplePlanStep step;
  step.position = static_cast<int32_t>(s / target);
  if (cubic) {
    step.entry = kCubicPhaseBase + Phase(s % target, target, 64);
  } else {
    const int32_t base = ReductionBase(source, target);
    step.entry = base == kReduceAverage ? base : base + Phase(s % target, target, 16);
  }
  return step;
}

// Output column plan of one call: the byte offsets of the four taps and
// their weights.
struct ColumnTaps {
  int32_t offset[4];
  int16_t weight[4];
};

// Every column's taps, the same steps as HorizontalPlan takes for each, but
// with the position's division stepped from column to column (a band's
// call plans a whole line of columns, and there are many bands).
void PlanColumns(int32_t inWidth, int32_t outWidth, int bytesPerPixel, ColumnTaps* columns) {
  const ResampleWeights* table = ResampleWeightTable();
  const int64_t target = outWidth - 1, source = inWidth - 1;
  const bool cubic = target >= source;
  const int32_t base = cubic ? kCubicPhaseBase : ReductionBase(source, target);
  const int64_t steps = cubic ? 64 : 16;
  const int64_t wholeStep = source / target, restStep = source % target;
  // Phases in 32 bits where the products fit them.
  const bool narrow = target < (int64_t{1} << 24);
  const uint32_t half = static_cast<uint32_t>(target / 2), span = static_cast<uint32_t>(target);
  int64_t position = 0, rest = 0;
  for (int32_t x = 0; x < outWidth; ++x) {
    int32_t entry = base;
    if (cubic || base != kReduceAverage) {
      entry += narrow ? static_cast<int32_t>(
                            (half + static_cast<uint32_t>(rest) * static_cast<uint32_t>(steps)) / span)
                      : Phase(rest, target, steps);
    }
    for (int k = 0; k < 4; ++k) {
      const int64_t at = position - 1 + k;
      columns[x].offset[k] =
          static_cast<int32_t>(at < 0 ? 0 : at > inWidth - 1 ? inWidth - 1 : at) * bytesPerPixel;
      columns[x].weight[k] = table[entry].w[k];
    }
    position += wholeStep;
    rest += restStep;
    if (rest >= target) {
      rest -= target;
      ++position;
    }
  }
}

// The vertical pass of one output row: the weighted sum of the four source
// rows for every sample of the line. Taps whose weight is 0 (every reduction
// by less than 3 has one or two, equal heights three) add nothing to the
// exact integer sums and are left out, so each row costs only its real taps.
void MixRows(const int16_t* w, const uint8_t* const* r, int32_t samples, int32_t* mixed) {
  // 16-bit weights: the products fit 16 x 16 -> 32-bit vector multiplies.
  int16_t wt[4];
  const uint8_t* rt[4];
  int n = 0;
  for (int k = 0; k < 4; ++k) {
    if (w[k] == 0) continue;
    wt[n] = w[k];
    rt[n] = r[k];
    ++n;
  }
  switch (n) {
    case 0:
      for (int32_t i = 0; i < samples; ++i) mixed[i] = 0;
      break;
    case 1: {
      const int16_t a = wt[0];
      const uint8_t* ra = rt[0];
      for (int32_t i = 0; i < samples; ++i) mixed[i] = a * ra[i];
      break;
    }
    case 2: {
      const int16_t a = wt[0], b = wt[1];
      const uint8_t *ra = rt[0], *rb = rt[1];
      for (int32_t i = 0; i < samples; ++i) mixed[i] = a * ra[i] + b * rb[i];
      break;
    }
    default: {
      for (int k = n; k < 4; ++k) {
        wt[k] = 0;
        rt[k] = rt[0];
      }
      const int16_t a = wt[0], b = wt[1], c = wt[2], d = wt[3];
      const uint8_t *ra = rt[0], *rb = rt[1], *rc = rt[2], *rd = rt[3];
      for (int32_t i = 0; i < samples; ++i)
        mixed[i] = a * ra[i] + b * rb[i] + c * rc[i] + d * rd[i];
      break;
    }
  }
}

// The horizontal pass of one output row from the mixed samples. When no
// column weighs its outer taps (reductions by less than 2, the scans
// de-screening makes), only the two inner taps are read.
template <int kSamples>
void SpreadColumns(const int32_t* mixed, const ColumnTaps* columns, int32_t outWidth,
                   bool innerTapsOnly, uint8_t* dst) {
  if (innerTapsOnly) {
    for (int32_t x = 0; x < outWidth; ++x) {
      const ColumnTaps& c = columns[x];
      const int32_t a = c.weight[1], b = c.weight[2];
      const int32_t* m1 = mixed + c.offset[1];
      const int32_t* m2 = mixed + c.offset[2];
      for (int s = 0; s < kSamples; ++s) dst[x * kSamples + s] = ToSample(a * m1[s] + b * m2[s]);
    }
    return;
  }
  for (int32_t x = 0; x < outWidth; ++x) {
    const ColumnTaps& c = columns[x];
    for (int s = 0; s < kSamples; ++s) {
      const int32_t sum = c.weight[0] * mixed[c.offset[0] + s] +
                          c.weight[1] * mixed[c.offset[1] + s] +
                          c.weight[2] * mixed[c.offset[2] + s] +
                          c.weight[3] * mixed[c.offset[3] + s];
      dst[x * kSamples + s] = ToSample(sum);
    }
  }
}

// Reductions by less than 2 (the scans de-screening makes) weigh two inner
// taps in multiples of 64 that add up to 1024, across and down. Written as
// sixty-fourths k (adding up to 16), each output sample is 4096 x t with
// t = sum of k_across x (sum of k_down x sample) <= 16 x 16 x 255 = 65280,
// and its rounding (4096 t + 2^19) >> 20 is (t + 128) >> 8: the whole
// kernel fits 16-bit integers, with exactly the same result.
bool InnerSixtyFourths(const int16_t* w) {
  return w[0] == 0 && w[3] == 0 && w[1] >= 0 && w[2] >= 0 && w[1] % 64 == 0 && w[2] % 64 == 0;
}

// One output row of the 16-bit kernel. mixed holds the line's samples
// mixed down (at most 4080 each) and four spare entries past them.
template <int kSamples>
void SpreadSixtyFourths(const uint16_t* mixed, const ColumnTaps* columns, int32_t outWidth,
                        uint8_t* dst) {
  for (int32_t x = 0; x < outWidth; ++x) {
    const ColumnTaps& c = columns[x];
    const uint32_t a = static_cast<uint32_t>(c.weight[1]) >> 6;
    const uint32_t b = static_cast<uint32_t>(c.weight[2]) >> 6;
    if (kSamples == 1) {
      dst[x] = static_cast<uint8_t>((a * mixed[c.offset[1]] + b * mixed[c.offset[2]] + 128) >> 8);
    } else {
      // The pixel's three samples as 16-bit lanes of one 64-bit word (the
      // fourth lane is the next pixel's, and what becomes of it is
      // dropped): no lane's sum passes 65408, so none carries into the
      // next and one multiplication per tap weighs all three.
      uint64_t p, q;
      std::memcpy(&p, mixed + c.offset[1], sizeof p);
      std::memcpy(&q, mixed + c.offset[2], sizeof q);
      const uint64_t t = p * a + q * b + 0x0080008000800080ull;
      uint8_t* o = dst + x * 3;
      o[0] = static_cast<uint8_t>(t >> 8);
      o[1] = static_cast<uint8_t>(t >> 24);
      o[2] = static_cast<uint8_t>(t >> 40);
    }
  }
}

// Whether every column of the call and every row it makes take the 16-bit
// kernel.
bool TakesSixtyFourths(const ResampleState& state, const ColumnTaps* columns, int32_t outWidth,
                       int32_t rowsToMake) {
  const ResampleWeights* table = ResampleWeightTable();
  for (int32_t x = 0; x < outWidth; ++x)
    if (!InnerSixtyFourths(columns[x].weight)) return false;
  for (int32_t j = 0; j < rowsToMake; ++j) {
    const ResamplePlanStep v = VerticalPlan(j + state.rowsDone, state.inLines, state.outLines);
    if (!InnerSixtyFourths(table[v.entry].w)) return false;
  }
  return true;
}

// The vertical plan of the call's output row j and its four source rows.
ResamplePlanStep SourceRows(const ResampleState& state, const uint8_t* const* rows,
                            int32_t bandRows, int32_t j, const uint8_t* r[4]) {
  const ResamplePlanStep v = VerticalPlan(j + state.rowsDone, state.inLines, state.outLines);
  // The plan keeps the source row inside the band or one row above it; the
  // clamp only guards the row table against a caller's miscount.
  const int32_t local = Clamp(v.position - state.rowsBefore, -1, bandRows - 1);
  for (int k = 0; k < 4; ++k) r[k] = rows[local - 1 + k + 2];
  return v;
}

// What one ResampleRows call makes: rowsToMake rows of outWidth pixels at
// out, from a band of bandRows rows of inWidth pixels, with the columns'
// taps planned.
struct RowsCall {
  const ResampleState& state;
  int32_t inWidth;
  const uint8_t* const* rows;
  int32_t bandRows, outWidth, rowsToMake;
  uint8_t* out;
  int32_t outBytesPerLine;
  const ColumnTaps* columns;
};

template <int kSamples>
void MakeRowsSixtyFourths(const RowsCall& c, uint16_t* mixed) {
  const ResampleWeights* table = ResampleWeightTable();
  const int32_t lineSamples = c.inWidth * kSamples;
  for (int32_t j = 0; j < c.rowsToMake; ++j) {
    const uint8_t* r[4];
    const ResamplePlanStep v = SourceRows(c.state, c.rows, c.bandRows, j, r);
    const uint8_t* r1 = r[1];
    const uint8_t* r2 = r[2];
    // Sixteen-bit weights and sums (at most 4080): 16-bit vector multiplies.
    const uint16_t a = static_cast<uint16_t>(table[v.entry].w[1] >> 6);
    const uint16_t b = static_cast<uint16_t>(table[v.entry].w[2] >> 6);
    for (int32_t i = 0; i < lineSamples; ++i)
      mixed[i] = static_cast<uint16_t>(a * r1[i] + b * r2[i]);
    SpreadSixtyFourths<kSamples>(mixed, c.columns, c.outWidth,
                                 c.out + static_cast<int64_t>(j) * c.outBytesPerLine);
  }
}

template <int kSamples>
void MakeRows(const RowsCall& c, int32_t* mixed) {
  const ResampleWeights* table = ResampleWeightTable();
  const int32_t lineSamples = c.inWidth * kSamples;
  bool innerTapsOnly = true;
  for (int32_t x = 0; x < c.outWidth && innerTapsOnly; ++x)
    innerTapsOnly = c.columns[x].weight[0] == 0 && c.columns[x].weight[3] == 0;
  for (int32_t j = 0; j < c.rowsToMake; ++j) {
    const uint8_t* r[4];
    const ResamplePlanStep v = SourceRows(c.state, c.rows, c.bandRows, j, r);
    // Vertical pass over the whole line, then the horizontal taps read the
    // mixed samples; both stay exact integers until the final rounding.
    MixRows(table[v.entry].w, r, lineSamples, mixed);
    SpreadColumns<kSamples>(mixed, c.columns, c.outWidth, innerTapsOnly,
                            c.out + static_cast<int64_t>(j) * c.outBytesPerLine);
  }
}

}  // namespace

ResamplePlanStep HorizontalPlan(int32_t j, int32_t inWidth, int32_t outWidth) {
  const int64_t e = outWidth - 1;
  const int64_t f = inWidth - 1;
  return PlanStep(j, f, e, e >= f);
}

ResamplePlanStep VerticalPlan(int32_t r, int32_t inLines, int32_t outLines) {
  // Equal heights take the first reduction entry, (0, 1024, 0, 0): a copy.
  const int64_t m = inLines - 1;
  const int64_t o = outLines - 1;
  return PlanStep(r, m, o, m < o);
}

int ResampleRows(ResampleState& state, int bytesPerPixel, int32_t inWidth,
                 const uint8_t* const* rows, int32_t bandRows, int32_t outWidth,
                 int32_t rowsToMake, uint8_t* out, int32_t outBytesPerLine) {
  auto* columns = static_cast<ColumnTaps*>(
      AllocZeroed(sizeof(ColumnTaps) * static_cast<size_t>(outWidth)));
  if (!columns) return 0;
  PlanColumns(inWidth, outWidth, bytesPerPixel, columns);
  const size_t lineSamples = static_cast<size_t>(inWidth) * static_cast<size_t>(bytesPerPixel);
  const bool narrow = TakesSixtyFourths(state, columns, outWidth, rowsToMake);
  // The 16-bit kernel reads four samples at a time from a pixel's first:
  // four spare entries past the line.
  void* mixed = AllocZeroed(narrow ? sizeof(uint16_t) * (lineSamples + 4)
                                   : sizeof(int32_t) * lineSamples);
  if (!mixed) {
    FreeIfSet(columns);
    return 0;
  }
  auto* m16 = static_cast<uint16_t*>(mixed);
  auto* m32 = static_cast<int32_t*>(mixed);
  const RowsCall call{state,      inWidth, rows, bandRows, outWidth, rowsToMake,
                      out,        outBytesPerLine, columns};
  if (narrow && bytesPerPixel == 3)
    MakeRowsSixtyFourths<3>(call, m16);
  else if (narrow)
    MakeRowsSixtyFourths<1>(call, m16);
  else if (bytesPerPixel == 3)
    MakeRows<3>(call, m32);
  else
    MakeRows<1>(call, m32);
  FreeIfSet(columns);
  FreeIfSet(mixed);
  state.rowsDone += rowsToMake;
  state.rowsBefore += bandRows;
  return 1;
}

}  // namespace qv
