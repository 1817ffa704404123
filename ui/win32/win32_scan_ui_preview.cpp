// ScanUi's preview commands: Preview and Zoom with the preview scan behind
// them, the restore of the previous preview when a scan fails, the
// automatic location of the document and the deletion of a marquee.
#include <windows.h>

#include <cstring>

#include "image_settings.h"
#include "scan_request.h"
#include "scan_ui.h"
#include "ui_ids.h"
#include "win32_controls_link.h"
#include "win32_preview_session.h"
#include "win32_preview_window.h"
#include "win32_profile_store.h"
#include "win32_rubber_band.h"
#include "win32_widgets_link.h"

namespace qv {

using namespace uiid;

namespace {

// The scan record's option unit.
constexpr int32_t kOptionUnitFeeder = 0, kOptionUnitFilm = 1;

void Enable(HWND dlg, int id, bool on) {
  if (HWND c = GetDlgItem(dlg, id)) EnableWindow(c, on ? TRUE : FALSE);
}

void SetFramesShown(WidgetsLink* widgets, bool shown) {
  if (RubberBand* b = RubberBandOf(widgets)) b->framesShown = shown ? 1 : 0;
}

// The preview image's width and height (the low 16 bits of its header's).
void PreviewImageSize(HGLOBAL image, int32_t* width, int32_t* height) {
  if (image == nullptr || GlobalSize(image) < sizeof(BITMAPINFOHEADER)) return;
  if (const BITMAPINFOHEADER* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(image))) {
    *width = h->biWidth & 0xFFFF;
    *height = h->biHeight & 0xFFFF;
    GlobalUnlock(image);
  }
}

}  // namespace

void ScanUi::SaveIniSettingsForPreview() {
  const bool issued = scanIssued;
  scanIssued = false;
  SaveIniSettings();
  scanIssued = issued;
}

void ScanUi::RecreatePreviewWindow(HWND dlg) {
  DestroyPreviewWindowOf(widgets);
  SessionReleaseDisplay(previewSession);
  CreatePreviewWindowOn(widgets, dlg);
  SetFramesShown(widgets, false);
}

// The preview of the last session comes back from the cache file when the
// dialog opens again. A full preview shows the whole area, as the geometry
// was just set up; a zoomed one shows the view the image settings kept,
// fitted again as the zoom into it did. The image an earlier dialog showed
// is not kept: the new dialog shows what the cache holds, or no preview.
void ScanUi::RestoreCachedPreview() {
  ScanRecord* rec = Module().record;
  previewImage = nullptr;
  int32_t w = 0, h = 0;
  const bool read = rec && SessionReadPreviewCache(previewSession);
  if (read) PreviewImageSize(previewImage, &w, &h);
  bool fits = read;
  if (read && !fullPreviewShown) {
    Win32ProfileStore ini(Module().iniPath);
    int32_t defaults[kImageSliderCount];
    ControlsSliderDefaults(controls, defaults);
    const ImageSettings s = LoadImageSettings(&ini, defaults, 0, 0);
    fits = geometry.RestoreZoomedView(s.viewOriginX, s.viewOriginY, s.viewWidth, s.viewHeight,
                                      rec, &marquees);
  }
  // A cache of another size than this view's preview does not belong to it.
  if (!fits || w != int32_t(geometry.previewWidth) || h != int32_t(geometry.previewHeight)) {
    previewImage = nullptr;
    if (rec && !fullPreviewShown) {
      // Back to the full view, which the dialog shows empty.
      Module().zoomMode = false;
      zoomedPreviewShown = false;
      fullPreviewShown = true;
      geometry.fullViewShown = 1;
      geometry.InitPreviewGeometry(Module().measuredWidth, Module().measuredHeight, false, rec);
      geometry.SetViewArea(rec, &marquees);
    }
    // Nothing to work on: the tools of the earlier preview go off.
    for (int c : {kTools, kGamma, kColor, kAutoExposure, kReset, kAutoLocate})
      Enable(mainWindow, c, false);
    return;
  }
  previewWidth = w;
  previewHeight = h;
  geometry.previewPending = 0;
  previewFrame = UiRect{rec->frameLeft, rec->frameTop, rec->frameLeft + rec->frameWidth,
                        rec->frameTop + rec->frameHeight};
  SessionRefreshPreview(previewSession);
}

void ScanUi::PreviewCommand(HWND dlg, int id) {
  UiModule& m = Module();
  ScanRecord* rec = m.record;
  const bool advanced = dialogKind == 0;
  const bool hadImage = previewImage != nullptr;
  const bool wasZoomMode = m.zoomMode;
  const bool hadMarquees = marquees.count() > 0;
  const UiRect rememberedRect = geometry.selection;
  // The geometry of the preview shown now, for a scan that fails.
  const PreviewGeometry shownGeometry = geometry;
  const bool wasFullShown = fullPreviewShown;

  if (id == kPreview) {
    if (hadImage)
      SaveIniSettingsForPreview();
    else
      ControlsReset(controls);
    m.zoomMode = false;
    scale = geometry.magnification = 100;
    SetDlgItemInt(dlg, kScaleEdit, 100, FALSE);
    UpdateScaleRange(dlg);
    marquees.Clear();
    SessionReleaseDisplay(previewSession);
    SetFramesShown(widgets, false);
    fullPreviewShown = true;
    geometry.fullViewShown = 1;
    // A full preview starts from the whole area: the selection of the old
    // view must not turn it into a zoom.
    if (rec) {
      geometry.SetFullArea(*rec, settings.docSource);
      geometry.InitPreviewGeometry(m.measuredWidth, m.measuredHeight, false, rec);
    }
    settings.sourceWidth = settings.sourceHeight = 0;
    geometry.sizeLock = geometry.widthLock = geometry.heightLock = 0;
  }
  if (advanced && ColorMatchingActive()) ControlsReset(controls);
  geometry.bwImageType = IsBlackAndWhite() ? 1 : 0;
  previewRunning = true;
  for (int c : {kPreview, kZoom, kScan, kDocSource, kDocSourceLabel, kAutoLocate, kTools, kGamma,
                kColor, kAutoExposure, kReset})
    Enable(dlg, c, false);
  const int32_t previousDocSource = previewDocSource;
  previewDocSource = settings.docSource;
  // The film keeps the colour gains its exposure found; the glass and the
  // feeder start from neutral ones.
  const int32_t source = settings.docSource;
  const bool feeder = rec && rec->optionUnit == kOptionUnitFeeder;
  if (source == 0 || ((source == 1 || source == 2) && feeder)) ControlsClearColourGains(controls);
  if (rec) {
    rec->prescanPass = 1;
    rec->focusMode = 0;
  }
  marquees.SetZoomRecord(ZoomRecord{}, nullptr);
  if (id == kZoom) {
    fullPreviewShown = false;
    geometry.fullViewShown = 0;
    m.zoomMode = true;
    if (hadImage) SaveIniSettingsForPreview();
    else ControlsReset(controls);
  }
  Win32ProfileStore ini(m.iniPath);
  ini.WriteInt("Settings", "Zoom PreView", id == kZoom ? 1 : 0);

  const int ok = RunPreviewScan();

  if (ok) {
    // A negative is exposed at once, and its colour set saved for Reset; a
    // colour-matched positive gets its exposure with a neutral gamma and
    // no grey balance.
    const bool film = rec && rec->optionUnit == kOptionUnitFilm;
    if (film && source == 1) {
      ControlsAutoExposure(controls, dlg);
      ControlsSaveColourSet(controls);
    } else if (film && source == 2 && ColorMatchingActive()) {
      ControlsAutoExposure(controls, dlg);
      ControlsNeutralGammaAndBalance(controls);
    }
    if (m.zoomMode) SaveIniSettingsForPreview();
  } else {
    previewDocSource = previousDocSource;
    marquees.Clear();
    // The data source frees its image before each preview scan: the
    // previous preview comes back from the cache file.
    const bool restored = hadImage && SessionReadPreviewCache(previewSession);
    if (restored) {
      geometry = shownGeometry;
      geometry.previewPending = 0;
      PreviewImageSize(previewImage, &previewWidth, &previewHeight);
      if (!settings.saveValues) geometry.selection = rememberedRect;
      if (hadMarquees && !geometry.selection.IsEmpty()) {
        uint8_t snapshot[kSnapshotBytes] = {};
        if (PreviewWindowHost* host = PreviewHostOf(widgets)) host->CaptureSnapshot(snapshot);
        marquees.Add(geometry.selection, snapshot, wasZoomMode);
      }
      m.zoomMode = wasZoomMode;
      fullPreviewShown = wasFullShown;
    } else {
      previewImage = nullptr;
      scale = geometry.magnification = 100;
      if (previousDocSource != settings.docSource) m.zoomMode = wasZoomMode;
      else m.zoomMode = false;
      fullPreviewShown = !m.zoomMode;
      geometry.fullViewShown = fullPreviewShown ? 1 : 0;
      if (rec) {
        geometry.SetFullArea(*rec, settings.docSource);
        geometry.InitPreviewGeometry(m.measuredWidth, m.measuredHeight, false, rec);
        geometry.SetViewArea(rec, &marquees);
      }
      settings.sourceWidth = settings.sourceHeight = 0;
      geometry.sizeLock = geometry.widthLock = geometry.heightLock = 0;
    }
    ini.WriteInt("Settings", "Zoom PreView", m.zoomMode ? 1 : 0);
    if (advanced) RecreatePreviewWindow(dlg);
    ShowScale(dlg);
    SessionRefreshPreview(previewSession);
    SetActiveWindow(dlg);
  }

  previewRunning = false;
  // The preview scan is over: the Delete key works on its marquees again.
  busy = false;
  Enable(dlg, kPreview, true);
  Enable(dlg, kAutoLocate, true);
  Enable(dlg, kZoom, marquees.count() > 0);
  Enable(dlg, kScan, true);
  Enable(dlg, kSettings, true);
  const bool none = rec && rec->optionUnit != 0 && rec->optionUnit != 1;
  Enable(dlg, kDocSource, !none);
  Enable(dlg, kDocSourceLabel, !none);
  if (ok) {
    if (HWND b = GetDlgItem(dlg, id)) SetFocus(b);
    m.zoomMode = id == kZoom;
    InvalidateRect(dlg, nullptr, FALSE);
    const bool filmNegative = settings.docSource == 1 && rec && rec->optionUnit == 1;
    if (settings.autoExposure && !ColorMatchingActive() && !filmNegative)
      ControlsAutoExposure(controls, dlg);
    // Redraws the preview through the chain and enables the tool buttons.
    SessionRefreshPreview(previewSession);
    SetActiveWindow(dlg);
  } else if (!previewImage) {
    for (int c : {kTools, kGamma, kAutoExposure, kColor, kReset, kAutoLocate, kSettings})
      Enable(dlg, c, false);
  }
  if (HWND p = GetDlgItem(dlg, kPreview)) SetFocus(p);
  MarkSizesDirty();
  RefreshSizeFields(dlg);
}

int ScanUi::RunPreviewScan() {
  UiModule& m = Module();
  ScanRecord* rec = m.record;
  if (!rec) return 0;
  if (marquees.zoomNodeEdited()) marquees.SetZoomRecord(ZoomRecord{}, nullptr);
  // The window keeps the full view's size while a zoomed view is set up.
  geometry.freezeWindowSize = m.zoomMode ? 1 : 0;
  geometry.SetViewArea(rec, &marquees);
  marquees.EnterZoom(geometry.selection);
  geometry.previewPending = 1;
  if (dialogKind == 0 && mainWindow) RecreatePreviewWindow(mainWindow);
  geometry.freezeWindowSize = 0;
  if (!WritePreviewRequestFields(settings.docSource, settings.fastPreview != 0,
                                 ColorMatchingActive(), rec)) {
    geometry.previewPending = 0;
    return 0;
  }
  busy = true;
  HGLOBAL image = CallPreviewScan();
  previewImage = image;
  if (image && IsFeederSource(*rec, settings.docSource)) {
    rec->frameWidth = geometry.frameWidth100;
    rec->frameHeight = geometry.frameHeight100;
  }
  PreviewImageSize(image, &previewWidth, &previewHeight);
  if (image) {
    // The area the preview shows: what a scan without a marquee takes.
    previewFrame = UiRect{rec->frameLeft, rec->frameTop, rec->frameLeft + rec->frameWidth,
                          rec->frameTop + rec->frameHeight};
  }
  if (fullPreviewShown || dialogKind == 1) {
    WritePreviewCache();
    fullPreviewShown = true;
    geometry.fullViewShown = 1;
  } else if (marquees.zoomed()) {
    if (const MarqueeNode* z = marquees.zoomNode()) zoomOrigin = z->fullViewRect10;
    WritePreviewCache();
    fullPreviewShown = false;
    geometry.fullViewShown = 0;
  }
  geometry.previewPending = 0;
  if (dialogKind == 0) {
    if (HWND w = PreviewWindowOf(widgets)) InvalidateRect(w, nullptr, FALSE);
  }
  return image ? 1 : 0;
}

// The simple dialog's Scan looks before it scans: a preview of the whole
// area, the document located on it and taken as the marquee, the exposure
// found on it. False when the preview failed: nothing is scanned then.
bool ScanUi::SimpleDialogPreScan(HWND dlg) {
  UiModule& m = Module();
  ScanRecord* rec = m.record;
  if (!rec) return false;
  const bool film = rec->optionUnit == kOptionUnitFilm;
  if (settings.docSource != 0 && !film) return true;
  marquees.Clear();
  settings.sourceWidth = settings.sourceHeight = 0;
  geometry.SetFullArea(*rec, settings.docSource);
  geometry.InitPreviewGeometry(m.measuredWidth, m.measuredHeight, false, rec);
  geometry.SetViewArea(rec, &marquees);
  MarkSizesDirty();
  settings.toneCurveIndex = 0;
  ControlsReset(controls);
  geometry.bwImageType = IsBlackAndWhite() ? 1 : 0;
  rec->prescanPass = 1;
  if (!RunPreviewScan()) return false;
  RefreshSizeFields(dlg);
  geometry.sizeLock = geometry.widthLock = geometry.heightLock = 0;
  currentRect = UiRect{};
  // Nothing found leaves no marquee: the scan takes the whole preview.
  if (SessionAutoLocate(previewSession) && !geometry.selection.IsEmpty()) {
    uint8_t snapshot[kSnapshotBytes] = {};
    CaptureSnapshot(snapshot);
    marquees.Add(geometry.selection, snapshot);
  }
  Win32ProfileStore ini(m.iniPath);
  ini.WriteInt("Settings", "bMarquee", marquees.count() > 0 ? 1 : 0);
  ini.WriteInt("Settings", "Zoom PreView", 0);
  if (!ColorMatchingActive()) {
    ControlsAutoExposure(controls, dlg);
    if (film && settings.docSource == 1) ControlsSaveColourSet(controls);
  } else if (film && settings.docSource == 2) {
    ControlsAutoExposure(controls, dlg);
    ControlsNeutralGammaAndBalance(controls);
  }
  return true;
}

// After a scan from the simple dialog the preview comes back from its cache
// file: the data source may have freed the image the dialog held.
void ScanUi::ReadBackPreviewAfterScan() {
  if (!SessionReadPreviewCache(previewSession)) previewImage = nullptr;
}

void ScanUi::AutoLocateCommand(HWND dlg) {
  if (geometry.sizeLock) return;
  if (marquees.count() == 0) geometry.selection = UiRect{};
  SessionAutoLocate(previewSession);
  Enable(dlg, kZoom, marquees.count() > 0);
}

void ScanUi::DeleteMarqueeCommand(HWND dlg) {
  busy = false;
  HWND window = PreviewWindowOf(widgets);
  marquees.DeleteCurrent();
  if (window != nullptr) {
    if (geometry.selection.IsEmpty())
      InvalidateRect(window, nullptr, FALSE);
    else
      RubberBand::Draw(window, geometry.selection, kFrameXor);
  }
  SetFramesShown(widgets, false);
  const MarqueeNode* first = marquees.current();
  if (first == nullptr) {
    geometry.selection = UiRect{};
    geometry.bwImageType = IsBlackAndWhite() ? 1 : 0;
    // The next scan takes the whole preview again.
    geometry.frameWidth100 = previewFrame.right - previewFrame.left;
    geometry.frameHeight100 = previewFrame.bottom - previewFrame.top;
    if (ScanRecord* rec = Module().record) {
      rec->frameLeft = previewFrame.left;
      rec->frameTop = previewFrame.top;
      rec->frameWidth = geometry.frameWidth100;
      rec->frameHeight = geometry.frameHeight100;
    }
    scale = geometry.magnification = 100;
    SetDlgItemInt(dlg, kScaleEdit, 100, FALSE);
    if (PreviewWindowHost* host = PreviewHostOf(widgets)) host->UpdateScaleRange();
    geometry.sizeLock = geometry.widthLock = geometry.heightLock = 0;
    geometry.ComputeSelectedSize(marquees);
  } else {
    geometry.selection = first->viewRect;
    if (window != nullptr) {
      RubberBand::Draw(window, geometry.selection, kFrameXor);
      SetFramesShown(widgets, true);
    }
  }
  MarkSizesDirty();
  if (first != nullptr) {
    if (PreviewWindowHost* host = PreviewHostOf(widgets)) host->ApplySnapshotFrom(first->settings);
  }
  Enable(dlg, kZoom, marquees.count() > 0);
  PostMessageA(dlg, uiid::kWmAreaChanged, 0, 0);
}

}  // namespace qv
