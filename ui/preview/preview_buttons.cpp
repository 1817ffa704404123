/*
 * Decides the state of the preview's buttons from the image type, the command level and whether
 * settings differ from their reset values; a missing preview or active colour matching overrides
 * the earlier choices.
 */
#include "preview_buttons.h"

namespace qv {

PreviewButtonState DecidePreviewButtons(const PreviewButtonInputs& in) {
  PreviewButtonState s;
  const ImageTypeTraits& t = in.imageType;
  s.textEnhancement = t.bwOption == 0;
  s.tools = !s.textEnhancement;
  const bool toned = (t.pixelType != 0 || t.halftoneCode != 0) && in.commandLevel > 1;
  s.tone = toned;
  s.autoExposure = toned && !s.textEnhancement;
  s.color = t.pixelType == 2;
  // Multi-level: more than one bit, or one bit rendered through a halftone.
  const bool multiLevel = t.bitsPerPixel > 1 || t.halftoneCode != 0;
  bool changed = false;
  if (multiLevel) {
    // Slider 4 is left out here; it alone counts for plain 1-bit images in the other branch.
    for (int i = 0; i < 12; ++i)
      if (i != 4 && in.sliderCurrent[i] != in.sliderReset[i]) changed = true;
    if (in.toneCurveIndex != 0) changed = true;
    for (float v : in.greyBalanceLevels)
      if (v != 0.0f) changed = true;
  } else {
    changed = in.sliderCurrent[4] != in.sliderReset[4];
  }
  s.reset = changed && !s.textEnhancement;
  s.autoLocate = s.settings = in.previewExists;
  // Has to stay last: it clears flags set above, while autoLocate and settings follow
  // previewExists alone.
  if (in.colorMatchingActive || !in.previewExists)
    s.tools = s.tone = s.autoExposure = s.color = s.reset = false;
  return s;
}

}  // namespace qv
