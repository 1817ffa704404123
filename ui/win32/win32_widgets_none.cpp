// Without the widgets library: no preview window, plain button faces.
#include "win32_widgets_link.h"

namespace qv {

WidgetsLink* AttachWidgets(ScanUi*) { return nullptr; }
void DetachWidgets(WidgetsLink*) {}
bool RegisterPreviewWindowClass(WidgetsLink*) { return false; }
void UnregisterPreviewWindowClass(WidgetsLink*) {}
bool CreatePreviewWindowOn(WidgetsLink*, HWND) { return false; }
void DestroyPreviewWindowOf(WidgetsLink*) {}
HWND PreviewWindowOf(WidgetsLink*) { return nullptr; }
void DrawMainDialogItem(WidgetsLink*, HWND, const DRAWITEMSTRUCT* item) {
  FillRect(item->hDC, &item->rcItem, GetSysColorBrush(COLOR_BTNFACE));
}

}  // namespace qv
