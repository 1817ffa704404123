// ScanUi as the host of the preview drawing. The slider values, the colour
// state and the calibration come from the image controls; the window, its
// frames and palette slots from the preview window; the image, the image
// type and the marquees from ScanUi itself. Nothing here keeps a copy of
// them: every drawing asks again.
#include "win32_preview_session.h"

#include <cstring>

#include "auto_exposure.h"
#include "auto_locate.h"
#include "image_type_traits.h"
#include "preview_cache.h"
#include "preview_dib.h"
#include "scan_ui.h"
#include "tone_curve_edit.h"
#include "win32_controls.h"
#include "win32_controls_link.h"
#include "win32_preview_draw.h"
#include "win32_preview_window.h"
#include "win32_profile_store.h"
#include "win32_rubber_band.h"
#include "win32_widgets_link.h"

namespace qv {

// Feeds the preview drawing from ScanUi and the image controls, and runs the tone steps the
// drawing asks for. The Session functions bind the window's palette slots and then pass the
// session to the drawing code, which calls back through PreviewDrawHost for image, windows and
// inputs and through PreviewToneSteps for maps and tables. Those results stay in display.chain,
// which the controls link also reads and writes, so ui->previewSession has to point to this
// session while it is in use. SessionAutoLocate works apart from the drawing chain and sets the
// selection and the current marquee from the image.
struct PreviewSession : PreviewDrawHost, PreviewToneSteps {
  explicit PreviewSession(ScanUi* u) : ui(u) {}
  ScanUi* ui;
  PreviewDisplayState display;
  // Ini() replaces this store before handing it out, so the value given here is just a
  // placeholder.
  Win32ProfileStore ini{std::string()};
  // Stays false while there is no window object, so the next drawing call tries again.
  bool paletteSlotsBound = false;

  ControlsState* Controls() const { return ControlsStateOf(ui->controls); }
  RubberBand* Band() const { return RubberBandOf(ui->widgets); }
  ImageTypeTraits Traits() const {
    const int32_t i = ui->settings.imageTypeIndex;
    // An index outside the list gives default traits instead of a failure.
    if (i < 0 || i >= int32_t(ui->imageTypes.size())) return ImageTypeTraits{};
    return TraitsOf(ui->imageTypes[i]);
  }
  bool ColorMatching() const { return ui->ColorMatchingActive(); }
  // The palette of the display lives with the window, which deletes it when
  // it closes.
  void BindPaletteSlots() {
    if (paletteSlotsBound) return;
    if (qv::PreviewWindow* w = PreviewWindowObjectOf(ui->widgets)) {
      display.UsePaletteSlots(&w->palette, &w->replacedPalette);
      paletteSlotsBound = true;
    }
  }

  // --- PreviewDrawHost
  ScanRecord* Record() override { return Module().record; }
  HGLOBAL PreviewDib() override { return ui->previewImage; }
  // Only the handle is stored; the image it replaces is not freed here.
  void SetPreviewDib(HGLOBAL dib) override { ui->previewImage = dib; }
  HWND PreviewWindow() override { return PreviewWindowOf(ui->widgets); }
  HWND MainDialog() override { return ui->mainWindow; }
  HWND ColorDialog() override {
    ControlsState* c = Controls();
    // The controls may still hold the handle of a closed dialog, so IsWindow decides whether it
    // counts.
    return c != nullptr && c->color != nullptr && IsWindow(c->color) ? c->color : nullptr;
  }
  void LatchSliders() override {
    // Makes the moved sliders count for the chain. With gamma at current 120 and previous 100,
    // ChainInputs reports 100 until this has run, then 120.
    if (ControlsState* c = Controls())
      for (SliderEntry& e : c->sliders.e) e.previous = e.current;
  }
  PreviewChainInputs ChainInputs() override {
    PreviewChainInputs in;
    // Without controls the slider and colour inputs keep the defaults of PreviewChainInputs.
    if (ControlsState* c = Controls()) {
      for (int i = 0; i < kImageSliderCount; ++i) in.sliders[i] = c->sliders.e[i].previous;
      for (int k = 0; k < 3; ++k) {
        in.gains[k] = c->colour.gains[k];
        in.offsets[k] = c->colour.offsets[k];
        in.balances[k] = c->colour.greyBalance[k];
      }
      in.calibrationFlag = c->outputCalibration != 0;
    }
    in.currentToneCurve = CurrentToneCurveOf(ui->controls);
    in.imageType = Traits();
    in.docSource = ui->settings.docSource;
    const ScanRecord* rec = Module().record;
    // The fallback of 2 is the same one ControlsLink::OptionUnit uses, so preview and dialogs
    // agree when there is no record.
    in.optionUnit = rec != nullptr ? rec->optionUnit : 2;
    in.colorMatchingActive = ColorMatching();
    // Derived from in.imageType, which therefore has to be filled in first.
    in.bwImageType = in.imageType.bitsPerPixel == 1;
    in.record = rec;
    in.ini = Ini();
    return in;
  }
  PreviewToneSteps* ToneSteps() override { return this; }
  PreviewButtonInputs ButtonInputs() override {
    PreviewButtonInputs in;
    in.imageType = Traits();
    const ScanRecord* rec = Module().record;
    in.commandLevel = rec != nullptr ? rec->commandLevel : 0;
    if (ControlsState* c = Controls()) {
      for (int i = 0; i < kImageSliderCount; ++i) {
        // The buttons get the live value beside the default, not the latched value the chain works
        // with.
        in.sliderCurrent[i] = c->sliders.e[i].current;
        in.sliderReset[i] = c->sliders.e[i].reset;
      }
      for (int k = 0; k < 3; ++k) in.greyBalanceLevels[k] = c->colour.greyBalance[k];
    }
    in.toneCurveIndex = ui->settings.toneCurveIndex;
    in.previewExists = ui->previewImage != nullptr;
    in.colorMatchingActive = ColorMatching();
    return in;
  }
  int32_t GreyBalanceIntensity() override {
    ControlsState* c = Controls();
    return c != nullptr ? c->sliders.e[kSliderGreyBalance].current : 0;
  }
  bool HasFrames() override {
    // A selection alone is not enough: the marquee list must hold an entry as well.
    return !ui->geometry.selection.IsEmpty() && ui->marquees.count() > 0;
  }
  bool FramesShown() override { return Band() != nullptr && Band()->framesShown != 0; }
  void SetFramesShown(bool shown) override {
    if (RubberBand* b = Band()) b->framesShown = shown ? 1 : 0;
  }
  void DrawFrames() override {
    if (HWND w = PreviewWindow()) DrawMarqueeFrames(w, ui->marquees);
  }
  bool CurrentMarqueeView(UiRect* view) override {
    // Without a current marquee *view is left untouched, so the caller must test the result.
    const MarqueeNode* n = ui->marquees.current();
    if (n == nullptr) return false;
    *view = n->viewRect;
    return true;
  }
  void PlacePreviewWindow() override {
    if (qv::PreviewWindow* w = PreviewWindowObjectOf(ui->widgets)) w->PlacePreviewWindow(true);
  }
  void CloseDisabledToolDialogs() override {
    if (ControlsState* c = Controls()) {
      // The qv:: reaches the free function that this member hides. It runs first, since the loop
      // below finds the closed windows by their dead handles.
      qv::CloseDisabledToolDialogs(*c);
      // The main dialog forgets the windows that went.
      for (HWND* w : {&ui->toolsDialog, &ui->gammaDialog, &ui->colorDialog})
        if (*w != nullptr && !IsWindow(*w)) *w = nullptr;
    }
  }
  HMODULE ColourMatchingLibrary() override { return ui->icmLoaded ? ui->icmLibrary : nullptr; }
  ProfileStore* Ini() override {
    // Made anew on each call to follow a changed iniPath. The returned address stays the same, so
    // a later call changes the store behind an earlier pointer.
    ini = Win32ProfileStore(Module().iniPath);
    return &ini;
  }

  // --- PreviewToneSteps
  void EvaluateToneCurve(const ToneCurveRecord& record, uint8_t maps[4][256]) override {
    ToneCurveMaps(record, maps);
  }
  void BuildExposureTables(const ExposureToneInputs& in, const uint8_t maps[4][256],
                           uint8_t tables[3][256]) override {
    // maps[3] goes in separately from the channel maps, as in ControlsFinalTables. The two calls
    // have to stay in step for the preview to match the scan.
    BuildExposureToneTables(in.gains, in.offsets, in.balances, in.exposure, in.gamma,
                            in.highlight, in.shadow, in.greyBalanceIntensity, maps[3], maps,
                            tables);
  }
  // The screen calibration (SCREEN.CAL) rebuilds the curve maps, which are
  // the chain's own (the controls link forwards to them).
  void ApplyCalibration(PreviewChainState*) override {
    // The calibration finds the maps through the controls link and ui->previewSession. If that
    // pointer were null, it would work on the link's own maps and the chain would not change.
    if (ControlsState* c = Controls()) ApplyScreenCalibration(*c);
  }
  void RefreshColourSwatch() override {
    if (ControlsState* c = Controls())
      if (c->color != nullptr && IsWindow(c->color)) DrawGreyBalanceSwatch(*c);
  }
};

PreviewSession* AttachPreviewSession(ScanUi* ui) { return new PreviewSession(ui); }

void DetachPreviewSession(PreviewSession* session) {
  if (session == nullptr) return;
  // Released before the session goes, because display is part of it. The palette is left to the
  // window.
  ReleaseDisplayHeader(&session->display);
  delete session;
}

// Without a preview there is nothing to draw, and the buttons stay as the
// dialog or the failed preview left them.
void SessionRefreshPreview(PreviewSession* session) {
  if (session == nullptr || session->ui->previewImage == nullptr) return;
  session->BindPaletteSlots();
  RefreshPreview(session, &session->display);
}

void SessionRefreshAfterVariation(PreviewSession* session) {
  if (session == nullptr) return;
  // Unlike SessionRefreshPreview, this goes on without a preview image.
  session->BindPaletteSlots();
  RefreshPreviewAfterVariation(session, &session->display);
}

void SessionRenderPreview(PreviewSession* session) {
  if (session == nullptr) return;
  session->BindPaletteSlots();
  RenderPreview(session, &session->display);
}

void SessionReleaseDisplay(PreviewSession* session) {
  if (session == nullptr) return;
  ReleaseDisplayHeader(&session->display);
}

const uint8_t* SessionToneTables(PreviewSession* session) {
  // The table is handed out as one flat run, with channel c, level i at c * 256 + i. The pointer
  // ends with the session.
  return session != nullptr ? &session->display.chain.workingToneTables[0][0] : nullptr;
}

uint8_t* SessionCurveMaps(PreviewSession* session) {
  return session != nullptr ? &session->display.chain.toneCurveMaps[0][0] : nullptr;
}

bool SessionReadPreviewCache(PreviewSession* session) {
  // The record is tested first, so the cache is not read without one. A result other than 1 counts
  // as failure.
  return session != nullptr && Module().record != nullptr &&
         ReadPreviewCache(session, kPreviewCacheName) == 1;
}

bool SessionAutoLocate(PreviewSession* session) {
  if (session == nullptr) return false;
  ScanUi* ui = session->ui;
  HGLOBAL dib = ui->previewImage;
  if (dib == nullptr) return false;
  PreviewGeometry& g = ui->geometry;
  HWND window = session->PreviewWindow();
  RubberBand* band = session->Band();
  if (window != nullptr) {
    // The frame is drawn by XOR, so drawing it a second time removes it. This has to happen while
    // g.selection still holds the old rectangle.
    if (!g.selection.AllZero()) RubberBand::Draw(window, g.selection, kFrameXor);
    if (band != nullptr) band->framesShown = 0;
  }
  // With a window and a selection the search is not a full one and gets the present rectangle to
  // start from.
  const bool fullSearch = window == nullptr || g.selection.AllZero();
  // The search works on a copy, so a failed one cannot disturb g.selection.
  UiRect selection = g.selection;
  bool located = false;
  const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(dib));
  if (p != nullptr) {
    // The data source's image: its header is checked before it sizes the
    // mask.
    DibGeometry d;
    // Images of another depth than 24 bits are not searched; the steps after the search still run
    // for them.
    if (ReadDibGeometry(p, GlobalSize(dib), &d) && d.bitsPerPixel == 24)
      located = AutoLocateSelection(p + d.pixelOffset, d.imageSize, d.width, d.height,
                                    session->Traits().bitsPerPixel == 1, fullSearch,
                                    g.previewWidth, g.previewHeight, &selection);
    GlobalUnlock(dib);
  }
  if (located) g.selection = selection;
  // Without a window the found selection is kept, but no marquee is made and no size is computed.
  if (window == nullptr) return located;
  if (!g.selection.AllZero()) RubberBand::Draw(window, g.selection, kFrameXor);
  // Nothing found leaves the selection as it was; only a located document
  // becomes a marquee.
  if (located) {
    if (PreviewWindowHost* host = PreviewHostOf(ui->widgets)) {
      // The first marquee is added with a snapshot of the present settings. When there are some
      // already, only the current one gets the new rectangle.
      if (ui->marquees.count() == 0) {
        uint8_t snapshot[kSnapshotBytes] = {};
        host->CaptureSnapshot(snapshot);
        ui->marquees.Add(g.selection, snapshot, Module().zoomMode);
      } else {
        ui->marquees.UpdateCurrent(g.selection);
      }
    }
  }
  // Set even when nothing was found, because the old frame was drawn again above.
  if (band != nullptr) band->framesShown = 1;
  if (g.ComputeSelectedSize(ui->marquees)) {
    ui->MarkSizesDirty();
    // Posted, not sent, so the main dialog handles the change after this function has returned.
    PostMessageA(ui->mainWindow, kWmAreaChanged, 0, 0);
  }
  return located;
}

}  // namespace qv
