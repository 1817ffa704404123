// ScanUi as the host of the image-control dialogs.
#include "win32_controls_link.h"

#include <cstring>

#include "auto_exposure.h"
#include "image_settings.h"
#include "settings_file.h"
#include "scan_ui.h"
#include "tone_curve_edit.h"
#include "win32_controls.h"
#include "win32_preview_session.h"
#include "win32_preview_window.h"
#include "win32_profile_store.h"
#include "win32_widgets_link.h"

namespace qv {

// Joins the image-control dialogs to ScanUi. ControlsLink answers the dialogs through ControlsHost
// from ScanUi and Module(), while the slider and colour values they edit live in its state member.
// The free functions after it drive that state from outside, and those that take a link accept
// null as "no controls". Tone tables and curve maps come from the preview session when there is
// one, so dialogs, preview and final scan share one set. A slider has two live values: the final
// scan reads current and the preview chain reads previous, so code that sets a slider from here
// writes both.
struct ControlsLink : ControlsHost {
  explicit ControlsLink(ScanUi* u) : ui(u) {
    // Three identity tables laid end to end: level 200 of the second channel sits at tables[256 +
    // 200] and holds 200.
    for (int c = 0; c < 3; ++c)
      for (int i = 0; i < 256; ++i) tables[c * 256 + i] = static_cast<uint8_t>(i);
    // The host goes in first, so that the state is already connected when ResetImageControls
    // receives it.
    state.host = this;
    ResetImageControls(state, tables, maps);
  }
  // Borrowed: DetachControls deletes the link but not the ScanUi, which has to outlive it.
  ScanUi* ui;
  ControlsState state;
  uint8_t tables[3 * 256];
  // Four maps of 256 bytes. ControlsFinalTables takes the first three as the channels and the one
  // at offset 768 as a separate argument.
  uint8_t maps[4 * 256] = {};
  // The tone curve the preview, the scan and the tone dialog work on: a copy
  // of the list entry, which only the tone dialog's OK writes back.
  ToneCurveRecord currentToneCurve;
  // Set by a successful LockPreview so that UnlockPreview can be called after a failed one. It is
  // a flag and not a count, so a lock has to be released before the next is taken.
  bool previewLocked = false;

  // The current tone curve taken from the list (an identity record when
  // the index names no entry).
  void TakeToneCurveFromList() {
    // With three curves in the list, 0 to 2 select an entry, while -1 or 3 gives the identity
    // record. The constructor does not call this, so ControlsReset or ControlsTakeToneCurve has to
    // run once the list is filled.
    const int32_t i = ui->settings.toneCurveIndex;
    currentToneCurve = i >= 0 && i < int32_t(ui->toneCurves.size()) ? ui->toneCurves[i]
                                                                     : IdentityToneCurve();
  }

  // Points into ui->imageTypes, so the result must not be kept across a change of that list. It is
  // null for an index outside the list, and the callers then supply their own default.
  const NamedListRecord* ImageType() const {
    const int32_t i = ui->settings.imageTypeIndex;
    return i >= 0 && i < int32_t(ui->imageTypes.size()) ? &ui->imageTypes[i] : nullptr;
  }
  ScanRecord* Record() const { return Module().record; }

  HINSTANCE Instance() override { return Module().instance; }
  HWND MainDialog() override { return ui->mainWindow; }
  HWND PreviewWindow() override { return PreviewWindowOf(ui->widgets); }
  void SetActiveModeless(HWND dialog) override { ui->SetActiveModeless(dialog); }
  int32_t CommandLevel() override { return Record() ? Record()->commandLevel : 0; }
  int32_t OptionUnit() override { return Record() ? Record()->optionUnit : 2; }
  int32_t DocSource() override { return ui->settings.docSource; }
  int32_t BuiltInCalibrationCount() override {
    return Record() ? Record()->builtInCalibrationCount : 0;
  }
  int32_t ImageBitsPerPixel() override {
    static const int32_t kBits[3] = {24, 8, 1};
    const NamedListRecord* t = ImageType();
    const int32_t d = t ? t->values[0] : 0;
    // values[0] picks the depth: 0 gives 24 bits, 1 gives 8 and 2 gives 1. A value outside that
    // range, such as 5, or a missing image type counts as 24.
    return kBits[d >= 0 && d < 3 ? d : 0];
  }
  int32_t ImageBwOption() override {
    const NamedListRecord* t = ImageType();
    return t ? t->values[4] : 2;
  }
  bool ColorMatchingActive() override { return ui->ColorMatchingActive(); }
  // The pointer is good until UnlockPreview. *size is written only on success, and it is the size
  // of the memory block, which can be larger than the image in it.
  const uint8_t* LockPreview(size_t* size) override {
    if (!ui->previewImage) return nullptr;
    const void* p = GlobalLock(ui->previewImage);
    if (!p) return nullptr;
    previewLocked = true;
    *size = GlobalSize(ui->previewImage);
    return static_cast<const uint8_t*>(p);
  }
  void UnlockPreview() override {
    // The handle is read again here, so the preview image must not be replaced between LockPreview
    // and this call.
    if (previewLocked && ui->previewImage) GlobalUnlock(ui->previewImage);
    previewLocked = false;
  }
  UiRect Selection() override { return ui->geometry.selection; }
  // Hands out the settings' own array, so what a dialog writes through it changes the settings
  // directly.
  int32_t* DialogPositions() override { return ui->settings.dialogPositions; }
  std::string WindowsFolder() override { return qv::WindowsFolder(); }
  std::string CalibrationFolder() override { return ui->settings.calibrationFolder; }
  qv::PreviewWindow* Window() const { return PreviewWindowObjectOf(ui->widgets); }
  void PlacePreviewWindow() override {
    if (qv::PreviewWindow* w = Window()) w->PlacePreviewWindow(true);
  }
  void RefreshPreview() override { SessionRefreshPreview(ui->previewSession); }
  void RefreshPreviewAfterVariation() override {
    SessionRefreshAfterVariation(ui->previewSession);
  }
  void RenderPreview() override { SessionRenderPreview(ui->previewSession); }
  void ClearPreview() override {
    if (qv::PreviewWindow* w = Window()) w->ClearPreview();
  }
  void SetEyedropperCursor(bool armed) override {
    // cursorState is what the preview window keeps; the SetCursor call below changes the pointer
    // at once, without waiting for the next mouse move.
    if (qv::PreviewWindow* w = Window()) w->mouse().cursorState = armed ? kCursorPicker : 0;
    SetCursor(LoadCursor(nullptr, armed ? IDC_CROSS : IDC_ARROW));
  }
  // The preview window reads the same flag when the mouse goes down on it.
  uint16_t* EyedropperFlag() override {
    qv::PreviewWindow* w = Window();
    return w != nullptr ? &w->mouse().eyedropperActive : nullptr;
  }
  void DrawOwnerButton(HWND dialog, const DRAWITEMSTRUCT* item) override {
    DrawMainDialogItem(ui->widgets, dialog, item);
  }
  void DrawColourSwatch(HWND dialog, int id, COLORREF colour) override {
    DrawSwatchOf(ui->widgets, dialog, id, colour);
  }
  // The preview chain's tables and maps are the ones the tools show and the
  // scan takes; the link's own serve only without a preview session.
  const uint8_t* WorkingToneTables() override {
    const uint8_t* t = SessionToneTables(ui->previewSession);
    return t != nullptr ? t : tables;
  }
  uint8_t* ToneCurveMaps() override {
    // Callers write through this pointer, so with a session their changes land directly in the
    // maps the preview chain uses.
    uint8_t* m = SessionCurveMaps(ui->previewSession);
    return m != nullptr ? m : maps;
  }
  void BuildToneCurveMaps(const ToneCurveRecord& curve) override {
    uint8_t m[kToneChannels][256];
    // The qv:: is needed because the member ToneCurveMaps hides the free function of that name.
    // The curve is evaluated into a local array, and the copy is held to the smaller of the two
    // sizes; with four channels both are 1024 bytes.
    qv::ToneCurveMaps(curve, m);
    std::memcpy(ToneCurveMaps(), m, sizeof maps < sizeof m ? sizeof maps : sizeof m);
  }
  ToneCurveRecord* CurrentToneCurve() override { return &currentToneCurve; }
  int32_t ToneCurveIndex() override { return ui->settings.toneCurveIndex; }
  // Changes the index alone; currentToneCurve stays as it is until TakeToneCurveFromList runs.
  void SetToneCurveIndex(int32_t index) override { ui->settings.toneCurveIndex = index; }
  void CommitToneCurves(const std::vector<ToneCurveRecord>& list, int32_t index) override {
    ui->toneCurves = list;
    ui->settings.toneCurveIndex = index;
    Win32ProfileStore ini(Module().iniPath);
    // SaveNamedList takes the index by pointer, so it gets a copy and the settings keep the value
    // just stored.
    int32_t i = index;
    SaveNamedList(&ini, NamedListKind::kToneCurves, list, &i);
  }
};

ControlsLink* AttachControls(ScanUi* ui) { return new ControlsLink(ui); }

void DetachControls(ControlsLink* link) {
  if (!link) return;
  // The dialogs work on link->state and call back into the link, so their windows go while both
  // still exist. IsWindow passes over handles whose window has already closed.
  for (HWND w : {link->state.tools, link->state.color, link->state.tone})
    if (w && IsWindow(w)) DestroyWindow(w);
  delete link;
}

HWND OpenToolDialog(ControlsLink* link, int id, HWND owner) {
  if (!link) return nullptr;
  switch (id) {
    case 941:
      return OpenToolsDialog(link->state, owner);
    case 944:
      return OpenToneDialog(link->state, owner, link->ui->toneCurves);
    case 947:
      return OpenColorDialog(link->state, owner);
  }
  return nullptr;
}

bool ControlsScroll(ControlsLink* link, HWND dialog, int code, int thumb, HWND bar) {
  return link && OnSliderScroll(link->state, dialog, code, thumb, bar);
}

void ControlsAutoExposure(ControlsLink* link, HWND dialog) {
  if (link) AutoExposure(link->state, dialog, false);
}

void ControlsReset(ControlsLink* link) {
  if (!link) return;
  // The reset gets the link's own buffers, not the session's. The tone curve is then read from the
  // list again, which drops changes to the current curve that were not committed.
  ResetImageControls(link->state, link->tables, link->maps);
  link->TakeToneCurveFromList();
}

void ControlsTakeToneCurve(ControlsLink* link) {
  if (link) link->TakeToneCurveFromList();
}

void ControlsClearColourGains(ControlsLink* link) {
  if (!link) return;
  // The saved set is left alone, so ControlsRestoreColourSet can still bring back the earlier
  // gains and offsets.
  ColourState& c = link->state.colour;
  for (int i = 0; i < 3; ++i) {
    c.gains[i] = 1.0f;
    c.offsets[i] = 0.0f;
  }
}

void ControlsSaveColourSet(ControlsLink* link) {
  if (!link) return;
  ColourState& c = link->state.colour;
  // There is one saved set, and a second save replaces the first. The grey-balance levels are not
  // part of it.
  std::memcpy(c.savedGains, c.gains, sizeof c.gains);
  std::memcpy(c.savedOffsets, c.offsets, sizeof c.offsets);
}

void ControlsRestoreColourSet(ControlsLink* link) {
  if (!link) return;
  ColourState& c = link->state.colour;
  std::memcpy(c.gains, c.savedGains, sizeof c.gains);
  std::memcpy(c.offsets, c.savedOffsets, sizeof c.offsets);
}

void ControlsNeutralGammaAndBalance(ControlsLink* link) {
  if (!link) return;
  SliderEntry* e = link->state.sliders.e;
  // Gamma is held in hundredths, so 100 means 1.0. Writing previous as well lets the preview chain
  // see the change without waiting for LatchSliders.
  e[kSliderGamma].current = e[kSliderGamma].previous = 100;
  e[kSliderGreyBalance].current = e[kSliderGreyBalance].previous = 0;
}

bool ControlsFinalTables(ControlsLink* link, unsigned char tables[3][256], ControlsValues* v) {
  if (!link) return false;
  const SliderEntry* e = link->state.sliders.e;
  // Rebuilt from the current curve first, replacing whatever the preview chain last left in the
  // shared maps.
  link->BuildToneCurveMaps(*link->CurrentToneCurve());
  uint8_t channels[3][256];
  const uint8_t* maps = link->ToneCurveMaps();
  std::memcpy(channels, maps, sizeof channels);
  // The sliders hold whole numbers: exposure counts tenths, so 15 becomes 1.5, and gamma counts
  // hundredths, so 150 becomes 1.5. The three values cast to int16_t have to fit that type.
  BuildExposureToneTables(link->state.colour, e[kSliderExposure].current * 0.1f,
                          e[kSliderGamma].current * 0.01f,
                          static_cast<int16_t>(e[kSliderHighlight].current),
                          static_cast<int16_t>(e[kSliderShadow].current),
                          static_cast<int16_t>(e[kSliderGreyBalance].current),
                          maps + 3 * 256, channels, tables);
  // These go out unscaled: an exposure of 15 is returned as 15 although the tables used 1.5.
  // Threshold and saturation are not worked into the tables, so the caller has to pass them on.
  v->exposure = e[kSliderExposure].current;
  v->threshold = e[kSliderThreshold].current;
  v->saturation = e[kSliderSaturation].current;
  return true;
}

ControlsState* ControlsStateOf(ControlsLink* link) {
  return link != nullptr ? &link->state : nullptr;
}

const NamedListRecord* CurrentToneCurveOf(ControlsLink* link) {
  // With a link this is never null, because an index outside the list yields an identity record.
  // The pointer ends with the link.
  return link != nullptr ? &link->currentToneCurve : nullptr;
}

void ControlsEyedropperPick(ControlsLink* link, POINT point) {
  if (link == nullptr) return;
  PickColour(link->state, point.x, point.y);
  // The arrow comes back whatever the pick found, since its result is not looked at here.
  link->SetEyedropperCursor(false);
}

void ControlsBuildCalibration(ControlsLink* link) {
  if (link != nullptr) BuildCalibrationTable(link->state);
}

std::string ControlsOutputDeviceName(ControlsLink* link, int index) {
  if (!link || index < 0 || index >= int(link->state.calibrations.size())) return std::string();
  const CalibrationEntry& e = link->state.calibrations[index];
  // strnlen stops at the end of the array, so a name that fills it without a terminating zero is
  // still read correctly.
  return std::string(e.displayName, strnlen(e.displayName, sizeof e.displayName));
}

void ControlsResetThreshold(ControlsLink* link) {
  if (!link) return;
  SliderEntry& t = link->state.sliders.e[kSliderThreshold];
  t.current = t.previous = t.reset;
}

namespace {
// The snapshot's slider fields in the order of the table's entries 0..6.
int32_t SettingsSnapshot::*const kSnapshotSliders[7] = {
    &SettingsSnapshot::exposure,  &SettingsSnapshot::gamma100,    &SettingsSnapshot::highlight,
    &SettingsSnapshot::shadow,    &SettingsSnapshot::threshold,   &SettingsSnapshot::greyBalance,
    &SettingsSnapshot::saturation};
}  // namespace

void ControlsCapture(ControlsLink* link, SettingsSnapshot* s) {
  if (!link) return;
  const SliderEntry* e = link->state.sliders.e;
  // The order of kSnapshotSliders has to match the slider indices: i = 1 copies e[1] into
  // gamma100. The two wheel sliders lie outside the table and are copied by name.
  for (int i = 0; i < 7; ++i) s->*kSnapshotSliders[i] = e[i].current;
  s->slider8 = e[kSliderWheelX].current;
  s->slider9 = e[kSliderWheelY].current;
  const ColourState& c = link->state.colour;
  // Each array packs several groups of three. Channel 1 has its balance at colorBalance[1] and its
  // switch at [4], its gain at colorCoefficients[1], its offset at [4] and its grey balance at
  // [7]. ControlsApply unpacks the same layout.
  for (int i = 0; i < 3; ++i) {
    s->colorBalance[i] = c.colorBalance[i];
    s->colorBalance[3 + i] = c.colorSwitches[i];
    s->colorCoefficients[i] = c.gains[i];
    s->colorCoefficients[3 + i] = c.offsets[i];
    s->colorCoefficients[6 + i] = c.greyBalance[i];
  }
}

void ControlsApply(ControlsLink* link, const SettingsSnapshot& s) {
  if (!link) return;
  SliderEntry* e = link->state.sliders.e;
  // Both values are set, so the next preview drawing uses the snapshot even before a latch.
  // Nothing is redrawn here.
  for (int i = 0; i < 7; ++i) e[i].current = e[i].previous = s.*kSnapshotSliders[i];
  e[kSliderWheelX].current = e[kSliderWheelX].previous = s.slider8;
  e[kSliderWheelY].current = e[kSliderWheelY].previous = s.slider9;
  ColourState& c = link->state.colour;
  for (int i = 0; i < 3; ++i) {
    c.colorBalance[i] = s.colorBalance[i];
    // A switch is stored as 0 or 1, so a 5 in the snapshot becomes 1.
    c.colorSwitches[i] = s.colorBalance[3 + i] != 0 ? 1 : 0;
    c.gains[i] = s.colorCoefficients[i];
    c.offsets[i] = s.colorCoefficients[3 + i];
    c.greyBalance[i] = s.colorCoefficients[6 + i];
  }
}

void ControlsCaptureImageSettings(ControlsLink* link, ImageSettings* s) {
  if (!link) return;
  const ControlsState& st = link->state;
  for (int i = 0; i < kImageSliderCount; ++i) s->sliders[i] = st.sliders.e[i].current;
  s->fit2 = st.postFit;
  // fg and fyp take the live gains and offsets, defFg and defFyp the saved set, and gl the grey
  // balance. The snapshot functions leave the saved set out.
  for (int i = 0; i < 3; ++i) {
    s->colorBalance[i] = st.colour.colorBalance[i];
    s->colorSwitches[i] = st.colour.colorSwitches[i];
    s->fg[i] = st.colour.gains[i];
    s->fyp[i] = st.colour.offsets[i];
    s->gl[i] = st.colour.greyBalance[i];
    s->defFg[i] = st.colour.savedGains[i];
    s->defFyp[i] = st.colour.savedOffsets[i];
  }
}

void ControlsApplyImageSettings(ControlsLink* link, const ImageSettings& s) {
  if (!link) return;
  ControlsState& st = link->state;
  for (int i = 0; i < kImageSliderCount; ++i)
    st.sliders.e[i].current = st.sliders.e[i].previous = s.sliders[i];
  st.postFit = s.fit2;
  // The saved set is replaced too, so a later ControlsRestoreColourSet returns to the values from
  // these settings.
  for (int i = 0; i < 3; ++i) {
    st.colour.colorBalance[i] = s.colorBalance[i];
    st.colour.colorSwitches[i] = s.colorSwitches[i] != 0 ? 1 : 0;
    st.colour.gains[i] = s.fg[i];
    st.colour.offsets[i] = s.fyp[i];
    st.colour.greyBalance[i] = s.gl[i];
    st.colour.savedGains[i] = s.defFg[i];
    st.colour.savedOffsets[i] = s.defFyp[i];
  }
}

void ControlsSliderDefaults(ControlsLink* link, int32_t out[14]) {
  // Without a link the array is still filled, with zeros. kImageSliderCount must not exceed the
  // caller's fourteen elements.
  for (int i = 0; i < kImageSliderCount; ++i) out[i] = link ? link->state.sliders.e[i].reset : 0;
}

void ControlsDefaultsInto(ControlsLink* link, SettingsSnapshot* s) {
  if (!link) return;
  const SliderEntry* e = link->state.sliders.e;
  // The wheel sliders and the colour fields of the snapshot keep what they held.
  for (int i = 0; i < 7; ++i) s->*kSnapshotSliders[i] = e[i].reset;
}

bool ControlsAvailable() { return true; }

}  // namespace qv
