/*
 * Puts up a small notice while the device module keeps the thread busy. Show notes the foreground
 * window and creates the dialog; DialogProc then places it over that window, even one of another
 * process that WarmUpOwner refused as owner. Repeated calls with the same value change nothing.
 */
#include "win32_warm_up_notice.h"

#include "win32_dialog_template.h"
#include "window_placement.h"

namespace qv {

namespace {

constexpr WORD kWarmUpTextId = 470;

const DLGTEMPLATE* WarmUpTemplate() {
  static DialogTemplate t = [] {
    DialogTemplate d(WS_POPUP | DS_MODALFRAME, 151, 52, 10);
    d.Add(kWarmUpTextId, 0x0082, WS_VISIBLE | SS_CENTER, 10, 21, 132, 11,
          "Scanner is warming up. Please wait...");
    return d;
  }();
  return t.get();
}

}  // namespace

HWND WarmUpOwner(HWND foreground) {
  if (!foreground) return nullptr;
  DWORD process = 0;
  GetWindowThreadProcessId(foreground, &process);
  return process == GetCurrentProcessId() ? foreground : nullptr;
}

void Win32WarmUpNotice::Show(bool show) {
  if (!show) {
    if (window_) DestroyWindow(window_);
    window_ = nullptr;
    return;
  }
  if (window_) return;
  // Stored before the dialog is created, since WM_INITDIALOG runs inside the creation call and
  // reads it.
  foreground_ = GetForegroundWindow();
  window_ = CreateDialogIndirectParamA(module_, WarmUpTemplate(), WarmUpOwner(foreground_),
                                       DialogProc, reinterpret_cast<LPARAM>(this));
  if (!window_) return;
  // Shown without being activated, so the user's window keeps the keyboard focus.
  ShowWindow(window_, SW_SHOWNA);
  // The device module sleeps on this thread while the lamp warms up, so no
  // message loop would paint the notice: paint it now.
  UpdateWindow(window_);
}

INT_PTR CALLBACK Win32WarmUpNotice::DialogProc(HWND dlg, UINT msg, WPARAM, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      auto* self = reinterpret_cast<Win32WarmUpNotice*>(lParam);
      const std::string text = self->strings_.Text(kStrWarmingUp);
      RECT over, mine;
      if (self->foreground_ && GetWindowRect(self->foreground_, &over) &&
          GetWindowRect(dlg, &mine)) {
        int x, y;
        if (PlaceOver({over.left, over.top, over.right, over.bottom}, mine.right - mine.left,
                      mine.bottom - mine.top, &x, &y)) {
          SetWindowPos(dlg, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
        }
      }
      // With no string in the table, the text built into the template stays.
      if (!text.empty()) SetDlgItemTextA(dlg, kWarmUpTextId, text.c_str());
      return TRUE;
    }
    case WM_DESTROY:
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace qv
