// The settings snapshot of the dialogs: every scan setting of the main
// dialog and the image controls in the 382-byte record that marquees and
// settings files carry.
#include <windows.h>

#include <cstring>
#include <string>

#include "scan_ui.h"
#include "settings_file.h"
#include "ui_ids.h"
#include "win32_controls_link.h"
#include "win32_size_fields.h"

namespace qv {

using namespace uiid;

namespace {

constexpr int kStrUserDefined = 13;

uint32_t FieldValue(HWND dlg, int id, char separator) {
  char text[12] = {};
  if (dlg) GetDlgItemTextA(dlg, id, text, sizeof text);
  uint32_t v = 0;
  return ParseSizeText(text, separator, &v) ? v : 0;
}

}  // namespace

void ScanUi::CaptureSnapshot(uint8_t out[kSnapshotBytes]) {
  SettingsSnapshot s;
  s.docSource = settings.docSource;
  s.imageTypeIndex = settings.imageTypeIndex;
  s.destinationIndex = settings.destinationIndex;
  s.resolution = resolution;
  s.units = settings.units;
  const char sep = decimalSeparator[0] ? decimalSeparator[0] : '.';
  s.sourceWidth = static_cast<int32_t>(FieldValue(mainWindow, kSourceWidth, sep));
  s.sourceHeight = static_cast<int32_t>(FieldValue(mainWindow, kSourceHeight, sep));
  s.targetWidth = static_cast<int32_t>(FieldValue(mainWindow, kTargetWidth, sep));
  s.targetHeight = static_cast<int32_t>(FieldValue(mainWindow, kTargetHeight, sep));
  s.magnification = scale;
  s.invert = invertFlag ? 1 : 0;
  s.sizeLock = geometry.sizeLock;
  const ScanRecord* rec = Module().record;
  s.unsharpMask = rec ? rec->unsharpMask : 0;
  s.toneCurveIndex = settings.toneCurveIndex;
  ControlsCapture(controls, &s);
  s.viewWidth = static_cast<int32_t>(geometry.viewWidth);
  s.viewHeight = static_cast<int32_t>(geometry.viewHeight);
  s.viewOriginX = geometry.viewOriginX;
  s.viewOriginY = geometry.viewOriginY;
  s.selectRect = geometry.selection;
  s.bwImageType = IsBlackAndWhite() ? 1 : 0;
  // The tone curve in use under its list name, or "User Defined" for the
  // curve beyond the list.
  const int32_t curves = int32_t(toneCurves.size());
  const int32_t t = settings.toneCurveIndex;
  if (t >= 0 && t < curves) s.toneCurve = toneCurves[t];
  if (t == curves) {
    std::memset(s.toneCurve.name, 0, sizeof s.toneCurve.name);
    char name[kNamedListNameSize] = {};
    LoadStringA(Module().instance, kStrUserDefined, name, sizeof name - 1);
    std::memcpy(s.toneCurve.name, name, sizeof s.toneCurve.name);
  }
  // The scan area of the selection; the whole view when there is none. The
  // area is worked out on copies: its trial fit writes the record's preview
  // fields and the geometry's frame size.
  UiRect area;
  PreviewGeometry trial = geometry;
  ScanRecord scratch = rec ? *rec : ScanRecord{};
  if (rec && trial.ComputeScanArea(&scratch, &area)) {
    s.scanFrameLeft = area.left;
    s.scanFrameTop = area.top;
    s.scanFrameWidth = area.right - area.left;
    s.scanFrameHeight = area.bottom - area.top;
  } else {
    s.scanFrameLeft = geometry.viewOriginX;
    s.scanFrameTop = geometry.viewOriginY;
    s.scanFrameWidth = static_cast<int32_t>(geometry.viewWidth);
    s.scanFrameHeight = static_cast<int32_t>(geometry.viewHeight);
  }
  EncodeSnapshot(s, out);
}

}  // namespace qv
