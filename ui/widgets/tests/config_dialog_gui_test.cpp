// The Configuration dialog run modally and driven from inside through a
// message posted at its initialisation.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>

#include "modal_script.h"
#include "win32_config_dialog.h"

namespace qv {
namespace {


// Counts the 354 commands that reach the main window, which is how the tests see a reset. SetUp
// clears it.
int g_resets = 0;

LRESULT CALLBACK MainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_COMMAND && LOWORD(wp) == 354) ++g_resets;
  return DefWindowProcA(w, m, wp, lp);
}

// The plain fields are the answers given to the dialog, and a test may change them even while the
// dialog is open. The defaults describe a system on which colour matching can be switched on; the
// two counters record what the dialog asked for.
struct FakeConfigHost : ConfigDialogHost {
  ConfigOptions options;
  int32_t position[2] = {};
  DWORD platform = VER_PLATFORM_WIN32_WINDOWS;
  bool trueColour = true, profilePresent = true, film = false, library = false;
  int profileChecks = 0, recomputed = 0;
  HWND main = nullptr;
  HINSTANCE Module() override { return GetModuleHandleA(nullptr); }
  HWND MainDialog() override { return main; }
  ConfigOptions* Options() override { return &options; }
  int32_t* Position() override { return position; }
  DWORD PlatformId() override { return platform; }
  bool TrueColourImageType() override { return trueColour; }
  bool CheckIcmProfile(HWND) override {
    ++profileChecks;
    return profilePresent;
  }
  bool FilmSource() override { return film; }
  void RecomputeColorMatching() override { ++recomputed; }
  bool ColorMatchingLibraryLoaded() override { return library; }
};

using Script = ModalScript<ConfigDialog>;

void Click(HWND d, int id) { ClickButton(d, id); }
bool Checked(HWND d, int id) { return IsDlgButtonChecked(d, id) == BST_CHECKED; }
bool Enabled(HWND d, int id) { return IsWindowEnabled(GetDlgItem(d, id)) != 0; }

// The main window is shared by the whole suite, while each test gets a new host and a new dialog
// object.
class ConfigDialogTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = MainProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "QvConfigMain";
    RegisterClassA(&wc);
    main_ = CreateWindowExA(0, "QvConfigMain", "main", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 0,
                            0, 400, 300, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    // The dialog finds these controls by id in its main window, so plain buttons are enough to
    // show whether they get disabled.
    for (int id : {941, 944, 947, 953, 956, 354, 196}) {
      CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, main_,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr),
                      nullptr);
    }
  }
  static void TearDownTestSuite() { DestroyWindow(main_); }
  void SetUp() override {
    g_resets = 0;
    host_.main = main_;
    // The window outlives each test, and a reset leaves these buttons disabled, so they are
    // enabled again for the next one.
    for (int id : {941, 944, 947, 953, 956, 354, 196}) EnableWindow(GetDlgItem(main_, id), TRUE);
    // The script helper reaches the dialog through a static pointer, which must be set to this
    // test's object before Run.
    Script::dialog() = &dialog_;
  }
  // Run blocks until the dialog ends and the script works inside it, so scripts can capture a
  // test's locals by reference. The result is the code the dialog ended with.
  INT_PTR Run(std::function<void(HWND)> script) {
    Script::script() = std::move(script);
    return dialog_.Run(main_, Script::Stub);
  }
  static HWND main_;
  FakeConfigHost host_;
  ConfigDialog dialog_{&host_};
};

HWND ConfigDialogTest::main_ = nullptr;

TEST_F(ConfigDialogTest, TogglesAreKeptOnOkAndUndoneOnCancel) {
  host_.options.fastPreview = 1;
  host_.options.saveValues = 0;
  EXPECT_EQ(Run([&](HWND d) {
              EXPECT_TRUE(Checked(d, 742));
              EXPECT_FALSE(Checked(d, 346));
              Click(d, 742);
              Click(d, 346);
              Click(d, 1008);
              EXPECT_FALSE(Checked(d, 742));
              Click(d, IDOK);
            }),
            IDOK);
  EXPECT_EQ(host_.options.fastPreview, 0);
  EXPECT_EQ(host_.options.saveValues, 1);
  EXPECT_EQ(host_.options.automaticPreview, 0);
  EXPECT_EQ(g_resets, 0);  // colour matching unchanged

  // The same dialog object is run again, now starting from the values the first run kept.
  EXPECT_EQ(Run([&](HWND d) {
              Click(d, 742);
              Click(d, 743);
              Click(d, IDCANCEL);
            }),
            IDCANCEL);
  EXPECT_EQ(host_.options.fastPreview, 0);
  // Control 743 was toggled and then cancelled, so the option must be back at its earlier value.
  EXPECT_EQ(host_.options.autoExposure, 1);
  // A lower bound over both runs, which leaves open how often a single click recomputes.
  EXPECT_GE(host_.recomputed, 2);
}

TEST_F(ConfigDialogTest, ColourMatchingNeedsItsProfileAndResetsTheDialog) {
  host_.profilePresent = false;
  Run([&](HWND d) {
    EXPECT_TRUE(Enabled(d, 743));
    Click(d, 349);  // the profile file is missing: stays off
    EXPECT_FALSE(Checked(d, 349));
    EXPECT_EQ(host_.options.icmEnabled, 0);
    // Changed while the dialog is open, which shows that the profile is looked for at each attempt
    // and not once at the start.
    host_.profilePresent = true;
    Click(d, 349);
    EXPECT_TRUE(Checked(d, 349));
    EXPECT_FALSE(Enabled(d, 743));  // no auto exposure with colour matching
    Click(d, IDOK);
  });
  // One refused and one accepted attempt. The count must still be 2 after the second run, where
  // matching is only switched off.
  EXPECT_EQ(host_.profileChecks, 2);
  EXPECT_EQ(host_.options.icmEnabled, 1);
  // The option went from 0 to 1 and was confirmed, so exactly one reset is expected.
  EXPECT_EQ(g_resets, 1);
  for (int id : {941, 944, 947, 953, 956, 354, 196}) EXPECT_FALSE(Enabled(main_, id)) << id;
  // Switching it off needs no profile check.
  Run([&](HWND d) {
    Click(d, 349);
    EXPECT_FALSE(Checked(d, 349));
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(host_.profileChecks, 2);
  // Cancelling brings back the value from before the click.
  EXPECT_EQ(host_.options.icmEnabled, 1);
}

TEST_F(ConfigDialogTest, WindowsNtAndGreyImagesHaveNoColourMatching) {
  // Starts switched on, so that the clearing by the dialog can be seen.
  host_.options.icmEnabled = 1;
  host_.platform = VER_PLATFORM_WIN32_NT;
  Run([&](HWND d) {
    EXPECT_FALSE(Enabled(d, 349));
    Click(d, IDOK);
  });
  EXPECT_EQ(host_.options.icmEnabled, 0);
  EXPECT_EQ(g_resets, 0);  // cleared before the copy was kept: no change

  host_.platform = VER_PLATFORM_WIN32_WINDOWS;
  host_.trueColour = false;
  host_.options.icmEnabled = 1;
  host_.options.autoExposure = 1;
  Run([&](HWND d) {
    EXPECT_FALSE(Enabled(d, 349));
    EXPECT_FALSE(Checked(d, 349));
    // Stored colour matching would normally disable auto exposure; as it is not available for a
    // grey image, 743 has to be usable and show its stored value.
    EXPECT_TRUE(Enabled(d, 743));
    EXPECT_TRUE(Checked(d, 743));
    Click(d, IDCANCEL);
  });
}

TEST_F(ConfigDialogTest, ClosingActsAsOkAndThePositionIsKept) {
  host_.film = true;  // the film adapter: no reset of the dialog
  Run([&](HWND d) {
    Click(d, 349);
    // SWP_NOSIZE makes the call ignore the two zero sizes, so only the position changes.
    SetWindowPos(d, nullptr, 123, 77, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // Sent rather than posted, so the close is handled before the script returns. The kept option
    // below shows that it counted as OK.
    SendMessageA(d, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(host_.options.icmEnabled, 1);
  EXPECT_EQ(g_resets, 0);
  EXPECT_EQ(host_.position[0], 123);
  EXPECT_EQ(host_.position[1], 77);
  // The next opening goes back there.
  RECT r = {};
  Run([&](HWND d) {
    // Read inside the script because the window no longer exists once Run has returned.
    GetWindowRect(d, &r);
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(r.left, 123);
  EXPECT_EQ(r.top, 77);
}

}  // namespace
}  // namespace qv
