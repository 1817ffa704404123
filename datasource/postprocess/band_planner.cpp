#include "band_planner.h"

namespace qv {

namespace {

// One strip filter stage: the first band gives its lines less the margin,
// a middle band as many, the last band its lines plus the margin; the whole
// image in one band as many as it brings. The first band must bring the
// context and one line more, a middle band the context it carries on.
bool StripStage(int margin, int64_t height, int64_t& received, int64_t lines, int64_t* out) {
  if (margin < 0) {
    *out = lines;
    received += lines;
    return true;
  }
  const int64_t context = 2 * margin;
  const bool first = received == 0;
  const bool last = received + lines == height;
  if (lines < 1 || received + lines > height) return false;
  if (first && lines < context + 1) return false;
  if (!first && !last && lines < context) return false;
  *out = first && last ? lines : first ? lines - margin : last ? lines + margin : lines;
  received += lines;
  return true;
}

}  // namespace

BandPlanner::BandPlanner(const PipelineShape& shape) : shape_(shape) {}

bool BandPlanner::Simulate(Counters& c, int64_t n, int64_t* out, int64_t* resampled) const {
  const int64_t inH = shape_.inputHeight;
  int64_t lines = n;
  if (!StripStage(shape_.smoothingMargin, inH, c.smoothing.received, lines, &lines)) return false;
  if (!StripStage(shape_.sharpeningMargin, inH, c.sharpening.received, lines, &lines))
    return false;
  if (shape_.resampling) {
    // The resampler's vertical mapping: after N accounted input lines it has
    // made (N - 1) * (outH - 1) / (inH - 1) + 1 rows. The first band holds
    // back two lines, the last releases them.
    const int64_t outH = shape_.outputHeight;
    if (inH < 2 || outH < 2 || lines < 1 || c.resamplerReceived + lines > inH) return false;
    const bool first = c.resamplerReceived == 0;
    const bool last = c.resamplerReceived + lines == inH;
    int64_t made;
    if (first && last) {
      made = outH;
      c.resamplerCounted = inH;
    } else {
      int64_t accounted;
      if (first) {
        if (lines < shape_.resamplerMinimumLines) return false;
        accounted = lines - 2;
      } else {
        accounted = last ? lines + 2 : lines;
      }
      if (accounted < 2) return false;
      const int64_t counted = c.resamplerCounted + accounted;
      const int64_t after = (counted - 1) * (outH - 1) / (inH - 1) + 1;
      const int64_t rows = after - c.resamplerDone;
      if (rows < (last ? 1 : 2)) return false;
      const int64_t remaining = outH - c.resamplerDone;
      made = rows < remaining ? rows : remaining;
      c.resamplerCounted = counted;
    }
    c.resamplerReceived += lines;
    c.resamplerDone += made;
    lines = made;
  }
  if (resampled) *resampled = lines;
  const int64_t unsharpHeight = shape_.resampling ? shape_.outputHeight : inH;
  if (!StripStage(shape_.unsharpMargin, unsharpHeight, c.unsharp.received, lines, &lines))
    return false;
  *out = lines;
  return true;
}

bool BandPlanner::Fits(int64_t n, int64_t* out) const {
  Counters trial = counters_;
  return Simulate(trial, n, out, nullptr);
}

bool BandPlanner::ImageWorkable() const {
  if (shape_.inputHeight < 1 || shape_.outputHeight < 1) return false;
  Counters fresh;
  int64_t out = 0;
  return Simulate(fresh, shape_.inputHeight, &out, nullptr) && out == shape_.outputHeight;
}

bool BandPlanner::Next(int32_t capacity, BandPlan* plan) {
  if (Complete() || capacity < 1) return false;
  const int64_t remaining = static_cast<int64_t>(shape_.inputHeight) - handed_;
  int64_t out = 0;
  // Every stage's limits are lower bounds, and the last band is always
  // workable, so the workable bands are n >= smallest; the output grows with n.
  int64_t lo = 1, hi = remaining;
  while (lo < hi) {
    const int64_t mid = lo + (hi - lo) / 2;
    if (Fits(mid, &out)) hi = mid; else lo = mid + 1;
  }
  const int64_t smallest = lo;
  if (!Fits(smallest, &out)) return false;
  int64_t chosen = smallest;
  if (out > capacity) {
    plan->viaCache = true;
  } else {
    plan->viaCache = false;
    lo = smallest;
    hi = remaining;
    while (lo < hi) {
      const int64_t mid = hi - (hi - lo) / 2;
      int64_t midOut = 0;
      if (Fits(mid, &midOut) && midOut <= capacity) lo = mid; else hi = mid - 1;
    }
    chosen = lo;
  }
  int64_t resampled = 0;
  Simulate(counters_, chosen, &out, &resampled);
  plan->resampledLines = static_cast<int32_t>(resampled);
  plan->inputLines = static_cast<int32_t>(chosen);
  plan->outputLines = static_cast<int32_t>(out);
  handed_ += plan->inputLines;
  made_ += plan->outputLines;
  return true;
}

}  // namespace qv
