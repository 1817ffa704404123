/*
 * Runs image bands through smoothing, sharpening and resampling, skipping the stages that are off.
 * Process checks the geometry and buffers, fills a temporary work buffer with the smoothed or
 * copied lines, and passes them on by an ImageStrip that names the buffer holding the current
 * lines, until the result ends in the caller's output. The stage objects live as long as the
 * filter and hold lines back between calls, so the bands of one image must go through the same
 * filter in order.
 */
#include "descreen_filter.h"

#include <cstring>
#include <new>

#include "filter_memory.h"

namespace qv {

namespace {

template <class T, class... Args>
T* Make(Args&&... args) {
  // The object is built in place in memory from AllocZeroed, so it must go back through Unmake,
  // not delete.
  void* memory = AllocZeroed(sizeof(T));
  return memory ? new (memory) T(args...) : nullptr;
}

template <class T>
void Unmake(T*& object) {
  if (!object) return;
  object->~T();
  FreeIfSet(object);
  object = nullptr;
}

}  // namespace

DescreenFilter::DescreenFilter(const ScalingDescriptor& geometry_, int32_t requested,
                               const DescreenParameters& params)
    : geometry(geometry_),
      requestedResolution(requested),
      maxOutputResolution(params.maxOutputResolution),
      smoothingOn(params.smoothing.radius != 0),
      sharpeningOn(params.sharpening.radius != 0),
      resamplingOn(!(geometry_.inHeight == geometry_.outHeight &&
                     geometry_.inWidth == geometry_.outWidth)) {
  // All three are made even when a stage is off. Each may come back null, which is why Complete()
  // is asked before they are used.
  smoothingFilter = Make<StripFilter>(geometry, params.smoothing, FilterMode::Smoothing);
  sharpeningFilter = Make<StripFilter>(geometry, params.sharpening, FilterMode::UnsharpMask);
  resampler = Make<BandResampler>(geometry, uint8_t{4});
}

DescreenFilter::~DescreenFilter() {
  Unmake(sharpeningFilter);
  Unmake(smoothingFilter);
  Unmake(resampler);
}

int32_t DescreenFilter::ContextLines() const {
  return SmoothingMargin() + SharpeningMargin() + 2;
}

int32_t DescreenFilter::MinimumLines() const {
  return ResamplerMinimumLines() + SmoothingMargin() + SharpeningMargin();
}

int DescreenFilter::MapStatus(int status) {
  switch (status) {
    case 0:
    case 1:
    case 2:
      return status;
    case 3:
    case 4:
      return kDescreenBadGeometry;
    default:
      return kDescreenFilterFailure;
  }
}

int DescreenFilter::Process(const ImageStrip& in, ImageStrip& out) {
  if (!Complete()) return kDescreenNoMemory;
  if (geometry.inWidth < geometry.outWidth || geometry.inHeight < geometry.outHeight)
    return kDescreenBadGeometry;
  if (maxOutputResolution < requestedResolution) return kDescreenResolution;
  if (!in.data || !out.data) return kDescreenNoMemory;
  if (in.lines < 1 || in.bytesPerLine != static_cast<uint32_t>(geometry.inBytesPerLine))
    return kDescreenBadGeometry;

  // The last band comes out longer than it went in by the margins the two
  // filters held back; the work buffer holds both, whichever filter is on.
  const int64_t workLines = static_cast<int64_t>(SmoothingMargin()) + in.lines + SharpeningMargin();
  // Worked out in 64 bits and compared with SIZE_MAX, so a size too large for a 32-bit size_t is
  // refused before the cast cuts it.
  const uint64_t workBytes = static_cast<uint64_t>(workLines) * in.bytesPerLine;
  if (workBytes > SIZE_MAX) return kDescreenNoMemory;
  uint8_t* work = static_cast<uint8_t*>(AllocZeroed(static_cast<size_t>(workBytes)));
  if (!work) return kDescreenNoMemory;

  ImageStrip s;
  s.data = work;
  int status = 0;
  if (smoothingOn) {
    status = smoothingFilter->Process(in, s);
  } else {
    // Copying keeps the caller's input untouched when sharpening later works in place.
    std::memcpy(work, in.data, static_cast<size_t>(in.lines) * in.bytesPerLine);
    s.width = in.width;
    s.lines = in.lines;
    s.bytesPerLine = in.bytesPerLine;
    s.bitsPerPixel = in.bitsPerPixel;
  }
  uint8_t* sharpenedLines = nullptr;
  if (status == 0 && sharpeningOn) {
    if (resamplingOn) {
      // A band is not sharpened in place: on the last band the filter
      // repeats the band's last line for the lines below the image after it
      // has written that line. The whole image in one strip may be.
      const bool wholeImage = in.lines == geometry.inHeight;
      if (!wholeImage) {
        sharpenedLines = static_cast<uint8_t*>(AllocZeroed(static_cast<size_t>(workBytes)));
        if (!sharpenedLines) {
          FreeIfSet(work);
          return kDescreenNoMemory;
        }
      }
      ImageStrip sharpened;
      sharpened.data = wholeImage ? work : sharpenedLines;
      status = sharpeningFilter->Process(s, sharpened);
      // From here s names the sharpened lines, whichever buffer they are in, and the resampler
      // reads those.
      if (status == 0) s = sharpened;
    } else {
      // Without resampling the sharpened lines go straight to out, and neither branch below runs.
      status = sharpeningFilter->Process(s, out);
    }
  }
  if (status == 0) {
    if (resamplingOn) {
      status = resampler->Process(s, out);
    } else if (!sharpeningOn) {
      std::memcpy(out.data, s.data, static_cast<size_t>(s.lines) * s.bytesPerLine);
      out.width = s.width;
      out.lines = s.lines;
      out.bytesPerLine = s.bytesPerLine;
      out.bitsPerPixel = s.bitsPerPixel;
    }
  }
  // Reached when a stage fails too; sharpenedLines is null unless a partial band was sharpened for
  // resampling.
  FreeIfSet(sharpenedLines);
  FreeIfSet(work);
  return MapStatus(status);
}

DescreenFilter* CreateDescreenFilter(const ScalingDescriptor& geometry, int32_t requested,
                                     const DescreenParameters& params) {
  DescreenFilter* filter = Make<DescreenFilter>(geometry, requested, params);
  // Unmake also nulls the local pointer, so the caller gets either a complete filter or null.
  if (filter && !filter->Complete()) Unmake(filter);
  return filter;
}

void DestroyDescreenFilter(DescreenFilter* filter) { Unmake(filter); }

}  // namespace qv
