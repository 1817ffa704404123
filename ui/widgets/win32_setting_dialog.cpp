/*
 * Runs a modal dialog in which the user loads, saves and deletes settings files or picks several
 * for a batch scan. Run builds the list, and Init keeps the opening state twice over: the settings
 * in saved_ and the marquees in a save file. Selecting a row reads its file into the host's global
 * snapshot, applies it and remakes the marquees; an empty selection or Cancel brings the opening
 * state back. List box rows and list entries share their indexes, so both must change together.
 * OK, Batch and Cancel leave through End, which passes the list the commit flag before the dialog
 * closes.
 */
#include "win32_setting_dialog.h"

#include "win32_dialog_position.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace qv {
namespace {

constexpr int kNameEdit = 725, kList = 701, kSaveButton = 702, kDeleteButton = 703;
constexpr int kBatchButton = 724, kLockPicture = 726;
constexpr size_t kMaxBatchEntries = 80;
constexpr char kUserDefined[] = "User Defined";

std::string Format(const char* fmt, long long a) {
  char buf[64];
  snprintf(buf, sizeof buf, fmt, a);
  return buf;
}

// A size of the snapshot (hundredths of the unit) pair as the statics show it.
std::string SizePair(int32_t w, int32_t h, int32_t units, char sep, const std::string& unitName) {
  char buf[96];
  // Unit 1 prints whole numbers and drops the hundredths: 1250 gives 12. The other units keep two
  // decimals with the given separator: 1250 gives 12.50 and 1205 gives 12.05.
  if (units == 1) {
    snprintf(buf, sizeof buf, "%lu x %lu %s", static_cast<unsigned long>(static_cast<uint32_t>(w) / 100),
             static_cast<unsigned long>(static_cast<uint32_t>(h) / 100), unitName.c_str());
  } else {
    snprintf(buf, sizeof buf, "%d%c%02d x %d%c%02d %s", w / 100, sep, std::abs(w % 100), h / 100, sep,
             std::abs(h % 100), unitName.c_str());
  }
  return buf;
}

}  // namespace

std::string SettingDialog::Text(UINT id) {
  char buf[256] = {};
  const int n = LoadStringA(host_->Module(), id, buf, sizeof buf);
  // LoadStringA returns 0 for a missing string, which gives an empty text instead of an error.
  return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

std::string SettingDialog::EditName(HWND dialog) {
  char buf[40] = {};  // at most 39 characters
  GetDlgItemTextA(dialog, kNameEdit, buf, sizeof buf);
  return CleanSettingsName(buf);
}

// An index equal to the count stands for no selection, hence the start value. initialised_ stays
// false until Init has filled saved_, because ShowSnapshot and WM_ACTIVATE rely on saved_ once it
// is true.
INT_PTR SettingDialog::Run(DLGPROC proc) {
  list_.reset(new SettingsList(host_->Files(), host_->SettingsFolder()));
  list_->Build();
  selection_ = Count();
  initialised_ = false;
  marqueesFrom_.clear();
  return DialogBoxParamA(host_->Module(), "SETTING", host_->MainDialog(), proc, 0);
}

void SettingDialog::ShowSnapshot(HWND dialog, const uint8_t bytes[kSnapshotBytes]) {
  SettingsSnapshot s;
  DecodeSnapshot(bytes, &s);
  const ScanRecord* rec = host_->Record();
  UINT source = 240;
  if (s.docSource > 0) {
    // The feeder strings follow 240 and the others follow 242: docSource 1 gives 241 when
    // optionUnit is 0, otherwise 243. A missing record counts as not 0, and docSource 0 keeps 240.
    const bool feeder = rec != nullptr && rec->optionUnit == 0;
    source = static_cast<UINT>((feeder ? 240 : 242) + s.docSource);
  }
  SetDlgItemTextA(dialog, 705, Text(source).c_str());
  std::string type;
  for (char c : host_->ImageTypeName(s.imageTypeIndex)) {
    type += c;
    if (c == '&') type += '&';  // shown, not an accelerator
  }
  SetDlgItemTextA(dialog, 706, type.c_str());
  SetDlgItemTextA(dialog, 707, host_->DestinationName(s.destinationIndex).c_str());
  SetDlgItemTextA(dialog, 708, Format("%lld ", s.resolution).c_str());
  SetDlgItemTextA(dialog, 711, (Format("%lld", s.magnification) + "%").c_str());
  SetDlgItemTextA(dialog, 712, Format("%lld", s.exposure).c_str());
  SetDlgItemTextA(dialog, 713, Format("%lld", s.gamma100).c_str());
  SetDlgItemTextA(dialog, 714, Format("%lld", s.highlight).c_str());
  SetDlgItemTextA(dialog, 715, Format("%lld", s.shadow).c_str());
  SetDlgItemTextA(dialog, 732, Text(s.unsharpMask ? 223 : 224).c_str());
  SetDlgItemTextA(dialog, 717, Format("%lld", s.threshold).c_str());
  // The extra zero byte ends the text even when the name fills all of its kNamedListNameSize
  // bytes.
  char curve[kNamedListNameSize + 1] = {};
  memcpy(curve, s.toneCurve.name, kNamedListNameSize);
  SetDlgItemTextA(dialog, 718, curve);
  SetDlgItemTextA(dialog, 719, Format("%lld", s.greyBalance).c_str());
  SetDlgItemTextA(dialog, 720, Format("%lld", s.saturation).c_str());
  // A unit outside 0 to 2 is taken as 0, so the string id below stays within 190 to 192.
  const int32_t units = s.units >= 0 && s.units <= 2 ? s.units : 0;
  const std::string unitName = Text(190 + static_cast<UINT>(units));
  const char sep = host_->DecimalSeparator();
  SetDlgItemTextA(dialog, 709, SizePair(s.sourceWidth, s.sourceHeight, units, sep, unitName).c_str());
  SetDlgItemTextA(dialog, 710, SizePair(s.targetWidth, s.targetHeight, units, sep, unitName).c_str());
  InvalidateRect(GetDlgItem(dialog, kLockPicture), nullptr, TRUE);
  // A loaded file may carry another document source. The source in saved_ is put back in the host
  // and in the main dialog's control 111, while the text shown above keeps the snapshot's own
  // value. During Init this is skipped, as saved_ is not filled yet.
  if (initialised_) {
    SettingsSnapshot saved;
    DecodeSnapshot(saved_, &saved);
    if (s.docSource != saved.docSource) {
      host_->SetDocSource(saved.docSource);
      HWND main = host_->MainDialog();
      if (main != nullptr)
        SendDlgItemMessageA(main, 111, CB_SETCURSEL, static_cast<WPARAM>(saved.docSource), 0);
    }
  }
}

void SettingDialog::Init(HWND dialog) {
  // This must come before the marquee file is written, so that the file holds the prepared list,
  // which is the one a later restore reads back.
  host_->PrepareMarquees();
  marqueesSaved_ = WriteMarqueeFile(host_->Files(), host_->SettingsFolder(), *host_->Marquees(),
                                    host_->GlobalSnapshot());
  for (const SettingsListEntry& e : list_->entries())
    SendDlgItemMessageA(dialog, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.displayName.c_str()));
  if (selection_ >= Count()) {
    SetDlgItemTextA(dialog, kNameEdit, kUserDefined);
  } else {
    SendDlgItemMessageA(dialog, kList, LB_SETCARETINDEX, static_cast<WPARAM>(selection_), FALSE);
  }
  SetFocus(GetDlgItem(dialog, kNameEdit));
  SendDlgItemMessageA(dialog, kNameEdit, EM_SETSEL, 0, -1);
  EnableWindow(GetDlgItem(dialog, kDeleteButton), FALSE);
  EnableWindow(GetDlgItem(dialog, kBatchButton), FALSE);
  ShowSnapshot(dialog, host_->GlobalSnapshot());
  // This copy is what RestoreSaved and Cancel write back, so it is taken before the user can load
  // another file.
  memcpy(saved_, host_->GlobalSnapshot(), kSnapshotBytes);
  MoveToSavedPosition(dialog, host_->Position());
  initialised_ = true;
}

void SettingDialog::UnsharpBox() {
  HWND main = host_->MainDialog();
  if (main == nullptr) return;
  SettingsSnapshot s;
  DecodeSnapshot(host_->GlobalSnapshot(), &s);
  // The box is greyed for a bwImageType snapshot, but its check mark still follows unsharpMask.
  EnableWindow(GetDlgItem(main, 125), s.bwImageType ? FALSE : TRUE);
  CheckDlgButton(main, 125, s.unsharpMask ? BST_CHECKED : BST_UNCHECKED);
}

// The marquee save file when this dialog wrote it (an older one holds
// another dialog's marquees).
std::string SettingDialog::SavedMarqueesFile() {
  return marqueesSaved_ ? host_->SettingsFolder() + "\\mrqsav.tmp" : std::string();
}

void SettingDialog::TakeMarquees(const uint8_t snapshot[kSnapshotBytes]) {
  // The order matters: rebuilding clears the list, so it would wipe out marquees restored earlier.
  // When the file holds none, RestoreMarquees changes nothing and the rebuilt marquees remain.
  host_->RebuildMarquees(snapshot);
  if (!marqueesFrom_.empty()) host_->RestoreMarquees(marqueesFrom_);
}

// The settings and the marquees as the dialog found them (kept in the
// marquee save file when it opened).
void SettingDialog::RestoreSaved(HWND dialog) {
  // ApplySnapshot works from the global snapshot, so the saved bytes have to be copied there
  // first.
  memcpy(host_->GlobalSnapshot(), saved_, kSnapshotBytes);
  host_->ApplySnapshot(true);
  marqueesFrom_ = SavedMarqueesFile();
  TakeMarquees(saved_);
  ShowSnapshot(dialog, saved_);
}

void SettingDialog::NoSelection(HWND dialog) {
  SetDlgItemTextA(dialog, kNameEdit, kUserDefined);
  RestoreSaved(dialog);
  SetFocus(GetDlgItem(dialog, kNameEdit));
  EnableWindow(GetDlgItem(dialog, kDeleteButton), FALSE);
  EnableWindow(GetDlgItem(dialog, kBatchButton), FALSE);
}

void SettingDialog::SelectionChanged(HWND dialog) {
  const LRESULT selected = SendDlgItemMessageA(dialog, kList, LB_GETSELCOUNT, 0, 0);
  // LB_ERR is negative and is handled like an empty selection.
  if (selected <= 0) {
    NoSelection(dialog);
    UnsharpBox();
    return;
  }
  int first = -1;
  SendDlgItemMessageA(dialog, kList, LB_GETSELITEMS, 1, reinterpret_cast<LPARAM>(&first));
  const LRESULT caret = SendDlgItemMessageA(dialog, kList, LB_GETCARETINDEX, 0, 0);
  // Tells whether the user has just added a further row. With row 2 selected and row 5 added,
  // first is 2 and the caret is on the selected row 5, so nothing new is loaded. When row 5 is
  // taken out again, the caret row is no longer selected and row 2 is loaded.
  const bool caretElsewhere =
      caret != first && caret >= 0 && SendDlgItemMessageA(dialog, kList, LB_GETSEL, static_cast<WPARAM>(caret), 0) > 0;
  if (!caretElsewhere && first >= 0 && first < Count()) {
    selection_ = first;
    const SettingsListEntry& e = list_->entries()[static_cast<size_t>(first)];
    SetDlgItemTextA(dialog, kNameEdit, e.displayName.c_str());
    // Cleared before the read, so that after a failed read TakeMarquees does not bring in the
    // marquees of the file loaded before.
    marqueesFrom_.clear();
    if (ReadSettingsFile(host_->Files(), list_->PathOf(e), host_->GlobalSnapshot())) {
      host_->ApplySnapshot(true);
      marqueesFrom_ = list_->PathOf(e);
    }
    TakeMarquees(host_->GlobalSnapshot());
  }
  EnableWindow(GetDlgItem(dialog, kDeleteButton), selection_ >= 0 && selection_ < Count() ? TRUE : FALSE);
  EnableWindow(GetDlgItem(dialog, kBatchButton), TRUE);
  // With several rows selected the texts stay as they were, since they describe a single file.
  if (selected == 1) ShowSnapshot(dialog, host_->GlobalSnapshot());
  UnsharpBox();
}

// Writes the settings under name as a user settings file; the entry's index,
// or -1 when nothing was written.
int SettingDialog::WriteListFile(HWND dialog, const std::string& name, bool ask) {
  const bool exists = list_->Find(name) >= 0;
  if (exists) {
    // OK passes ask as false, so an existing file is left alone without a question; Save asks
    // before replacing it.
    if (!ask) return -1;
    const std::string q = Text(275) + name + "\"" + Text(270);
    if (host_->Ask(dialog, q, MB_YESNOCANCEL) != IDYES) return -1;
  }
  MarqueeList* marquees = host_->Marquees();
  // The current marquee carries its own settings, so the dialogs' latest values are stored in it
  // before the file is built from the list.
  if (marquees->current() != nullptr) host_->CaptureSnapshot(marquees->current()->settings);
  const std::vector<uint8_t> bytes = BuildSettingsFile(name, *marquees, host_->GlobalSnapshot());
  return list_->Save(name, bytes, exists);
}

void SettingDialog::Save(HWND dialog) {
  const std::string name = EditName(dialog);
  if (name.empty()) {
    SetFocus(GetDlgItem(dialog, kNameEdit));
    return;
  }
  const bool existed = list_->Find(name) >= 0;
  const int index = WriteListFile(dialog, name, true);
  if (index < 0) return;
  selection_ = index;
  // A replaced entry already has a row at this index. It is removed before the insertion below,
  // otherwise the name would appear twice and later rows would no longer match their entries.
  if (existed) SendDlgItemMessageA(dialog, kList, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
  SendDlgItemMessageA(dialog, kList, LB_INSERTSTRING, static_cast<WPARAM>(index),
                      reinterpret_cast<LPARAM>(list_->entries()[static_cast<size_t>(index)].displayName.c_str()));
  MarqueeList* marquees = host_->Marquees();
  if (marquees->current() != nullptr) host_->Geometry()->selection = marquees->current()->viewRect;
  // Index -1 addresses all rows, so this clears the selection and leaves the saved entry as the
  // only one selected.
  SendDlgItemMessageA(dialog, kList, LB_SETSEL, FALSE, -1);
  SendDlgItemMessageA(dialog, kList, LB_SETSEL, TRUE, index);
  EnableWindow(GetDlgItem(dialog, kBatchButton), Count() > 0 ? TRUE : FALSE);
}

void SettingDialog::Delete(HWND dialog) {
  const LRESULT n = SendDlgItemMessageA(dialog, kList, LB_GETSELCOUNT, 0, 0);
  if (n <= 0) return;
  if (host_->Ask(dialog, Text(271), MB_YESNO) != IDYES) return;
  // The indexes arrive in ascending order and are worked through from the last. With rows 1 and 3
  // selected, deleting 3 first leaves row 1 in place; the other way round, row 3 would have moved
  // to 2.
  std::vector<int> items(static_cast<size_t>(n));
  SendDlgItemMessageA(dialog, kList, LB_GETSELITEMS, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(items.data()));
  // The list box row goes only with its entry: an entry the list keeps (its
  // undo record is full) keeps its row, so that rows and entries stay paired.
  for (size_t i = items.size(); i-- > 0;) {
    if (items[i] < 0 || !list_->Delete(static_cast<size_t>(items[i]))) continue;
    SendDlgItemMessageA(dialog, kList, LB_DELETESTRING, static_cast<WPARAM>(items[i]), 0);
  }
  // The old index may now be past the end or name another entry, so it is set to none before the
  // opening settings return.
  selection_ = Count();
  NoSelection(dialog);
}

void SettingDialog::End(HWND dialog, bool commit, INT_PTR result) {
  list_->End(commit);
  EndDialog(dialog, result);
}

void SettingDialog::Batch(HWND dialog) {
  const LRESULT n = SendDlgItemMessageA(dialog, kList, LB_GETSELCOUNT, 0, 0);
  if (n <= 0) {
    SetFocus(GetDlgItem(dialog, kNameEdit));
    return;
  }
  // The buffer takes the whole selection, but only the first 80 rows go into the batch: with 100
  // selected, the last 20 are left out.
  const size_t taken = static_cast<size_t>(n) < kMaxBatchEntries ? static_cast<size_t>(n) : kMaxBatchEntries;
  std::vector<int> items(static_cast<size_t>(n));
  SendDlgItemMessageA(dialog, kList, LB_GETSELITEMS, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(items.data()));
  std::vector<std::string> names;
  for (size_t i = 0; i < taken; ++i) {
    if (items[i] >= 0 && items[i] < Count()) names.push_back(list_->entries()[static_cast<size_t>(items[i])].baseName);
  }
  WriteBatchList(host_->Ini(), names);
  *host_->BatchIndex() = 0;
  *host_->BatchTotal() = static_cast<int32_t>(names.size());
  if (ScanRecord* rec = host_->Record()) {
    rec->batchScanRunning = 1;
    rec->pageCounter = 0;
  }
  End(dialog, true, 1);
  // Posted: the batch starts once this dialog's modal loop has ended.
  if (HWND main = host_->MainDialog()) PostMessageA(main, WM_COMMAND, kIdBatchScanStart, 0);
}

void SettingDialog::Ok(HWND dialog) {
  const std::string name = EditName(dialog);
  // The placeholder text counts as no name, so accepting the dialog with it writes no file.
  if (!name.empty() && name != kUserDefined) {
    if (WriteListFile(dialog, name, false) < 0) selection_ = Count() - 1;  // the name existed
  }
  SettingsSnapshot s;
  DecodeSnapshot(host_->GlobalSnapshot(), &s);
  const ScanRecord* rec = host_->Record();
  if (s.docSource != 0 && rec != nullptr && rec->optionUnit == 2) {
    // Declining keeps the dialog open with saved_ unchanged, so a later Cancel still returns to
    // the opening settings.
    if (host_->Ask(dialog, Text(20), MB_OKCANCEL) == IDCANCEL) return;
  }
  memcpy(saved_, host_->GlobalSnapshot(), kSnapshotBytes);
  TakeMarquees(host_->GlobalSnapshot());
  End(dialog, true, 1);
  // EndDialog only marks the dialog for closing, so this still runs before the window is destroyed
  // and Run returns.
  host_->RefreshMainDialog();
}

void SettingDialog::Cancel(HWND dialog) {
  // The same restore as in RestoreSaved, without refilling the texts of a dialog that is about to
  // close.
  memcpy(host_->GlobalSnapshot(), saved_, kSnapshotBytes);
  host_->ApplySnapshot(true);
  marqueesFrom_ = SavedMarqueesFile();
  TakeMarquees(saved_);
  selection_ = Count();
  End(dialog, false, 0);
  host_->RefreshMainDialog();
  UnsharpBox();
}

INT_PTR SettingDialog::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      Init(dialog);
      return FALSE;  // the focus is on the name
    case WM_ACTIVATE:
      // Each activation after Init takes the dialogs' present settings into the global snapshot,
      // so that what is shown and saved matches them.
      if (LOWORD(wParam) != WA_INACTIVE && initialised_) {
        host_->CaptureSnapshot(host_->GlobalSnapshot());
        ShowSnapshot(dialog, host_->GlobalSnapshot());
      }
      return FALSE;
    case WM_DRAWITEM:
      DrawOwnerButton(host_->OwnerDraw(), dialog, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    // Closing the window counts as OK, not as Cancel: the settings are accepted, and the question
    // in Ok can still keep the dialog open.
    case WM_CLOSE:
      Ok(dialog);
      return TRUE;
    case WM_DESTROY:
      StorePositionAndEnableOwner(dialog, host_->Position());
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kNameEdit:
          // Setting the text from code also raises EN_CHANGE in a single-line edit, so picking a
          // row enables Save just as typing does.
          if (HIWORD(wParam) == EN_CHANGE) EnableWindow(GetDlgItem(dialog, kSaveButton), TRUE);
          return TRUE;
        case kList:
          if (HIWORD(wParam) == LBN_SELCHANGE) SelectionChanged(dialog);
          return TRUE;
        case kSaveButton: Save(dialog); return TRUE;
        case kDeleteButton: Delete(dialog); return TRUE;
        case kBatchButton: Batch(dialog); return TRUE;
        case IDOK: Ok(dialog); return TRUE;
        case IDCANCEL: Cancel(dialog); return TRUE;
        default: return FALSE;
      }
    default:
      return FALSE;
  }
}

}  // namespace qv
