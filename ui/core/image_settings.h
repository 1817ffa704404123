// The [ImageSetting] keys: the image controls, colour settings, locks, scale,
// resolution and the preview's view and selection kept with the preview cache.
#pragma once

#include <cstdint>

#include "profile_store.h"
#include "ui_rect.h"

namespace qv {

constexpr int kImageSliderCount = 14;

struct ImageSettings {
  int32_t sliders[kImageSliderCount] = {};
  int32_t fit2 = 0;
  int32_t colorBalance[3] = {};        // "Red", "Green", "Blue"
  int32_t colorSwitches[3] = {0, 0, 1};  // "swRed", "swGreen", "swBlue"
  int32_t toneCurveIndex = 0;
  int32_t invert = 0;
  int32_t widthLock = 0, heightLock = 0, scaleLock = 0, sizeLock = 0;
  int32_t magnification = 100;
  int32_t resolution = 72;
  int32_t viewWidth = 0, viewHeight = 0;  // "xScan", "yScan"
  int32_t viewOriginX = 0, viewOriginY = 0;
  UiRect selection;
  float fg[3] = {1.0f, 1.0f, 1.0f};
  float fyp[3] = {};
  float gl[3] = {};
  float defFg[3] = {1.0f, 1.0f, 1.0f};
  float defFyp[3] = {};
};

// Reads the keys; defaults: sliderDefaults for the sliders, the given view
// size for "xScan"/"yScan", the values of the record above for the rest.
ImageSettings LoadImageSettings(ProfileStore* ini, const int32_t sliderDefaults[kImageSliderCount],
                                int32_t viewWidth, int32_t viewHeight);
bool SaveImageSettings(ProfileStore* ini, const ImageSettings& s);

}  // namespace qv
