// The window widgets (the "PREVIEW" window, owner-drawn buttons) as ScanUi
// uses them. Built over the widgets library when it is part of the build; the
// fallback creates no window and draws plain button faces.
#pragma once

#include <windows.h>

namespace qv {

class ScanUi;
class PreviewWindow;
class PreviewWindowHost;
class RubberBand;
struct WidgetsLink;

WidgetsLink* AttachWidgets(ScanUi* ui);
void DetachWidgets(WidgetsLink* link);
// Registers the "PREVIEW" class; false when that failed.
bool RegisterPreviewWindowClass(WidgetsLink* link);
void UnregisterPreviewWindowClass(WidgetsLink* link);
// Creates the preview window over the main dialog's preview frame (190);
// false when it could not be created.
bool CreatePreviewWindowOn(WidgetsLink* link, HWND mainDialog);
void DestroyPreviewWindowOf(WidgetsLink* link);
HWND PreviewWindowOf(WidgetsLink* link);
// The preview window object, its rubber band (whose framesShown says the
// marquee frames are drawn) and the host it calls; null without widgets.
PreviewWindow* PreviewWindowObjectOf(WidgetsLink* link);
RubberBand* RubberBandOf(WidgetsLink* link);
PreviewWindowHost* PreviewHostOf(WidgetsLink* link);
// The colour sample of the colour dialogs in control id of dialog.
void DrawSwatchOf(WidgetsLink* link, HWND dialog, int id, COLORREF colour);
// WM_SETCURSOR of the advanced dialog: the status line follows the control
// under the pointer.
LRESULT TrackMainStatusLine(WidgetsLink* link, HWND dialog, UINT message, WPARAM wParam,
                            LPARAM lParam);
// WM_PAINT of the advanced dialog: the status line for the preview's cursor
// state, or "Ready".
void DrawMainStatusLine(WidgetsLink* link, HWND dialog);
// The owner-drawn buttons' host, for the library's other dialogs.
class OwnerDrawHost;
OwnerDrawHost* OwnerDrawOf(WidgetsLink* link);
// WM_DRAWITEM of a main dialog.
void DrawMainDialogItem(WidgetsLink* link, HWND dialog, const DRAWITEMSTRUCT* item);

}  // namespace qv
