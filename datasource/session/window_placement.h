// Placement of the source's small windows over another window: centred
// horizontally and one sixth of the free height below its top.
#pragma once

namespace qv {

struct WindowRect {
  int left, top, right, bottom;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
};

// False when the window does not fit inside the one it is placed over (it
// then stays where the system put it).
bool PlaceOver(const WindowRect& over, int width, int height, int* x, int* y);

}  // namespace qv
