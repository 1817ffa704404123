// Without the controls library: the tool buttons open nothing.
#include "win32_controls_link.h"

namespace qv {

// Stands in for the image controls in a build without them: AttachControls yields null, and the
// other functions do nothing or return an empty result. It defines the same functions as the full
// implementation, so a program links one or the other, and a function added to the header needs a
// body in both.
ControlsLink* AttachControls(ScanUi*) { return nullptr; }
void DetachControls(ControlsLink*) {}
HWND OpenToolDialog(ControlsLink*, int, HWND) { return nullptr; }
bool ControlsScroll(ControlsLink*, HWND, int, int, HWND) { return false; }
void ControlsAutoExposure(ControlsLink*, HWND) {}
void ControlsReset(ControlsLink*) {}
void ControlsTakeToneCurve(ControlsLink*) {}
void ControlsClearColourGains(ControlsLink*) {}
void ControlsSaveColourSet(ControlsLink*) {}
void ControlsRestoreColourSet(ControlsLink*) {}
void ControlsNeutralGammaAndBalance(ControlsLink*) {}
// Neither the tables nor the values are written, so the caller must test the result before using
// them.
bool ControlsFinalTables(ControlsLink*, unsigned char[3][256], ControlsValues*) { return false; }
ControlsState* ControlsStateOf(ControlsLink*) { return nullptr; }
const NamedListRecord* CurrentToneCurveOf(ControlsLink*) { return nullptr; }
void ControlsEyedropperPick(ControlsLink*, POINT) {}
void ControlsBuildCalibration(ControlsLink*) {}
std::string ControlsOutputDeviceName(ControlsLink*, int) { return std::string(); }
void ControlsResetThreshold(ControlsLink*) {}
void ControlsCapture(ControlsLink*, SettingsSnapshot*) {}
void ControlsApply(ControlsLink*, const SettingsSnapshot&) {}
void ControlsDefaultsInto(ControlsLink*, SettingsSnapshot*) {}
void ControlsCaptureImageSettings(ControlsLink*, ImageSettings*) {}
void ControlsApplyImageSettings(ControlsLink*, const ImageSettings&) {}
// The array is the sole result, so it is zeroed instead of being left unset.
void ControlsSliderDefaults(ControlsLink*, int32_t out[14]) {
  for (int i = 0; i < 14; ++i) out[i] = 0;
}
bool ControlsAvailable() { return false; }

}  // namespace qv
