// Without QVDEVM.DLL in the driver folder the source shows its message and
// refuses to work, so the source manager does not list it. The message box
// is real: a hook on the test's thread reads and closes it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "test_install.h"

namespace qv {
namespace test {
namespace {

struct Box {
  std::string caption, text;
};
std::vector<Box> g_boxes;

BOOL CALLBACK CollectStaticText(HWND child, LPARAM out) {
  char cls[32] = {}, text[256] = {};
  GetClassNameA(child, cls, sizeof cls);
  if (lstrcmpiA(cls, "Static") == 0 && GetWindowTextA(child, text, sizeof text) > 0) {
    *reinterpret_cast<std::string*>(out) += text;
  }
  return TRUE;
}

// Reads a message box once its dialog is initialised, then answers it.
LRESULT CALLBACK CloseMessageBoxes(int code, WPARAM wParam, LPARAM lParam) {
  const CWPRETSTRUCT* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
  if (code == HC_ACTION && call->message == WM_INITDIALOG) {
    char cls[32] = {}, caption[128] = {};
    GetClassNameA(call->hwnd, cls, sizeof cls);
    if (std::strcmp(cls, "#32770") == 0) {
      GetWindowTextA(call->hwnd, caption, sizeof caption);
      Box box{caption, ""};
      EnumChildWindows(call->hwnd, CollectStaticText, reinterpret_cast<LPARAM>(&box.text));
      g_boxes.push_back(box);
      PostMessageA(call->hwnd, WM_COMMAND, IDOK, 0);
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(MissingDeviceModuleTest, SourceShowsItsMessageAndIsNotListed) {
  ASSERT_TRUE(InstallDriverFolder(false));
  HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROCRET, CloseMessageBoxes, nullptr, GetCurrentThreadId());
  ASSERT_NE(nullptr, hook);
  SourceManager dsm;
  ASSERT_TRUE(dsm.ok()) << dsm.path();
  HWND none = nullptr;
  ASSERT_EQ(TWRC_SUCCESS, dsm(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &none));
  TW_IDENTITY id{};
  for (TW_UINT16 rc = dsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &id);
       rc == TWRC_SUCCESS; rc = dsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &id)) {
    EXPECT_STRNE("ORVEX Quiral Scan FB", id.ProductName);
  }
  ASSERT_EQ(1u, g_boxes.size());
  EXPECT_EQ("ORVEX Quiral Scan FB", g_boxes[0].caption);
  EXPECT_EQ("Device driver QVDEVM.DLL missing", g_boxes[0].text);
  dsm(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &none);
  UnhookWindowsHookEx(hook);
}

}  // namespace
}  // namespace test
}  // namespace qv
