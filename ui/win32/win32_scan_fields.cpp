// The main dialogs' size, resolution, scale and units fields and the
// image-type and destination lists: ScanUi as the host of the widgets'
// SizeFields and ListDialog, the edit notifications of the size and scale
// fields, the scale bar, the resolution taken from the destination and the
// scale range it allows, and the list dialogs opened from the buttons.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "image_controls.h"
#include "list_edit.h"
#include "scan_ui.h"
#include "ui_ids.h"
#include "win32_controls_link.h"
#include "win32_list_dialog.h"
#include "win32_preview_session.h"
#include "win32_profile_store.h"
#include "win32_size_fields.h"
#include "win32_widgets_link.h"

namespace qv {

using namespace uiid;

namespace {

// Dialog item ids of the labels where UpdateScaleRange writes the lowest and the highest scale
// allowed.
constexpr int kScaleMinLabel = 194, kScaleMaxLabel = 195;
// Steps of the scale bar in percent of scale: 1 for a line, 10 for a page.
constexpr int kScaleLineStep = 1, kScalePageStep = 10;

// Reads a string resource of at most 255 characters. A missing string gives an empty result,
// because LoadStringA then returns 0; Language relies on that for its default.
std::string UiString(int id) {
  char buf[256] = {};
  const int n = LoadStringA(Module().instance, id, buf, sizeof buf);
  return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

// An edit that is missing from the dialog gives an empty text, since the buffer starts zeroed.
std::string ItemText(HWND dlg, int id) {
  char buf[12] = {};  // a size field is read to 11 characters
  GetDlgItemTextA(dlg, id, buf, sizeof buf);
  return buf;
}

// Turns the type's first value into bits per pixel: 0 gives 24, 1 gives 8 and 2 gives 1. No type
// at all, or a value outside 0 to 2, counts as 24 bits.
int32_t BitsOf(const NamedListRecord* type) {
  static const int32_t kBits[3] = {24, 8, 1};
  const int32_t d = type ? type->values[0] : 0;
  return kBits[d >= 0 && d < 3 ? d : 0];
}

// Slot of a size edit in the edit state: 0 target width, 1 target height,
// 2 source width, 3 source height.
int SlotOf(int id) {
  // Any id other than the first three lands in slot 3, so callers pass only the four size edits.
  switch (id) {
    case kTargetWidth: return 0;
    case kTargetHeight: return 1;
    case kSourceWidth: return 2;
    default: return 3;
  }
}

}  // namespace

// Joins ScanUi to the size fields and the list dialog, answering both as their host. The two
// helpers are given the addresses of this object and of the states inside it, so it must stay
// where it was created and must not be copied.
struct FieldsLink : SizeFieldsHost, ListDialogHost {
  explicit FieldsLink(ScanUi* u) : ui(u), sizes(&state, this), lists(&listState, this) {}
  ScanUi* ui;
  SizeFieldsState state;
  SizeFields sizes;
  ListDialogState listState;
  ListDialog lists;
  // The edits' texts when they got the focus and their last valid texts,
  // whether they changed since, and the edits whose change is pending.
  std::string textAtFocus[4], lastEdited[4];
  // Indexed by SlotOf, like the two text arrays above.
  bool changed[4] = {};
  // Control ids, 0 for none. OnSizeFieldCommand sets them on a valid change and clears them on
  // commit; CommitPendingEdit finishes what is left.
  int pendingTarget = 0, pendingSource = 0;
  // True from the scale edit's gaining the focus until its text has been validated.
  bool scaleEditing = false;

  // Null when the index lies outside the list, as it does with an empty list; BitsOf then assumes
  // 24 bits.
  const NamedListRecord* ImageType() const {
    const int32_t i = ui->settings.imageTypeIndex;
    return i >= 0 && i < int32_t(ui->imageTypes.size()) ? &ui->imageTypes[i] : nullptr;
  }
  const NamedListRecord* Destination() const {
    const int32_t i = ui->settings.destinationIndex;
    return i >= 0 && i < int32_t(ui->destinations.size()) ? &ui->destinations[i] : nullptr;
  }

  // --- both hosts
  HINSTANCE Module() override { return qv::Module().instance; }
  HWND MainDialog() override { return ui->mainWindow; }
  ScanRecord* Record() override { return qv::Module().record; }
  // --- SizeFieldsHost
  HWND PreviewWindow() override { return PreviewWindowOf(ui->widgets); }
  PreviewGeometry* Geometry() override { return &ui->geometry; }
  MarqueeList* Marquees() override { return &ui->marquees; }
  RubberBand* Band() override { return RubberBandOf(ui->widgets); }
  int32_t* Units() override { return &ui->settings.units; }
  bool SimpleDialog() override { return ui->dialogKind == 1; }
  uint32_t BitsPerPixel() override { return static_cast<uint32_t>(BitsOf(ImageType())); }
  // A 1-bit type reads the destination's values[1], 8 and 24 bits read values[2]. With no
  // destination the wish is 0, and with no scanner record the list of device resolutions is empty;
  // UsableDestinationResolution settles the result from both.
  uint32_t DestinationResolution() override {
    const NamedListRecord* d = Destination();
    const int32_t r = d ? d->values[BitsOf(ImageType()) < 8 ? 1 : 2] : 0;
    const ScanRecord* rec = qv::Module().record;
    return UsableDestinationResolution(r, rec ? DeviceResolutions(*rec) : std::vector<uint32_t>());
  }
  char DecimalSeparator() override { return ui->decimalSeparator[0] ? ui->decimalSeparator[0] : '.'; }
  // The language letter is the first character of a string resource, 'A' when that string is
  // missing.
  char Language() override {
    const std::string letter = UiString(kStrRegion);
    return letter.empty() ? 'A' : letter[0];
  }
  void CaptureSnapshot(uint8_t out[kSnapshotBytes]) override { ui->CaptureSnapshot(out); }
  // --- ListDialogHost
  bool AskYesNo(HWND owner, const std::string& text) override {
    return MessageBoxA(owner, text.c_str(), UiString(kStrProduct).c_str(), MB_YESNO) == IDYES;
  }
  std::string OutputDeviceName() override { return ControlsOutputDeviceName(ui->controls, 2); }
  void RenderPreview() override { SessionRefreshPreview(ui->previewSession); }
};

namespace {
// Windows calls a plain function, so the dialog object is found through the module. FALSE leaves a
// message to the default handling while no fields link is attached.
INT_PTR CALLBACK ListDialogStub(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  ScanUi* ui = Module().ui;
  if (ui == nullptr || ui->fields == nullptr) return FALSE;
  return ui->fields->lists.DialogProc(w, m, wp, lp);
}
}  // namespace

// The caller owns the link and gives it back to DetachFields. The ScanUi methods below use the
// fields pointer without a test, so it has to be set before any of them runs and the link must not
// outlive the ScanUi it points to.
FieldsLink* AttachFields(ScanUi* ui) { return new FieldsLink(ui); }
void DetachFields(FieldsLink* link) { delete link; }

void ScanUi::MarkSizesDirty() { fields->sizes.MarkSizesDirty(); }

bool ScanUi::TextEnhancement() const { return fields->listState.textEnhancement; }
bool ScanUi::AreaSegmentation() const { return fields->listState.areaSegmentation; }

// Both flags come from one value of the current image type, so choosing one option clears the
// other. Call it after imageTypeIndex or the list changes and before TextEnhancement is asked.
void ScanUi::SetBwFlagsFromImageType() {
  const NamedListRecord* t = fields->ImageType();
  const int32_t option = t ? t->values[4] : kBwNone;
  fields->listState.textEnhancement = option == kBwTextEnhancement;
  fields->listState.areaSegmentation = option == kBwAreaSegmentation;
}

void ScanUi::RefreshSizeFields(HWND dlg) { fields->sizes.RefreshSizeFields(dlg); }
void ScanUi::ShowPreviewSizes(HWND dlg) { fields->sizes.ShowPreviewSizes(dlg); }
void ScanUi::ApplyEditedSize(LPARAM lp) { fields->sizes.ApplyEditedSize(lp); }
void ScanUi::ValidateScaleField() { fields->sizes.ValidateScaleField(); }

// Sets the locks of the field state only; those in the geometry are separate, and the scale lock
// is left alone.
void ScanUi::SetFieldSizeLocks(bool on) {
  SizeFieldsState& s = fields->state;
  s.sizeLock = s.targetWidthLock = s.targetHeightLock = on ? 1 : 0;
}

// The dirty mark is cleared before the refresh, and also when there is no main window to refresh.
void ScanUi::RefreshSizeFieldsClean() {
  fields->state.dirty = 0;
  if (mainWindow) RefreshSizeFields(mainWindow);
}

// Works out which scales the current resolution allows and brings the dialog in line.
// ComputeScaleRange may also correct the resolution, which is stored back. Without a dialog only
// these geometry values change; the scale in force is not limited.
void ScanUi::UpdateScaleRange(HWND dlg) {
  const ScaleRange r =
      ComputeScaleRange(geometry.resolution, geometry.minResolution, geometry.maxResolution);
  geometry.resolution = r.resolution;
  geometry.minScale = r.minScale;
  geometry.maxScale = r.maxScale;
  if (!dlg) return;
  // The scale in force stays in the range, as the field does: a scale set
  // back to 100 for a preview may lie beyond the range of a high resolution.
  if (r.maxScale >= r.minScale) {
    // With a range of 25 to 400, a scale of 500 becomes 400 and one of 10 becomes 25. An inverted
    // range is skipped, as limiting to it would give a scale below the minimum.
    scale = std::min(std::max(scale, r.minScale), r.maxScale);
    geometry.magnification = std::min(std::max(geometry.magnification, r.minScale), r.maxScale);
  }
  SetDlgItemInt(dlg, kScaleMinLabel, static_cast<UINT>(r.minScale), FALSE);
  SetDlgItemInt(dlg, kScaleMaxLabel, static_cast<UINT>(r.maxScale), FALSE);
  if (HWND bar = GetDlgItem(dlg, kScaleBar)) {
    // The range is set without drawing; the position set next redraws the bar once for both.
    SetScrollRange(bar, SB_CTL, r.minScale, r.maxScale, FALSE);
    SetScrollPos(bar, SB_CTL, geometry.magnification, TRUE);
  }
  if (!GetDlgItem(dlg, kScaleEdit)) return;
  BOOL ok = FALSE;
  const UINT shown = GetDlgItemInt(dlg, kScaleEdit, &ok, FALSE);
  // An empty or non-numeric text is left as it is, so a half-typed entry is not overwritten.
  if (!ok) return;
  if (shown < static_cast<UINT>(r.minScale)) SetDlgItemInt(dlg, kScaleEdit, r.minScale, FALSE);
  if (shown > static_cast<UINT>(r.maxScale)) SetDlgItemInt(dlg, kScaleEdit, r.maxScale, FALSE);
}

// A resolution of 0 takes the destination's: its drawing resolution for a
// 1-bit image type, its photo resolution otherwise. The simple dialog has no
// resolution box; the resolution is set all the same.
void ScanUi::ApplyDestinationResolution(HWND dlg) {
  if (resolution == 0) resolution = static_cast<int32_t>(fields->DestinationResolution());
  HWND combo = dlg ? GetDlgItem(dlg, kResolution) : nullptr;
  char text[16];
  // A negative value asks for that number to be written into the box as text, without looking in
  // the list: -350 sets the resolution to 350 and shows "350".
  if (resolution < 0) {
    resolution = -resolution;
    std::snprintf(text, sizeof text, "%d", resolution);
    if (combo) SetWindowTextA(combo, text);
  } else if (combo) {
    std::snprintf(text, sizeof text, "%d", resolution);
    // The search covers the whole list and must match exactly, so 60 does not find 600.
    if (SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(text)) != CB_ERR) {
      const ScanRecord* rec = Module().record;
      // The selection is the index in the device's resolution list, not the one just found, so the
      // combo must hold its entries in that same order. Without a record the first entry is
      // selected.
      const int32_t at = rec ? ResolutionIndex(DeviceResolutions(*rec), resolution) : 0;
      SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    } else {
      // A resolution the device list lacks is shown as typed text.
      SetWindowTextA(combo, text);
    }
  }
  UpdateScaleRange(dlg);
}

void ScanUi::ResolutionChanged(HWND dlg) {
  UpdateScaleRange(dlg);
  // The flag stays in the field state; the list and combo handlers read it later to validate the
  // scale again after a refresh.
  fields->state.resolutionAboveMax = resolution > geometry.maxResolution ? 1 : 0;
  ValidateScaleField();
  MarkSizesDirty();
  // In pixels a locked size keeps its scale: the pixel counts follow the
  // resolution instead.
  if (geometry.sizeLock && settings.units == kUnitPixels) {
    SizeFieldsState& s = fields->state;
    // Taken before the locks are opened. Only the three locks are put back from it, so whatever
    // else the refresh changes in the state remains.
    const SizeFieldsState kept = s;
    const int32_t lock = geometry.sizeLock;
    s.sizeLock = s.targetWidthLock = s.targetHeightLock = 0;
    geometry.sizeLock = 0;
    ShowScale(dlg);
    UpdateScaleRange(dlg);
    RefreshSizeFields(dlg);
    // The geometry's lock and the fields' locks were opened together for the refresh and are
    // closed together here; leaving either open would lose the user's size lock.
    s.sizeLock = kept.sizeLock;
    s.targetWidthLock = kept.targetWidthLock;
    s.targetHeightLock = kept.targetHeightLock;
    geometry.sizeLock = lock;
  }
}

// The unit names have consecutive string ids, so a combo position equals the unit's number;
// OnUnitsCommand depends on this when it stores the selection.
void ScanUi::FillUnitsCombo(HWND dlg) {
  HWND combo = GetDlgItem(dlg, kUnits);
  if (!combo) return;
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < 3; ++i)
    SendMessageA(combo, CB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(UiString(kUnitsNameString + i).c_str()));
  // A unit outside 0 to 2 would select nothing and load the wrong string for the label.
  if (settings.units < 0 || settings.units > 2) settings.units = 0;
  SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(settings.units), 0);
  SetDlgItemTextA(dlg, kUnitsLabel, UiString(kUnitsNameString + settings.units).c_str());
  SizeFieldsState& s = fields->state;
  // The refresh runs with all four field locks off. They are then taken from the geometry, not
  // from their earlier values in the state.
  s.sizeLock = s.targetWidthLock = s.targetHeightLock = s.scaleLock = 0;
  RefreshSizeFields(dlg);
  s.targetWidthLock = geometry.widthLock;
  s.targetHeightLock = geometry.heightLock;
  s.scaleLock = geometry.scaleLock;
  s.sizeLock = geometry.sizeLock;
}

void ScanUi::OnUnitsCommand(HWND dlg) {
  // Runs before the selection is stored, so it starts while settings.units still holds the old
  // unit. No selection (-1) stores nothing.
  fields->sizes.ChangeUnits(dlg);
  const LRESULT sel = SendDlgItemMessageA(dlg, kUnits, CB_GETCURSEL, 0, 0);
  if (sel >= 0 && sel <= 2) settings.units = static_cast<int32_t>(sel);
}

void ScanUi::OnScaleEditCommand(HWND, int code) {
  if (code == EN_SETFOCUS) {
    fields->scaleEditing = true;
  } else if (code == EN_KILLFOCUS) {
    // Validation comes while the flag is still set; once it is cleared, CommitPendingEdit no
    // longer treats the scale as being edited.
    ValidateScaleField();
    fields->scaleEditing = false;
  }
}

// Follows one size edit from focus to commit: focus keeps its text, each valid keystroke marks it
// changed and pending, and losing the focus commits it. A target size sets the scale from its
// source partner; a source size resets the scale to 100 and moves the marquee.
void ScanUi::OnSizeFieldCommand(HWND dlg, int id, int code) {
  FieldsLink& f = *fields;
  const int slot = SlotOf(id);
  const bool target = id == kTargetWidth || id == kTargetHeight;
  switch (code) {
    case EN_SETFOCUS:
      f.textAtFocus[slot] = f.lastEdited[slot] = ItemText(dlg, id);
      // Under a size lock a target edit keeps its earlier changed mark when the focus returns to
      // it.
      if (!target || !geometry.sizeLock) f.changed[slot] = false;
      return;
    case EN_CHANGE:
      // Programs write the fields too; only the edit with the focus counts.
      if (GetFocus() != GetDlgItem(dlg, id)) return;
      // A rejected text marks nothing as changed or pending; the last valid text is handed over so
      // the validation can use it.
      if (f.sizes.ValidateSizeField(dlg, id, &f.lastEdited[slot]) == 0) return;
      f.changed[slot] = true;
      (target ? f.pendingTarget : f.pendingSource) = id;
      if (!target && rubberBandDrawn) rubberBandDrawn = false;
      return;
    case EN_KILLFOCUS:
      break;
    default:
      return;
  }
  const std::string now = ItemText(dlg, id);
  if (target) {
    // Under a size lock the edit is not committed here. Its pending id stays set, so
    // CommitPendingEdit can still commit it.
    if (now != f.textAtFocus[slot] && geometry.sizeLock) return;
    if (now != f.textAtFocus[slot]) f.changed[slot] = true;
    if (geometry.sizeLock || !f.changed[slot]) return;
    MarkSizesDirty();
    uint32_t source = 0, typed = 0;
    const int partner = id == kTargetWidth ? kSourceWidth : kSourceHeight;
    // Width is compared with width and height with height. An unreadable or zero size in either
    // field skips the scale, which also keeps the division below from dividing by zero.
    if (f.sizes.ParseSizeField(dlg, partner, &source) && f.sizes.ParseSizeField(dlg, id, &typed) &&
        source != 0 && typed != 0) {
      // Percent, rounded down: a source of 200 and a typed 300 give 150, a source of 300 and a
      // typed 100 give 33. The product needs 64 bits, as typed sizes above 42949672 would overflow
      // 32.
      const uint64_t s = static_cast<uint64_t>(typed) * 100 / source;
      UpdateScaleRange(dlg);
      const bool limited = s < static_cast<uint64_t>(geometry.minScale) ||
                           s > static_cast<uint64_t>(geometry.maxScale);
      // The scale is held to the range just renewed: with a maximum of 400, a computed 500 becomes
      // 400, and the validation below then runs because the typed size could not be met.
      scale = static_cast<int32_t>(
          s < static_cast<uint64_t>(geometry.minScale) ? geometry.minScale
          : s > static_cast<uint64_t>(geometry.maxScale) ? geometry.maxScale : s);
      ShowScale(dlg);
      if (limited) ValidateScaleField();
    }
    f.sizes.CommitSizeField(id, f.textAtFocus[slot]);
    RefreshSizeFields(dlg);
    f.pendingTarget = 0;
    f.changed[slot] = false;
    return;
  }
  if (now != f.textAtFocus[slot]) f.changed[slot] = true;
  if (!f.changed[slot]) return;
  MarkSizesDirty();
  // A new source size starts again at full scale, whatever scale was set before.
  scale = 100;
  ShowScale(dlg);
  f.sizes.CommitSizeField(id, f.textAtFocus[slot]);
  RefreshSizeFields(dlg);
  f.pendingSource = 0;
  f.changed[slot] = false;
  // The typed rectangle becomes the marquee.
  if (!geometry.selection.IsEmpty()) {
    TakeSelectionAsMarquee();
    const ScanRecord* rec = Module().record;
    // With the feeder the zoom button is left as it is; otherwise it is enabled, since there is
    // now a marquee to zoom to.
    const bool feeder = settings.docSource != 0 && rec && rec->optionUnit == 0;
    if (!feeder)
      if (HWND z = GetDlgItem(dlg, kZoom)) EnableWindow(z, TRUE);
  }
}

// The selection as the current marquee: a new one when there is none, else
// the current one takes the typed size (the preview window changed only the
// selection), its frame drawn again. The preview window's own button-up with
// the selection's corner would step its last drag once more, which moves the
// marquee.
void ScanUi::TakeSelectionAsMarquee() {
  // Only a new marquee is given a snapshot of the settings; an existing one is updated with the
  // rectangle alone.
  if (marquees.count() == 0) {
    uint8_t snapshot[kSnapshotBytes] = {};
    CaptureSnapshot(snapshot);
    marquees.Add(geometry.selection, snapshot);
  } else {
    marquees.UpdateCurrent(geometry.selection);
  }
  // Marks the whole preview for repainting without erasing it; the frame appears with the next
  // paint message.
  if (HWND preview = PreviewWindowOf(widgets)) InvalidateRect(preview, nullptr, FALSE);
}

// Finishes an edit that has not been committed by losing the focus. True means that something was
// waiting, false that nothing was. The scale is dealt with first and alone: a pending size edit
// stays pending until the next call.
bool ScanUi::CommitPendingEdit(HWND dlg) {
  FieldsLink& f = *fields;
  if (f.scaleEditing) {
    ValidateScaleField();
    f.scaleEditing = false;
    return true;
  }
  // A target edit goes before a source edit. Both pending ids are cleared below, so when both were
  // waiting only the target is committed.
  const int id = f.pendingTarget ? f.pendingTarget : f.pendingSource;
  if (id == 0) return false;
  MarkSizesDirty();
  // Passes the last valid text, where the loss of focus passes the text from when the focus came.
  f.sizes.CommitSizeField(id, f.lastEdited[SlotOf(id)]);
  f.pendingTarget = f.pendingSource = 0;
  f.changed[SlotOf(id)] = false;
  SetFocus(GetDlgItem(dlg, id));
  return true;
}

bool ScanUi::ScaleScroll(HWND dlg, int code, int thumb, HWND bar) {
  // False tells the caller that the message belongs to another scroll bar.
  if (!bar || bar != GetDlgItem(dlg, kScaleBar)) return false;
  if (geometry.scaleLock) {
    // A locked scale puts the thumb back where it was and counts the message as handled.
    SetScrollPos(bar, SB_CTL, scale, TRUE);
    return true;
  }
  // Codes below kScrollEnd move the bar; the end code only reads where it has come to rest.
  if (code < kScrollEnd) {
    const int32_t pos = ScrollStep(code, thumb, GetScrollPos(bar, SB_CTL), geometry.minScale,
                                   geometry.maxScale, kScaleLineStep, kScalePageStep);
    SetScrollPos(bar, SB_CTL, pos, TRUE);
  }
  scale = GetScrollPos(bar, SB_CTL);
  SetDlgItemInt(dlg, kScaleEdit, static_cast<UINT>(scale), FALSE);
  // During the movement only the scale and its edit follow. The selection, the sizes and the
  // marquee wait for the end of the scroll.
  if (code != kScrollEnd) return true;
  uint8_t snapshot[kSnapshotBytes] = {};
  // Filled only when there is no marquee yet, the case in which a new one may need the settings;
  // otherwise it is passed as zeros.
  if (marquees.count() == 0) CaptureSnapshot(snapshot);
  if (!geometry.FitSelectionToScale(&marquees, snapshot)) return true;
  MarkSizesDirty();
  RefreshSizeFields(dlg);
  if (fields->scaleEditing) ValidateScaleField();
  // Done last, so the marquee takes the selection as fitted to the new scale.
  if (!geometry.selection.IsEmpty()) TakeSelectionAsMarquee();
  return true;
}

// --- lists ------------------------------------------------------------------------

void ScanUi::EditList(HWND dlg, int button) {
  // One routine serves both lists: the references below stand for either the image types or the
  // destinations with their index, and changes go straight into the settings.
  FieldsLink& f = *fields;
  const bool types = button == kImageTypeButton;
  std::vector<NamedListRecord>& live = types ? imageTypes : destinations;
  int32_t& index = types ? settings.imageTypeIndex : settings.destinationIndex;
  // Asked before the dialog runs, because both the list and the index may be different afterwards.
  const bool wasBw = IsBlackAndWhite();
  f.lists.Begin(types ? kListKindImageTypes : kListKindDestinations, live, index);
  if (f.lists.Run(dlg, ListDialogStub) == 1) {
    // The working copy becomes the list; an empty copy leaves the old list.
    const std::vector<NamedListRecord>& edited = f.listState.edit.entries();
    if (!edited.empty()) {
      live = edited;
      index = f.listState.edit.current();
      // The list is not empty here, so entry 0 exists.
      if (index < 0 || index >= int32_t(live.size())) index = 0;
    }
    FillNamedCombo(dlg, types ? kImageType : kDestination, live, index);
    if (types) {
      // Must precede the TextEnhancement tests below, which would otherwise answer for the old
      // type.
      SetBwFlagsFromImageType();
      if (TextEnhancement()) {
        invertFlag = false;
        ControlsResetThreshold(controls);
      }
      const bool preview = previewImage != nullptr;
      const ScanRecord* rec = Module().record;
      if (preview && rec) {
        const bool feeder = settings.docSource == 1 && rec->optionUnit == 0;
        if (HWND b = GetDlgItem(dlg, kAutoExposure))
          EnableWindow(b, rec->commandLevel >= 2 && !TextEnhancement() && !feeder);
        if (HWND b = GetDlgItem(dlg, kAutoLocate)) EnableWindow(b, TRUE);
      }
      // A destination has one resolution for 1-bit types and another for the rest, so it is taken
      // again only when the type crosses that border. A change from 24 to 8 bits keeps the user's
      // resolution.
      if (IsBlackAndWhite() != wasBw) {
        resolution = 0;
        ApplyDestinationResolution(dlg);
      }
    } else {
      // A destination edit that was accepted takes the destination's resolution again, even if the
      // same entry is still current.
      resolution = 0;
      ApplyDestinationResolution(dlg);
    }
    SaveNamedLists();
  }
  // The working copy is dropped after OK and Cancel alike; the reference to its entries above is
  // not usable from here on.
  f.listState.edit = ListEdit();
  MarkSizesDirty();
  SizeFieldsState& s = f.state;
  const bool pixels = !types && settings.units == kUnitPixels;
  const int32_t widthLock = s.targetWidthLock, heightLock = s.targetHeightLock;
  // In pixels a changed destination can change the pixel counts, so the target locks are lifted
  // for the refresh and put back after it.
  if (pixels) s.targetWidthLock = s.targetHeightLock = 0;
  RefreshSizeFields(dlg);
  s.targetWidthLock = widthLock;
  s.targetHeightLock = heightLock;
  if (s.resolutionAboveMax) ValidateScaleField();
  if (types)
    if (HWND u = GetDlgItem(dlg, kUnsharpMask)) EnableWindow(u, !IsBlackAndWhite());
}

void ScanUi::ImageTypeChosen(HWND dlg) {
  const LRESULT sel = SendDlgItemMessageA(dlg, kImageType, CB_GETCURSEL, 0, 0);
  // The combo position is used as the list index, so both must have the same order. CB_ERR,
  // meaning no selection, keeps the type in force.
  if (sel != CB_ERR && sel < LRESULT(imageTypes.size())) {
    const bool wasBw = IsBlackAndWhite();
    settings.imageTypeIndex = static_cast<int32_t>(sel);
    SetBwFlagsFromImageType();
    if (TextEnhancement()) {
      ControlsResetThreshold(controls);
      invertFlag = false;
    }
    if (HWND u = GetDlgItem(dlg, kUnsharpMask)) EnableWindow(u, !IsBlackAndWhite());
    geometry.bwImageType = IsBlackAndWhite() ? 1 : 0;
    // Drawn once the index, the black-and-white flags and the geometry agree on the new type.
    SessionRefreshPreview(previewSession);
    if (IsBlackAndWhite() != wasBw) resolution = 0;
  }
  // From here on everything also runs when nothing was selected. The resolution is then not 0
  // unless it was before, so it is kept and only the box and the scale range are renewed.
  MarkSizesDirty();
  ApplyDestinationResolution(dlg);
  RefreshSizeFields(dlg);
  if (fields->state.resolutionAboveMax) ValidateScaleField();
}

void ScanUi::DestinationChosen(HWND dlg) {
  const LRESULT sel = SendDlgItemMessageA(dlg, kDestination, CB_GETCURSEL, 0, 0);
  if (sel != CB_ERR && sel < LRESULT(destinations.size()))
    settings.destinationIndex = static_cast<int32_t>(sel);
  // Zero makes the next call take the destination's own resolution, replacing one the user had
  // chosen.
  resolution = 0;
  ApplyDestinationResolution(dlg);
  MarkSizesDirty();
  SizeFieldsState& s = fields->state;
  const int32_t widthLock = s.targetWidthLock, heightLock = s.targetHeightLock;
  // The locks are lifted only in pixels, as in EditList; their old values were saved above and
  // come back after the refresh.
  if (settings.units == kUnitPixels) s.targetWidthLock = s.targetHeightLock = 0;
  RefreshSizeFields(dlg);
  s.targetWidthLock = widthLock;
  s.targetHeightLock = heightLock;
  if (s.resolutionAboveMax) ValidateScaleField();
  // The preview is redrawn last, with the resolution, sizes and scale already settled.
  fields->RenderPreview();
}

// Image types and destinations as [Scan Mode] and [Target Mode] keep them
// (an "Application Defined" entry is not stored), and the tone curves.
void ScanUi::SaveNamedLists() {
  Win32ProfileStore ini(Module().iniPath);
  SaveNamedList(&ini, NamedListKind::kImageTypes, imageTypes, &settings.imageTypeIndex);
  SaveNamedList(&ini, NamedListKind::kDestinations, destinations, &settings.destinationIndex);
}

// The first character of win.ini [intl] "sDecimal"; "." when it is empty.
void ScanUi::ReadDecimalSeparator() {
  // Room for one character and the terminator, so a longer separator is cut to its first
  // character.
  char text[2] = {};
  GetProfileStringA("intl", "sDecimal", ".", text, sizeof text);
  // The default passed above covers a missing entry; this test covers one that is present but
  // empty.
  decimalSeparator[0] = text[0] ? text[0] : '.';
  decimalSeparator[1] = 0;
}

}  // namespace qv
