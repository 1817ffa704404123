// The Win32 side of the image controls: the modeless Image Controls ("TOOLS"),
// Color Adjustment ("COLOR") and Tone Correction ("GAMMA") dialogs, the slider
// scrolling every dialog of the library uses, the automatic exposure, the
// calibration table and the eyedropper's pick. The user-interface object
// keeps a ControlsState and implements ControlsHost for what these need from
// the rest of the library.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "calibration_table.h"
#include "colour_state.h"
#include "image_controls.h"
#include "named_list.h"
#include "tone_curve_edit.h"
#include "ui_rect.h"

namespace qv {

// Control and resource ids of the three dialogs.
enum : int {
  IDC_TOOLS_HIGHLIGHT_PICK = 436,
  IDC_TOOLS_SHADOW_PICK = 438,
  IDC_TOOLS_HIGHLIGHT_SWATCH = 232,
  IDC_TOOLS_SHADOW_SWATCH = 233,
  IDC_COLOR_GREY_PICK = 431,
  IDC_COLOR_GREY_SWATCH = 433,
  IDC_COLOR_GREY_SAMPLE = 434,
  IDC_TONE_GRAPH = 414,
  IDC_TONE_INPUT_GRADIENT = 610,
  IDC_TONE_OUTPUT_GRADIENT = 611,
  IDC_TONE_OUTPUT_FIRST = 444,  // 444 (at 8) .. 448 (at 245)
  IDC_TONE_POINT_FIRST = 613,   // 613 (at 64) .. 615 (at 192)
  IDC_TONE_NAME = 530,
  IDC_TONE_SAVE = 500,
  IDC_TONE_DELETE = 510,
  IDS_USER_DEFINED = 13,
  IDS_PRODUCT_CAPTION = 5,
  IDS_TONE_EXISTS = 270,
  IDS_TONE_DELETE = 271,
  IDS_TONE_NAME_PREFIX = 272,
};

// Pick kinds of the eyedropper.
enum : uint16_t { kPickHighlight = 232, kPickShadow = 233, kPickGreyBalance = 433 };

// What the dialogs need from the rest of the user interface.
class ControlsHost {
 public:
  virtual ~ControlsHost() = default;
  virtual HINSTANCE Instance() = 0;
  virtual HWND MainDialog() = 0;
  virtual HWND PreviewWindow() = 0;  // 0 when there is none
  virtual void SetActiveModeless(HWND dialog) = 0;
  // Scan record and current image type.
  virtual int32_t CommandLevel() = 0;
  virtual int32_t OptionUnit() = 0;
  virtual int32_t DocSource() = 0;
  virtual int32_t BuiltInCalibrationCount() = 0;
  virtual int32_t ImageBitsPerPixel() = 0;  // of the current image type's depth
  virtual int32_t ImageBwOption() = 0;
  virtual bool ColorMatchingActive() = 0;
  // The preview image (packed DIB), locked while in use; null when none.
  virtual const uint8_t* LockPreview(size_t* size) = 0;
  virtual void UnlockPreview() = 0;
  virtual UiRect Selection() = 0;
  // "Tools X" .. "Color Y": the 14 remembered dialog positions.
  virtual int32_t* DialogPositions() = 0;
  virtual std::string WindowsFolder() = 0;
  virtual std::string CalibrationFolder() = 0;  // "\TWAIN\CALIBRAT"
  // Preview.
  virtual void PlacePreviewWindow() = 0;
  virtual void RefreshPreview() = 0;
  virtual void RefreshPreviewAfterVariation() = 0;
  virtual void RenderPreview() = 0;
  virtual void ClearPreview() = 0;
  virtual void SetEyedropperCursor(bool armed) = 0;  // cursor state 3 or 0 and its cursor
  // The one armed-eyedropper flag of the interface, which the preview window
  // reads too; null: the state's own member serves.
  virtual uint16_t* EyedropperFlag() { return nullptr; }
  // Drawing of the owner-drawn buttons and colour swatches.
  virtual void DrawOwnerButton(HWND dialog, const DRAWITEMSTRUCT* item) = 0;
  virtual void DrawColourSwatch(HWND dialog, int id, COLORREF colour) = 0;
  // Tone tables: red, green, blue (3 x 256) and the maps red, green, blue,
  // master (4 x 256).
  virtual const uint8_t* WorkingToneTables() = 0;
  virtual uint8_t* ToneCurveMaps() = 0;
  virtual void BuildToneCurveMaps(const ToneCurveRecord& curve) = 0;
  // The tone-curve list.
  virtual ToneCurveRecord* CurrentToneCurve() = 0;
  virtual int32_t ToneCurveIndex() = 0;
  virtual void SetToneCurveIndex(int32_t index) = 0;
  virtual void CommitToneCurves(const std::vector<ToneCurveRecord>& list, int32_t index) = 0;
};

// The member group of the user-interface object that these dialogs use.
struct ControlsState {
  ControlsHost* host = nullptr;
  SliderTable sliders;
  ColourState colour;
  uint16_t eyedropperActive = 0;  // used when the host keeps no flag of its own
  HWND eyedropDialog = nullptr;
  int32_t eyedropSize = 1;
  int32_t postFit = 0;  // "bFit2"
  uint8_t screenCalibrationLevel = 0;
  int32_t outputCalibration = 0;
  std::vector<CalibrationEntry> calibrations;
  HWND tools = nullptr;
  bool toolsOpen = false;
  HWND color = nullptr;
  bool colorOpen = false;
  float greyBalanceSave[3] = {};
  HWND tone = nullptr;
  bool toneOpen = false;
  // The tone dialog's working list, its backup curve and its drag.
  ToneCurveEditor toneEditor;
  bool toneEditorHeld = false;
  ToneCurveRecord toneBackup;
  int32_t toneRemembered[kTonePoints] = {};
  int toneDragPoint = -1;
  bool toneDragging = false;
  bool toneClosing = false;
};

// The armed pick kind (0 when none), wherever the host keeps it.
uint16_t& Eyedropper(ControlsState& s);

// The slider table, colour balance, grey-balance colour and the identity
// tone tables and maps; the tool dialogs are forgotten.
void ResetImageControls(ControlsState& s, uint8_t* workingToneTables, uint8_t* toneCurveMaps);

// One scroll step of bar into *value, shown in edit editId of dialog.
void ScrollSlider(HWND dialog, int code, int thumb, int32_t* value, HWND bar, int32_t lo,
                  int32_t hi, int32_t line, int32_t page, int editId);
// WM_HSCROLL of a slider of the table; false when bar is none of them (the
// main dialog's scale bar is the main dialog's own).
bool OnSliderScroll(ControlsState& s, HWND dialog, int code, int thumb, HWND bar);
void LinkExposureSliders(ControlsState& s, HWND dialog, int k);

// Open (or activate) the modeless dialogs, owned by owner.
HWND OpenToolsDialog(ControlsState& s, HWND owner);
HWND OpenColorDialog(ControlsState& s, HWND owner);
// The tone dialog starts its working list from the host's list.
HWND OpenToneDialog(ControlsState& s, HWND owner, const std::vector<ToneCurveRecord>& list);
void CloseDisabledToolDialogs(ControlsState& s);

void AutoExposure(ControlsState& s, HWND dialog, bool noRefresh);
// The eyedropper's pick at preview pixel (x, y).
void PickColour(ControlsState& s, int32_t x, int32_t y);
void DrawGreyBalanceSwatch(ControlsState& s);

// Calibration files.
std::vector<std::string> ListCalibrationFiles(const std::string& folder);
void BuildCalibrationTable(ControlsState& s);
int ReadCalibrationLevel(ControlsState& s, const char* displayName);
void ApplyScreenCalibration(ControlsState& s);

}  // namespace qv
