// The source's own windows created for real: the progress meter pressed
// with BM_CLICK and pumped with messages waiting, the warm-up notice, and
// the binding to a missing or unsuitable user-interface library.
#include <windows.h>

#include <gtest/gtest.h>

#include "session_fakes.h"
#include "win32_meter_window.h"
#include "win32_ui_library_binding.h"
#include "win32_warm_up_notice.h"

namespace qv {
namespace {

using session_test::FakeHost;
using session_test::FakeStrings;
using session_test::ScriptedBoxes;
using session_test::ScriptedDevice;

constexpr UINT kAppMessage = WM_USER + 5;
int g_appMessages = 0;

// Counts messages only when they are dispatched to the window, so one still waiting in the queue
// leaves the counter unchanged.
LRESULT CALLBACK AppProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kAppMessage) ++g_appMessages;
  return DefWindowProcA(w, msg, wp, lp);
}

// An application window of this thread.
HWND CreateAppWindow() {
  // The static initialiser registers the class on the first call only. Registering the same name
  // again would fail and return 0, so later calls reuse the stored atom.
  static ATOM atom = [] {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = AppProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "QvSessionTestApp";
    return RegisterClassA(&wc);
  }();
  EXPECT_NE(atom, 0);
  return CreateWindowA("QvSessionTestApp", "app", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                       nullptr, GetModuleHandleA(nullptr), nullptr);
}

// Real windows joined to a scripted device and fake strings and boxes. Members are constructed in
// the order of their declaration, so context comes after the device, ini store and capabilities it
// is built from, and meter after the window it is given.
class MeterWindowTest : public ::testing::Test {
 protected:
  MeterWindowTest()
      : context(dev, caps, ini),
        main({}, "ORVEX Quiral Scan FB"),
        window(GetModuleHandleA(nullptr), main),
        meter(context, caps, host, window, strings),
        messages(context, boxes, meter) {
    // The window and the meter need each other, and so do the meter and the message routine. One
    // direction goes through the constructors, the other is set here once both objects exist.
    window.SetMeter(&meter);
    meter.SetMessageRoutine(&messages);
    host.uiShown = true;
  }
  void SetUp() override { ASSERT_TRUE(context.OpenDevice()); }
  HWND MeterHwnd() {
    // The handle is read from the scan record on each call, so a test must fetch it before the
    // meter closes, when the field goes back to 0.
    return reinterpret_cast<HWND>(LoadWindowHandle32(context.scanRecord()->progressWindow));
  }

  ScriptedDevice dev;
  FakeIniStore ini;
  CapabilitySet caps;
  ScanContext context;
  FakeHost host;
  ScriptedBoxes boxes;
  FakeStrings strings;
  Win32MainDialog main;
  Win32MeterWindow window;
  ProgressMeter meter;
  MessageRoutine messages;
};

TEST_F(MeterWindowTest, CancelButtonAbortsTheScan) {
  meter.Show();
  HWND w = MeterHwnd();
  ASSERT_TRUE(IsWindow(w));
  EXPECT_TRUE(IsWindowVisible(w));
  char status[64] = {};
  GetDlgItemTextA(w, kMeterStatusId, status, sizeof status);
  EXPECT_STREQ(status, "Scanning in Progress");

  // SendMessage returns only after the press has been handled, so the abort, the cancelled flag
  // and the destroyed window can be checked at once without a message loop.
  SendMessageA(GetDlgItem(w, IDCANCEL), BM_CLICK, 0, 0);
  EXPECT_EQ(dev.Count("abort"), 1);
  EXPECT_TRUE(meter.cancelled());
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(context.scanRecord()->progressWindow, 0u);
}

TEST_F(MeterWindowTest, PumpHandlesTheMeterAndLeavesTheApplicationsMessages) {
  HWND app = CreateAppWindow();
  ASSERT_NE(app, nullptr);
  meter.Show();
  HWND w = MeterHwnd();
  ASSERT_TRUE(IsWindow(w));
  g_appMessages = 0;
  PostMessageA(app, kAppMessage, 0, 0);
  // The exit code 7 comes back in wParam of WM_QUIT, which lets the test recognise its own quit
  // request further down.
  PostQuitMessage(7);
  // Posted, not sent: the press has to wait in the queue until AcquireProgress pumps it. Sending
  // it would cancel the scan before the update starts.
  PostMessageA(GetDlgItem(w, IDCANCEL), BM_CLICK, 0, 0);

  AcquireProgress(30);  // no meter set for the callback: nothing happens
  EXPECT_FALSE(meter.cancelled());
  SetAcquireProgressMeter(&meter);
  AcquireProgress(30);
  // The callback finds its meter through this global setting, which must not outlive the fixture's
  // meter.
  SetAcquireProgressMeter(nullptr);

  // The Cancel press waiting in the queue was handled inside the update.
  EXPECT_TRUE(meter.cancelled());
  EXPECT_EQ(dev.Count("abort"), 1);
  // The application's window got nothing while the device was busy, and
  // its message and the quit request are still there for its own loop.
  EXPECT_EQ(g_appMessages, 0);
  MSG msg;
  // Taking WM_QUIT out also keeps it from ending a message loop that a later test runs on this
  // thread.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 7u);
  // The message is removed but not dispatched. Finding it here shows that the pump did not swallow
  // it, while the zero count above shows that it was not delivered either.
  EXPECT_TRUE(PeekMessageA(&msg, app, kAppMessage, kAppMessage, PM_REMOVE));
  DestroyWindow(app);
}

TEST_F(MeterWindowTest, ProcessingLineReplacesTheBar) {
  meter.Show();
  HWND w = MeterHwnd();
  meter.ShowProcessing();
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(w, IDCANCEL)));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(w, kMeterBarId)));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(w, kMeterProcessingId)));
  meter.Close();
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(meter.cancelled());  // the source's close is no cancel
  EXPECT_EQ(dev.Count("abort"), 0);
}

TEST(WarmUpNoticeTest, ShownPaintedAndOwnedByThisProcess) {
  FakeStrings strings;
  Win32WarmUpNotice notice(GetModuleHandleA(nullptr), strings);
  notice.Show(true);
  HWND w = notice.window();
  ASSERT_TRUE(IsWindow(w));
  EXPECT_TRUE(IsWindowVisible(w));
  // Nothing is left to paint although no message loop ran.
  EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE));
  char text[64] = {};
  GetDlgItemTextA(w, 470, text, sizeof text);
  EXPECT_STREQ(text, "Scanner is warming up. Please wait...");
  HWND owner = GetWindow(w, GW_OWNER);
  // The notice may have no owner. If it has one, the window must belong to this process, because
  // an owner in another process would tie the input handling of both together.
  if (owner) {
    DWORD process = 0;
    GetWindowThreadProcessId(owner, &process);
    EXPECT_EQ(process, GetCurrentProcessId());
  }
  notice.Show(false);
  EXPECT_FALSE(IsWindow(w));

  HWND app = CreateAppWindow();
  // A window of this process is accepted as the owner unchanged, and no window gives no owner.
  EXPECT_EQ(WarmUpOwner(app), app);
  EXPECT_EQ(WarmUpOwner(nullptr), nullptr);
  DestroyWindow(app);
}

// Builds the folder tree under the temporary directory one level at a time, as CreateDirectory
// makes only the last part of a path. Results are not checked, so folders left by an earlier run
// do no harm.
std::string MakeDriverFolder(const char* name) {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  std::string root = std::string(temp) + name;
  CreateDirectoryA(root.c_str(), nullptr);
  CreateDirectoryA((root + "\\TWAIN_32").c_str(), nullptr);
  CreateDirectoryA((root + "\\TWAIN_32\\QVDRVFB").c_str(), nullptr);
  return root;
}

TEST(UiLibraryBindingTest, MissingOrUnsuitableLibraryFailsWithItsMessage) {
  FakeIniStore ini;
  ScriptedBoxes boxes;
  const std::string root = MakeDriverFolder("qv_ses_ui_missing");
  Win32UiLibraryBinding missing(ini, boxes, root);
  // The folder exists but holds no library, so activation returns 0 and shows string 111 once.
  EXPECT_EQ(missing.Activate(nullptr, nullptr, nullptr), 0u);
  EXPECT_FALSE(missing.loaded());
  EXPECT_EQ(boxes.errors, std::vector<int>({111}));
  MSG msg = {};
  // The remaining calls must also cope with a library that was never loaded.
  EXPECT_FALSE(missing.IsDialogMessage(&msg));
  missing.Hide();
  missing.Unload();

  // A library of that name without the dialog entry points.
  char system[MAX_PATH];
  GetSystemDirectoryA(system, sizeof system);
  const std::string root2 = MakeDriverFolder("qv_ses_ui_other");
  const std::string path = root2 + "\\TWAIN_32\\QVDRVFB\\QVUIDL.DLL";
  // A system library copied under the expected name is a valid DLL but lacks the dialog functions.
  // This reaches the check of the entry points, which the missing file above does not.
  ASSERT_TRUE(CopyFileA((std::string(system) + "\\version.dll").c_str(), path.c_str(), FALSE));
  // Cleared so that the list below holds only the message of the second binding.
  boxes.errors.clear();
  Win32UiLibraryBinding other(ini, boxes, root2);
  EXPECT_EQ(other.Activate(nullptr, nullptr, nullptr), 0u);
  EXPECT_FALSE(other.loaded());
  EXPECT_EQ(boxes.errors, std::vector<int>({111}));
  DeleteFileA(path.c_str());
}

}  // namespace
}  // namespace qv
