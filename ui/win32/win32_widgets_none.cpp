// Without the widgets library: no preview window, plain button faces.
#include "win32_widgets_link.h"

namespace qv {

// The null link is the normal value here; the functions below ignore their link argument and never
// dereference it.
WidgetsLink* AttachWidgets(ScanUi*) { return nullptr; }
void DetachWidgets(WidgetsLink*) {}
bool RegisterPreviewWindowClass(WidgetsLink*) { return false; }
void UnregisterPreviewWindowClass(WidgetsLink*) {}
bool CreatePreviewWindowOn(WidgetsLink*, HWND) { return false; }
void DestroyPreviewWindowOf(WidgetsLink*) {}
HWND PreviewWindowOf(WidgetsLink*) { return nullptr; }
PreviewWindow* PreviewWindowObjectOf(WidgetsLink*) { return nullptr; }
RubberBand* RubberBandOf(WidgetsLink*) { return nullptr; }
PreviewWindowHost* PreviewHostOf(WidgetsLink*) { return nullptr; }
// Paints straight onto the control, outside WM_PAINT, so the colour is lost when the control
// repaints and the call must be repeated. An id that the dialog lacks draws nothing.
void DrawSwatchOf(WidgetsLink*, HWND dialog, int id, COLORREF colour) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) return;
  HDC dc = GetDC(c);
  RECT r;
  GetClientRect(c, &r);
  HBRUSH b = CreateSolidBrush(colour);
  FillRect(dc, &r, b);
  // The brush is created on each call and must be deleted, or every redraw would leak a GDI
  // object.
  DeleteObject(b);
  ReleaseDC(c, dc);
}
LRESULT TrackMainStatusLine(WidgetsLink*, HWND dialog, UINT message, WPARAM wParam,
                            LPARAM lParam) {
  return DefWindowProcA(dialog, message, wParam, lParam);
}
void DrawMainStatusLine(WidgetsLink*, HWND) {}
OwnerDrawHost* OwnerDrawOf(WidgetsLink*) { return nullptr; }
void DrawMainDialogItem(WidgetsLink*, HWND, const DRAWITEMSTRUCT* item) {
  // The system owns this brush, so unlike the swatch's brush it is not deleted.
  FillRect(item->hDC, &item->rcItem, GetSysColorBrush(COLOR_BTNFACE));
}

}  // namespace qv
