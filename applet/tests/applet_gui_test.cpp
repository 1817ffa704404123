// QVPANL.CPL's dialogs created for real and driven with window messages:
// the setup dialog over the real port driver, the QVSCANIO stand-in and its
// emulated scanner; the screen calibration with the file and the registry
// value it writes. The dialogs are modal, so a thread timer of this test
// walks through a list of steps from inside their message loops, one step
// per tick; a step that is not yet possible (its dialog not up) is tried
// again on the next tick.
#include <windows.h>
#include <cpl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "installed_image.h"
#include "win32_library.h"

namespace {

const char kDriverSetKey[] = "Software\\ORVEX\\ORVEX Quiral Scan FB";
const char kScreenCalKey[] = "SOFTWARE\\ORVEX\\SCREENCAL";
const char kSetupCaption[] = "ORVEX QuiralScan FB";
const char kCalibrationCaption[] = "Screen Calibration";

std::string CalibrationFolder() { return qv::win32::WindowsFolder() + "\\TWAIN\\CALIBRAT"; }
std::string ScreenCal() { return CalibrationFolder() + "\\SCREEN.CAL"; }

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<unsigned char> ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
}

void SetDword(const char* keyName, const char* name, DWORD v) {
  HKEY h;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, keyName, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                            nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(h, name, 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), sizeof v);
  RegCloseKey(h);
}

// The value, or -1 when it is missing.
long long GetDword(const char* keyName, const char* name) {
  HKEY h;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, keyName, 0, KEY_READ, &h) != ERROR_SUCCESS) return -1;
  DWORD v = 0, size = sizeof v, type = 0;
  LONG r = RegQueryValueExA(h, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size);
  RegCloseKey(h);
  return r == ERROR_SUCCESS && type == REG_DWORD ? (long long)v : -1;
}

void DeleteValue(const char* keyName, const char* name) {
  HKEY h;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, keyName, 0, KEY_ALL_ACCESS, &h) != ERROR_SUCCESS) return;
  RegDeleteValueA(h, name);
  RegCloseKey(h);
}

// The calibration file and its folders gone, so that other tests of the
// prefix see no calibration, and this one sees the folders created.
void RemoveCalibration() {
  DeleteFileA(ScreenCal().c_str());
  DeleteFileA((CalibrationFolder() + "\\SCREEN.TMP").c_str());
  RemoveDirectoryA(CalibrationFolder().c_str());
  RemoveDirectoryA((qv::win32::WindowsFolder() + "\\TWAIN").c_str());
}

// The stand-in reads its configuration through the C library's environment.
void UseEmulatorConfig(const std::string& text) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::string path = std::string(temp) + "qvpanl_gui_emulator.cfg";
  std::ofstream(path) << text;
  std::string assignment = "QV_EMULATOR_CONFIG=" + path;
  _putenv(assignment.c_str());
}

// ---- the step runner -------------------------------------------------------

typedef std::function<bool()> Step;  // true: done, go on; false: try again

struct Script {
  std::vector<Step> steps;
  size_t next = 0;
  int retries = 0;
  bool busy = false;
  bool abandoned = false;
};
Script* g_script = nullptr;

HWND FindDialog(const char* caption) {
  HWND w = FindWindowA("#32770", caption);
  return w && IsWindowVisible(w) ? w : nullptr;
}

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  Script& s = *g_script;
  if (s.busy) return;
  s.busy = true;
  if (s.next < s.steps.size()) {
    if (s.steps[s.next]()) {
      ++s.next;
      s.retries = 0;
    } else if (++s.retries > 5000) {
      // The expected window never came: close whatever is open.
      s.abandoned = true;
      s.next = s.steps.size();
      for (const char* c : {kCalibrationCaption, kSetupCaption})
        if (HWND w = FindWindowA("#32770", c)) PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
    }
  }
  s.busy = false;
}

// Runs `call` (which shows a modal dialog) while the timer plays `steps`;
// the last step ends the last dialog.
void RunModal(std::vector<Step> steps, const std::function<void()>& call) {
  Script script;
  script.steps = std::move(steps);
  g_script = &script;
  UINT_PTR timer = SetTimer(nullptr, 0, 10, Tick);
  ASSERT_NE(timer, 0u);
  call();
  KillTimer(nullptr, timer);
  g_script = nullptr;
  EXPECT_FALSE(script.abandoned) << "stopped at step " << script.next;
  EXPECT_EQ(script.next, script.steps.size());
}

std::string Text(HWND dialog, int id) {
  char text[256] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

// A step that runs `check` on the dialog once it is up.
Step On(const char* caption, std::function<void(HWND)> action) {
  return [caption, action] {
    HWND d = FindDialog(caption);
    if (!d) return false;
    action(d);
    return true;
  };
}

void Click(HWND dialog, int id) { SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
// For a button that opens another modal dialog: the click is handled after
// this tick returns.
void PostClick(HWND dialog, int id) { PostMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
// The dialog is gone (its modal loop still runs when a parent dialog is up).
Step Closed(const char* caption) {
  return [caption] { return FindWindowA("#32770", caption) == nullptr; };
}

template <typename T>
T Export(HMODULE m, const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

class AppletGui : public ::testing::Test {
 protected:
  // The applet as installed: QVPANL.CPL and QVCOMX.DLL in the system
  // folder, where the applet finds the port driver; the parallel stand-in
  // in the driver folder, where the port driver finds it.
  static void SetUpTestSuite() {
    ASSERT_TRUE(qv::test::InstallFromImage("SYSTEM\\QVPANL.CPL"));
    ASSERT_TRUE(qv::test::InstallFromImage("SYSTEM\\QVCOMX.DLL"));
    ASSERT_TRUE(qv::test::InstallStandin("TWAIN_32\\QVDRVFB\\QVSCANIO.DLL"));
  }
  // Other programs of the prefix expect no port driver in the system folder.
  static void TearDownTestSuite() {
    DeleteFileA(qv::test::InstalledPath("SYSTEM\\QVCOMX.DLL").c_str());
    DeleteFileA(qv::test::InstalledPath("SYSTEM\\QVPANL.CPL").c_str());
  }
  void SetUp() override {
    SetDword(kDriverSetKey, "DriverType", 4);  // the QVSCANIO parallel transport
    UseEmulatorConfig("");
    RemoveCalibration();
    DeleteValue(kScreenCalKey, "GammaIndex");
    applet_ = LoadLibraryA(qv::test::InstalledPath("SYSTEM\\QVPANL.CPL").c_str());
    ASSERT_NE(applet_, nullptr);
    cpl_ = Export<decltype(cpl_)>(applet_, "CPlApplet");
    setup_ = Export<decltype(setup_)>(applet_, "Setup");
    calibrate_ = Export<decltype(calibrate_)>(applet_, "ScreenCalibration");
    support_ = Export<decltype(support_)>(applet_, "SetupSupport");
    ASSERT_TRUE(cpl_ && setup_ && calibrate_ && support_);
  }
  void TearDown() override {
    if (applet_) FreeLibrary(applet_);
    // Every other test of the prefix selects the parallel stand-in.
    SetDword(kDriverSetKey, "DriverType", 4);
    _putenv("QV_EMULATOR_CONFIG=");
    RemoveCalibration();
    DeleteValue(kScreenCalKey, "GammaIndex");
  }

  HMODULE applet_ = nullptr;
  LONG(WINAPI* cpl_)(HWND, UINT, LPARAM, LPARAM) = nullptr;
  int(WINAPI* setup_)(HWND) = nullptr;
  int(WINAPI* calibrate_)(HWND) = nullptr;
  int(WINAPI* support_)(HWND, HINSTANCE, LPSTR, int) = nullptr;
};

// ---- setup dialog ----------------------------------------------------------

TEST_F(AppletGui, DoubleClickOpensSetupAndTestShowsTheFeeder) {
  UseEmulatorConfig("optionUnit=both\n");
  LONG result = 0;
  RunModal({On(kSetupCaption,
               [](HWND d) {
                 EXPECT_EQ(Text(d, 1007), "LPT");
                 EXPECT_EQ(Text(d, 1006), "");
                 EXPECT_EQ(Text(d, 1005), "");
                 EXPECT_NE(GetWindowLongA(GetDlgItem(d, 1007), GWL_STYLE) & ES_READONLY, 0);
                 Click(d, 1004);
                 EXPECT_EQ(Text(d, 1006), "Device Ready");
                 EXPECT_EQ(Text(d, 1005), "Auto Document Feeder");
                 Click(d, IDOK);
               })},
           [&] { result = cpl_(nullptr, CPL_DBLCLK, 0, 0); });
  EXPECT_EQ(result, 1);
  // The port driver went with the dialog.
  EXPECT_EQ(GetModuleHandleA("QVCOMX.DLL"), nullptr);
}

TEST_F(AppletGui, FilmAdapterThenAPrintingScannerIsUnavailable) {
  UseEmulatorConfig("optionUnit=film\n");
  int result = 0;
  RunModal({On(kSetupCaption,
               [](HWND d) {
                 Click(d, 1004);
                 EXPECT_EQ(Text(d, 1006), "Device Ready");
                 EXPECT_EQ(Text(d, 1005), "Film Adapter");
                 Click(d, IDCANCEL);
               })},
           [&] { result = setup_(nullptr); });
  EXPECT_EQ(result, 1);

  UseEmulatorConfig("printing=1\n");
  RunModal({On(kSetupCaption,
               [](HWND d) {
                 Click(d, 1004);
                 EXPECT_EQ(Text(d, 1006), "Unavailable");
                 EXPECT_EQ(Text(d, 1005), "");
                 Click(d, IDOK);
               })},
           [&] { result = setup_(nullptr); });
}

TEST_F(AppletGui, AReplyWithoutStxKeepsTheOptionText) {
  // The second ESC f is answered with bytes 0x03 only.
  UseEmulatorConfig("optionUnit=feeder\nfault=garbage ESC f 1 3\n");
  RunModal({On(kSetupCaption,
               [](HWND d) {
                 Click(d, 1004);
                 EXPECT_EQ(Text(d, 1005), "Auto Document Feeder");
                 Click(d, 1004);
                 EXPECT_EQ(Text(d, 1006), "Device Ready");
                 EXPECT_EQ(Text(d, 1005), "Auto Document Feeder");
                 Click(d, IDOK);
               })},
           [&] { setup_(nullptr); });
}

TEST_F(AppletGui, NoScannerSelectedLeavesTheInterfaceEmpty) {
  SetDword(kDriverSetKey, "DriverType", 2);
  RunModal({On(kSetupCaption,
               [](HWND d) {
                 EXPECT_EQ(Text(d, 1007), "");
                 Click(d, 1004);
                 EXPECT_EQ(Text(d, 1006), "Unavailable");
                 EXPECT_EQ(Text(d, 1005), "");
                 Click(d, IDOK);
               })},
           [&] { setup_(nullptr); });
}

TEST_F(AppletGui, CalibrationButtonOpensTheScreenCalibration) {
  HWND setupDialog = nullptr;
  RunModal({On(kSetupCaption,
               [&](HWND d) {
                 setupDialog = d;
                 PostClick(d, 1000);
               }),
            On(kCalibrationCaption,
               [&](HWND c) {
                 EXPECT_EQ(GetParent(c), setupDialog);
                 Click(c, IDCANCEL);
               }),
            Closed(kCalibrationCaption),
            On(kSetupCaption, [](HWND d) { Click(d, IDOK); })},
           [&] { setup_(nullptr); });
  EXPECT_FALSE(Exists(ScreenCal()));
}

// The calibration button's picture: the frame of the monitor in bitmap 105
// (64, 64, 96), 106 when pressed (32, 32, 48), 107 with the focus (0, 0, 160);
// sampled on the monitor's stand, at (24, 37) of the 48 x 48 bitmaps.
COLORREF StandOfButton(HWND dialog) {
  HWND button = GetDlgItem(dialog, 1000);
  RECT r;
  GetClientRect(button, &r);
  UpdateWindow(button);
  HDC dc = GetDC(button);
  COLORREF c = GetPixel(dc, 24 * r.right / 48, 37 * r.bottom / 48);
  ReleaseDC(button, dc);
  return c;
}

TEST_F(AppletGui, CalibrationButtonShowsItsStates) {
  RunModal({On(kSetupCaption,
               [](HWND d) {
                 HWND button = GetDlgItem(d, 1000);
                 SendMessageA(d, WM_NEXTDLGCTL, WPARAM(GetDlgItem(d, IDOK)), TRUE);
                 EXPECT_EQ(StandOfButton(d), RGB(64, 64, 96));
                 SendMessageA(d, WM_NEXTDLGCTL, WPARAM(button), TRUE);
                 EXPECT_EQ(StandOfButton(d), RGB(0, 0, 160));
                 SendMessageA(button, BM_SETSTATE, TRUE, 0);
                 EXPECT_EQ(StandOfButton(d), RGB(32, 32, 48));
                 SendMessageA(button, BM_SETSTATE, FALSE, 0);
                 Click(d, IDCANCEL);
               })},
           [&] { setup_(nullptr); });
}

// ---- screen calibration ----------------------------------------------------

COLORREF PixelOfBands(HWND dialog, int x, int y) {
  HWND bands = GetDlgItem(dialog, 3010);
  UpdateWindow(dialog);
  HDC dc = GetDC(bands);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(bands, dc);
  return c;
}

TEST_F(AppletGui, OkWritesScreenCalAndGammaIndex) {
  SetDword(kScreenCalKey, "GammaIndex", 12);
  int result = 0;
  RunModal({On(kCalibrationCaption,
               [](HWND c) {
                 HWND slider = GetDlgItem(c, 3013);
                 int low = -1, high = -1;
                 GetScrollRange(slider, SB_CTL, &low, &high);
                 EXPECT_EQ(low, 0);
                 EXPECT_EQ(high, 20);
                 EXPECT_EQ(GetScrollPos(slider, SB_CTL), 12);
                 EXPECT_EQ(Text(c, 3014), "2.2");
                 // Checkerboard rows at y 0..15, the grey of position 12
                 // (174) at y 16..31.
                 EXPECT_EQ(PixelOfBands(c, 0, 0), RGB(255, 255, 255));
                 EXPECT_EQ(PixelOfBands(c, 1, 0), RGB(0, 0, 0));
                 EXPECT_EQ(PixelOfBands(c, 1, 1), RGB(255, 255, 255));
                 EXPECT_EQ(PixelOfBands(c, 5, 20), RGB(174, 174, 174));

                 SendMessageA(c, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 7), LPARAM(slider));
                 EXPECT_EQ(GetScrollPos(slider, SB_CTL), 7);
                 EXPECT_EQ(Text(c, 3014), "1.7");
                 EXPECT_EQ(PixelOfBands(c, 5, 20), RGB(150, 150, 150));
                 EXPECT_EQ(PixelOfBands(c, 0, 0), RGB(255, 255, 255));  // left as it was
                 SendMessageA(c, WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), LPARAM(slider));
                 EXPECT_EQ(Text(c, 3014), "1.8");
                 Click(c, IDOK);
               })},
           [&] { result = calibrate_(nullptr); });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(GetDword(kScreenCalKey, "GammaIndex"), 8);

  // Gamma 1.8: 255 x (1/255)^(1/1.8) = 11.7, 255 x (128/255)^(1/1.8) = 173.9.
  std::vector<unsigned char> f = ReadAll(ScreenCal());
  ASSERT_EQ(f.size(), 835u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(f.data())), "SCREEN");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(f.data() + 16)), "Screen");
  for (size_t curve : {49u, 305u, 561u}) {
    EXPECT_EQ(f[curve + 1], 12);
    EXPECT_EQ(f[curve + 128], 174);
  }
  EXPECT_EQ(f[817], 100);
  EXPECT_EQ(f[825], 100);
  EXPECT_EQ(f[833], 100);
  EXPECT_FALSE(Exists(CalibrationFolder() + "\\SCREEN.TMP"));
}

// The message box of a failed write: a dialog of the calibration's caption
// without its slider.
BOOL CALLBACK FindNotSavedBox(HWND w, LPARAM found) {
  char cls[16] = {}, caption[64] = {};
  GetClassNameA(w, cls, sizeof cls);
  GetWindowTextA(w, caption, sizeof caption);
  if (std::string(cls) == "#32770" && std::string(caption) == kCalibrationCaption &&
      IsWindowVisible(w) && GetDlgItem(w, 3013) == nullptr) {
    *reinterpret_cast<HWND*>(found) = w;
    return FALSE;
  }
  return TRUE;
}

// Reads that message box's text and clicks its OK.
Step AnswerNotSaved(std::string* text) {
  return [text] {
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindNotSavedBox, reinterpret_cast<LPARAM>(&box));
    if (!box) return false;
    *text = Text(box, 0xFFFF);  // the message box's text control
    Click(box, IDOK);
    return true;
  };
}

// A calibration folder that cannot be made (a file holds its name): OK says
// so, writes no file and keeps GammaIndex, which would otherwise stand for a
// calibration that is not on disk.
TEST_F(AppletGui, OkReportsAFileNotWrittenAndKeepsGammaIndex) {
  SetDword(kScreenCalKey, "GammaIndex", 12);
  const std::string twain = qv::win32::WindowsFolder() + "\\TWAIN";
  ASSERT_TRUE(CreateDirectoryA(twain.c_str(), nullptr) || Exists(twain));
  HANDLE blocker = CreateFileA(CalibrationFolder().c_str(), GENERIC_WRITE, 0, nullptr,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(blocker, INVALID_HANDLE_VALUE);
  CloseHandle(blocker);

  std::string message;
  RunModal({On(kCalibrationCaption,
               [](HWND c) {
                 SendMessageA(c, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 5),
                              LPARAM(GetDlgItem(c, 3013)));
                 // Handled after this tick: the message box then runs its
                 // own loop, in which the next step answers it.
                 PostClick(c, IDOK);
               }),
            AnswerNotSaved(&message)},
           [&] { calibrate_(nullptr); });
  EXPECT_EQ(message,
            "The screen calibration could not be saved. Check that the Windows folder can be "
            "written to, and try again.");
  EXPECT_EQ(GetDword(kScreenCalKey, "GammaIndex"), 12);
  EXPECT_FALSE(Exists(ScreenCal()));
  EXPECT_TRUE(DeleteFileA(CalibrationFolder().c_str()));
}

TEST_F(AppletGui, CancelOrCloseWritesNothing) {
  SetDword(kScreenCalKey, "GammaIndex", 35);  // no position: the slider starts at 0
  int result = 0;
  RunModal({On(kCalibrationCaption,
               [](HWND c) {
                 EXPECT_EQ(GetScrollPos(GetDlgItem(c, 3013), SB_CTL), 0);
                 EXPECT_EQ(Text(c, 3014), "1.0");
                 EXPECT_EQ(PixelOfBands(c, 5, 20), RGB(81, 81, 81));
                 SendMessageA(c, WM_HSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
                 EXPECT_EQ(Text(c, 3014), "1.1");
                 Click(c, IDCANCEL);
               })},
           [&] { result = support_(nullptr, nullptr, const_cast<char*>(""), SW_SHOW); });
  EXPECT_EQ(result, 1);
  RunModal({On(kCalibrationCaption, [](HWND c) { SendMessageA(c, WM_CLOSE, 0, 0); })},
           [&] { calibrate_(nullptr); });
  EXPECT_FALSE(Exists(ScreenCal()));
  EXPECT_FALSE(Exists(qv::win32::WindowsFolder() + "\\TWAIN"));
  EXPECT_EQ(GetDword(kScreenCalKey, "GammaIndex"), 35);
}

}  // namespace
