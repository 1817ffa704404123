/*
 * Shows scan progress in a modeless dialog and lets the user cancel while the scan holds the
 * thread. ProgressMeter drives the window through the public methods, and DialogProc reports
 * creation, Cancel and destruction back through meter_. SetMeter must come before Create, because
 * DialogProc ignores messages while there is no meter. Window handles cross the interface as
 * 32-bit numbers and are turned back into an HWND on entry.
 */
#include "win32_meter_window.h"

#include "scan_record.h"
#include "win32_dialog_template.h"
#include "window_placement.h"

namespace qv {

namespace {

HWND ToHwnd(uint32_t w) { return reinterpret_cast<HWND>(LoadWindowHandle32(w)); }

const DLGTEMPLATE* MeterTemplate() {
  // Static because get() returns a pointer into the template's own storage, which has to outlive
  // this call.
  static DialogTemplate t = [] {
    DialogTemplate d(WS_POPUP | WS_VISIBLE | DS_MODALFRAME, 158, 57, 10);
    d.Add(kMeterStatusId, 0x0082, WS_VISIBLE | SS_LEFT, 8, 6, 140, 12, "Scan in progress");
    d.Add(kMeterBarId, 0x0082, WS_VISIBLE | SS_BLACKFRAME, 8, 20, 140, 12, "");
    d.Add(IDCANCEL, 0x0080, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 55, 36, 45, 14, "Cancel");
    // Not visible at first: it lies over the bar, both starting at y 20, until ShowProcessing
    // swaps them.
    d.Add(kMeterProcessingId, 0x0082, SS_CENTER, 5, 20, 148, 10,
          "Processing data. Please wait...");
    return d;
  }();
  return t.get();
}

}  // namespace

MainDialog Win32MeterWindow::FindMainDialog() {
  HWND main = main_.Find();
  if (!main) return MainDialog::kNone;
  // Threads are compared, not processes, so a dialog on another thread of this process also counts
  // as kOtherThread.
  return GetWindowThreadProcessId(main, nullptr) == GetCurrentThreadId() ? MainDialog::kThisThread
                                                                         : MainDialog::kOtherThread;
}

uint32_t Win32MeterWindow::Create(bool ownedByMainDialog) {
  HWND owner = ownedByMainDialog ? main_.Find() : nullptr;
  // WM_INITDIALOG is handled inside this call, so OnInitDialog gets the window's number before
  // Create returns it.
  HWND w = CreateDialogIndirectParamA(module_, MeterTemplate(), owner, DialogProc,
                                      reinterpret_cast<LPARAM>(this));
  if (!w) return 0;
  // Painted at once: the scan keeps the thread busy between updates.
  UpdateWindow(w);
  return StoreHandle32(reinterpret_cast<uintptr_t>(w));
}

// DestroyWindow sends WM_DESTROY before it returns, so OnDestroyedFromOutside also runs for this
// deliberate close.
void Win32MeterWindow::Destroy(uint32_t window) { DestroyWindow(ToHwnd(window)); }

void Win32MeterWindow::EnableMainDialog(bool enable) {
  if (HWND main = main_.Find()) EnableWindow(main, enable ? TRUE : FALSE);
}

void Win32MeterWindow::Pump(uint32_t window) {
  HWND meter = ToHwnd(window);
  // Only the meter's and the main dialog's messages are handled here. The
  // application's own windows keep theirs until the scan returns, so that
  // nothing re-enters the source while the device module is acquiring, and
  // a WM_QUIT goes back to the queue for the application's loop.
  for (;;) {
    // Repeated each round because the message just dispatched may have cancelled the scan or
    // destroyed the window.
    if (!meter_ || meter_->cancelled() || !IsWindow(meter)) return;
    MSG msg;
    HWND main = main_.Find();
    // Messages for child controls are included, so clicks on Cancel are found. The main dialog
    // gets its turn only when the meter has nothing waiting.
    if (!PeekMessageA(&msg, meter, 0, 0, PM_REMOVE) &&
        !(main && PeekMessageA(&msg, main, 0, 0, PM_REMOVE))) {
      return;
    }
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    // Handles the meter's dialog keys, so Escape arrives as IDCANCEL. Messages of the main dialog
    // are not taken by it and are dispatched normally.
    if (!IsWindow(meter) || !IsDialogMessageA(meter, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}

void Win32MeterWindow::DrawBar(uint32_t window, int percent) {
  HWND bar = GetDlgItem(ToHwnd(window), kMeterBarId);
  if (!bar) return;
  RECT client;
  GetClientRect(bar, &client);
  HDC dc = GetDC(bar);
  if (!dc) return;
  const BarSplit split = SplitBar(percent, client.right);
  const std::string text = BarText(percent);
  const COLORREF blue = RGB(0, 0, 255);
  const COLORREF windowColor = GetSysColor(COLOR_WINDOW);
  // split.right is the last filled column while a RECT ends one past it: left 1 and right 70 fill
  // 1 up to 71. A right below left means nothing is filled.
  const int filledEnd = split.right >= split.left ? split.right + 1 : split.left;
  const RECT parts[2] = {{split.left, 1, filledEnd, client.bottom - 1},
                         {filledEnd, 1, client.right - 1, client.bottom - 1}};
  const COLORREF fill[2] = {blue, windowColor};
  const COLORREF ink[2] = {windowColor, blue};
  SetBkMode(dc, TRANSPARENT);
  // A DC from GetDC starts with the system font, so the dialog's own font is selected for the
  // text.
  HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(
                                         SendMessageA(ToHwnd(window), WM_GETFONT, 0, 0)));
  for (int i = 0; i < 2; ++i) {
    if (parts[i].right <= parts[i].left) continue;
    // Undoes the clipping after each part; otherwise the second clip would be intersected with the
    // first and nothing would be drawn. The text is drawn whole both times, so it changes colour
    // exactly at the bar's edge.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, parts[i].left, parts[i].top, parts[i].right, parts[i].bottom);
    HBRUSH brush = CreateSolidBrush(fill[i]);
    FillRect(dc, &parts[i], brush);
    DeleteObject(brush);
    SetTextColor(dc, ink[i]);
    RECT all = client;
    DrawTextA(dc, text.c_str(), -1, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    RestoreDC(dc, saved);
  }
  SelectObject(dc, oldFont);
  ReleaseDC(bar, dc);
}

void Win32MeterWindow::SetStatus(uint32_t window, const std::string& text) {
  SetDlgItemTextA(ToHwnd(window), kMeterStatusId, text.c_str());
}

void Win32MeterWindow::ShowProcessing(uint32_t window, const std::string& text) {
  HWND w = ToHwnd(window);
  for (int id : {int(IDCANCEL), int(kMeterBarId), int(kMeterStatusId)}) ShowWindow(GetDlgItem(w, id), SW_HIDE);
  SetDlgItemTextA(w, kMeterProcessingId, text.c_str());
  ShowWindow(GetDlgItem(w, kMeterProcessingId), SW_SHOW);
  UpdateWindow(w);
}

INT_PTR CALLBACK Win32MeterWindow::DialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  Win32MeterWindow* self;
  if (msg == WM_INITDIALOG) {
    self = reinterpret_cast<Win32MeterWindow*>(lParam);
    SetWindowLongPtrA(dlg, GWLP_USERDATA, lParam);
  } else {
    // Messages sent before WM_INITDIALOG, such as WM_SETFONT, find no pointer stored yet and get
    // the default handling.
    self = reinterpret_cast<Win32MeterWindow*>(GetWindowLongPtrA(dlg, GWLP_USERDATA));
  }
  if (!self || !self->meter_) return FALSE;
  switch (msg) {
    case WM_INITDIALOG: {
      HWND main = self->main_.Find();
      RECT over, mine;
      if (main && GetWindowThreadProcessId(main, nullptr) == GetCurrentThreadId() &&
          GetWindowRect(main, &over) && GetWindowRect(dlg, &mine)) {
        int x, y;
        if (PlaceOver({over.left, over.top, over.right, over.bottom}, mine.right - mine.left,
                      mine.bottom - mine.top, &x, &y)) {
          SetWindowPos(dlg, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE);
        }
      }
      self->meter_->OnInitDialog(StoreHandle32(reinterpret_cast<uintptr_t>(dlg)));
      SetFocus(GetDlgItem(dlg, IDCANCEL));
      return FALSE;  // the focus is set
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) {
        // The window stays open here; Pump stops once the meter reports itself cancelled.
        self->meter_->OnCancel();
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      self->meter_->OnDestroyedFromOutside();
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace qv
