#include "strip_filter.h"

#include <cstring>
#include <new>

#include "filter_kernel_table.h"
#include "smoothing_filter.h"
#include "unsharp_mask_filter.h"

namespace qv {

namespace {

template <class Filter>
void Destroy(Filter*& filter) {
  if (!filter) return;
  filter->Release();
  FreeIfSet(filter);
  filter = nullptr;
}

template <class Filter>
FilterStatus Create(Filter*& filter, uint32_t radius) {
  if (filter) return kFilterOk;
  void* memory = AllocZeroed(sizeof(Filter));
  if (!memory) return kFilterNoMemory;
  filter = new (memory) Filter;
  filter->Init(radius);
  return kFilterOk;
}

}  // namespace

StripFilter::StripFilter(const ScalingDescriptor& geometry_, const FilterParams& params,
                         FilterMode mode_)
    : geometry(geometry_),
      strength(params.strength),
      radius(params.radius),
      clipping(params.clipping),
      mode(mode_),
      margin(static_cast<int16_t>(FilterMargin(params.radius))),
      contextCount(static_cast<int16_t>(2 * FilterMargin(params.radius))) {
  if (geometry.inBytesPerLine <= 0) return;  // no line buffers: Process reports 1
  const size_t bytes = static_cast<size_t>(geometry.inBytesPerLine) * contextCount;
  saveLines = static_cast<uint8_t*>(AllocZeroed(bytes));
  contextLines = static_cast<uint8_t*>(AllocZeroed(bytes));
}

StripFilter::~StripFilter() {
  Destroy(smoother);
  Destroy(sharpener);
  FreeIfSet(saveLines);
  FreeIfSet(contextLines);
}

// The limits the callers keep, checked so that a strip that breaks them is
// refused before any byte is read or written.
FilterStatus StripFilter::CheckStrip(const ImageStrip& in, const ImageStrip& out) const {
  if (!in.data || !out.data || in.lines <= 0 || in.width <= 0) return kFilterBadParameter;
  // The carried lines are sized by the geometry's line length.
  if (in.bytesPerLine != static_cast<uint32_t>(geometry.inBytesPerLine))
    return kFilterBadParameter;
  if (static_cast<int64_t>(linesReceived) + in.lines > geometry.inHeight)
    return kFilterBadParameter;
  const uint32_t pixelSize = in.bytesPerLine / static_cast<uint32_t>(in.width);
  if (pixelSize != 1 && pixelSize != 3) return kFilterNoMemory;
  return kFilterOk;
}

FilterStatus StripFilter::Process(const ImageStrip& in, ImageStrip& out) {
  if (!saveLines || !contextLines) return kFilterNoMemory;
  if (radius < kMinFilterRadius || radius > kMaxFilterRadius) return kFilterBadParameter;
  if (mode != FilterMode::Smoothing &&
      (static_cast<uint32_t>(strength) > 500 || static_cast<uint32_t>(clipping) > 255))
    return kFilterBadParameter;
  if (mode != FilterMode::UnsharpMask && mode != FilterMode::Smoothing &&
      mode != FilterMode::UnsharpLuma)
    return kFilterBadParameter;
  if (FilterStatus status = CheckStrip(in, out)) return status;

  const int m = margin;
  const int c = contextCount;
  const size_t B = in.bytesPerLine;
  const int32_t received = linesReceived + in.lines;

  ImageStrip work;
  work.width = in.width;
  work.bytesPerLine = in.bytesPerLine;
  work.bitsPerPixel = in.bitsPerPixel;
  bool last;
  if (firstStrip) {
    if (in.lines < c + 1) return kFilterFirstStripShort;
    last = in.lines == geometry.inHeight;
    // The strip supplies its own context: its first line repeated above the
    // image, then its first m lines; the filter starts after those.
    work.lines = last ? in.lines : in.lines - m;
    work.data = in.data + m * B;
  } else {
    last = received == geometry.inHeight;
    // A middle strip must itself hold the c lines carried to the next one.
    if (!last && in.lines < c) return kFilterFirstStripShort;
    work.lines = last ? in.lines + m : in.lines;
    work.data = in.data;
  }
  if (FilterStatus status = mode == FilterMode::Smoothing ? Create(smoother, radius)
                                                          : Create(sharpener, radius))
    return status;

  if (firstStrip) {
    for (int k = 0; k < m; ++k) std::memcpy(contextLines + k * B, in.data, B);
    std::memcpy(contextLines + m * B, in.data, m * B);
  }
  // Saved before filtering, so the carried lines are unfiltered even when
  // `out` shares the memory of `in`.
  if (!last) std::memcpy(saveLines, in.data + (in.lines - c) * B, c * B);

  FilterStatus status;
  switch (mode) {
    case FilterMode::UnsharpMask:
      status = sharpener->Apply(work, out, contextLines, strength, radius, clipping, last);
      break;
    case FilterMode::UnsharpLuma:
      status = sharpener->ApplyLuma(work, out, contextLines, strength, radius, clipping, last);
      break;
    default:
      status = smoother->Apply(work, out, contextLines, radius, last);
      break;
  }
  // On failure nothing was written and the progress is unchanged: the
  // context for the next strip is still the one this strip was given.
  if (status != kFilterOk) return status;

  linesReceived = received;
  firstStrip = 0;
  out.bytesPerLine = in.bytesPerLine;
  out.width = in.width;
  out.bitsPerPixel = in.bitsPerPixel;
  out.lines = work.lines;
  if (!last) std::memcpy(contextLines, saveLines, c * B);
  return kFilterOk;
}

}  // namespace qv
