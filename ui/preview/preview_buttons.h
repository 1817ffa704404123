// Which of the main dialog's buttons a redrawn preview leaves enabled: the
// image controls, tone correction, automatic exposure, colour, reset,
// automatic locate and settings.
#pragma once

#include <cstdint>

#include "image_settings.h"
#include "image_type_traits.h"

namespace qv {

// Control ids of the main dialog.
enum PreviewButtonId : int {
  kIdToolsButton = 941,
  kIdToneButton = 944,
  kIdColorButton = 947,
  kIdAutoExposureButton = 953,
  kIdAutoLocateButton = 956,
  kIdResetButton = 354,
  kIdSettingsButton = 196,
  kIdGreyBalanceBar = 260,
  kIdGreyBalanceEdit = 261,
};

struct PreviewButtonInputs {
  ImageTypeTraits imageType;
  int32_t commandLevel = 0;
  int32_t sliderCurrent[kImageSliderCount] = {};
  int32_t sliderReset[kImageSliderCount] = {};
  int32_t toneCurveIndex = 0;
  float greyBalanceLevels[3] = {};  // the colour state's third triple
  bool previewExists = false;
  bool colorMatchingActive = false;
};

struct PreviewButtonState {
  bool textEnhancement = false;
  bool tools = false, tone = false, autoExposure = false, color = false, reset = false;
  bool autoLocate = false, settings = false;
};

PreviewButtonState DecidePreviewButtons(const PreviewButtonInputs& in);

}  // namespace qv
