// Runs a modal dialog of the library from a test: the dialog's procedure is
// reached through Stub, which posts itself a message at initialisation; that
// message runs the test's script inside the modal loop, where it works the
// controls and ends the dialog.
#pragma once

#include <windows.h>

#include <functional>

namespace qv {

template <class Dialog>
struct ModalScript {
  static constexpr UINT kRunScript = WM_APP + 1;
  static Dialog*& dialog() {
    static Dialog* d = nullptr;
    return d;
  }
  static std::function<void(HWND)>& script() {
    static std::function<void(HWND)> s;
    return s;
  }
  static INT_PTR CALLBACK Stub(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == kRunScript) {
      script()(w);
      return TRUE;
    }
    const INT_PTR r = dialog()->DialogProc(w, m, wp, lp);
    if (m == WM_INITDIALOG) PostMessageA(w, kRunScript, 0, 0);
    return r;
  }
};

inline void ClickButton(HWND dialog, int id) { SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

}  // namespace qv
