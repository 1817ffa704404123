// Frames on the preview window drawn with exclusive-or (R2_NOTXORPEN and the
// device context's current pen), so that drawing a frame twice removes it,
// and the rubber band that draws a new selection with them.
#pragma once

#include <windows.h>

#include <cstdint>

#include "marquee_list.h"
#include "ui_rect.h"

namespace qv {

constexpr int kFrameXor = 1;        // mode 1: exclusive-or frame
constexpr int kFrameExtend = 0x100; // added at Begin: extend the old rectangle

class RubberBand {
 public:
  int32_t framesShown = 0;  // the marquee frames are drawn on the preview

  // Starts a band at the point on rect (erasing the old frame unless rect is
  // a single point) and captures the mouse for the window.
  void Begin(HWND window, POINT point, UiRect* rect, int mode);
  // Moves the free corner to the point, erasing the old frame as it draws.
  void Track(HWND window, POINT point, UiRect* rect, int mode);
  // Ends the band at the point and releases the mouse.
  void End(POINT point, UiRect* rect);
  static void Draw(HWND window, const UiRect& rect, int mode);
  static void DrawFrameOnDc(HDC dc, const UiRect& rect);
};

// The frame of every marquee, newest first (MarqueeList::DrawFrames).
void DrawMarqueeFrames(HWND window, const MarqueeList& marquees);

}  // namespace qv
