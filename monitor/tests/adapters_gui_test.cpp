// The monitor's Win32 adapters: the version text of a program, and the key
// sequence posted to a window found by its title.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "test_paths.h"
#include <vector>

#include "win32_adapters.h"

namespace {

using qv::mon::test::ExeFolder;
using qv::mon::test::TempFile;

// The text starts as "stale" so that the match proves the call replaced it. The two failing calls
// are checked by their return value alone.
TEST(VersionText, FromTheFirstTranslation) {
  qv::mon::win::Win32AppInfo apps;
  std::string text = "stale";
  EXPECT_TRUE(apps.FileVersion(ExeFolder() + "\\qvmoni_marker.exe", &text));
  EXPECT_EQ(text, "1.2.3 marker");
  EXPECT_FALSE(apps.FileVersion(ExeFolder() + "\\QVMONI.EXE", &text));
  EXPECT_FALSE(apps.FileVersion(ExeFolder() + "\\no such program.exe", &text));
}

struct Posted {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Posted> g_posted;

// Recorded keys are not passed on to DefWindowProcA, so ALT+F cannot open a menu in the middle of
// the test.
LRESULT CALLBACK RecordKeys(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_SYSCHAR || m == WM_KEYDOWN) {
    g_posted.push_back({m, wp, lp});
    return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}

TEST(KeySequencePosting, ReachesTheWindowWithTheStoredTitle) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = RecordKeys;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "QvMonitorKeyTarget";
  RegisterClassA(&wc);
  HWND target = CreateWindowA(wc.lpszClassName, "Compatible Paint", WS_OVERLAPPEDWINDOW, 0, 0,
                              100, 100, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(target, nullptr);

  // A sequence without its closing semicolon posts nothing at all, not even the keys before the
  // gap, and neither does a title that matches no window.
  struct Case {
    const char* title;
    const char* keys;
    std::vector<UINT> messages;
  } cases[] = {
      {"Compatible Paint", "ALT+F,DON,RET;", {WM_SYSCHAR, WM_KEYDOWN, WM_KEYDOWN}},
      {"Compatible Paint", "ALT+F,RET", {}},
      {"Another Title", "ALT+F,DON,RET;", {}},
  };
  for (const Case& c : cases) {
    g_posted.clear();
    qv::mon::AppSettings app;
    app.compatible = true;
    app.windowTitle = c.title;
    app.keySequence = c.keys;
    qv::mon::win::PostKeySequence(app);
    // The window belongs to this thread, so posted messages wait in its queue until this loop
    // dispatches them to RecordKeys.
    MSG msg;
    while (PeekMessageA(&msg, target, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    ASSERT_EQ(g_posted.size(), c.messages.size()) << c.title << " " << c.keys;
    for (size_t i = 0; i < g_posted.size(); ++i) EXPECT_EQ(g_posted[i].message, c.messages[i]);
  }
  // The first case's values as the window received them.
  g_posted.clear();
  qv::mon::AppSettings app;
  app.windowTitle = "Compatible Paint";
  app.keySequence = "ALT+F;";
  qv::mon::win::PostKeySequence(app);
  MSG msg;
  while (PeekMessageA(&msg, target, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  ASSERT_EQ(g_posted.size(), 1u);
  EXPECT_EQ(g_posted[0].wParam, WPARAM('F'));
  // In the Win32 layout of lParam the low word is the repeat count, 1; bits 16 to 23 hold 0x46,
  // the code of 'F'; and bit 29, 0x20000000, says that ALT is down.
  EXPECT_EQ(g_posted[0].lParam, LPARAM(0x20460001));
  DestroyWindow(target);
}

}  // namespace
