/*
 * Draws frames by inverting pixels, so the same call shows a frame and takes it away again. A drag
 * runs Begin, then Track for the moves, then End. The caller owns the rectangle and must leave it
 * unchanged between these calls, because the old frame is erased by drawing it once more.
 */
#include "win32_rubber_band.h"

namespace qv {

void RubberBand::DrawFrameOnDc(HDC dc, const UiRect& r) {
  // Each line leaves out its end point, so every pixel of the frame is
  // inverted once and a second drawing restores it.
  const int old = SetROP2(dc, R2_NOTXORPEN);
  MoveToEx(dc, r.left, r.top, nullptr);
  LineTo(dc, r.right, r.top);
  LineTo(dc, r.right, r.bottom);
  LineTo(dc, r.left, r.bottom);
  LineTo(dc, r.left, r.top);
  SetROP2(dc, old);
}

void RubberBand::Draw(HWND window, const UiRect& rect, int mode) {
  // The mode is in the low byte, so 0x101 (extend plus exclusive-or) still draws.
  if ((mode & 0xFF) != kFrameXor || window == nullptr) return;
  HDC dc = GetDC(window);
  if (dc == nullptr) return;
  DrawFrameOnDc(dc, rect);
  ReleaseDC(window, dc);
}

void RubberBand::Begin(HWND window, POINT point, UiRect* rect, int mode) {
  if (!rect->IsPoint()) Draw(window, *rect, mode);
  rect->right = point.x;
  rect->bottom = point.y;
  if (mode & kFrameExtend) {
    Draw(window, *rect, mode);
  } else {
    // Without kFrameExtend the rectangle shrinks to the point and has no lines to draw, so the
    // first Track finds nothing to erase.
    rect->left = point.x;
    rect->top = point.y;
  }
  SetCapture(window);
}

void RubberBand::Track(HWND window, POINT point, UiRect* rect, int mode) {
  if ((mode & 0xFF) == kFrameXor && window != nullptr) {
    HDC dc = GetDC(window);
    if (dc != nullptr) {
      DrawFrameOnDc(dc, *rect);
      UiRect next = *rect;
      next.right = point.x;
      next.bottom = point.y;
      DrawFrameOnDc(dc, next);
      ReleaseDC(window, dc);
    }
  }
  rect->right = point.x;
  rect->bottom = point.y;
}

void RubberBand::End(POINT point, UiRect* rect) {
  rect->right = point.x;
  rect->bottom = point.y;
  ReleaseCapture();
}

void DrawMarqueeFrames(HWND window, const MarqueeList& marquees) {
  for (const MarqueeNode& node : marquees.nodes()) RubberBand::Draw(window, node.viewRect, kFrameXor);
}

}  // namespace qv
