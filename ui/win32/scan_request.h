// The arithmetic of the scan and preview requests that the library writes
// into the shared ScanRecord: device geometry in pixels, the scanner's
// colour-correction bytes, the black-and-white threshold, the level-1
// brightness, and the choice of the main dialog's template.
#pragma once

#include <cstdint>

#include "scan_record.h"

namespace qv {

// a x b / 100 and a x 100 / b in unsigned 32-bit arithmetic; PercentRatio
// answers 0 for b = 0 (a ratio against nothing).
uint32_t PercentOf(uint32_t a, uint32_t b);
uint32_t PercentRatio(uint32_t a, uint32_t b);

// The effective resolution of a resolution in dpi at a scale in percent.
int32_t EffectiveResolution(int32_t resolution, int32_t scale);

// Device pixels of a frame in 1/100 inch at effective resolution e: widths
// and heights truncated, offsets rounded.
struct DeviceFrame {
  int32_t width = 0, lines = 0, x = 0, y = 0;
};
DeviceFrame DeviceFrameOf(int32_t ex, int32_t ey, int32_t left, int32_t top, int32_t width,
                          int32_t height);

// The 9 bytes the scanner takes for a colour matrix (row order, 1.0 = unity)
// and a saturation of -100..100, in device order.
void ComputeColourCoefficients(const float matrix[9], int32_t saturation, uint8_t out[9]);
// The identity in device coding: 32 on the diagonal.
void IdentityColourCoefficients(uint8_t out[9]);

// The scanner's threshold for a black-and-white type without halftone.
int16_t ThresholdFromSlider(int32_t slider);
// The level-1 brightness of an exposure slider of -3..3.
int32_t BrightnessFromExposure(int32_t slider);

// Template of the advanced main dialog for a screen width in pixels.
const char* AdvancedTemplateFor(int32_t screenWidth, bool largeFonts);

// The entries of the document-source list as string ids (at most 3);
// returns how many.
int DocumentSourceStrings(int32_t optionUnit, int32_t commandLevel, int ids[3]);

// What the final request needs from the user interface's state.
struct FinalRequestInput {
  int32_t pixelType = 2, bitsPerPixel = 24;  // of the image type's pixel depth
  int32_t halftoneIndex = 0, halftoneCode = 0;
  int32_t dropout = 0, scanningMode = 0, bwOption = 2, descreening = 1;
  int32_t docSource = 0;
  int32_t resolution = 0, scale = 100;
  int32_t frameLeft = 0, frameTop = 0, frameWidth = 0, frameHeight = 0;  // 1/100 inch
  int32_t exposureSlider = 0, thresholdSlider = 128;
  int32_t outputDeviceIndex = 0;
  bool colorMatching = false;
  int32_t saturation = 0;
  // Working tone tables red, green, blue (already computed by the image
  // controls, inverted here when invert is set).
  uint8_t tables[3][256] = {};
  bool invert = false;
};

// Steps of the final request that need no dialog: everything up to the
// document-feeder choice and after it. Returns false when the device width
// or height is 0 (the request is then incomplete and must not be scanned).
bool WriteFinalRequestFields(const FinalRequestInput& in, ScanRecord* rec);
// Whether the document source is the document feeder.
bool IsFeederSource(const ScanRecord& rec, int32_t docSource);
// The last steps after the feeder choice: the reserved words, the negative
// film flag and the filled gaps.
void FinishFinalRequest(const FinalRequestInput& in, ScanRecord* rec);

// The fixed fields of a preview request; false when the device width or
// height is 0 (no preview can be asked for).
bool WritePreviewRequestFields(int32_t docSource, bool fastPreview, bool colorMatching,
                               ScanRecord* rec);

}  // namespace qv
