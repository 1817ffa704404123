/*
 * Keeps modal message boxes from blocking a test: a hook procedure records each matching dialog of
 * the installing thread in a shared list, then posts the OK that closes it.
 */
#include "message_box_hook.h"

#include <windows.h>

#include <cstring>

namespace qv {
namespace test {

namespace {

HHOOK g_hook = nullptr;
std::string g_onlyCaption;
std::vector<AnsweredBox> g_boxes;

// Texts of several static controls are joined in enumeration order with no separator; one over 511
// bytes is cut.
BOOL CALLBACK CollectStaticText(HWND child, LPARAM out) {
  char cls[32] = {}, text[512] = {};
  GetClassNameA(child, cls, sizeof cls);
  if (lstrcmpiA(cls, "Static") == 0 && GetWindowTextA(child, text, sizeof text) > 0) {
    *reinterpret_cast<std::string*>(out) += text;
  }
  return TRUE;
}

LRESULT CALLBACK ReadAndAnswer(int code, WPARAM wParam, LPARAM lParam) {
  const CWPRETSTRUCT* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
  // This hook type runs after the window procedure has handled the message, so text set there is
  // already readable.
  if (code == HC_ACTION && call->message == WM_INITDIALOG) {
    char cls[32] = {}, caption[128] = {};
    GetClassNameA(call->hwnd, cls, sizeof cls);
    GetWindowTextA(call->hwnd, caption, sizeof caption);
    if (std::strcmp(cls, "#32770") == 0 &&
        (g_onlyCaption.empty() || g_onlyCaption == caption)) {
      AnsweredBox box{caption, ""};
      EnumChildWindows(call->hwnd, CollectStaticText, reinterpret_cast<LPARAM>(&box.text));
      g_boxes.push_back(box);
      // Posted rather than sent, so the dialog finishes initialising before the command closes it.
      PostMessageA(call->hwnd, WM_COMMAND, IDOK, 0);
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

bool AnswerMessageBoxes(const char* onlyCaption) {
  // Without this, a second call would leave two hooks and record each box twice.
  StopAnsweringMessageBoxes();
  g_boxes.clear();
  g_onlyCaption = onlyCaption ? onlyCaption : "";
  g_hook = SetWindowsHookExA(WH_CALLWNDPROCRET, ReadAndAnswer, nullptr, GetCurrentThreadId());
  return g_hook != nullptr;
}

// The recorded boxes stay readable afterwards.
void StopAnsweringMessageBoxes() {
  if (g_hook) UnhookWindowsHookEx(g_hook);
  g_hook = nullptr;
}

std::vector<AnsweredBox>& AnsweredBoxes() { return g_boxes; }

std::vector<std::string> AnsweredBoxTexts() {
  std::vector<std::string> texts;
  for (const AnsweredBox& box : g_boxes) texts.push_back(box.text);
  return texts;
}

}  // namespace test
}  // namespace qv
