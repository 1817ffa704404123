/*
 * Turns pointer positions into a cursor state, and pointer travel into a new selection rectangle.
 * HitTestCursor works in screen coordinates and returns the state; the caller has to store it in
 * cursorState, where ApplyMarqueeDrag reads it. A drag step measures the travel from the anchor,
 * in client coordinates, and returns a candidate rectangle that the caller must put into the
 * selection before the next step, because the anchor has already moved on. ApplyMarqueeLength
 * differs in that it writes the selection directly.
 */
#include "preview_mouse.h"

#include <algorithm>
#include <cstdlib>

#include "size_fields.h"

namespace qv {
namespace {

bool In(int32_t v, int32_t lo, int32_t hi) { return lo <= v && v <= hi; }

int32_t RoundHalfUp(double v) { return static_cast<int32_t>(v + 0.5); }

// The length in preview pixels of a locked target size at the current scale.
int32_t LockedPx(const PreviewGeometry& g, int fieldId, int32_t target) {
  // The magnification is a divisor below, so zero or a negative value counts as 1. At 200 a length
  // of 500 pixels becomes 500 * 100 / 200 = 250.
  const int64_t mag = g.magnification > 0 ? g.magnification : 1;
  const uint32_t len = static_cast<uint16_t>(target);  // a 16-bit field value
  return static_cast<int32_t>(static_cast<int64_t>(g.HundredthsToPreviewPx(fieldId, len)) * 100 / mag);
}

}  // namespace

bool IsOverPreviewImage(const PreviewGeometry& g, const PreviewPlacement& p, int32_t x, int32_t y) {
  int32_t createdW, createdH;
  // The created size is known only as a long and a short side, so the preview's orientation
  // decides which one is the width. A square preview takes the second branch.
  if (g.previewHeight < g.previewWidth) {
    createdW = g.fullViewLong;
    createdH = g.fullViewShort;
  } else {
    createdW = g.fullViewShort;
    createdH = g.fullViewLong;
  }
  // Also keeps the two divisions below from dividing by zero.
  if (createdW <= 0 || createdH <= 0) return false;
  // A preview 300 wide in a window created 400 wide and now 800 wide reaches 300 * 800 / 400 = 600
  // pixels from the window's left. The product is formed in 64 bits so that it cannot overflow.
  const int64_t right = p.windowLeft + static_cast<int64_t>(g.previewWidth) * p.windowWidth / createdW;
  const int64_t bottom = p.windowTop + static_cast<int64_t>(g.previewHeight) * p.windowHeight / createdH;
  return p.windowLeft <= x && x <= right && p.windowTop <= y && y <= bottom;
}

int32_t HitTestCursor(const PreviewGeometry& g, MarqueeList* marquees, PreviewMouseState* state,
                      const PreviewPlacement& p, int32_t x, int32_t y) {
  if (state->previewScanRunning) return kCursorNone;
  if (!IsOverPreviewImage(g, p, x, y)) return kCursorNone;
  if (marquees->count() > 0) {
    // The selection is kept in client coordinates and the pointer comes in screen ones, so the
    // edges are shifted by the client origin.
    const int32_t L = g.selection.left + p.clientLeft, T = g.selection.top + p.clientTop;
    const int32_t R = g.selection.right + p.clientLeft, B = g.selection.bottom + p.clientTop;
    // The order of these tests matters. Corners come before edges because each 3 by 3 corner
    // square overlaps the edge strips, and the inside comes last because it overlaps them all.
    // With L = 100 and T = 50, the point (101, 50) lies in the top left corner, on two edges and
    // inside, and must give the corner.
    if (In(x, L - 1, L + 1) && In(y, T - 1, T + 1)) return kCursorTopLeft;
    if (In(x, R - 1, R + 1) && In(y, B - 1, B + 1)) return kCursorBottomRight;
    if (In(x, R - 1, R + 1) && In(y, T - 1, T + 1)) return kCursorTopRight;
    if (In(x, L - 1, L + 1) && In(y, B - 1, B + 1)) return kCursorBottomLeft;
    if (In(x, L - 1, L + 1) && In(y, T, B)) return kCursorLeft;
    if (In(x, R - 1, R + 1) && In(y, T, B)) return kCursorRight;
    if (In(x, L, R) && In(y, T - 1, T + 1)) return kCursorTop;
    if (In(x, L, R) && In(y, B - 1, B + 1)) return kCursorBottom;
    if (In(x, L, R) && In(y, T, B)) return kCursorMove;
  }
  // The other marquees are asked only when the current selection was not hit. The earlier returns
  // leave hitOther as it was.
  state->hitOther = marquees->HitTest(x - p.clientLeft, y - p.clientTop) ? 1 : 0;
  return state->hitOther ? kCursorNone : kCursorNewArea;
}

DragStep ApplyMarqueeDrag(PreviewGeometry* g, PreviewMouseState* s, int32_t x, int32_t y) {
  DragStep step;
  const UiRect old = g->selection;
  const int32_t L = old.left, T = old.top, R = old.right, B = old.bottom;
  UiRect c = old;
  const int32_t dx = x - s->anchorX, dy = y - s->anchorY;
  const int32_t st = s->cursorState;
  // Relies on the eight edge and corner states being numbered without a gap from kCursorTop to
  // kCursorBottomLeft.
  const bool edge = st >= kCursorTop && st <= kCursorBottomLeft;

  if (st == kCursorMove) {
    if (s->shiftHeld) {
      // The first step with shift held fixes the axis for later ones, since this function does not
      // clear it. Travel of (3, -5) picks vertical; equal travel picks horizontal.
      if (s->moveAxis == 0) s->moveAxis = std::abs(dx) < std::abs(dy) ? 2 : 1;
      if (s->moveAxis == 1) {
        c.left += dx;
        c.right += dx;
      } else {
        c.top += dy;
        c.bottom += dy;
      }
    } else {
      c.left += dx;
      c.right += dx;
      c.top += dy;
      c.bottom += dy;
    }
  } else if (edge && (g->widthLock || g->heightLock) && !g->scaleLock) {
    // The scale follows the size.
    const bool both = g->widthLock && g->heightLock;
    switch (st) {
      case kCursorTop: c.top += dy; break;
      case kCursorBottom: c.bottom += dy; break;
      case kCursorLeft: c.left += dx; break;
      case kCursorRight: c.right += dx; break;
      // With both sizes locked only one side may follow the pointer, because the other is computed
      // from the lock below. Vertical travel wins at a corner, except at the bottom left, where
      // horizontal travel does.
      case kCursorTopLeft: c.top += dy; if (!(both && dy != 0)) c.left += dx; break;
      case kCursorBottomRight: c.bottom += dy; if (!(both && dy != 0)) c.right += dx; break;
      case kCursorTopRight: c.top += dy; if (!(both && dy != 0)) c.right += dx; break;
      case kCursorBottomLeft: c.left += dx; if (!(both && dx != 0)) c.bottom += dy; break;
      default: break;
    }
    if (both) {
      const int32_t pw = static_cast<int32_t>(g->previewWidth);
      const int32_t ph = static_cast<int32_t>(g->previewHeight);
      // An unchanged width means that the height was dragged, so the scale comes from the height
      // and the width from its lock. LockedPx has to come after the scaling, as it divides by the
      // magnification.
      if (c.right - c.left == R - L) {
        g->ScaleFromHeight(&c);
        const int32_t w = LockedPx(*g, kTargetWidthId, g->targetWidth);
        // Left corners keep the right edge in place. Otherwise the width grows to the right while
        // it fits: in a preview 400 wide with left at 100, w = 250 ends at 350, below 398, but w =
        // 300 would end at 400, so the left edge moves instead.
        if (st == kCursorTopLeft || st == kCursorBottomLeft) c.left = c.right - w;
        else if (c.left + w < pw - 2) c.right = L + w;
        else c.left = c.right - w;
      } else {
        g->ScaleFromWidth(&c);
        const int32_t h = LockedPx(*g, kTargetHeightId, g->targetHeight);
        if (st == kCursorTopLeft || st == kCursorTopRight) c.top = c.bottom - h;
        else if (c.top + h < ph - 2) c.bottom = T + h;
        else c.top = c.bottom - h;
      }
    } else if (g->widthLock) {
      g->ScaleFromWidth(&c);
    } else {
      g->ScaleFromHeight(&c);
    }
    step.scaleShown = true;
  } else if (edge) {
    // A side is fixed only when its own lock and the scale lock are both on; with the scale free,
    // the branch above has already taken the step.
    const bool widthFixed = g->widthLock && g->scaleLock;
    const bool heightFixed = g->heightLock && g->scaleLock;
    switch (st) {
      case kCursorTop:
      case kCursorBottom:
        if (heightFixed) return step;
        (st == kCursorTop ? c.top : c.bottom) += dy;
        break;
      case kCursorLeft:
      case kCursorRight:
        if (widthFixed) return step;
        (st == kCursorLeft ? c.left : c.right) += dx;
        break;
      default: {
        if (widthFixed && heightFixed) return step;
        const bool leftEdge = st == kCursorTopLeft || st == kCursorBottomLeft;
        const bool topEdge = st == kCursorTopLeft || st == kCursorTopRight;
        if (!widthFixed) (leftEdge ? c.left : c.right) += dx;
        if (!heightFixed) (topEdge ? c.top : c.bottom) += dy;
        break;
      }
    }
    if (s->shiftHeld) {
      // Keep the old aspect ratio. A selection without width or height has
      // none to keep.
      if (R - L != 0 && B - T != 0) {
        const double ratio = static_cast<double>(R - L) / static_cast<double>(B - T);
        const int32_t w2 = c.right - c.left, h2 = c.bottom - c.top;
        // The unsigned comparison makes a negative size, from an edge dragged past its opposite,
        // count as growing.
        const bool growing = static_cast<uint32_t>(w2) > static_cast<uint32_t>(R - L) ||
                             static_cast<uint32_t>(h2) > static_cast<uint32_t>(B - T);
        if (st == kCursorTop || st == kCursorBottom) {
          // Dragging one edge changes the other dimension at its right or bottom end. A 200 by 100
          // selection pulled 20 down has h2 = 120 and becomes 240 wide.
          c.right = L + RoundHalfUp(ratio * h2);
        } else if (st == kCursorLeft || st == kCursorRight) {
          c.bottom = T + RoundHalfUp(w2 / ratio);
        } else if (h2 != 0) {
          const double r2 = static_cast<double>(w2) / static_cast<double>(h2);
          if (r2 != ratio) {
            // Growing keeps the larger of the two possible rectangles and shrinking the smaller.
            // From 200 by 100, a drag to 210 by 120 has a ratio of 1.75, below 2, so the width
            // follows to 240; a drag to 150 by 90 makes the height follow to 75.
            const bool widthFollows = (growing && r2 < ratio) || (!growing && r2 > ratio);
            if (widthFollows) {
              if (st == kCursorTopLeft || st == kCursorBottomLeft) c.left = R - RoundHalfUp(ratio * h2);
              else c.right = L + RoundHalfUp(ratio * h2);
            } else {
              if (st == kCursorTopLeft || st == kCursorTopRight) c.top = B - RoundHalfUp(w2 / ratio);
              else c.bottom = T + RoundHalfUp(w2 / ratio);
            }
          }
        }
      }
      if (!(c.left < c.right && c.top < c.bottom)) return step;
    }
  }

  s->anchorX = x;
  s->anchorY = y;
  const int32_t pw = static_cast<int32_t>(g->previewWidth);
  const int32_t ph = static_cast<int32_t>(g->previewHeight);
  // A selection that already lies partly outside may stay there but not go further: with T at -5,
  // a new top of -5 passes and -6 does not.
  if (c.top < std::min(T, 0) || c.left < std::min(L, 0) || c.bottom > std::max(B, ph - 1) ||
      c.right > std::max(R, pw - 1)) {
    return step;
  }
  step.applied = true;
  step.rect = c;
  return step;
}

void OrderRect(UiRect* r) {
  if (r->left > r->right) std::swap(r->left, r->right);
  if (r->top > r->bottom) std::swap(r->top, r->bottom);
}

void ClampRectToPreview(UiRect* r, uint32_t previewWidth, uint32_t previewHeight) {
  // Ordering first ensures that the larger values meet the upper limits. On a 400 by 300 preview,
  // a drag from (-20, 350) to (410, 10) becomes 0, 10, 399, 299.
  OrderRect(r);
  r->left = std::max(r->left, 0);
  r->top = std::max(r->top, 0);
  r->right = std::max(r->right, 0);
  r->bottom = std::max(r->bottom, 0);
  const int32_t maxX = static_cast<int32_t>(previewWidth) - 1;
  const int32_t maxY = static_cast<int32_t>(previewHeight) - 1;
  if (r->right > maxX) r->right = maxX;
  if (r->bottom > maxY) r->bottom = maxY;
}

bool ApplyMarqueeLength(PreviewGeometry* g, int fieldId, uint32_t length) {
  const uint32_t n = length == 0 ? 1 : length;
  UiRect& s = g->selection;
  // The sizes are unsigned, so subtracting from anything smaller would wrap round to a huge limit.
  if (g->previewWidth < 2 || g->previewHeight < 2) return false;  // no preview to size in
  bool limited = false;
  if (fieldId == kTargetWidthId || fieldId == kSourceWidthId) {
    const uint32_t end = static_cast<uint32_t>(s.left) + n;
    // The far edge may reach the preview size less 2 at most. In a preview 400 wide with left at
    // 100, a length of 250 ends at 350; a length of 299 would end at 399, so it is cut to 398 and
    // reported.
    if (end < g->previewWidth - 1) {
      s.right = static_cast<int32_t>(end);
    } else {
      s.right = static_cast<int32_t>(g->previewWidth) - 2;
      limited = true;
    }
    // With no vertical extent yet, the selection takes the full height, so that a typed width
    // alone gives an area.
    if (s.top == 0 && s.bottom == 0) s.bottom = static_cast<int32_t>(g->previewHeight) - 2;
  } else {
    const uint32_t end = static_cast<uint32_t>(s.top) + n;
    if (end < g->previewHeight - 1) {
      s.bottom = static_cast<int32_t>(end);
    } else {
      s.bottom = static_cast<int32_t>(g->previewHeight) - 2;
      limited = true;
    }
    if (s.left == 0 && s.right == 0) s.right = static_cast<int32_t>(g->previewWidth) - 2;
  }
  return limited;
}

}  // namespace qv
