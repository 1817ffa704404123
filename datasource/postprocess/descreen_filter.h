// De-screening of a band: the scan, made at a higher resolution than asked,
// is smoothed (removing the halftone screen), sharpened again and reduced to
// the requested size. One filter serves one image, given whole or in bands
// top to bottom.
#pragma once

#include <cstdint>

#include "band_resampler.h"
#include "descreen_table.h"
#include "filter_records.h"
#include "strip_filter.h"

namespace qv {

enum DescreenStatus : int {
  kDescreenOk = 0,
  kDescreenNoMemory = 1,          // memory, or a part that could not be made
  kDescreenBadLayout = 2,         // pixel layout the resampler does not take
  kDescreenResolution = 3,        // requested resolution beyond the table
  kDescreenBadGeometry = 4,       // geometry, band or filter parameter
  kDescreenFilterFailure = 5,
};

class DescreenFilter {
 public:
  DescreenFilter(const ScalingDescriptor& geometry, int32_t requestedResolution,
                 const DescreenParameters& params);
  ~DescreenFilter();
  DescreenFilter(const DescreenFilter&) = delete;
  DescreenFilter& operator=(const DescreenFilter&) = delete;

  // Filters the next band into out.data and fills out's other fields.
  // out.data must hold the band's output lines (see OutputLinesFor in the
  // band planner) and must not overlap in.data.
  int Process(const ImageStrip& in, ImageStrip& out);

  // Lines the pipeline holds back at the start: both filter margins and the
  // resampler's two.
  int32_t ContextLines() const;
  // Fewest input lines of a first band.
  int32_t MinimumLines() const;

  int SmoothingMargin() const { return smoothingOn ? smoothingFilter->Margin() : 0; }
  int SharpeningMargin() const { return sharpeningOn ? sharpeningFilter->Margin() : 0; }
  bool SmoothingOn() const { return smoothingOn != 0; }
  bool SharpeningOn() const { return sharpeningOn != 0; }
  bool ResamplingOn() const { return resamplingOn != 0; }
  int32_t ResamplerMinimumLines() const { return resampler ? resampler->MinimumLines() : 5; }
  const ScalingDescriptor& Geometry() const { return geometry; }
  bool Complete() const { return smoothingFilter && sharpeningFilter && resampler; }

  static int MapStatus(int status);

 private:
  ScalingDescriptor geometry;
  int32_t requestedResolution;
  StripFilter* smoothingFilter = nullptr;
  StripFilter* sharpeningFilter = nullptr;
  BandResampler* resampler = nullptr;
  int32_t maxOutputResolution;
  int32_t smoothingOn;
  int32_t sharpeningOn;
  int32_t resamplingOn;
};

// Made in memory from AllocZeroed; null when that or one of its parts could
// not be had. DestroyDescreenFilter accepts null.
DescreenFilter* CreateDescreenFilter(const ScalingDescriptor& geometry,
                                     int32_t requestedResolution,
                                     const DescreenParameters& params);
void DestroyDescreenFilter(DescreenFilter* filter);

}  // namespace qv
