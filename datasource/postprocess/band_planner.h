// Plans the bands of a post-processed memory or file transfer. The pipeline
// (smoothing, sharpening, resampling, unsharp mask; each stage optional)
// holds lines back at the start of the image and releases them with the last
// band, and each stage has a fewest number of lines a band may bring. The
// planner follows every stage's line counts exactly as the filters count
// them, so it knows for any band of input lines how many output lines come
// out, and chooses bands whose output fits the destination. When no workable
// band fits, it plans the smallest workable one into the strip cache.
#pragma once

#include <cstdint>

namespace qv {

// The pipeline as the planner sees it. A stage that is off passes its lines
// through unchanged.
struct PipelineShape {
  int32_t inputHeight = 0;    // input lines of the whole image
  int32_t outputHeight = 0;   // output lines of the whole image
  int smoothingMargin = -1;   // -1: stage off
  int sharpeningMargin = -1;
  bool resampling = false;
  int32_t resamplerMinimumLines = 5;
  int unsharpMargin = -1;
};

struct BandPlan {
  int32_t inputLines = 0;   // lines the device delivers for this band
  int32_t outputLines = 0;  // lines the band makes
  int32_t resampledLines = 0;  // lines after de-screening, before the unsharp mask
  bool viaCache = false;    // the output goes to the strip cache first
};

class BandPlanner {
 public:
  explicit BandPlanner(const PipelineShape& shape);

  // True when the whole image can pass as one band (the image is not too
  // small for the filters).
  bool ImageWorkable() const;

  // Plans and accounts the next band for a destination of `capacity` output
  // lines. False when the image is complete or capacity is below 1.
  bool Next(int32_t capacity, BandPlan* plan);

  int32_t InputLinesHanded() const { return handed_; }
  int32_t OutputLinesMade() const { return made_; }
  bool Complete() const { return handed_ >= shape_.inputHeight; }

 private:
  struct StripState {
    int64_t received = 0;
  };
  struct Counters {
    StripState smoothing, sharpening, unsharp;
    int64_t resamplerReceived = 0;
    int64_t resamplerCounted = 0;
    int64_t resamplerDone = 0;
  };
  // Runs a band of n input lines through the stages from `c`; false when a
  // stage would refuse it. *out gets the lines made.
  bool Simulate(Counters& c, int64_t n, int64_t* out, int64_t* resampled) const;
  bool Fits(int64_t n, int64_t* out) const;

  PipelineShape shape_;
  Counters counters_;
  int32_t handed_ = 0;
  int32_t made_ = 0;
};

}  // namespace qv
