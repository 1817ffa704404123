// The processing chain that makes the preview look like the final scan: tone
// tables from the image controls, the tone curve and the output-device
// calibration, inversion, the saturation and colour matrix, and the unsharp
// mask; and the 1-bit rendering of the black-and-white types.
#pragma once

#include <cstdint>

#include "image_settings.h"
#include "image_type_traits.h"
#include "named_list.h"
#include "preview_pixels.h"
#include "profile_store.h"
#include "scan_record.h"

namespace qv {

// The ScanUi member group of the chain; rebuilt from scratch at every drawing
// and every scan request, except invertFlag.
struct PreviewChainState {
  uint8_t workingToneTables[3][256] = {};  // red, green, blue
  uint8_t toneCurveMaps[4][256] = {};      // red, green, blue, master
  int32_t exposureFlag = 0;
  int32_t toneCurveFlag = 0;
  int32_t curveMapsFlag = 0;
  int32_t invertFlag = 0;
  ColourMatrix previewColourMatrix = {};
};

// What the chain reads of the rest of the user interface, as it stands when
// the preview is drawn.
struct PreviewChainInputs {
  int32_t sliders[kImageSliderCount] = {};  // the latched (previous) slider values
  float gains[3] = {1.0f, 1.0f, 1.0f};  // the colour state's three triples
  float offsets[3] = {};
  float balances[3] = {};
  const ToneCurveRecord* currentToneCurve = nullptr;
  ImageTypeTraits imageType;
  int32_t docSource = 0;
  int32_t optionUnit = 2;  // as copied from the scan record
  bool colorMatchingActive = false;
  bool bwImageType = false;
  bool calibrationFlag = false;  // the output-device calibration
  const ScanRecord* record = nullptr;  // unsharp mask and colour matrix
  ProfileStore* ini = nullptr;         // QVSRCE.INI, for the post-fit points
};

// Arguments of the exposure-to-tone-table step of the image controls.
struct ExposureToneInputs {
  const float* gains;
  const float* offsets;
  const float* balances;
  float exposure;  // slider 0 x 0.1
  float gamma;     // slider 1 x 0.01
  int16_t highlight, shadow, greyBalanceIntensity;
};

// The steps that belong to the image controls, the tone dialog and the
// colour dialog.
class PreviewToneSteps {
 public:
  virtual ~PreviewToneSteps() = default;
  // The record's curve at the levels 0..255 of each channel (red, green,
  // blue, master).
  virtual void EvaluateToneCurve(const ToneCurveRecord& record, uint8_t maps[4][256]) = 0;
  // The exposure-to-tone-table step: every table composed with the master
  // map and then the channel's map.
  virtual void BuildExposureTables(const ExposureToneInputs& in, const uint8_t maps[4][256],
                                   uint8_t tables[3][256]) = 0;
  // The output-device calibration step; it may rebuild the curve maps.
  virtual void ApplyCalibration(PreviewChainState* state) = 0;
  // The colour swatch of the Color dialog, after the tables were applied.
  virtual void RefreshColourSwatch() = 0;
};

// The tone steps a later build is to run (the scan request and the colour
// dialog set them too).
inline void SetExposureFlag(PreviewChainState* state) { state->exposureFlag = 1; }
inline void SetToneCurveFlag(PreviewChainState* state) { state->toneCurveFlag = 1; }

// Fills toneCurveMaps from the record (identity without one), passes the
// master map through the post-fit curve for negative film on the film
// adapter, and sets curveMapsFlag.
void BuildToneCurveMaps(PreviewChainState* state, PreviewToneSteps* steps,
                        const PreviewChainInputs& in, const ToneCurveRecord* record);

// The working tone tables as both the preview and the scan request use them:
// flags cleared and set, curve maps, exposure tables, calibration, and the
// inversion for the reflective sources (docSource below 2).
void BuildPreviewToneTables(PreviewChainState* state, PreviewToneSteps* steps,
                            const PreviewChainInputs& in);

// The whole chain on a 24-bit working copy of width x height pixels.
void ProcessPreviewPixels(PreviewChainState* state, PreviewToneSteps* steps,
                          const PreviewChainInputs& in, uint8_t* pixels, int32_t width,
                          int32_t height);

// The saturation and the scanner's colour matrix applied to a 24-bit image
// (also for the colour dialog's swatch): the matrix is skipped when the
// saturation is 0 under colour matching.
void ApplySaturationAndColourMatrix(PreviewChainState* state, const PreviewChainInputs& in,
                                    uint8_t* pixels, int32_t width, int32_t height);

// The black-and-white preview: tone steps as far as the halftone needs them,
// then the copy turned into 1 bit per pixel in place (threshold slider 4 for
// halftone code 0, level 128 for the matrices).
void BlackWhitePreviewPixels(PreviewChainState* state, PreviewToneSteps* steps,
                             const PreviewChainInputs& in, uint8_t* pixels, int32_t width,
                             int32_t height);

}  // namespace qv
