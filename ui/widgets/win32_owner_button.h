// GDI drawing of the library's picture buttons (WM_DRAWITEM of every dialog),
// the colour swatch of the colour dialogs, and the status line of the
// advanced main dialog.
#pragma once

#include <windows.h>

#include <cstdint>

#include "scan_geometry.h"

namespace qv {

// What the drawing needs from the UI object.
class OwnerDrawHost {
 public:
  virtual ~OwnerDrawHost() = default;
  virtual HINSTANCE Module() = 0;
  // The preview's locks (sizeLock, widthLock, heightLock) live here.
  virtual PreviewGeometry* Geometry() = 0;
  // The UI object's size lock and its target-width and target-height field
  // locks take the new state.
  virtual void SetSizeLocks(bool on) = 0;
  // Clears the size-fields-dirty flag and refreshes the size fields.
  virtual void RefreshSizeFieldsClean() = 0;
  // The current image type's pixel depth is grey.
  virtual bool GreyImageType() = 0;
  virtual HWND ToolsDialog() = 0;
  virtual HWND ColorDialog() = 0;
};

// WM_DRAWITEM of a library dialog. Pressing the lock button (197) switches
// the size lock while it is drawn.
void DrawOwnerButton(OwnerDrawHost* host, HWND dialog, const DRAWITEMSTRUCT* item);

// A colour sample (0x00BBGGRR). With dc it fills width x height of it;
// without, it draws into the control: 232/233 of the Tools dialog, 433 of the
// Color dialog, else control id of `window`.
void DrawColourSwatch(OwnerDrawHost* host, HDC dc, int controlId, COLORREF colour, int32_t width,
                      int32_t height, HWND window);

// The status line's WM_SETCURSOR step; 1, or 0 after default handling when
// the dialog is not the active window.
LRESULT TrackStatusLine(HINSTANCE module, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// String 300 + n, or the marquee text of a non-zero cursor state, in the
// dialog's control 188.
void DrawStatusLine(HINSTANCE module, HWND dialog, int32_t cursorState, int32_t n);

// The desktop font has large metrics (digitised aspect X above 96).
bool LargeFonts();

}  // namespace qv
