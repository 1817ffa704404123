// The image controls: the table of slider entries (exposure, gamma, highlight,
// shadow, threshold, grey-balance intensity, saturation and the values without
// a control of their own), one scroll step of a slider, the coupling of
// exposure and highlight, and the typed-value rules of the slider edits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image_settings.h"  // kImageSliderCount

namespace qv {

// One slider of the table. The window handle of its scroll bar is kept by the
// dialog side (it is only valid while its dialog is open); this record holds
// the values.
struct SliderEntry {
  intptr_t scrollBar = 0;  // the scroll bar while its dialog is open, else 0
  int32_t controlId = 0;   // the edit showing the value has controlId + 1
  int32_t maximum = 0, minimum = 0;
  int32_t lineStep = 0, pageStep = 0;
  int32_t current = 0;
  int32_t previous = 0;  // latched for drawing the preview
  int32_t opening = 0;   // current value when the slider's dialog opened
  int32_t reset = 0;
  int32_t enabled = 0;
};

enum SliderIndex : int {
  kSliderExposure = 0,  // exposure x 10
  kSliderGamma = 1,     // gamma x 100
  kSliderHighlight = 2,
  kSliderShadow = 3,
  kSliderThreshold = 4,
  kSliderGreyBalance = 5,  // grey-balance intensity, percent
  kSliderSaturation = 6,
  kSliderWheelX = 8,
  kSliderWheelY = 9,
  kSliderTwelve = 12,
};

struct SliderTable {
  SliderEntry e[kImageSliderCount];
};

// The table as it stands at the start, for a scanner of the given command
// level.
void InitSliderTable(SliderTable* t, int32_t commandLevel);

// The index of the entry whose control id is id (first match), or -1.
int SliderForControl(const SliderTable& t, int32_t id);

// Scroll codes as the scroll-bar messages carry them.
enum : int {
  kScrollLineUp = 0,
  kScrollLineDown = 1,
  kScrollPageUp = 2,
  kScrollPageDown = 3,
  kScrollThumbPosition = 4,
  kScrollThumbTrack = 5,
  kScrollTop = 6,
  kScrollBottom = 7,
  kScrollEnd = 8,
};

// The scroll bar's position after one step: code below kScrollEnd moves it
// (a thumb position is limited to lo..hi, as the scroll bar does); any other
// code leaves it where it is.
int32_t ScrollStep(int code, int32_t thumb, int32_t position, int32_t lo, int32_t hi,
                   int32_t line, int32_t page);

// The text that slider edit editId shows for value v: a signed integer, and
// for edit 776 v x 0.1 as "%4.1f".
void FormatSliderValue(int32_t editId, int32_t v, char* out, size_t size);

// Exposure, gamma, highlight and shadow as the conversion passes them.
struct ExposureLevels {
  float exposure = 0.0f;
  float gamma = 1.0f;
  int32_t highlight = 245;
  int32_t shadow = 8;
};

enum : int { kExposureToHighlight = 0, kHighlightToExposure = 2 };

// Direction 0: highlight from exposure; 2: exposure from highlight; any other
// direction changes nothing.
void ConvertExposureHighlight(ExposureLevels* levels, int direction);

// The exposure-highlight coupling after entry k changed (0 exposure, 2
// highlight): the other of the two follows.
void LinkExposureSliders(SliderTable* t, int k);

// The enabled fields that the Image Controls dialog sets when it opens, from
// the current image type's bits per pixel and B/W option.
void ApplyToolsEnableRules(SliderTable* t, int32_t bitsPerPixel, int32_t bwOption,
                           int32_t commandLevel);

// What an edit of a slider does when it loses the focus. ok/read: the
// system's reading of the text as a signed integer (read is 0 when ok is
// false).
struct TypedSliderResult {
  bool beep = false;      // not a number
  bool changed = false;   // the value in force changes to value
  int32_t value = 0;      // the value in force afterwards
  int32_t shown = 0;      // the number the edit shows afterwards
};
// The Image Controls form: a non-number leaves 0 in the edit when 0 is in the
// entry's range, else the current value.
TypedSliderResult TypedToolsValue(const SliderEntry& e, bool ok, int32_t read);
// The Color Adjustment form: a non-number puts the current value back.
TypedSliderResult TypedColorValue(const SliderEntry& e, bool ok, int32_t read);

}  // namespace qv
