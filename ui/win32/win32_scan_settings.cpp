// Settings snapshots applied to the dialogs, the Setting dialog from the
// main dialog, and the batch scan that scans its chosen entries one after
// the other.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "scan_ui.h"
#include "settings_file.h"
#include "ui_ids.h"
#include "win32_controls_link.h"
#include "win32_owner_button.h"
#include "win32_profile_store.h"
#include "win32_setting_dialog.h"
#include "win32_size_fields.h"
#include "win32_widgets_link.h"

namespace qv {

using namespace uiid;

namespace {

// Carries scan settings between packed snapshots, the state of ScanUi and the main dialog's
// controls, and runs batches of settings files. The module's global snapshot is the shared
// exchange buffer: the Setting dialog and ReadBatchEntry work on it, and ApplySnapshot decodes it
// into settings, geometry, image controls and the device record. A marquee's own snapshot goes
// through ApplySnapshotFrom instead. In a batch, StartBatch scans the current entry, and each
// kBatchScanNext command lets NextBatchEntry move one on, until the last entry clears the
// counters.
constexpr int kPosSettings = 2;  // "Settings X", "Settings Y"

// The settings folder's files; the folder is listed with FindFirstFile.
class Win32SettingsFiles : public StdioSettingsFiles {
 public:
  // Returns bare file names, so a caller has to put the folder in front again to open one.
  // Matching subfolders are left out, and a missing folder gives an empty list.
  std::vector<std::string> List(const std::string& folder, const std::string& suffix) override {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((folder + "\\*" + suffix).c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
    } while (FindNextFileA(h, &found));
    FindClose(h);
    return names;
  }
};

// An index outside the list yields an empty name. A name may fill its field to the last byte
// without a terminating zero, hence the bounded length.
std::string ListName(const std::vector<NamedListRecord>& list, int32_t i) {
  if (i < 0 || i >= int32_t(list.size())) return std::string();
  return std::string(list[i].name, strnlen(list[i].name, sizeof list[i].name));
}

// Adapter through which the Setting dialog reaches ScanUi and the module. It borrows the ScanUi
// pointer and lives on the stack of OpenSettingsDialog for one run. The dialog member stands last,
// so the stores it may ask for are constructed before it and destroyed after it.
struct SettingHost : SettingDialogHost {
  explicit SettingHost(ScanUi* u) : ui(u), ini(qv::Module().iniPath), dialog(this) {}

  HINSTANCE Module() override { return qv::Module().instance; }
  HWND MainDialog() override { return ui->mainWindow; }
  ProfileStore* Ini() override { return &ini; }
  SettingsFiles* Files() override { return &files; }
  std::string SettingsFolder() override { return ui->SettingsFolderPath(); }
  MarqueeList* Marquees() override { return &ui->marquees; }
  PreviewGeometry* Geometry() override { return &ui->geometry; }
  ScanRecord* Record() override { return qv::Module().record; }
  OwnerDrawHost* OwnerDraw() override { return OwnerDrawOf(ui->widgets); }
  uint8_t* GlobalSnapshot() override { return qv::Module().globalSnapshot; }
  void CaptureSnapshot(uint8_t out[kSnapshotBytes]) override { ui->CaptureSnapshot(out); }
  void ApplySnapshot(bool update) override { ui->ApplySnapshot(update); }
  void PrepareMarquees() override { ui->PrepareSettingMarquees(); }
  void RebuildMarquees(const uint8_t snapshot[kSnapshotBytes]) override {
    ui->RebuildMarquee(snapshot);
  }
  bool RestoreMarquees(const std::string& path) override { return ui->RestoreMarquees(path, 0); }
  void RefreshMainDialog() override {
    HWND dlg = ui->mainWindow;
    if (!dlg) return;
    if (HWND z = GetDlgItem(dlg, kZoom)) EnableWindow(z, ui->marquees.count() > 0);
    SetDlgItemInt(dlg, kScaleEdit, static_cast<UINT>(ui->scale), FALSE);
    ui->MarkSizesDirty();
    ui->RefreshSizeFields(dlg);
  }
  int Ask(HWND owner, const std::string& text, UINT buttons) override {
    char caption[64] = {};
    LoadStringA(Module(), kStrProduct, caption, sizeof caption);
    return MessageBoxA(owner, text.c_str(), caption, buttons);
  }
  std::string ImageTypeName(int32_t i) override { return ListName(ui->imageTypes, i); }
  std::string DestinationName(int32_t i) override { return ListName(ui->destinations, i); }
  char DecimalSeparator() override { return ui->decimalSeparator[0] ? ui->decimalSeparator[0] : '.'; }
  void SetDocSource(int32_t docSource) override { ui->settings.docSource = docSource; }
  int32_t* Position() override { return &ui->settings.dialogPositions[kPosSettings]; }
  // The counters are handed out by address: what the dialog stores there is what ReadBatchEntry
  // and NextBatchEntry read later.
  int32_t* BatchTotal() override { return &ui->batchTotal; }
  int32_t* BatchIndex() override { return &ui->batchIndex; }

  ScanUi* ui;
  Win32ProfileStore ini;
  Win32SettingsFiles files;
  SettingDialog dialog;
};

// Host of the Setting dialog now running. A dialog procedure is a plain function without an
// object, so SettingDialogStub finds its target here; while this is null it reports messages as
// not handled.
SettingHost* g_setting = nullptr;

INT_PTR CALLBACK SettingDialogStub(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return g_setting ? g_setting->dialog.DialogProc(w, m, wp, lp) : FALSE;
}

// Sizes are held in hundredths of the unit. With separator '.', 850 becomes "8.50" and 5 becomes
// "0.05"; in pixels 850 becomes "8", the fraction cut off. Negative values are shown as zero.
void WriteSizeField(HWND dlg, int id, int32_t value, int32_t units, char separator) {
  char text[24];
  const uint32_t v = value > 0 ? static_cast<uint32_t>(value) : 0;
  if (units == kUnitPixels)
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(v / 100));
  else
    std::snprintf(text, sizeof text, "%u%c%02u", v / 100, separator, v % 100);
  SetDlgItemTextA(dlg, id, text);
}

}  // namespace

// The parts are joined without a separator, so settingsFolder has to begin with its own backslash.
std::string ScanUi::SettingsFolderPath() const { return WindowsFolder() + settings.settingsFolder; }

// The main dialog's controls after a snapshot was taken.
void ScanUi::ShowAppliedSettings(HWND dlg, const SettingsSnapshot& s, bool targetsFromSource) {
  // Setting a selection by message sends no CBN_SELCHANGE to the dialog, so the handlers in
  // OnCommand do not run and cannot alter the values being shown.
  SendDlgItemMessageA(dlg, kDocSource, CB_SETCURSEL, static_cast<WPARAM>(settings.docSource), 0);
  SendDlgItemMessageA(dlg, kImageType, CB_SETCURSEL, static_cast<WPARAM>(settings.imageTypeIndex), 0);
  SendDlgItemMessageA(dlg, kDestination, CB_SETCURSEL, static_cast<WPARAM>(settings.destinationIndex), 0);
  SendDlgItemMessageA(dlg, kUnits, CB_SETCURSEL, static_cast<WPARAM>(settings.units), 0);
  char name[32] = {};
  // The unit names are consecutive string resources; TakeSnapshotChoices turns units outside 0 to
  // 2 into 0, which keeps this sum among them.
  LoadStringA(Module().instance, kUnitsNameString + settings.units, name, sizeof name);
  SetDlgItemTextA(dlg, kUnitsLabel, name);
  SetDlgItemInt(dlg, kResolution, static_cast<UINT>(resolution), TRUE);
  SetDlgItemInt(dlg, kScaleEdit, static_cast<UINT>(scale), FALSE);
  const char sep = decimalSeparator[0] ? decimalSeparator[0] : '.';
  const bool locked = geometry.sizeLock != 0;
  WriteSizeField(dlg, kSourceWidth, s.sourceWidth, settings.units, sep);
  WriteSizeField(dlg, kSourceHeight, s.sourceHeight, settings.units, sep);
  // After a marquee's snapshot the target fields start out equal to the source size. A size lock
  // overrides that: the stored target size is shown, and the fields become read-only below.
  const bool fromSource = targetsFromSource && !locked;
  WriteSizeField(dlg, kTargetWidth, fromSource ? s.sourceWidth : s.targetWidth, settings.units, sep);
  WriteSizeField(dlg, kTargetHeight, fromSource ? s.sourceHeight : s.targetHeight, settings.units, sep);
  UpdateScaleRange(dlg);
  if (HWND lock = GetDlgItem(dlg, kSizeLock)) InvalidateRect(lock, nullptr, FALSE);
  SendDlgItemMessageA(dlg, kTargetWidth, EM_SETREADONLY, locked ? TRUE : FALSE, 0);
  SendDlgItemMessageA(dlg, kTargetHeight, EM_SETREADONLY, locked ? TRUE : FALSE, 0);
  CheckDlgButton(dlg, kUnsharpMask, s.unsharpMask ? BST_CHECKED : BST_UNCHECKED);
  if (HWND p = PreviewWindowOf(widgets)) InvalidateRect(p, nullptr, FALSE);
}

// The snapshot's document source, image type, destination and units; list
// indices beyond their lists become the first entry, or the last for a
// marquee's snapshot.
void ScanUi::TakeSnapshotChoices(const SettingsSnapshot& s, bool fromMarquee) {
  settings.docSource = s.docSource;
  settings.imageTypeIndex =
      SnapshotListIndex(s.imageTypeIndex, int32_t(imageTypes.size()), fromMarquee);
  settings.destinationIndex =
      SnapshotListIndex(s.destinationIndex, int32_t(destinations.size()), fromMarquee);
  settings.units = s.units >= 0 && s.units <= 2 ? s.units : 0;
  SetBwFlagsFromImageType();
}

// The settings of the global snapshot (a settings file's, or the dialogs'
// own as the Setting dialog found them).
void ScanUi::ApplySnapshot(bool update) {
  UiModule& m = Module();
  ScanRecord* rec = m.record;
  SettingsSnapshot s;
  DecodeSnapshot(m.globalSnapshot, &s);
  // Taken before the tone is decided, because the test for positive film below reads
  // settings.docSource, which comes from the snapshot.
  TakeSnapshotChoices(s, false);
  // Colour-matched scans keep their tone: the sliders at their defaults and
  // the first tone curve, except the positive film, which keeps its curve.
  const int32_t curves = int32_t(toneCurves.size());
  if (ColorMatchingActive()) {
    if (settings.docSource == 2 && rec && rec->optionUnit == 1) {
      // Gamma and grey balance go neutral and the other image controls keep the snapshot's values;
      // settings.toneCurveIndex stays as it stood before the call.
      s.gamma100 = 100;
      s.greyBalance = 0;
    } else {
      ControlsDefaultsInto(controls, &s);
      settings.toneCurveIndex = 0;
    }
  } else {
    // The stored index counts only if the list still has a curve of the stored name. A settings
    // file whose curve has since been removed gets entry 0, not whatever now stands at its
    // position.
    const std::string wanted(s.toneCurve.name, strnlen(s.toneCurve.name, sizeof s.toneCurve.name));
    bool listed = false;
    for (int32_t i = 0; i < curves; ++i) listed |= ListName(toneCurves, i) == wanted;
    settings.toneCurveIndex = listed ? SnapshotListIndex(s.toneCurveIndex, curves, false) : 0;
  }
  scale = s.magnification > 0 ? s.magnification : 100;
  resolution = s.resolution;
  // Runs after the tone was decided, so that the sliders get the adjusted values in s.
  ControlsApply(controls, s);
  if (rec) rec->unsharpMask = s.unsharpMask ? 1 : 0;
  invertFlag = s.invert != 0;
  geometry.sizeLock = geometry.widthLock = geometry.heightLock = s.sizeLock ? 1 : 0;
  SetFieldSizeLocks(s.sizeLock != 0);
  // The frame is mapped from the view area to preview pixels, which needs a preview with a size;
  // without one the selection is left alone.
  if (geometry.previewWidth > 0 && geometry.previewHeight > 0)
    geometry.selection = SelectionOfScanFrame(s, geometry.viewOriginX, geometry.viewOriginY,
                                              geometry.viewWidth, geometry.viewHeight,
                                              geometry.previewWidth, geometry.previewHeight);
  if (rec && rec->batchScanRunning) {
    rec->frameWidth = s.scanFrameWidth;
    rec->frameHeight = s.scanFrameHeight;
    rec->frameLeft = s.scanFrameLeft;
    rec->frameTop = s.scanFrameTop;
  }
  if (update && mainWindow) ShowAppliedSettings(mainWindow, s, false);
}

// Counterpart of ApplySnapshot for a snapshot the caller holds. It leaves the selection and the
// record's frame alone, derives the target size from source size and scale, and makes no exception
// for colour matching.
void ScanUi::ApplySnapshotFrom(const uint8_t snapshot[kSnapshotBytes], bool update) {
  ScanRecord* rec = Module().record;
  SettingsSnapshot s;
  DecodeSnapshot(snapshot, &s);
  TakeSnapshotChoices(s, true);
  scale = s.magnification > 0 ? s.magnification : 100;
  resolution = s.resolution;
  // The product is formed in 64 bits, so that a large size times a large percentage cannot
  // overflow before the division. A source of 850 at 200 percent gives 1700.
  geometry.targetWidth = static_cast<uint16_t>(static_cast<int64_t>(s.sourceWidth) * scale / 100);
  geometry.targetHeight = static_cast<uint16_t>(static_cast<int64_t>(s.sourceHeight) * scale / 100);
  const int32_t curves = int32_t(toneCurves.size());
  // String 13 is the name CaptureSnapshot gives a curve that is not in the list. A match selects
  // the index one past the list, which CaptureSnapshot in turn stores under this name.
  char userDefined[kNamedListNameSize] = {};
  LoadStringA(Module().instance, 13, userDefined, sizeof userDefined - 1);
  settings.toneCurveIndex = std::strncmp(s.toneCurve.name, userDefined, sizeof userDefined) == 0
                                ? curves
                                : SnapshotListIndex(s.toneCurveIndex, curves, true);
  ControlsApply(controls, s);
  if (rec) rec->unsharpMask = s.unsharpMask ? 1 : 0;
  invertFlag = s.invert != 0;
  geometry.sizeLock = s.sizeLock ? 1 : 0;
  if (update && mainWindow) ShowAppliedSettings(mainWindow, s, true);
}

// The marquee list made again for a snapshot's selection: cleared, the scan
// area into the record's frame, and one marquee unless the selection is empty
// or the whole preview.
void ScanUi::RebuildMarquee(const uint8_t snapshot[kSnapshotBytes]) {
  ScanRecord* rec = Module().record;
  marquees.Clear();
  UiRect area;
  if (rec && geometry.ComputeScanArea(rec, &area)) {
    rec->frameLeft = area.left;
    rec->frameTop = area.top;
    rec->frameWidth = area.right - area.left;
    rec->frameHeight = area.bottom - area.top;
  }
  const UiRect& sel = geometry.selection;
  // Preview coordinates end at size minus one, so on a preview 400 wide a right edge of 399
  // already counts as the full width.
  const bool whole = sel.left <= 0 && sel.top <= 0 &&
                     sel.right >= int32_t(geometry.previewWidth) - 1 &&
                     sel.bottom >= int32_t(geometry.previewHeight) - 1;
  if (!sel.IsEmpty() && !whole) marquees.Add(sel, snapshot);
  if (HWND p = PreviewWindowOf(widgets)) InvalidateRect(p, nullptr, FALSE);
}

void ScanUi::SetMarqueeTransform() {
  const PreviewGeometry& g = geometry;
  marquees.SetTransform(g.viewOriginX, g.viewOriginY, static_cast<int32_t>(g.viewWidth),
                        static_cast<int32_t>(g.viewHeight), static_cast<int32_t>(g.previewWidth),
                        static_cast<int32_t>(g.previewHeight), g.fullWidth, g.fullHeight,
                        g.fullViewShort, g.fullViewLong);
}

bool ScanUi::RestoreMarquees(const std::string& path, int32_t current, bool fromTail) {
  Win32SettingsFiles files;
  std::vector<MarqueeNode> nodes;
  if (!ReadSettingsMarquees(&files, path, geometry.fullWidth, geometry.fullHeight, &nodes) ||
      nodes.empty())
    return false;
  // Counts from the end of the list: with five nodes, 1 becomes 5 - 1 - 1 = 3.
  if (fromTail) current = int32_t(nodes.size()) - 1 - current;
  SetMarqueeTransform();
  marquees.Restore(std::move(nodes), current, Module().zoomMode);
  // The current marquee is the selection, as far as it lies on the preview.
  const UiRect& r = marquees.current()->viewRect;
  const int32_t pw = int32_t(geometry.previewWidth), ph = int32_t(geometry.previewHeight);
  UiRect sel{r.left < 0 ? 0 : r.left, r.top < 0 ? 0 : r.top, r.right > pw - 1 ? pw - 1 : r.right,
             r.bottom > ph - 1 ? ph - 1 : r.bottom};
  geometry.selection = sel.IsEmpty() ? UiRect{} : sel;
  if (HWND p = PreviewWindowOf(widgets)) InvalidateRect(p, nullptr, FALSE);
  return true;
}

void ScanUi::PrepareSettingMarquees() {
  if (!previewImage) {
    SetMarqueeTransform();
    marquees.Remap();
  }
  UiModule& m = Module();
  if (!m.zoomMode || !geometry.selection.IsEmpty()) return;
  UiRect area;
  if (m.record && geometry.ComputeScanArea(m.record, &area)) {
    m.record->frameLeft = area.left;
    m.record->frameTop = area.top;
    m.record->frameWidth = area.right - area.left;
    m.record->frameHeight = area.bottom - area.top;
  }
  // CaptureSnapshot works out the scan area on copies, so the record's own frame had to be written
  // separately above.
  CaptureSnapshot(m.globalSnapshot);
  const int32_t pw = int32_t(geometry.previewWidth), ph = int32_t(geometry.previewHeight);
  if (pw > 1 && ph > 1) marquees.Add(UiRect{0, 0, pw - 1, ph - 1}, m.globalSnapshot, m.zoomMode);
}

void ScanUi::OpenSettingsDialog(HWND dlg) {
  if (settingDialog && IsWindow(settingDialog)) {
    SetActiveWindow(settingDialog);
    return;
  }
  // scanIssued is held at false during the save and then gets its value back; the scan command
  // brackets its save the same way.
  const bool issued = scanIssued;
  scanIssued = false;
  SaveIniSettings();
  scanIssued = issued;
  CaptureSnapshot(Module().globalSnapshot);
  SettingHost host(this);
  // The earlier host is put back after the run, because host ends with this function and the stub
  // must not keep pointing at it.
  SettingHost* outer = g_setting;
  g_setting = &host;
  host.dialog.Run(SettingDialogStub);
  g_setting = outer;
  SetActiveWindow(dlg);
  if (HWND u = GetDlgItem(dlg, kUnsharpMask)) EnableWindow(u, !IsBlackAndWhite());
}

// The batch entry batchIndex read into the global snapshot and applied,
// keeping the document source.
bool ScanUi::ReadBatchEntry() {
  UiModule& m = Module();
  Win32ProfileStore ini(m.iniPath);
  const std::string path = SettingsFolderPath() + "\\" + BatchBaseName(&ini, batchIndex) + ".set";
  Win32SettingsFiles files;
  // ApplySnapshot takes over the file's document source, so the present one is saved here and put
  // back; the batch thus stays on one source. If the file cannot be read, the settings remain as
  // they were.
  const int32_t docSource = settings.docSource;
  const bool read = qv::ReadSettingsFile(&files, path, m.globalSnapshot);
  if (read) ApplySnapshot(false);
  settings.docSource = docSource;
  return read;
}

void ScanUi::ShowBatchEntry(HWND dlg) {
  // ReadBatchEntry applies an entry without touching the controls, so its choices are shown here.
  SetActiveWindow(dlg);
  SendDlgItemMessageA(dlg, kDocSource, CB_SETCURSEL, static_cast<WPARAM>(settings.docSource), 0);
  SendDlgItemMessageA(dlg, kImageType, CB_SETCURSEL, static_cast<WPARAM>(settings.imageTypeIndex), 0);
  SendDlgItemMessageA(dlg, kDestination, CB_SETCURSEL, static_cast<WPARAM>(settings.destinationIndex), 0);
  SendDlgItemMessageA(dlg, kUnits, CB_SETCURSEL, static_cast<WPARAM>(settings.units), 0);
  const ScanRecord* rec = Module().record;
  if (rec) CheckDlgButton(dlg, kUnsharpMask, rec->unsharpMask ? BST_CHECKED : BST_UNCHECKED);
  ShowScale(dlg);
}

void ScanUi::StartBatch(HWND dlg) {
  // The entry has to be applied before StartFinalScan, which builds its request from the current
  // settings and selection.
  ReadBatchEntry();
  if (HWND p = PreviewWindowOf(widgets)) InvalidateRect(p, nullptr, FALSE);
  StartFinalScan();
  ShowBatchEntry(dlg);
  MarkSizesDirty();
  RefreshSizeFields(dlg);
}

void ScanUi::NextBatchEntry(HWND dlg) {
  ScanRecord* rec = Module().record;
  if (HWND p = PreviewWindowOf(widgets)) InvalidateRect(p, nullptr, FALSE);
  uint8_t snapshot[kSnapshotBytes] = {};
  // With batchTotal 3, indices 0 and 1 lead to another scan; at 2 the batch closes.
  if (batchIndex < batchTotal - 1) {
    ++batchIndex;
    if (rec) rec->pageCounter += 1;
    ReadBatchEntry();
    // Captured again after the entry is applied: the marquee then carries the settings in force,
    // including the kept document source, not the file's own record.
    CaptureSnapshot(snapshot);
    RebuildMarquee(snapshot);
    StartFinalScan();
  } else {
    CaptureSnapshot(snapshot);
    RebuildMarquee(snapshot);
    if (rec) rec->batchScanRunning = 0;
    batchIndex = batchTotal = 0;
    RefreshSizeFields(dlg);
    if (HWND z = GetDlgItem(dlg, kZoom)) EnableWindow(z, marquees.count() > 0);
  }
  ShowBatchEntry(dlg);
  MarkSizesDirty();
  RefreshSizeFields(dlg);
}

}  // namespace qv
