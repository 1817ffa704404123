// Strip-wise front end of the unsharp mask and smoothing filters. The caller
// creates one StripFilter per image and hands it every strip top to bottom;
// it carries the lines the next strip needs, so the filtered strips together
// form the filtered image, with the first and last lines repeated beyond the
// top and bottom edges.
//
// Output lags input by `margin` lines: the first strip yields its lines less
// margin, middle strips as many as they bring, the last strip margin lines
// more (the caller's output buffer must hold them). The whole image in one
// strip yields as many lines as it brings and may be filtered in place.
#pragma once

#include <cstdint>

#include "filter_memory.h"
#include "filter_records.h"

namespace qv {

class SmoothingFilter;
class UnsharpMaskFilter;

class StripFilter {
 public:
  StripFilter(const ScalingDescriptor& geometry, const FilterParams& params,
              FilterMode mode);
  ~StripFilter();
  StripFilter(const StripFilter&) = delete;
  StripFilter& operator=(const StripFilter&) = delete;

  // Filters the next strip of the image into out.data and fills the other
  // fields of `out`. Any status other than kFilterOk leaves `out` and the
  // filter's progress through the image untouched.
  FilterStatus Process(const ImageStrip& in, ImageStrip& out);

  int Margin() const { return margin; }

 private:
  ScalingDescriptor geometry;
  int32_t strength;
  uint32_t radius;
  int32_t clipping;
  FilterMode mode;
  uint8_t* saveLines = nullptr;     // last input lines of the current strip
  uint8_t* contextLines = nullptr;  // input lines preceding the current strip
  SmoothingFilter* smoother = nullptr;
  UnsharpMaskFilter* sharpener = nullptr;
  int32_t linesReceived = 0;
  int32_t firstStrip = 1;
  int16_t margin;
  int16_t contextCount;

  FilterStatus CheckStrip(const ImageStrip& in, const ImageStrip& out) const;
  FilterStatus Run(const ImageStrip& work, ImageStrip& out, bool last);
};

}  // namespace qv
