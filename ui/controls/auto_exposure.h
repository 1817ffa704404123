// The automatic exposure of the preview selection and the exposure-to-tone-
// table step that the preview chain and the scan request run.
#pragma once

#include <cstddef>
#include <cstdint>

#include "colour_state.h"
#include "image_controls.h"
#include "ui_rect.h"

namespace qv {

// The analysed region of an image of width x height pixels: left, top and
// the region's width and height.
struct AutoExposureRegion {
  int32_t left = 0, top = 0, width = 0, height = 0;
};

// The selection clipped to the image: right and bottom come down to the
// image's width and height, a selection wider (taller) than the image moves
// its left (top) so that the region is as wide (tall) as the image, and an
// empty selection stands for the whole image.
AutoExposureRegion ClipExposureRegion(const UiRect& selection, int32_t width, int32_t height);

// The analysis mode: with the film adapter (option unit 1) document source 1
// (negative) gives 0, 2 (positive film) 1, the flatbed 2; without it 2.
int16_t AutoExposureMode(int32_t optionUnit, int32_t docSource);

// The screen gamma from the calibration level: 1.0 + 0.1 i for the first i
// (0..20) whose level round(255 x (128/255)^(1/(1 + 0.1 i))) equals it, else 1.0.
float ScreenGammaFromLevel(int32_t level);

struct AutoExposureInput {
  const uint8_t* dib = nullptr;  // packed DIB: 40-byte header, then rows
  size_t dibSize = 0;            // bytes the block holds
  UiRect selection;
  int32_t optionUnit = 2, docSource = 0;
  int32_t screenCalibrationLevel = 0;
  bool colorMatchingActive = false;
};

// Analyses the selection of a 24-bit preview and writes highlight, shadow,
// gamma and exposure into entries 2, 3, 1 and 0 (previous := current for
// them) and the colour state's gains, offsets and balances. False, with
// nothing changed, when there is no image, it is not 24 bits per pixel, or
// its header does not describe rows that fit the block.
bool RunAutoExposure(const AutoExposureInput& in, SliderTable* t, ColourState* colour);

// The exposure-to-tone-table step: tables[c] (0 red, 1 green, 2 blue) from
// the colour state, the exposure, gamma, highlight, shadow and grey-balance
// intensity, each entry t then composed as channelMaps[c][masterMap[t]].
void BuildExposureToneTables(const ColourState& colour, float exposure, float gamma,
                             int16_t highlight, int16_t shadow, int16_t intensity,
                             const uint8_t masterMap[256], const uint8_t channelMaps[3][256],
                             uint8_t tables[3][256]);
// The same from the three triples as the preview chain passes them.
void BuildExposureToneTables(const float gains[3], const float offsets[3],
                             const float balances[3], float exposure, float gamma,
                             int16_t highlight, int16_t shadow, int16_t intensity,
                             const uint8_t masterMap[256], const uint8_t channelMaps[3][256],
                             uint8_t tables[3][256]);

}  // namespace qv
