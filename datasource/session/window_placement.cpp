/*
 * Centres a small window over a larger one; an equal or greater width or height is refused,
 * leaving x and y untouched.
 */
#include "window_placement.h"

namespace qv {

bool PlaceOver(const WindowRect& over, int width, int height, int* x, int* y) {
  if (over.width() <= width || over.height() <= height) return false;
  *x = over.left + (over.width() - width) / 2;
  *y = over.top + (over.height() - height) / 6;
  return true;
}

}  // namespace qv
