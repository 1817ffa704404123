// The scanner setup dialog (template 102): interface, readiness test and
// option unit through the applet's binding; the calibration button.
#include <windows.h>

#include <new>
#include <vector>

#include "applet_shell.h"
#include "resource.h"

namespace qv::cpl {
namespace {

// Process-wide, as long as the dialog runs.
struct SetupState {
  // Borrowed from RunSetupDialog, which sets it before the dialog starts and clears it afterwards.
  // The message handlers use it without a null test.
  CommDriverBinding* binding = nullptr;
  HBITMAP bitmaps[3] = {};  // up, selected, focus
  int driverType = kDriverNone;
  std::vector<std::string> ports;
};
SetupState g_setup;

// Shows the hourglass for the length of a scope and puts the previous cursor back on every way
// out.
class WaitCursor {
 public:
  WaitCursor() : previous_(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {}
  ~WaitCursor() { SetCursor(previous_); }

 private:
  HCURSOR previous_;
};

void SetText(HWND dialog, int control, int stringId) {
  // Id 0 blanks the control; other texts are cut to 30 characters.
  SetDlgItemTextA(dialog, control, stringId ? LoadText(stringId).substr(0, 30).c_str() : "");
}

BOOL OnInitDialog(HWND dialog) {
  WaitCursor wait;
  const int ids[3] = {IDB_CALIB_UP, IDB_CALIB_DOWN, IDB_CALIB_FOCUS};
  // A bitmap that fails to load stays null, and the button is then simply not painted.
  for (int i = 0; i < 3; ++i) g_setup.bitmaps[i] = LoadBitmapA(Module(), MAKEINTRESOURCEA(ids[i]));
  g_setup.driverType = g_setup.binding->DriverType();
  SetText(dialog, IDC_INTERFACE, InterfaceString(g_setup.driverType));
  // BuildPortList does more than list: when the driver has no port set, it also selects the usual
  // one for the driver type.
  g_setup.ports.clear();
  if (ListsPorts(g_setup.driverType))
    g_setup.ports = BuildPortList(*g_setup.binding, g_setup.driverType);
  return TRUE;
}

void OnTest(HWND dialog) {
  WaitCursor wait;
  const TestResult r = RunReadinessTest(*g_setup.binding);
  SetText(dialog, IDC_STATUS, r.status);
  // There are three outcomes: a nonzero option is shown, 0 with clearOption blanks the text, and 0
  // without it keeps the earlier text because the option unit could not be read.
  if (r.option != 0 || r.clearOption) SetText(dialog, IDC_OPTION, r.option);
}

void DrawCalibrationButton(const DRAWITEMSTRUCT& item) {
  HBITMAP bitmap = g_setup.bitmaps[0];
  // Selected is tested first, since a pressed button normally has the focus too.
  if (item.itemState & ODS_SELECTED)
    bitmap = g_setup.bitmaps[1];
  else if (item.itemState & ODS_FOCUS)
    bitmap = g_setup.bitmaps[2];
  if (!bitmap) return;
  HDC source = CreateCompatibleDC(item.hDC);
  HGDIOBJ old = SelectObject(source, bitmap);
  const RECT& r = item.rcItem;
  // Scales the 48 by 48 bitmap to whatever size the button has on this display.
  StretchBlt(item.hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, source, 0, 0, 48, 48,
             SRCCOPY);
  // The bitmap must leave the memory DC before that is deleted, as it is reused for the next paint
  // and deleted at WM_DESTROY.
  SelectObject(source, old);
  DeleteDC(source);
}

INT_PTR CALLBACK SetupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: return OnInitDialog(dialog);
    case WM_DRAWITEM: {
      const DRAWITEMSTRUCT* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item == nullptr || item->CtlID != IDC_CALIBRATE) return FALSE;
      DrawCalibrationButton(*item);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
        case IDCANCEL: EndDialog(dialog, LOWORD(wParam)); return TRUE;
        case IDC_TEST: OnTest(dialog); return TRUE;
        case IDC_CALIBRATE: RunScreenCalibration(dialog); return TRUE;
        default: return FALSE;
      }
    case WM_DESTROY:
      // Clearing each handle keeps a deleted bitmap from being drawn or deleted again; the next
      // OnInitDialog loads new ones.
      for (HBITMAP& b : g_setup.bitmaps) {
        if (b) DeleteObject(b);
        b = nullptr;
      }
      return FALSE;
    default: return FALSE;
  }
}

}  // namespace

int RunSetupDialog(HWND parent) {
  // The binding has to exist before the dialog, because WM_INITDIALOG already asks it for the
  // driver type. It is made even when LoadPortDriver returns nullptr, so the dialog still opens
  // and the test reports the scanner as unavailable.
  CommDriverBinding* binding = new (std::nothrow) CommDriverBinding(LoadPortDriver());
  if (binding == nullptr) return 1;
  g_setup.binding = binding;
  DialogBoxParamA(Module(), MAKEINTRESOURCEA(IDD_SETUP), parent, SetupProc, 0);
  g_setup.binding = nullptr;
  g_setup.ports.clear();
  // Deleted only after the dialog has ended, when no handler can use it any more; this also closes
  // a port still open and unloads the driver.
  delete binding;
  return 1;
}

}  // namespace qv::cpl
