// Scales an image to a requested size, either all at once or band by band as
// the scanner delivers it. Between bands it carries the last four input lines
// and holds back the last two of each band, so that the kernel always sees
// the rows above and below the lines it works on; band-by-band output is then
// identical to whole-image output.
#pragma once

#include <cstdint>

#include "filter_records.h"
#include "resample_kernel.h"

namespace qv {

// Results of BandResampler::Process.
enum ResampleStatus : int {
  kResampleOk = 0,
  kResampleNoMemory = 1,      // a buffer is missing or memory ran out
  kResampleBadLayout = 2,     // pixel size other than 8 or 24 bits
  kResampleTooSmall = 3,      // geometry, band or strip does not fit
};

class BandResampler {
 public:
  // method 4 is the phase-weighted cubic, the only one in use.
  BandResampler(const ScalingDescriptor& geometry, uint8_t method);
  ~BandResampler();
  BandResampler(const BandResampler&) = delete;
  BandResampler& operator=(const BandResampler&) = delete;

  // The fewest lines a first band may have.
  int32_t MinimumLines() const;

  // Scales the next band (or, when in.lines is the image's height, the whole
  // image) into out.data and fills out's other fields. out.data must have
  // room for the rows the band makes and must not overlap in.data. Any
  // status other than kResampleOk leaves out and the progress untouched.
  int Process(const ImageStrip& in, ImageStrip& out);

 private:
  int ProcessWhole(const ImageStrip& in, ImageStrip& out, int bytesPerPixel);
  int ProcessBand(const ImageStrip& in, ImageStrip& out, int bytesPerPixel);

  ScalingDescriptor geometry;
  uint8_t method;
  int32_t carryBytes;
  int32_t twoLinesBytes;
  uint8_t* carryNew = nullptr;  // last four input lines of the band just made
  uint8_t* carryOld = nullptr;  // the four lines carried into this band
  int32_t linesReceived = 0;
  int32_t outputLinesDone = 0;
  int32_t inputLinesCounted = 0;
  int32_t firstBand = 1;
  ResampleState* kernelState = nullptr;
};

}  // namespace qv
