// The size, resolution and units fields of the advanced dialog: parsing and
// formatting of sizes (hundredths of the displayed unit), the texts of a
// refresh from the selected size, the image size in bytes, and the unit
// conversions. The dialog reads and writes the controls; the numbers are here.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

enum SizeUnits : int32_t { kUnitInches = 0, kUnitPixels = 1, kUnitCm = 2 };

// Field ids of the size edits.
constexpr int kTargetWidthId = 131, kTargetHeightId = 136;
constexpr int kSourceWidthId = 191, kSourceHeightId = 192;

// A field's text (at most its first 11 characters) as its value x 100. An
// empty text is 0. False for any text that is not a number in that form.
bool ParseSizeText(const char* text, char separator, uint32_t* value);
// The canonical text of a field value in the given unit.
std::string FormatSizeValue(uint32_t value, int32_t units, char separator);

// Texts of the full refresh for a size x in 1/100 inch.
std::string RefreshInchesText(int64_t x, char separator);  // smallest 0.01
std::string RefreshCmText(int64_t x, char separator);      // smallest 0.02
std::string RefreshPixelsText(uint64_t x, uint32_t resolution, uint32_t divisor);

// The image size text: pixels x bits / 8 bytes in the unit it fits, worded by
// the library's language letter.
std::string ImageSizeText(double pixels, uint32_t bitsPerPixel, char language,
                          char separator);

struct SizeRefreshInput {
  uint32_t sourceWidth = 0, sourceHeight = 0;  // 1/100 inch
  uint32_t magnification = 100;
  uint32_t resolution = 0;
  int32_t units = kUnitInches;
  uint32_t bitsPerPixel = 24;
  char separator = '.';
  char language = 'A';
  // The refresh after a preview: no extra digits at high resolutions, 0.00
  // shown as 0.01 in inches and cm, and 0 pixels shown as 0.
  bool afterPreview = false;
};

struct SizeRefreshTexts {
  uint32_t targetWidth = 0, targetHeight = 0;  // 1/100 inch, before step-up
  std::string targetWidthText, sourceWidthText, targetHeightText, sourceHeightText;
  std::string imageSizeText;
};

// Steps of the full refresh from the selected size to the four field texts
// and the image size.
SizeRefreshTexts ComputeRefreshTexts(const SizeRefreshInput& in);

// A typed length (field value) as a length in preview pixels for the preview
// window; previewPx is the value taken as 1/100 inch in preview pixels.
uint32_t FieldPxForUnits(int fieldId, uint32_t previewPx, uint32_t magnification,
                         uint32_t resolution, int32_t units);

// A target field value of the old unit in 1/100 inch.
uint32_t ToHundredthsInch(uint32_t value, int32_t units, uint32_t resolution);
// Text of a size in 1/100 inch in the new unit, as the change of units shows it.
std::string ChangedUnitsText(uint32_t hundredthsInch, int32_t units, uint32_t resolution,
                             char separator);

}  // namespace qv

namespace qv {

// One size typed into a field, handed on to its partner field.
struct EditedSizeInput {
  int fieldId = 0;
  uint32_t value = 0;  // the typed field's value x 100
  uint32_t magnification = 100;
  int32_t units = kUnitInches;
  uint32_t resolution = 0;
  bool sizeLock = false;
  uint32_t targetWidth = 0, targetHeight = 0;  // fields 131, 136 before the edit
  uint32_t bitsPerPixel = 24;
  char separator = '.';
  char language = 'A';
};

struct EditedSizeResult {
  uint32_t magnification = 100;
  int writtenId = 0;  // the partner field rewritten, or 0
  uint32_t writtenValue = 0;
  std::string writtenText;
  int32_t forcedOutputWidth = 0, forcedOutputLines = 0;  // pixels
  std::string imageSizeText;
};

EditedSizeResult ApplyEditedSize(const EditedSizeInput& in);

// The four field texts after the units combo changed: the target fields'
// values (in the old unit) converted to the new one, the sources from them at
// the scale. Nothing (false) when the unit did not change.
struct UnitsChangeTexts {
  std::string targetWidth, targetHeight, sourceWidth, sourceHeight;
};
bool ChangeUnits(uint32_t targetWidthValue, uint32_t targetHeightValue, int32_t oldUnits,
                 int32_t newUnits, uint32_t magnification, uint32_t resolution, char separator,
                 UnitsChangeTexts* out);

}  // namespace qv
