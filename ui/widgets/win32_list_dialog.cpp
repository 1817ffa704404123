/*
 * Edits a working copy of named records in one modal dialog, with s_->kind choosing between
 * image-type options and two destination resolutions. Begin sets the kind and the copy and has to
 * come before Run, which picks the dialog template from the kind. Messages then arrive in
 * DialogProc through the caller's stub. ShowEntry brings the current entry into the controls, and
 * Save carries the controls back into an entry, so picking another name without saving drops what
 * was changed. Items of the name box and entries of the working copy share one index, which Save
 * and Delete keep in step.
 */
#include "win32_list_dialog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qv {
namespace {

constexpr int kNameBox = 530, kSaveButton = 500, kDeleteButton = 510;
// The drawing box is slot 0 and entry value 1, the photo box slot 1 and entry value 2.
constexpr int kDrawingBox = 330, kPhotoBox = 313;

// First string of each option's items.
const UINT kOptionFirstString[kImageTypeOptions] = {200, 130, 210, 225, 227, 223};

// Text beyond 63 characters is cut; a failed read gives an empty string, because the buffer starts
// zeroed.
std::string BoxText(HWND dialog, int id) {
  char buf[64] = {};
  GetDlgItemTextA(dialog, id, buf, sizeof buf);
  return buf;
}

int32_t Selection(HWND dialog, int id) {
  const LRESULT sel = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
  return sel == CB_ERR ? -1 : static_cast<int32_t>(sel);
}

// Compares whole items without regard to case, starting at the top of the list: "30" does not
// match an item "300".
bool IsItem(HWND dialog, int id, const std::string& text) {
  return SendDlgItemMessageA(dialog, id, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                             reinterpret_cast<LPARAM>(text.c_str())) != CB_ERR;
}

}  // namespace

// A missing string resource gives an empty string.
std::string ListDialog::Text(UINT id) {
  char buf[256] = {};
  const int n = LoadStringA(host_->Module(), id, buf, sizeof buf);
  return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

void ListDialog::Begin(uint16_t kind, const std::vector<NamedListRecord>& live, int32_t currentIndex) {
  s_->kind = kind;
  s_->edit.Begin(live, currentIndex);
}

INT_PTR ListDialog::Run(HWND owner, DLGPROC proc) {
  const char* name = Destinations() ? "TARGMODE" : "SCANMODE";
  // Taken before the dialog opens, because ApplyView overwrites the live flags while it runs;
  // Cancel puts these copies back.
  savedTextEnhancement_ = s_->textEnhancement;
  savedAreaSegmentation_ = s_->areaSegmentation;
  const INT_PTR r = DialogBoxParamA(host_->Module(), name, owner, proc, 0);
  // The kind does not outlast the dialog, so Begin has to be called again before another
  // destination edit. A failed DialogBoxParamA, which returns -1 or 0, ends up as 0 below.
  s_->kind = kListKindToneCurves;
  return r == 1 ? 1 : 0;
}

// Pushes the view into the option boxes; a selection of -1 clears a box. The two flags go straight
// to the shared state, ahead of OK.
void ListDialog::ApplyView(HWND dialog) {
  for (int k = 0; k < kImageTypeOptions; ++k) {
    SendDlgItemMessageA(dialog, kOptionControlIds[k], CB_SETCURSEL,
                        static_cast<WPARAM>(s_->view.selection[k]), 0);
    EnableWindow(GetDlgItem(dialog, kOptionControlIds[k]), s_->view.enabled[k] ? TRUE : FALSE);
  }
  s_->textEnhancement = s_->view.textEnhancement;
  s_->areaSegmentation = s_->view.areaSegmentation;
}

// Items are added in the order of resolutions_, because ShowDestination uses an index into that
// list as the item index.
void ListDialog::FillResolutionBox(HWND dialog, int id) {
  SendDlgItemMessageA(dialog, id, CB_RESETCONTENT, 0, 0);
  for (uint32_t r : resolutions_) {
    char text[16];
    snprintf(text, sizeof text, "%u", r);
    SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
}

// Needs a non-empty list, which ShowEntry checks. With resolutions 300 and 600, a stored 600
// selects the listed item and sets typedResolution to 0; a stored 450 is added as an extra item,
// selected, and kept as typedResolution 450.
void ListDialog::ShowDestination(HWND dialog) {
  const NamedListRecord& e = s_->edit.entries()[static_cast<size_t>(s_->edit.current())];
  const int boxes[2] = {kDrawingBox, kPhotoBox};
  for (int slot = 0; slot < 2; ++slot) {
    const int32_t value = e.values[slot + 1];
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    // Reloaded every time, so that an extra item of another entry goes.
    FillResolutionBox(dialog, boxes[slot]);
    if (IsItem(dialog, boxes[slot], text)) {
      SendDlgItemMessageA(dialog, boxes[slot], CB_SETCURSEL,
                          static_cast<WPARAM>(ResolutionIndex(resolutions_, value)), 0);
      s_->typedResolution[slot] = 0;
    } else {
      const LRESULT i = SendDlgItemMessageA(dialog, boxes[slot], CB_ADDSTRING, 0,
                                            reinterpret_cast<LPARAM>(text));
      // The index comes from CB_ADDSTRING itself, so the extra item is selected wherever the box
      // has placed it.
      SendDlgItemMessageA(dialog, boxes[slot], CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      s_->typedResolution[slot] = value;
    }
  }
}

void ListDialog::ShowEntry(HWND dialog) {
  if (s_->edit.entries().empty()) return;
  if (Destinations()) {
    ShowDestination(dialog);
    return;
  }
  // Without a scan record the options are worked out for command level 1.
  ShowImageTypeOptions(s_->edit.entries()[static_cast<size_t>(s_->edit.current())],
                       host_->Record() != nullptr ? host_->Record()->commandLevel : 1, &s_->view);
  ApplyView(dialog);
}

void ListDialog::FillNames(HWND dialog) {
  SendDlgItemMessageA(dialog, kNameBox, CB_RESETCONTENT, 0, 0);
  for (const NamedListRecord& e : s_->edit.entries()) {
    // One byte longer than the stored field, so that a name filling the whole field still ends in
    // a zero.
    char name[kNamedListNameSize + 1] = {};
    memcpy(name, e.name, kNamedListNameSize);
    SendDlgItemMessageA(dialog, kNameBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
  SendDlgItemMessageA(dialog, kNameBox, CB_SETCURSEL, static_cast<WPARAM>(s_->edit.current()), 0);
  // Delete is off while a single entry is left, so the user cannot empty the list.
  EnableWindow(GetDlgItem(dialog, kDeleteButton), s_->edit.entries().size() > 1 ? TRUE : FALSE);
}

void ListDialog::Init(HWND dialog) {
  ScanRecord* rec = host_->Record();
  // Must come before ShowEntry, which fills the destination boxes from this list; without a record
  // it is empty.
  resolutions_ = rec != nullptr ? DeviceResolutions(*rec) : std::vector<uint32_t>{};
  ResolutionLimits(resolutions_, &minResolution_, &maxResolution_);
  if (Destinations()) {
    s_->typedResolution[0] = s_->typedResolution[1] = 0;
  } else {
    for (int k = 0; k < kImageTypeOptions; ++k) {
      SendDlgItemMessageA(dialog, kOptionControlIds[k], CB_RESETCONTENT, 0, 0);
      for (int i = 0; i < kOptionItemCounts[k]; ++i) {
        // The strings of one option have consecutive ids: the first item of option 1 is string
        // 130, the next one 131.
        const std::string t = Text(kOptionFirstString[k] + static_cast<UINT>(i));
        SendDlgItemMessageA(dialog, kOptionControlIds[k], CB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(t.c_str()));
      }
    }
  }
  ShowEntry(dialog);
  FillNames(dialog);
  SendDlgItemMessageA(dialog, kNameBox, CB_LIMITTEXT, 32, 0);
  SetFocus(GetDlgItem(dialog, IDOK));
}

// The counterpart of ShowEntry. An option box without a selection is stored as 0, and
// ControlsDiffer applies the same rule.
void ListDialog::StoreControls(HWND dialog, NamedListRecord* entry) {
  if (!Destinations()) {
    for (int k = 0; k < kImageTypeOptions; ++k) {
      const int32_t sel = Selection(dialog, kOptionControlIds[k]);
      entry->values[k] = sel < 0 ? 0 : sel;
    }
    return;
  }
  entry->values[0] = 2;
  // The typed number goes in beside the box selection; a typed value of 0 means that the selection
  // counts.
  entry->values[1] = static_cast<int32_t>(
      StoredDestinationResolution(resolutions_, s_->typedResolution[0], Selection(dialog, kDrawingBox)));
  entry->values[2] = static_cast<int32_t>(
      StoredDestinationResolution(resolutions_, s_->typedResolution[1], Selection(dialog, kPhotoBox)));
  // A longer device name is cut to the field and still ends in a zero.
  snprintf(entry->text, sizeof entry->text, "%s", host_->OutputDeviceName().c_str());
}

// Tells Save whether overwriting needs a question. A box without a selection counts as 0, as it
// would be stored, so it does not differ from a stored 0.
bool ListDialog::ControlsDiffer(HWND dialog, const NamedListRecord& entry) {
  if (!Destinations()) {
    for (int k = 0; k < kImageTypeOptions; ++k) {
      const int32_t sel = Selection(dialog, kOptionControlIds[k]);
      if ((sel < 0 ? 0 : sel) != entry.values[k]) return true;
    }
    return false;
  }
  // Compares the visible text, typed or selected; an empty box reads as 0.
  return atoi(BoxText(dialog, kDrawingBox).c_str()) != entry.values[1] ||
         atoi(BoxText(dialog, kPhotoBox).c_str()) != entry.values[2];
}

// Stores the controls under the name in the name box: an existing entry is overwritten, after a
// question if its values differ, and a new name is appended.
void ListDialog::Save(HWND dialog) {
  std::string name;
  // A refused name stores nothing and sends the focus back to the name box.
  if (!ListEdit::NormaliseName(BoxText(dialog, kNameBox), Destinations(), &name)) {
    SetFocus(GetDlgItem(dialog, kNameBox));
    return;
  }
  const int32_t found = s_->edit.Find(name);
  if (found >= 0) {
    // The entry becomes current before the question, so it stays current even when the answer is
    // No.
    s_->edit.SetCurrent(found);
    if (ControlsDiffer(dialog, s_->edit.entries()[static_cast<size_t>(found)])) {
      // Just the quote after the name is added here; an opening one has to be part of string 273
      // or 274.
      const std::string question =
          Text(Destinations() ? 273 : 274) + name + "\"" + Text(270);
      if (!host_->AskYesNo(dialog, question)) return;
    }
  } else if (s_->edit.Append(name) < 0) {
    return;  // the working copy is full
  }
  // Both branches rely on current() being the target by now: the entry found, or the one just
  // appended.
  NamedListRecord& e = s_->edit.entries()[static_cast<size_t>(s_->edit.current())];
  snprintf(e.name, sizeof e.name, "%s", name.c_str());
  StoreControls(dialog, &e);
  const WPARAM at = static_cast<WPARAM>(s_->edit.current());
  // The old item goes first, or an overwritten name would be listed twice. CB_INSERTSTRING does
  // not sort, so the new item keeps the entry's index.
  if (found >= 0) SendDlgItemMessageA(dialog, kNameBox, CB_DELETESTRING, at, 0);
  SendDlgItemMessageA(dialog, kNameBox, CB_INSERTSTRING, at, reinterpret_cast<LPARAM>(e.name));
  SendDlgItemMessageA(dialog, kNameBox, CB_SETCURSEL, at, 0);
  EnableWindow(GetDlgItem(dialog, kDeleteButton), s_->edit.entries().size() > 1 ? TRUE : FALSE);
}

// Works on the selected item, so a name that is merely typed deletes nothing. Item and entry go at
// the same index, then the entry that Remove left current is shown.
void ListDialog::Delete(HWND dialog) {
  const int32_t sel = Selection(dialog, kNameBox);
  if (sel < 0) return;
  if (!host_->AskYesNo(dialog, Text(271))) return;
  SendDlgItemMessageA(dialog, kNameBox, CB_DELETESTRING, static_cast<WPARAM>(sel), 0);
  s_->edit.Remove(sel);
  SendDlgItemMessageA(dialog, kNameBox, CB_SETCURSEL, static_cast<WPARAM>(s_->edit.current()), 0);
  ShowEntry(dialog);
  EnableWindow(GetDlgItem(dialog, kDeleteButton), s_->edit.entries().size() > 1 ? TRUE : FALSE);
}

// Runs when a resolution box loses the focus. Empty text and listed values stay as they are; other
// text is read as a number, 0 if it has no leading digits, and replaced by what
// ResolutionBoxFocusLost returns.
void ListDialog::ResolutionBoxLeft(HWND dialog, int id, int slot) {
  const std::string text = BoxText(dialog, id);
  if (text.empty() || IsItem(dialog, id, text)) return;
  const ResolutionBoxText t = ResolutionBoxFocusLost(
      resolutions_, minResolution_, maxResolution_, static_cast<uint32_t>(strtoul(text.c_str(), nullptr, 10)));
  const LRESULT item = SendDlgItemMessageA(dialog, id, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                           reinterpret_cast<LPARAM>(t.text.c_str()));
  // Selects a matching item where there is one, so that the selection agrees with the text;
  // otherwise the text stands in the edit field alone.
  if (item != CB_ERR) SendDlgItemMessageA(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
  else SetDlgItemTextA(dialog, id, t.text.c_str());
  s_->typedResolution[slot] = t.typed;
}

INT_PTR ListDialog::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  switch (message) {
    case WM_INITDIALOG:
      Init(dialog);
      return FALSE;  // the focus is on OK
    case kWmSaveListEntry:
      Save(dialog);
      return TRUE;
    // Closing counts as OK, not as Cancel.
    case WM_CLOSE:
      Save(dialog);
      EndDialog(dialog, 1);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      switch (id) {
        case IDOK:
          // SendMessageA returns after Save has run, so the controls are read while the dialog
          // still exists.
          SendMessageA(dialog, kWmSaveListEntry, 0, 0);
          EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          // Just the two flags are put back. The working copy keeps its edits, and the 0 from Run
          // tells the caller that the dialog was cancelled.
          s_->textEnhancement = savedTextEnhancement_;
          s_->areaSegmentation = savedAreaSegmentation_;
          EndDialog(dialog, 0);
          return TRUE;
        case kSaveButton:
          SendMessageA(dialog, kWmSaveListEntry, 0, 0);
          return TRUE;
        case kDeleteButton:
          Delete(dialog);
          return TRUE;
        case kNameBox:
          if (code == CBN_EDITCHANGE) {
            // A name being typed may belong to no entry yet: it can be saved but not deleted.
            EnableWindow(GetDlgItem(dialog, kSaveButton), TRUE);
            EnableWindow(GetDlgItem(dialog, kDeleteButton), FALSE);
          } else if (code == CBN_SELCHANGE) {
            const int32_t sel = Selection(dialog, kNameBox);
            if (sel >= 0) {
              // Has to precede ShowEntry, which shows whichever entry is current.
              s_->edit.SetCurrent(sel);
              ShowEntry(dialog);
              if (Destinations() && host_->MainDialog() != nullptr) host_->RenderPreview();
            }
          }
          return TRUE;
        default: break;
      }
      if (!Destinations() && code == CBN_SELCHANGE) {
        if (id == kOptionControlIds[kOptPixelDepth]) {
          // Pixel depth and the B/W option can change other options, so the whole view is applied
          // again; the remaining options below just record their selection.
          s_->view.selection[kOptPixelDepth] = Selection(dialog, id) < 0 ? 0 : Selection(dialog, id);
          PixelDepthChanged(host_->Record() != nullptr ? host_->Record()->commandLevel : 1, &s_->view);
          ApplyView(dialog);
        } else if (id == kOptionControlIds[kOptBwOption]) {
          BwOptionChanged(Selection(dialog, id), &s_->view);
          ApplyView(dialog);
        } else {
          for (int k = 0; k < kImageTypeOptions; ++k) {
            if (kOptionControlIds[k] == id) s_->view.selection[k] = Selection(dialog, id);
          }
        }
        return TRUE;
      }
      if (Destinations() && (id == kDrawingBox || id == kPhotoBox)) {
        const int slot = id == kDrawingBox ? 0 : 1;
        if (code == CBN_SELCHANGE) {
          // A picked item replaces a typed number: 0 makes the selection count.
          s_->typedResolution[slot] = 0;
        } else if (code == CBN_EDITCHANGE) {
          const std::string t = BoxText(dialog, id);
          // Follows the typing: entering 450 stores 4, then 45, then 450. Emptying the box keeps
          // the last number.
          if (!t.empty()) s_->typedResolution[slot] = atoi(t.c_str());
        } else if (code == CBN_KILLFOCUS) {
          ResolutionBoxLeft(dialog, id, slot);
        }
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

}  // namespace qv
