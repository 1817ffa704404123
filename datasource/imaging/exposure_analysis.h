// Automatic exposure from a region of a 24-bit image: the histogram of the
// region, a highlight and a shadow level, a gamma, per-channel colour balance
// and, for negative film, a log-linear inversion per channel. Compiled into
// the user interface as well, so it keeps no state of the data source.
#pragma once

#include <cstdint>

namespace qv {

// A region of a bottom-up DIB with blue, green, red pixels.
struct ExposureRegion {
  int16_t width = 0;   // pixels per row of the image
  int16_t rows = 0;    // rows of the image
  int16_t stride = 0;  // bytes per row: three per pixel, padded to four
  // The region, inclusive, in pixels from the image's top-left corner.
  int16_t left = 0, top = 0, right = 0, bottom = 0;
  // The first row in memory, the image's bottom row.
  const uint8_t* pixels = nullptr;
};

// Analysis modes.
enum : int16_t {
  kExposureNegative = 0,        // inverting curve per channel
  kExposurePositiveFrom230 = 1,
  kExposurePositiveFrom255 = 2,
};

// Channels of the analysis: 0 red (byte 2 of a pixel), 1 green, 2 blue.
enum : int { kRed = 0, kGreen = 1, kBlue = 2 };

// 0 for level 0, else 255 x (level / 255)^(1 / gamma) rounded.
int GammaLevel(int level, double gamma);

// Analyses `region` in `mode` (any mode but 0 and 2 counts as 1). Outputs:
// slopeInv and offset per channel (the negative inversion; 1 and 0 for
// positives), highlight and shadow levels (245 and 8 for negatives), gamma
// ((1 / t) x screenGamma / displayBasis, t in 0.5 .. 0.625) and the balance
// per channel (0 for negatives). Callers clamp highlight to 61 .. 490,
// shadow to 0 .. 60 and gamma to 0.5 .. 5.0 before building tone tables.
// A null region counts as an empty one.
void AnalyzeExposure(float slopeInv[3], float offset[3], int16_t* highlight, int16_t* shadow,
                     float* gamma, float balance[3], const ExposureRegion* region,
                     int16_t mode, float displayBasis, float screenGamma);

}  // namespace qv
