// ScanUi as the host of the preview window and of the owner-drawn buttons.
#include "win32_widgets_link.h"

#include <cstring>

#include "scan_ui.h"
#include "win32_controls_link.h"
#include "win32_preview_session.h"
#include "win32_owner_button.h"
#include "win32_preview_window.h"
#include "win32_rubber_band.h"

namespace qv {

namespace {
// Declared ahead because its body needs WidgetsLink to be complete, so the definition follows the
// struct.
LRESULT CALLBACK PreviewWindowStub(HWND, UINT, WPARAM, LPARAM);
}

// One object implements both host interfaces: the preview window and the owner-drawn buttons call
// back through it, and each call is answered from ScanUi's current state. It borrows the ScanUi
// and hands out pointers into it, so the ScanUi must outlive the link.
struct WidgetsLink : PreviewWindowHost, OwnerDrawHost {
  explicit WidgetsLink(ScanUi* u)
      : ui(u), preview(qv::Module().instance, &u->geometry, &u->marquees, &band, this) {}
  ScanUi* ui;
  // Keep this before preview: members are built in declaration order and destroyed in reverse, so
  // the address given to preview refers to a live band throughout.
  RubberBand band;
  PreviewWindow preview;

  // Null when the stored index selects nothing. With three image types, 0 to 2 give a record,
  // while -1 and 3 give null, so callers must test the result.
  const NamedListRecord* ImageType() const {
    const int32_t i = ui->settings.imageTypeIndex;
    return i >= 0 && i < int32_t(ui->imageTypes.size()) ? &ui->imageTypes[i] : nullptr;
  }

  // --- PreviewWindowHost
  void MarkSizesDirty() override { ui->MarkSizesDirty(); }
  void CaptureSnapshot(uint8_t out[kSnapshotBytes]) override { ui->CaptureSnapshot(out); }
  void ApplySnapshotFrom(const uint8_t* snapshot) override { ui->ApplySnapshotFrom(snapshot, true); }
  bool HasPreviewImage() override { return ui->previewImage != nullptr; }
  void RefreshPreview() override { SessionRefreshPreview(ui->previewSession); }
  void UpdateScaleRange() override { ui->UpdateScaleRange(ui->mainWindow); }
  void EyedropperPick(HWND, POINT point) override { ControlsEyedropperPick(ui->controls, point); }
  bool FeederSource() override {
    // The qv:: qualifier is needed: inside this struct a plain Module() finds the override below,
    // which returns an HINSTANCE.
    const ScanRecord* rec = qv::Module().record;
    return ui->settings.docSource >= 1 && rec != nullptr && rec->optionUnit == 0;
  }
  bool ZoomMode() override { return qv::Module().zoomMode; }
  UiRect ZoomSourceRect10() override { return ui->zoomOrigin; }
  bool Busy() override { return ui->busy; }
  bool PreviewScanRunning() override { return ui->previewRunning; }

  // --- OwnerDrawHost
  HINSTANCE Module() override { return qv::Module().instance; }
  PreviewGeometry* Geometry() override { return &ui->geometry; }
  // Sets the three geometry locks and the fields' locks together, so that the two sides agree.
  void SetSizeLocks(bool on) override {
    ui->geometry.sizeLock = on ? 1 : 0;
    ui->geometry.widthLock = on ? 1 : 0;
    ui->geometry.heightLock = on ? 1 : 0;
    ui->SetFieldSizeLocks(on);
  }
  void RefreshSizeFieldsClean() override { ui->RefreshSizeFieldsClean(); }
  // An image type index out of range counts as not grey.
  bool GreyImageType() override {
    const NamedListRecord* t = ImageType();
    return t != nullptr && t->values[0] == 1;  // image type depth 1: 8-bit grey
  }
  HWND ToolsDialog() override { return ui->toolsDialog; }
  HWND ColorDialog() override { return ui->colorDialog; }
};

namespace {
// A window class procedure carries no object pointer, so the link is found through the module's
// current ScanUi. Until ui->widgets is set, messages get default handling and never reach the
// preview object.
LRESULT CALLBACK PreviewWindowStub(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  ScanUi* ui = Module().ui;
  if (ui == nullptr || ui->widgets == nullptr) return DefWindowProcA(w, m, wp, lp);
  return ui->widgets->preview.WindowProc(w, m, wp, lp);
}
}  // namespace

// The caller owns the result and ends it with DetachWidgets, which also accepts null. Pointers
// obtained from the link die with it.
WidgetsLink* AttachWidgets(ScanUi* ui) { return new WidgetsLink(ui); }
void DetachWidgets(WidgetsLink* link) { delete link; }

PreviewWindow* PreviewWindowObjectOf(WidgetsLink* link) {
  return link != nullptr ? &link->preview : nullptr;
}
RubberBand* RubberBandOf(WidgetsLink* link) { return link != nullptr ? &link->band : nullptr; }
PreviewWindowHost* PreviewHostOf(WidgetsLink* link) { return link; }
void DrawSwatchOf(WidgetsLink* link, HWND dialog, int id, COLORREF colour) {
  if (link != nullptr) DrawColourSwatch(link, nullptr, id, colour, 0, 0, dialog);
}

bool RegisterPreviewWindowClass(WidgetsLink* link) {
  return link != nullptr && link->preview.RegisterPreviewClass(PreviewWindowStub);
}
void UnregisterPreviewWindowClass(WidgetsLink* link) {
  if (link != nullptr) link->preview.UnregisterPreviewClass();
}
bool CreatePreviewWindowOn(WidgetsLink* link, HWND mainDialog) {
  return link != nullptr && link->preview.CreatePreviewWindow(mainDialog);
}
void DestroyPreviewWindowOf(WidgetsLink* link) {
  if (link != nullptr) link->preview.DestroyPreviewWindow();
}
HWND PreviewWindowOf(WidgetsLink* link) { return link != nullptr ? link->preview.window() : nullptr; }
// The implicit conversion to a second base adjusts the address and keeps null as null; a
// reinterpreting cast would not adjust it.
OwnerDrawHost* OwnerDrawOf(WidgetsLink* link) { return link; }

LRESULT TrackMainStatusLine(WidgetsLink* link, HWND dialog, UINT message, WPARAM wParam,
                            LPARAM lParam) {
  // The pointer left the preview: its marquee text gives way to "Ready".
  if (link != nullptr && link->preview.mouse().cursorState != 0) {
    // Clearing the state makes this reset run once per departure: later messages find 0 and go
    // straight to the tracking below.
    link->preview.mouse().cursorState = 0;
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    DrawStatusLine(qv::Module().instance, dialog, 0, 0);
  }
  return TrackStatusLine(qv::Module().instance, dialog, message, wParam, lParam);
}

// Without a link the state is 0, the same value that draws "Ready".
void DrawMainStatusLine(WidgetsLink* link, HWND dialog) {
  const int32_t state = link != nullptr ? link->preview.mouse().cursorState : 0;
  DrawStatusLine(qv::Module().instance, dialog, state, 0);
}

void DrawMainDialogItem(WidgetsLink* link, HWND dialog, const DRAWITEMSTRUCT* item) {
  // The button drawing needs a host, so without one the item is only filled with the face colour.
  if (link == nullptr) {
    FillRect(item->hDC, &item->rcItem, GetSysColorBrush(COLOR_BTNFACE));
    return;
  }
  DrawOwnerButton(link, dialog, item);
}

}  // namespace qv
