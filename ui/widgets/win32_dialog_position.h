// The saved screen position of a library dialog ([Dialog Position] X and Y):
// taken again at initialisation when both values are set, stored when the
// dialog is destroyed.
#pragma once

#include <windows.h>

#include <cstdint>

namespace qv {

inline void MoveToSavedPosition(HWND dialog, const int32_t pos[2]) {
  if (pos[0] != 0 && pos[1] != 0)
    SetWindowPos(dialog, nullptr, pos[0], pos[1], 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// WM_DESTROY of a modal dialog: its position is kept and its owner enabled.
inline void StorePositionAndEnableOwner(HWND dialog, int32_t pos[2]) {
  RECT r;
  if (GetWindowRect(dialog, &r)) {
    pos[0] = r.left;
    pos[1] = r.top;
  }
  if (HWND owner = GetWindow(dialog, GW_OWNER)) EnableWindow(owner, TRUE);
}

}  // namespace qv
