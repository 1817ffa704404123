// A rectangle of signed 32-bit coordinates (left, top, right, bottom), the
// form in which the preview, the marquees and the scan area pass positions.
#pragma once

#include <cstdint>

namespace qv {

struct UiRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  bool AllZero() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool IsPoint() const { return left == right && top == bottom; }
  bool operator==(const UiRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const UiRect& o) const { return !(*this == o); }
};

}  // namespace qv
