// The image-control dialogs (Tools, Gamma, Color) as the main dialog uses
// them. Built over the controls library when it is part of the build; the
// fallback opens nothing.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace qv {

class ScanUi;
struct ControlsLink;
struct ControlsState;
struct NamedListRecord;

ControlsLink* AttachControls(ScanUi* ui);
void DetachControls(ControlsLink* link);
// Opens (or activates) the dialog of button id (941, 944, 947); its window
// or null.
HWND OpenToolDialog(ControlsLink* link, int id, HWND owner);
// WM_HSCROLL of a slider of the tool dialogs; false when bar is none.
bool ControlsScroll(ControlsLink* link, HWND dialog, int code, int thumb, HWND bar);
// The automatic exposure on the preview image, and the reset of every
// slider to its default.
void ControlsAutoExposure(ControlsLink* link, HWND dialog);
void ControlsReset(ControlsLink* link);
// The current tone curve taken (again) from the tone-curve list.
void ControlsTakeToneCurve(ControlsLink* link);
// The colour gains and offsets: back to 1.0 and 0.0; copied into the saved
// colour set; taken back from it.
void ControlsClearColourGains(ControlsLink* link);
void ControlsSaveColourSet(ControlsLink* link);
void ControlsRestoreColourSet(ControlsLink* link);
// Gamma back to 1.0 and the grey-balance intensity to 0 (a colour-matched
// positive film after its exposure).
void ControlsNeutralGammaAndBalance(ControlsLink* link);
// The final scan's working tables red, green, blue from the sliders, the
// colour state and the current tone curve, with the slider values the
// request also takes; false (nothing written) without the controls.
struct ControlsValues {
  int32_t exposure = 0, threshold = 128, saturation = 0;
};
bool ControlsFinalTables(ControlsLink* link, unsigned char tables[3][256], ControlsValues* v);
// The member group of the tool dialogs (sliders, colour state,
// calibration), null without the controls.
ControlsState* ControlsStateOf(ControlsLink* link);
// The tone curve the preview and the scan use, null when there is none.
const NamedListRecord* CurrentToneCurveOf(ControlsLink* link);
// The eyedropper's pick at a client point of the preview window.
void ControlsEyedropperPick(ControlsLink* link, POINT point);
// The calibration table from the built-in entries and the calibration
// folder's files (the screen's SCREEN.CAL among them).
void ControlsBuildCalibration(ControlsLink* link);
// The display name of output-device entry index of the calibration table
// (empty when there is none).
std::string ControlsOutputDeviceName(ControlsLink* link, int index);
// The threshold slider back at its default.
void ControlsResetThreshold(ControlsLink* link);
// The slider values (0..6, 8, 9), colour balance and colour coefficients of
// a settings snapshot, read from and put into the controls.
struct SettingsSnapshot;
void ControlsCapture(ControlsLink* link, SettingsSnapshot* s);
void ControlsApply(ControlsLink* link, const SettingsSnapshot& s);
// The image controls' part of [ImageSetting]: the fourteen sliders, the
// post-fit switch, the colour balance and coefficients; and the sliders'
// defaults (for keys that are missing).
struct ImageSettings;
void ControlsCaptureImageSettings(ControlsLink* link, ImageSettings* s);
void ControlsApplyImageSettings(ControlsLink* link, const ImageSettings& s);
void ControlsSliderDefaults(ControlsLink* link, int32_t out[14]);
// The sliders' defaults in the snapshot's slider fields 0..6.
void ControlsDefaultsInto(ControlsLink* link, SettingsSnapshot* s);
// Whether the controls library is in this build.
bool ControlsAvailable();

}  // namespace qv
