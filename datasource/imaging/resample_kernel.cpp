#include "resample_kernel.h"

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

template <int kSamples>
void MakeRows(ResampleState& state, int32_t inWidth, const uint8_t* const* rows,
              int32_t bandRows, int32_t outWidth, int32_t rowsToMake, uint8_t* out,
              int32_t outBytesPerLine, const ColumnTaps* columns, int32_t* mixed) {
  const ResampleWeights* table = ResampleWeightTable();
  const int32_t lineSamples = inWidth * kSamples;
  for (int32_t j = 0; j < rowsToMake; ++j) {
    const ResamplePlanStep v =
        VerticalPlan(j + state.rowsDone, state.inLines, state.outLines);
    // The plan keeps the source row inside the band or one row above it;
    // the clamp only guards the row table against a caller's miscount.
    const int32_t local = Clamp(v.position - state.rowsBefore, -1, bandRows - 1);
    const uint8_t* r0 = rows[local - 1 + 2];
    const uint8_t* r1 = rows[local + 2];
    const uint8_t* r2 = rows[local + 1 + 2];
    const uint8_t* r3 = rows[local + 2 + 2];
    const int16_t* w = table[v.entry].w;
    // Vertical pass over the whole line, then the horizontal taps read the
    // mixed samples; both stay exact integers until the final rounding.
    for (int32_t i = 0; i < lineSamples; ++i)
      mixed[i] = w[0] * r0[i] + w[1] * r1[i] + w[2] * r2[i] + w[3] * r3[i];
    uint8_t* dst = out + static_cast<int64_t>(j) * outBytesPerLine;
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
  auto* mixed = static_cast<int32_t*>(AllocZeroed(
      sizeof(int32_t) * static_cast<size_t>(inWidth) * static_cast<size_t>(bytesPerPixel)));
  if (!columns || !mixed) {
    FreeIfSet(columns);
    FreeIfSet(mixed);
    return 0;
  }
  const ResampleWeights* table = ResampleWeightTable();
  for (int32_t x = 0; x < outWidth; ++x) {
    const ResamplePlanStep h = HorizontalPlan(x, inWidth, outWidth);
    for (int k = 0; k < 4; ++k) {
      columns[x].offset[k] = Clamp(h.position - 1 + k, 0, inWidth - 1) * bytesPerPixel;
      columns[x].weight[k] = table[h.entry].w[k];
    }
  }
  if (bytesPerPixel == 3)
    MakeRows<3>(state, inWidth, rows, bandRows, outWidth, rowsToMake, out, outBytesPerLine,
                columns, mixed);
  else
    MakeRows<1>(state, inWidth, rows, bandRows, outWidth, rowsToMake, out, outBytesPerLine,
                columns, mixed);
  FreeIfSet(columns);
  FreeIfSet(mixed);
  state.rowsDone += rowsToMake;
  state.rowsBefore += bandRows;
  return 1;
}

}  // namespace qv
