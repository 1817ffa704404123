/*
 * Runs a modal dialog of check boxes that edit the host's options in place: a click changes the
 * option at once, not at OK. Init fills the boxes and keeps a copy of the options, which Cancel
 * writes back and Ok compares with to see whether colour matching was switched. Closing the window
 * counts as OK. Both ways out have the host recompute colour matching before the dialog ends.
 */
#include "win32_config_dialog.h"

#include "win32_dialog_position.h"

namespace qv {
namespace {

constexpr int kSaveValuesBox = 346, kFastPreviewBox = 742, kAutoExposureBox = 743;
constexpr int kAutomaticPreviewBox = 1008, kIcmBox = 349;
// The main dialog's Reset command and the controls that wait for the next
// preview after colour matching was switched.
constexpr int kResetCommand = 354;
// Includes the Reset command's own control, so Ok must send Reset before it disables these.
constexpr int kControlsUntilPreview[] = {941, 944, 947, 953, 956, 354, 196};

void Check(HWND dialog, int id, int32_t on) {
  CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}

}  // namespace

// Returns IDOK or IDCANCEL, or -1 when the dialog cannot be created.
INT_PTR ConfigDialog::Run(HWND owner, DLGPROC proc) {
  const char* name = host_->ColorMatchingLibraryLoaded() ? "CONFIG98" : "CONFIG";
  return DialogBoxParamA(host_->Module(), name, owner, proc, 0);
}

void ConfigDialog::Init(HWND dialog) {
  ConfigOptions* o = host_->Options();
  Check(dialog, kSaveValuesBox, o->saveValues);
  Check(dialog, kFastPreviewBox, o->fastPreview);
  Check(dialog, kAutoExposureBox, o->autoExposure);
  Check(dialog, kAutomaticPreviewBox, o->automaticPreview);
  const DWORD platform = host_->PlatformId();
  if (platform == VER_PLATFORM_WIN32_NT) {
    EnableWindow(GetDlgItem(dialog, kIcmBox), FALSE);
    o->icmEnabled = 0;
  } else if (platform == VER_PLATFORM_WIN32_WINDOWS) {
    if (host_->TrueColourImageType()) {
      Check(dialog, kIcmBox, o->icmEnabled);
      EnableWindow(GetDlgItem(dialog, kAutoExposureBox), o->icmEnabled ? FALSE : TRUE);
    } else {
      // Only the box is cleared; icmEnabled keeps its value and shows again with a true colour
      // image type.
      Check(dialog, kIcmBox, 0);
      EnableWindow(GetDlgItem(dialog, kIcmBox), FALSE);
      EnableWindow(GetDlgItem(dialog, kAutoExposureBox), TRUE);
      Check(dialog, kAutoExposureBox, o->autoExposure);
    }
  }
  // Copied after the platform adjustments, so on NT the forced 0 is the baseline: Cancel does not
  // bring the old value back and Ok sees no change.
  saved_ = *o;
  MoveToSavedPosition(dialog, host_->Position());
  SetFocus(GetDlgItem(dialog, IDOK));
}

// Sets the box from the flag, so the two agree even if the control has already changed its own
// mark.
void ConfigDialog::Toggle(HWND dialog, int id, int32_t* flag) {
  *flag = *flag ? 0 : 1;
  Check(dialog, id, *flag);
}

// The profile is checked only when switching on; switching off cannot fail. Auto exposure is
// available only while colour matching is off.
void ConfigDialog::ToggleIcm(HWND dialog) {
  ConfigOptions* o = host_->Options();
  if (!o->icmEnabled && !host_->CheckIcmProfile(dialog)) {
    Check(dialog, kIcmBox, 0);  // no profile: stays off
    return;
  }
  o->icmEnabled = o->icmEnabled ? 0 : 1;
  Check(dialog, kIcmBox, o->icmEnabled);
  EnableWindow(GetDlgItem(dialog, kAutoExposureBox), o->icmEnabled ? FALSE : TRUE);
}

void ConfigDialog::Ok(HWND dialog) {
  ConfigOptions* o = host_->Options();
  HWND main = host_->MainDialog();
  if (o->icmEnabled != saved_.icmEnabled && !host_->FilmSource() && main != nullptr) {
    // Sent, not posted, so the reset has finished before the controls are disabled.
    SendMessageA(main, WM_COMMAND, kResetCommand, 0);
    for (int id : kControlsUntilPreview) EnableWindow(GetDlgItem(main, id), FALSE);
  }
  host_->RecomputeColorMatching();
  EndDialog(dialog, IDOK);
}

INT_PTR ConfigDialog::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  ConfigOptions* o = host_->Options();
  switch (message) {
    case WM_INITDIALOG:
      Init(dialog);
      return FALSE;  // the focus is on OK
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kSaveValuesBox: Toggle(dialog, kSaveValuesBox, &o->saveValues); return TRUE;
        case kFastPreviewBox: Toggle(dialog, kFastPreviewBox, &o->fastPreview); return TRUE;
        case kAutoExposureBox: Toggle(dialog, kAutoExposureBox, &o->autoExposure); return TRUE;
        case kAutomaticPreviewBox:
          Toggle(dialog, kAutomaticPreviewBox, &o->automaticPreview);
          return TRUE;
        case kIcmBox: ToggleIcm(dialog); return TRUE;
        case IDOK: Ok(dialog); return TRUE;
        case IDCANCEL:
          *o = saved_;
          host_->RecomputeColorMatching();
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        default: return FALSE;
      }
    case WM_CLOSE:
      Ok(dialog);
      return TRUE;
    case WM_DESTROY:
      // Reached on every way out, while the window still exists and has a position to store.
      StorePositionAndEnableOwner(dialog, host_->Position());
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace qv
