// "Save values": the environment file and the [ImageSetting] keys written
// when the INI settings are saved, and the image settings taken back when
// the advanced dialog is shown again over a restored preview.
#include <windows.h>

#include <cstring>

#include "image_settings.h"
#include "scan_ui.h"
#include "settings_file.h"
#include "ui_ids.h"
#include "win32_controls_link.h"
#include "win32_profile_store.h"
#include "win32_size_fields.h"

namespace qv {

namespace {

// The settings folder's files, written whole through a temporary file.
StdioSettingsFiles g_files;

}  // namespace

void ScanUi::SaveSavedValues() {
  if (!settings.saveValues) return;
  UiModule& m = Module();
  // The environment file, unless a final scan has been started since.
  if (!scanIssued) {
    CaptureSnapshot(m.globalSnapshot);
    // The current marquee carries the settings as they are now.
    if (MarqueeNode* current = marquees.current())
      std::memcpy(current->settings, m.globalSnapshot, kSnapshotBytes);
    // In a zoomed preview a marquee drawn since the zoom has no zoom data
    // of its own yet: it is stored with the view it lies in.
    if (m.zoomMode) marquees.FillCurrentZoomRecord(geometry.ZoomState());
    WriteEnvironmentFile(&g_files, SettingsFolderPath(), m.zoomMode, marquees,
                         m.globalSnapshot);
  }
  if (dialogKind == 1) return;  // the simple dialog has no image settings
  ImageSettings s;
  ControlsCaptureImageSettings(controls, &s);
  s.toneCurveIndex = settings.toneCurveIndex;
  s.invert = invertFlag ? 1 : 0;
  s.widthLock = geometry.widthLock;
  s.heightLock = geometry.heightLock;
  s.scaleLock = geometry.scaleLock;
  s.sizeLock = geometry.sizeLock;
  s.magnification = scale;
  s.resolution = resolution;
  s.viewWidth = static_cast<int32_t>(geometry.viewWidth);
  s.viewHeight = static_cast<int32_t>(geometry.viewHeight);
  s.viewOriginX = geometry.viewOriginX;
  s.viewOriginY = geometry.viewOriginY;
  s.selection = geometry.selection;
  Win32ProfileStore ini(m.iniPath);
  SaveImageSettings(&ini, s);
}

// The image settings of the last session over its preview, which must have
// come back from the preview cache first; nothing is read without it.
void ScanUi::RestoreImageSettings(HWND dlg, bool marqueeSaved) {
  if (!previewImage) return;
  UiModule& m = Module();
  Win32ProfileStore ini(m.iniPath);
  int32_t defaults[kImageSliderCount];
  ControlsSliderDefaults(controls, defaults);
  const ImageSettings s = LoadImageSettings(&ini, defaults, static_cast<int32_t>(geometry.viewWidth),
                                            static_cast<int32_t>(geometry.viewHeight));
  ControlsApplyImageSettings(controls, s);
  settings.toneCurveIndex = ToneCurveIndexFrom(s.toneCurveIndex, int32_t(toneCurves.size()));
  invertFlag = s.invert != 0;
  geometry.widthLock = s.widthLock == 1;
  geometry.heightLock = s.heightLock == 1;
  geometry.scaleLock = s.scaleLock == 1;
  geometry.sizeLock = s.sizeLock == 1;
  SetFieldSizeLocks(geometry.sizeLock != 0);
  scale = s.magnification > 0 ? s.magnification : 100;
  resolution = s.resolution;
  if (s.viewWidth > 0 && s.viewHeight > 0) {
    geometry.viewWidth = static_cast<uint32_t>(s.viewWidth);
    geometry.viewHeight = static_cast<uint32_t>(s.viewHeight);
    geometry.viewOriginX = s.viewOriginX;
    geometry.viewOriginY = s.viewOriginY;
  }
  // The selection is kept inside the preview it was made on.
  UiRect sel = s.selection;
  const int32_t pw = int32_t(geometry.previewWidth), ph = int32_t(geometry.previewHeight);
  if (sel.left < 0 || sel.top < 0 || sel.right > pw || sel.bottom > ph) sel = UiRect{};
  geometry.selection = sel;
  uint8_t snapshot[kSnapshotBytes] = {};
  marquees.Clear();
  if (marqueeSaved && !sel.IsEmpty()) {
    CaptureSnapshot(snapshot);
    RebuildMarquee(snapshot);
  }
  // Every marquee of the environment file with its settings and area, the
  // one that was current at close current again ("Current Marquee" counts
  // from the list's tail).
  if (marqueeSaved)
    RestoreMarquees(SettingsFolderPath() + "\\ENV.stt", settings.currentMarquee, true);
  ShowScale(dlg);
  MarkSizesDirty();
  RefreshSizeFields(dlg);
}

}  // namespace qv
