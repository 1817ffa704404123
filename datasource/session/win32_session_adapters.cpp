/*
 * Carries the session's texts, message boxes and dialog notifications to Win32. Where something is
 * absent the calls carry on quietly: an unknown string id gives an empty text, and a notification
 * with no main dialog is dropped.
 */
#include "win32_session_adapters.h"

namespace qv {

std::string Win32StringTable::Text(int id) {
  char text[256];
  const int n = LoadStringA(module_, static_cast<UINT>(id), text, sizeof text);
  return n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
}

void Win32MessageBoxes::ShowError(int stringId) {
  // Message texts are at most 199 characters.
  std::string text = strings_.Text(stringId).substr(0, 199);
  MessageBoxA(nullptr, text.c_str(), strings_.Text(kStrCaption).c_str(),
              MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_TOPMOST);
}

void Win32MessageBoxes::ShowNotice(int stringId) {
  MessageBoxA(nullptr, strings_.Text(stringId).c_str(), strings_.Text(kStrCaption).c_str(), MB_OK);
}

bool Win32MessageBoxes::AskRetry(int stringId) {
  return MessageBoxA(nullptr, strings_.Text(stringId).c_str(), strings_.Text(kStrCaption).c_str(),
                     MB_RETRYCANCEL | MB_ICONWARNING) == IDRETRY;
}

HWND Win32MainDialog::Find() const {
  if (uiDialog_) {
    HWND w = reinterpret_cast<HWND>(uiDialog_());
    // A handle whose window is gone fails this test, and the search by dialog class and caption
    // takes over.
    if (w && IsWindow(w)) return w;
  }
  return FindWindowA("#32770", caption_.c_str());
}

void Win32DialogNotifier::ScanNotify(int wParam, int lParam) {
  // SendMessage returns only after the dialog has handled the notification, so the scan waits for
  // it.
  if (HWND w = main_.Find()) SendMessageA(w, kScanNotifyMessage, wParam, lParam);
}

void Win32DialogNotifier::BatchScanNext() {
  if (HWND w = main_.Find()) SendMessageA(w, WM_COMMAND, kBatchScanNextCommand, 0);
}

}  // namespace qv
