// A real top-level window under the test display: created, sized, given a
// message, and destroyed.
#include <windows.h>

#include <gtest/gtest.h>

namespace {

// Written by the window procedure and read by the test. SendMessageA to a window of the same
// thread calls the procedure directly, so both values are set by the time it returns.
UINT g_lastMessage = 0;
WPARAM g_lastParam = 0;

LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_USER + 1) {
    g_lastMessage = m;
    g_lastParam = wp;
    // DefWindowProcA returns 0 for a message it does not know, so 42 in the test proves that this
    // branch answered.
    return 42;
  }
  return DefWindowProcA(w, m, wp, lp);
}

TEST(Window, CreatesAndReceivesMessages) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = Proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "QvHarnessWindow";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND w = CreateWindowA("QvHarnessWindow", "harness", WS_OVERLAPPEDWINDOW, 10, 10, 320, 240,
                         nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(w, nullptr) << "no display? GetLastError " << GetLastError();
  ShowWindow(w, SW_SHOW);
  RECT r;
  ASSERT_TRUE(GetWindowRect(w, &r));
  // GetWindowRect gives the outer size, borders included, which is also what CreateWindowA was
  // asked for.
  EXPECT_EQ(r.right - r.left, 320);
  EXPECT_EQ(SendMessageA(w, WM_USER + 1, 7, 0), 42);
  EXPECT_EQ(g_lastMessage, UINT{WM_USER + 1});
  EXPECT_EQ(g_lastParam, WPARAM{7});
  char title[32] = {};
  GetWindowTextA(w, title, sizeof title);
  EXPECT_STREQ(title, "harness");
  EXPECT_TRUE(DestroyWindow(w));
  EXPECT_FALSE(IsWindow(w));
}

}  // namespace
