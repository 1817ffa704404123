// The notice the device module shows through DSShowWarmUp while the lamp
// warms up: the "WUPDLG" window with string 200, centred over the window in
// the foreground.
#pragma once

#include <windows.h>

#include "session_ports.h"

namespace qv {

class Win32WarmUpNotice {
 public:
  Win32WarmUpNotice(HINSTANCE module, StringTable& strings) : module_(module), strings_(strings) {}
  ~Win32WarmUpNotice() { Show(false); }
  // TRUE creates and shows the notice (once), FALSE destroys it.
  void Show(bool show);
  HWND window() const { return window_; }

 private:
  static INT_PTR CALLBACK DialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);

  HINSTANCE module_;
  StringTable& strings_;
  HWND window_ = nullptr;
  HWND foreground_ = nullptr;
};

// The window of this process that may own the notice: the foreground window
// when it is one of ours, else none (a window of another process would tie
// the notice to that process's input and painting).
HWND WarmUpOwner(HWND foreground);

}  // namespace qv
