// The window widgets (the "PREVIEW" window, owner-drawn buttons) as ScanUi
// uses them. Built over the widgets library when it is part of the build; the
// fallback creates no window and draws plain button faces.
#pragma once

#include <windows.h>

namespace qv {

class ScanUi;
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
// WM_DRAWITEM of a main dialog.
void DrawMainDialogItem(WidgetsLink* link, HWND dialog, const DRAWITEMSTRUCT* item);

}  // namespace qv
