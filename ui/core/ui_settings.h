// The user interface's own keys of QVSRCE.INI: [QVTWAINds], [Settings] and
// [Dialog Position], moved in and out of one record of settings.
#pragma once

#include <cstdint>
#include <string>

#include "profile_store.h"

namespace qv {

struct UiSettings {
  int32_t docOption = 3;  // 0 feeder, 1 film adapter, 2 none, 3 not yet known
  int32_t docSource = 0;
  int32_t imageTypeIndex = 0;
  int32_t destinationIndex = 0;
  int32_t units = 0;
  int32_t sourceWidth = 0, sourceHeight = 0;
  int32_t presetSettings = 3;
  int32_t numberOfSamples = 1, sampleIncrement = 1;
  int32_t toneCurveIndex = 0;
  int32_t saveValues = 1, fastPreview = 1, autoExposure = 1, automaticPreview = 1;
  int32_t previewSizeId = 739;
  int32_t icmEnabled = 0;
  int32_t unsharpMask = 1;
  int32_t eyedropSize = 1;
  int32_t currentMarquee = 0;
  int32_t dialogPositions[14] = {};
  std::string calibrationFolder = "\\TWAIN\\CALIBRAT";
  std::string settingsFolder = "\\TWAIN_32\\QVDRVFB\\SETTINGS";
  std::string driverFolder = "\\TWAIN_32\\QVDRVFB";
  std::string dataSourceName = "\\QVSRCE.DS";
};

// Reads the keys over the start values. region: the library's region letter
// ("A" starts in inches, others in cm). When the application negotiated
// ICAP_PIXELTYPE (its current item differs from the default), the image type
// follows it.
UiSettings LoadUiSettings(ProfileStore* ini, char region, int32_t pixelTypeCurrent,
                          int32_t pixelTypeDefault);

struct UiSaveState {
  const char* version = "1.00A";
  bool simpleDialog = false;
  int32_t screenWidth = 0;
  int32_t marqueeCount = 0;
  int32_t currentMarqueeIndex = 0;  // steps from the list head
};

// Writes every key of the three sections; false when a write failed.
bool SaveUiSettings(ProfileStore* ini, UiSettings* s, const UiSaveState& state);

// "Src Size" for a screen of the given width in pixels.
const char* SrcSizeForScreen(int32_t screenWidth);

// The decision of the option-unit check: docOption a as stored, c the unit
// the scanner reports.
struct OptionUnitDecision {
  bool deletePreviewCache = false;
  bool resetDocSource = false;
};
OptionUnitDecision CheckOptionUnitChange(int32_t storedOption, int32_t scannerOption,
                                         int32_t docSource);

}  // namespace qv
