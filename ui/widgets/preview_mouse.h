// Mouse handling of the preview window, without the window: the cursor state
// for a pointer position, one step of a drag that moves or resizes the
// selection, the tidy-up of a drawn rectangle, and a length typed into a
// size field applied to the selection. The window procedure
// (win32_preview_window.cpp) draws and talks to the dialog; it decides
// nothing that is here.
#pragma once

#include <cstdint>

#include "marquee_list.h"
#include "scan_geometry.h"
#include "ui_rect.h"

namespace qv {

// Cursor states of the preview.
enum PreviewCursor : int32_t {
  kCursorNone = 0,
  kCursorMove = 1,
  kCursorNewArea = 2,
  kCursorPicker = 3,
  kCursorTop = 4,
  kCursorBottom = 5,
  kCursorLeft = 6,
  kCursorRight = 7,
  kCursorTopLeft = 8,
  kCursorBottomRight = 9,
  kCursorTopRight = 10,
  kCursorBottomLeft = 11,
};

// The preview window's own members of the UI object.
struct PreviewMouseState {
  int32_t previewScanRunning = 0;
  uint16_t eyedropperActive = 0;
  int32_t cursorState = 0;
  int32_t hitOther = 0;
  int32_t busy = 0;
  int32_t dragging = 0;
  int32_t moving = 0;
  int32_t shiftHeld = 0;
  int32_t moveAxis = 0;  // 0 undecided, 1 horizontal, 2 vertical
  int32_t anchorX = 0, anchorY = 0;
  int32_t rubberX = -100, rubberY = -100;  // (-100, -100) until the pointer moved
};

// Where the preview window lies on the screen, for the hit test.
struct PreviewPlacement {
  int32_t windowLeft = 0, windowTop = 0;      // window rectangle, screen
  int32_t windowWidth = 0, windowHeight = 0;
  int32_t clientLeft = 0, clientTop = 0;      // client origin, screen
};

// The pointer (screen coordinates) lies over the preview image, scaled from
// the size the window was created with to its present size.
bool IsOverPreviewImage(const PreviewGeometry& g, const PreviewPlacement& p, int32_t x, int32_t y);

// The cursor state for the pointer; sets state->hitOther when the pointer is
// on the frame of a marquee that is not current.
int32_t HitTestCursor(const PreviewGeometry& g, MarqueeList* marquees, PreviewMouseState* state,
                      const PreviewPlacement& p, int32_t x, int32_t y);

struct DragStep {
  bool applied = false;    // the selection takes `rect`
  bool scaleShown = false; // the scale followed the size: show magnification
  UiRect rect;
};

// One drag step at the pointer (client coordinates) for the current cursor
// state. A step rejected before the bounds check leaves the anchor where it
// was; a step outside the bounds moves the anchor all the same.
DragStep ApplyMarqueeDrag(PreviewGeometry* g, PreviewMouseState* state, int32_t x, int32_t y);

// A drawn rectangle put in order (left <= right, top <= bottom).
void OrderRect(UiRect* r);
// A drawn rectangle in order and kept on the preview.
void ClampRectToPreview(UiRect* r, uint32_t previewWidth, uint32_t previewHeight);

// A length in preview pixels typed into a size field (131/191 widths, the
// others heights) applied to the selection. True when the length was cut to
// the preview.
bool ApplyMarqueeLength(PreviewGeometry* g, int fieldId, uint32_t length);

}  // namespace qv
