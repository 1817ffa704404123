// The Image Controls, Color Adjustment and Tone Correction dialogs created
// for real from their templates and driven with window messages, over a fake
// host that records what the dialogs ask of the rest of the interface.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "win32_controls.h"

namespace qv {
namespace {

// The getters return fixed or settable values, and requests to redraw or commit are only counted
// or recorded. The defaults describe a level 3 scanner and a 24-bit image type with no preview
// loaded.
class FakeHost : public ControlsHost {
 public:
  FakeHost() {
    // Identity tables, one after the other per channel, let a picked colour through unchanged
    // unless a test alters an entry.
    for (int c = 0; c < 3; ++c)
      for (int i = 0; i < 256; ++i) tables[c * 256 + i] = static_cast<uint8_t>(i);
    ToneCurveRecord none;
    current = none;
  }
  HINSTANCE Instance() override { return GetModuleHandle(nullptr); }
  // Neither a main dialog nor a preview window exists by default, so the dialogs have to cope with
  // null for both.
  HWND MainDialog() override { return nullptr; }
  HWND PreviewWindow() override { return nullptr; }
  void SetActiveModeless(HWND d) override { active = d; }
  int32_t CommandLevel() override { return level; }
  int32_t OptionUnit() override { return 2; }
  int32_t DocSource() override { return 0; }
  int32_t BuiltInCalibrationCount() override { return 6; }
  int32_t ImageBitsPerPixel() override { return bits; }
  int32_t ImageBwOption() override { return 2; }
  bool ColorMatchingActive() override { return false; }
  // With no preview the size is left untouched, so only the null result tells the caller. The
  // pointer holds until a test resizes or replaces preview.
  const uint8_t* LockPreview(size_t* size) override {
    if (preview.empty()) return nullptr;
    *size = preview.size();
    return preview.data();
  }
  void UnlockPreview() override {}
  UiRect Selection() override { return UiRect(); }
  int32_t* DialogPositions() override { return positions; }
  std::string WindowsFolder() override { return "C:\\windows"; }
  std::string CalibrationFolder() override { return "\\TWAIN\\CALIBRAT"; }
  void PlacePreviewWindow() override { ++placed; }
  void RefreshPreview() override { ++refreshed; }
  void RefreshPreviewAfterVariation() override { ++varied; }
  void RenderPreview() override { ++rendered; }
  void ClearPreview() override { ++cleared; }
  void SetEyedropperCursor(bool) override {}
  // The dialogs write the pick mode straight into this field; the tests expect 0 again once a
  // dialog has closed.
  uint16_t* EyedropperFlag() override { return &eyedropper; }
  uint16_t eyedropper = 0;
  void DrawOwnerButton(HWND, const DRAWITEMSTRUCT*) override {}
  void DrawColourSwatch(HWND, int id, COLORREF c) override {
    swatchId = id;
    swatch = c;
  }
  const uint8_t* WorkingToneTables() override { return tables; }
  uint8_t* ToneCurveMaps() override { return maps; }
  // Only records the curve; maps is not changed here but through the pointer handed out for it.
  void BuildToneCurveMaps(const ToneCurveRecord& r) override {
    ++mapsBuilt;
    mapsFrom = r;
  }
  int mapsBuilt = 0;
  ToneCurveRecord mapsFrom;
  ToneCurveRecord* CurrentToneCurve() override { return &current; }
  int32_t ToneCurveIndex() override { return toneIndex; }
  void SetToneCurveIndex(int32_t i) override { toneIndex = i; }
  // A copy is kept, so the list can still be examined after the dialog has gone.
  void CommitToneCurves(const std::vector<ToneCurveRecord>& list, int32_t index) override {
    committed = list;
    committedIndex = index;
    ++commits;
  }

  int32_t level = 3, bits = 24;
  std::vector<uint8_t> preview;
  int32_t positions[14] = {};
  int placed = 0, refreshed = 0, varied = 0, rendered = 0, cleared = 0, commits = 0;
  int swatchId = 0;
  COLORREF swatch = 0;
  HWND active = nullptr;
  uint8_t tables[3 * 256];
  // The master's map is number 3, so its output for input i is at 3 * 256 + i.
  uint8_t maps[4 * 256] = {};
  ToneCurveRecord current;
  int32_t toneIndex = 0;
  std::vector<ToneCurveRecord> committed;
  // -1 is no valid index, so a commit that never came cannot pass for one.
  int32_t committedIndex = -1;
};

std::string Text(HWND d, int id) {
  char buf[64] = {};
  GetDlgItemTextA(d, id, buf, sizeof buf);
  return buf;
}

// Types into an edit and leaves it, as the dialog sees it.
void Type(HWND d, int id, const char* text) {
  // Setting the text does not move the focus, so both focus notifications are sent by hand. The
  // typed value is taken when the edit loses the focus.
  SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, EN_SETFOCUS), reinterpret_cast<LPARAM>(GetDlgItem(d, id)));
  SetDlgItemTextA(d, id, text);
  SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(GetDlgItem(d, id)));
}

void Scroll(HWND d, int id, int code) {
  // A scroll bar control is identified by its handle in lParam. The thumb position in the high
  // word is 0, so this helper suits the line, page and end codes.
  SendMessageA(d, WM_HSCROLL, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(GetDlgItem(d, id)));
}

// The host is set before the reset because the slider ranges depend on its command level. A test
// that changes the level has to reset again. host is declared before s and so outlives the state
// pointing to it.
struct Fixture : ::testing::Test {
  void SetUp() override {
    s.host = &host;
    ResetImageControls(s, host.tables, host.maps);
  }
  FakeHost host;
  ControlsState s;
};

using ToolsDialog = Fixture;

// A main dialog stand-in with the three tool buttons.
struct MainButtons {
  // For a child window the menu argument carries the control id, which is how GetDlgItem finds the
  // three buttons. The window is never shown.
  MainButtons() {
    window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                             GetModuleHandle(nullptr), nullptr);
    for (int id : {941, 944, 947})
      CreateWindowExA(0, "BUTTON", "", WS_CHILD, 0, 0, 10, 10, window,
                      reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), GetModuleHandle(nullptr),
                      nullptr);
  }
  // Destroying the parent takes the buttons with it.
  ~MainButtons() { DestroyWindow(window); }
  HWND window;
};

struct MainHost : FakeHost {
  HWND MainDialog() override { return main; }
  HWND main = nullptr;
};

TEST(ToolDialogs, ClosedWhenTheirMainButtonIsDisabled) {
  MainHost host;
  MainButtons buttons;
  host.main = buttons.window;
  ControlsState s;
  s.host = &host;
  ResetImageControls(s, host.tables, host.maps);
  HWND tools = OpenToolsDialog(s, nullptr);
  HWND color = OpenColorDialog(s, nullptr);
  HWND tone = OpenToneDialog(s, nullptr, BuiltInToneCurves());
  ASSERT_TRUE(tools && color && tone);
  EXPECT_EQ(OpenToolsDialog(s, nullptr), tools);  // at most one of each
  // All three buttons are still enabled, so this call must close nothing.
  CloseDisabledToolDialogs(s);
  EXPECT_TRUE(IsWindow(tools) && IsWindow(color) && IsWindow(tone));
  // Button 944 belongs to the tone dialog alone. Its handle in the state has to become null as
  // well, or later calls would use a destroyed window.
  EnableWindow(GetDlgItem(buttons.window, 944), FALSE);
  CloseDisabledToolDialogs(s);
  EXPECT_FALSE(IsWindow(tone));
  EXPECT_EQ(s.tone, nullptr);
  EXPECT_TRUE(IsWindow(tools) && IsWindow(color));
  EnableWindow(GetDlgItem(buttons.window, 941), FALSE);
  EnableWindow(GetDlgItem(buttons.window, 947), FALSE);
  CloseDisabledToolDialogs(s);
  EXPECT_FALSE(IsWindow(tools) || IsWindow(color));
  EXPECT_EQ(s.tools, nullptr);
  EXPECT_EQ(s.color, nullptr);
}

// A calibration folder below a temporary "Windows folder".
struct CalibrationHost : FakeHost {
  // The folders are made parent first, since CreateDirectory adds one level at a time. The process
  // id in the name keeps simultaneous runs apart.
  CalibrationHost() {
    char tmp[MAX_PATH];
    GetTempPathA(sizeof tmp, tmp);
    // GetTempPath ends its result with a backslash, so the name is appended directly.
    windows = std::string(tmp) + "qvcal" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(windows.c_str(), nullptr);
    CreateDirectoryA((windows + "\\TWAIN").c_str(), nullptr);
    CreateDirectoryA((windows + "\\TWAIN\\CALIBRAT").c_str(), nullptr);
  }
  ~CalibrationHost() override {
    // RemoveDirectory takes only empty folders, so the files go first and then the folders from
    // the innermost outwards.
    for (const std::string& f : written) DeleteFileA(f.c_str());
    RemoveDirectoryA((windows + "\\TWAIN\\CALIBRAT").c_str());
    RemoveDirectoryA((windows + "\\TWAIN").c_str());
    RemoveDirectoryA(windows.c_str());
  }
  std::string WindowsFolder() override { return windows; }
  void Write(const char* file, const char* displayName, uint8_t blueMiddle) {
    std::vector<uint8_t> bytes(49 + 3 * 256, 0);
    std::memcpy(&bytes[16], displayName, std::strlen(displayName));
    // This is byte 128 of the third block. The first two blocks stay 0, so a level taken from the
    // wrong one would show as 0.
    bytes[49 + 2 * 256 + 128] = blueMiddle;
    const std::string path = windows + "\\TWAIN\\CALIBRAT\\" + file;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD done = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
    CloseHandle(h);
    // Remembered so that the destructor can delete the file and then remove the folder.
    written.push_back(path);
  }
  std::string windows;
  std::vector<std::string> written;
};

TEST(CalibrationFiles, ListedBesideTheBuiltInsAndTheScreenLevelRead) {
  CalibrationHost host;
  ControlsState s;
  s.host = &host;
  host.Write("screen.cal", "My Screen", 150);
  host.Write("PLOTTER.cal", "Plotter", 0);
  BuildCalibrationTable(s);
  ASSERT_EQ(s.calibrations.size(), 8u);
  EXPECT_STREQ(s.calibrations[1].displayName, "Screen");
  // The two files may be listed in either order, so they are searched for anywhere behind the six
  // built-ins.
  bool lower = false, plotter = false;
  for (size_t i = 6; i < s.calibrations.size(); ++i) {
    // Both comparisons have to hold for the same entry, because && binds tighter than |=.
    lower |= std::strcmp(s.calibrations[i].baseName, "screen") == 0 &&
             std::strcmp(s.calibrations[i].displayName, "My Screen") == 0;
    plotter |= std::strcmp(s.calibrations[i].displayName, "Plotter") == 0;
  }
  EXPECT_TRUE(lower);
  EXPECT_TRUE(plotter);
  // The built-in "Screen" reads SCREEN.cal, which this file system finds as
  // screen.cal: level 150, screen gamma 1.3.
  EXPECT_EQ(ReadCalibrationLevel(s, "Screen"), 0);
  EXPECT_EQ(s.screenCalibrationLevel, 150);
  // This leaves the stored level at 0, so the 150 found after ApplyScreenCalibration must come
  // from a fresh read of the screen file.
  EXPECT_EQ(ReadCalibrationLevel(s, "Plotter"), 0);
  EXPECT_EQ(s.screenCalibrationLevel, 0);
  // A readable screen calibration at level 2 or more leaves the curve maps.
  ApplyScreenCalibration(s);
  EXPECT_EQ(host.mapsBuilt, 0);
  EXPECT_EQ(s.screenCalibrationLevel, 150);
  host.level = 1;  // below level 2 only the built-ins, by display name
  BuildCalibrationTable(s);
  EXPECT_EQ(s.calibrations.size(), 6u);
  // ... and the maps are rebuilt from an identity curve showing the master.
  ApplyScreenCalibration(s);
  ASSERT_EQ(host.mapsBuilt, 1);
  // 443 is the id of the master's radio button in the tone dialog; the record keeps the shown
  // channel as that id.
  EXPECT_EQ(host.mapsFrom.values[24], 443);
  // Channels 0 to 2 are the colours and 3 is the master. A curve is an identity when each of its
  // five outputs equals its input.
  for (int ch = 0; ch < 4; ++ch)
    for (int p = 0; p < 5; ++p) EXPECT_EQ(ToneOutput(host.mapsFrom, ch, p), kTonePointInputs[p]);
}

TEST_F(ToolsDialog, ShowsTheTableAndCouplesExposureWithHighlight) {
  HWND d = OpenToolsDialog(s, nullptr);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(host.active, d);
  // An edit has the id of its scroll bar plus 1, so 221 shows the highlight of slider 220.
  EXPECT_EQ(Text(d, 221), "245");
  int lo = 0, hi = 0;
  GetScrollRange(GetDlgItem(d, 200), SB_CTL, &lo, &hi);
  EXPECT_EQ(lo, -10);
  EXPECT_EQ(hi, 20);
  // A colour type at level 3: threshold off, the rest on.
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 251)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 211)));

  Type(d, 201, "15");
  // The slider holds ten times the exposure, so 15 means 1.5.
  EXPECT_EQ(s.sliders.e[0].current, 15);
  EXPECT_EQ(s.sliders.e[2].current, 87);  // 255 x 2^(-1.55772) = 86.6
  EXPECT_EQ(Text(d, 221), "87");
  EXPECT_EQ(GetScrollPos(GetDlgItem(d, 220), SB_CTL), 87);
  // Two sliders moved, but one typed change asks for one refresh.
  EXPECT_EQ(host.varied, 1);

  Type(d, 221, "600");  // limited to 490, exposure follows to -1.0
  EXPECT_EQ(Text(d, 221), "490");
  // -0.05772 - log2(490 / 255) is a hair below -1.0. The limit makes it exactly -1.0, and ten
  // times that is -10.
  EXPECT_EQ(s.sliders.e[0].current, -10);
  EXPECT_EQ(Text(d, 201), "-10");

  Type(d, 211, "abc");  // 0 lies outside 50..500: the value in force is shown
  EXPECT_EQ(Text(d, 211), "100");
  EXPECT_EQ(s.sliders.e[1].current, 100);
  // Still 2: text that is no number changes no value and asks for no refresh.
  EXPECT_EQ(host.varied, 2);

  Scroll(d, 210, SB_LINEDOWN);
  // One line step of the gamma slider is 17, so 100 becomes 117.
  EXPECT_EQ(s.sliders.e[1].current, 117);
  EXPECT_EQ(Text(d, 211), "117");
  Scroll(d, 210, SB_ENDSCROLL);
  // The step and the end of the scroll together ask for one placement and one more refresh.
  EXPECT_EQ(host.placed, 1);
  EXPECT_EQ(host.varied, 3);

  // Cancel puts the opening values back and closes; the position is kept.
  SetWindowPos(d, nullptr, 100, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
  EXPECT_FALSE(IsWindow(d));
  EXPECT_EQ(s.tools, nullptr);
  // Exposure, gamma and highlight all return to their opening values, including those that had
  // moved only through the coupling.
  EXPECT_EQ(s.sliders.e[0].current, 0);
  EXPECT_EQ(s.sliders.e[1].current, 100);
  EXPECT_EQ(s.sliders.e[2].current, 245);
  EXPECT_EQ(host.active, nullptr);
  // Elements 8 and 9 hold the left and top of this dialog.
  EXPECT_EQ(host.positions[8], 100);
  EXPECT_EQ(host.positions[9], 120);
}

TEST_F(ToolsDialog, OkKeepsValuesAndLevelOneLimitsTheSliders) {
  host.level = 1;
  // The fixture has already reset at level 3, so the narrower exposure range takes effect only
  // after a second reset.
  ResetImageControls(s, host.tables, host.maps);
  HWND d = OpenToolsDialog(s, nullptr);
  ASSERT_NE(d, nullptr);
  int lo = 0, hi = 0;
  GetScrollRange(GetDlgItem(d, 200), SB_CTL, &lo, &hi);
  EXPECT_EQ(lo, -3);
  EXPECT_EQ(hi, 3);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 211)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 221)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 436)));
  Type(d, 201, "9");
  // 9 is above the level 1 maximum and ends at 3, an exposure of 0.3.
  EXPECT_EQ(s.sliders.e[0].current, 3);
  SendMessageA(d, WM_CLOSE, 0, 0);  // acts as OK
  EXPECT_FALSE(IsWindow(d));
  EXPECT_EQ(s.sliders.e[0].current, 3);
}

// A 4 x 3 preview, every pixel blue 40, green 128, red 255.
std::vector<uint8_t> Preview() {
  // Four pixels take exactly 12 bytes, so the rows need no padding and the pixels lie back to
  // back.
  const int w = 4, h = 3, stride = 12;
  std::vector<uint8_t> d(40 + stride * h, 0);
  d[0] = 40;
  d[4] = w;
  d[8] = h;
  d[12] = 1;
  d[14] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &d[40 + y * stride + 3 * x];
      p[0] = 40;
      p[1] = 128;
      p[2] = 255;
    }
  return d;
}

using ColorDialog = Fixture;

TEST_F(ColorDialog, TypedValuesAndTheGreyBalancePick) {
  host.preview = Preview();
  for (int i = 0; i < 256; ++i) host.tables[i] = static_cast<uint8_t>(255 - i);  // red inverted
  HWND d = OpenColorDialog(s, nullptr);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 260)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 261)));  // until a grey pick
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 271)));
  // The edit is still disabled, but Type sends its messages to the dialog itself, so the upper
  // limit of 100 can be tested already.
  Type(d, 261, "150");
  EXPECT_EQ(s.sliders.e[5].current, 100);
  EXPECT_EQ(Text(d, 261), "100");
  Type(d, 271, "xyz");  // the value in force comes back
  EXPECT_EQ(Text(d, 271), "0");
  Type(d, 271, "-40");
  EXPECT_EQ(s.sliders.e[6].current, -40);
  EXPECT_EQ(GetScrollPos(GetDlgItem(d, 270), SB_CTL), -40);

  SendMessageA(d, WM_COMMAND, IDC_COLOR_GREY_PICK, 0);
  EXPECT_EQ(host.eyedropper, kPickGreyBalance);
  // A pick in column 0 or row 0 is sampled as black, so the test picks at 1, 1.
  PickColour(s, 1, 1);
  // The colour is packed with blue in the high byte and red in the low one, the same layout as a
  // COLORREF.
  EXPECT_EQ(s.colour.greyBalanceColour, 40 * 65536 + 128 * 256 + 255);
  // The balances are distances in log2 from green's 128: red 255 gives 0.994, blue 40 gives
  // -1.678.
  EXPECT_NEAR(s.colour.greyBalance[0], std::log2(255.0 / 128), 1e-3);
  EXPECT_NEAR(s.colour.greyBalance[2], std::log2(40.0 / 128), 1e-3);
  EXPECT_EQ(host.rendered, 1);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 261)));
  EXPECT_EQ(host.swatchId, 433);
  // Red 255 becomes 255 - 255 = 0, while green and blue pass through identity tables. The swatch
  // thus shows the colour after the working tables, not the raw pixel.
  EXPECT_EQ(host.swatch, RGB(0, 128, 40));  // red through the inverted table

  // Cancel restores the grey balance and the sliders.
  SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
  EXPECT_FALSE(IsWindow(d));
  // The pick had moved this away from 0, so Cancel has to cover the colour state besides the
  // sliders.
  EXPECT_EQ(s.colour.greyBalance[0], 0.0f);
  EXPECT_EQ(s.sliders.e[6].current, 0);
  EXPECT_EQ(host.eyedropper, 0);
  EXPECT_GE(host.cleared, 1);
}

TEST_F(ColorDialog, HighlightPickFromTheToolsDialogKeepsTheGamma) {
  // Green 200 everywhere.
  host.preview = Preview();
  // Pixel data starts at 40 and green is the second byte of each pixel. A plain step of 3 works
  // because the rows have no padding.
  for (size_t i = 40; i < host.preview.size(); i += 3) host.preview[i + 1] = 200;
  HWND d = OpenToolsDialog(s, nullptr);
  ASSERT_NE(d, nullptr);
  // 57 differs from the default of 100, so finding it again after the pick shows that gamma was
  // neither changed nor reset.
  s.sliders.e[1].current = 57;
  SendMessageA(d, WM_COMMAND, IDC_TOOLS_HIGHLIGHT_PICK, 0);
  EXPECT_EQ(host.eyedropper, kPickHighlight);
  PickColour(s, 2, 1);
  EXPECT_EQ(s.sliders.e[2].current, 200);
  // Ten times 0.293 is 2.93, which truncates to 2.
  EXPECT_EQ(s.sliders.e[0].current, 2);  // exposure 0.293
  EXPECT_EQ(s.sliders.e[1].current, 57);
  EXPECT_EQ(Text(d, 221), "200");
  EXPECT_EQ(host.refreshed, 1);
  SendMessageA(d, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(host.eyedropper, 0);
}

TEST_F(ColorDialog, AutoExposureFillsTheOpenToolsDialog) {
  HWND d = OpenToolsDialog(s, nullptr);
  ASSERT_NE(d, nullptr);
  // The host returns no preview block, so neither postFit nor the edits may change.
  AutoExposure(s, d, false);  // no preview image: nothing happens
  EXPECT_EQ(s.postFit, 0);
  EXPECT_EQ(Text(d, 221), "245");
  host.preview = Preview();
  AutoExposure(s, d, false);
  EXPECT_EQ(s.postFit, 1);
  // The levels depend on the measurement, so the edits are compared with the table and not with
  // fixed numbers.
  EXPECT_EQ(Text(d, 221), std::to_string(s.sliders.e[2].current));
  EXPECT_EQ(Text(d, 211), std::to_string(s.sliders.e[1].current));
  EXPECT_EQ(GetScrollPos(GetDlgItem(d, 230), SB_CTL), s.sliders.e[3].current);
  EXPECT_EQ(s.sliders.e[2].previous, s.sliders.e[2].current);
  EXPECT_EQ(host.refreshed, 0);  // no preview window to refresh
  SendMessageA(d, WM_COMMAND, IDOK, 0);
}

// Answers the next message box with `answer` from a CBT hook, keeping its
// text.
struct MessageBoxAnswer {
  // A message box runs its own loop inside the call under test, so the test cannot act while it is
  // open; a hook on this thread can. Proc is static and finds its object through current, which is
  // set before the hook goes in. At most one such object may exist at a time.
  explicit MessageBoxAnswer(int answer) {
    current = this;
    this->answer = answer;
    hook = SetWindowsHookExA(WH_CBT, Proc, nullptr, GetCurrentThreadId());
  }
  ~MessageBoxAnswer() {
    // The hook goes first, so no later activation reaches Proc on behalf of an object that is
    // gone.
    UnhookWindowsHookEx(hook);
    current = nullptr;
  }
  static LRESULT CALLBACK Proc(int code, WPARAM w, LPARAM l) {
    if (code == HCBT_ACTIVATE && current) {
      HWND box = reinterpret_cast<HWND>(w);
      char cls[16] = {};
      GetClassNameA(box, cls, sizeof cls);
      // A message box has the button of its answer; the dialogs under test
      // have no IDNO button.
      if (std::strcmp(cls, "#32770") == 0 && GetDlgItem(box, IDNO)) {
        char text[256] = {};
        // 0xFFFF is the id that a message box gives its text.
        GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        current->text = text;
        ++current->shown;
        // Posted and not sent: the box is only being activated here, and the answer should be
        // handled once its own loop runs.
        PostMessageA(box, WM_COMMAND, current->answer, 0);
      }
    }
    // Passing the call on lets other hooks see it and the activation go ahead.
    return CallNextHookEx(nullptr, code, w, l);
  }
  static MessageBoxAnswer* current;
  HHOOK hook;
  int answer;
  int shown = 0;
  std::string text;
};
MessageBoxAnswer* MessageBoxAnswer::current = nullptr;

using ToneDialog = Fixture;

// The built-ins and two user curves.
std::vector<ToneCurveRecord> WithUserCurves() {
  // The six built-ins take indexes 0 to 5, so "Mine" becomes 6 and "Other" 7.
  std::vector<ToneCurveRecord> list = BuiltInToneCurves();
  for (const char* name : {"Mine", "Other"}) {
    ToneCurveRecord r = list[0];
    // Clearing the whole field leaves no remains of the built-in's name behind a shorter one.
    std::memset(r.name, 0, sizeof r.name);
    std::strcpy(r.name, name);
    // Only the name and the master's middle output differ from the first built-in: 100 for "Mine",
    // 160 for "Other".
    ToneOutput(r, 3, 2) = name[0] == 'M' ? 100 : 160;
    list.push_back(r);
  }
  return list;
}

TEST_F(ToneDialog, DraggingTheLinearMidpointMakesAUserDefinedCurve) {
  HWND d = OpenToneDialog(s, nullptr, BuiltInToneCurves());
  ASSERT_NE(d, nullptr);
  RECT g;
  GetWindowRect(GetDlgItem(d, 414), &g);
  // GetWindowRect gives screen coordinates, but the mouse messages below go to the dialog and
  // carry its client coordinates. The rectangle is mapped as two points.
  MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&g), 2);
  const int w = g.right - g.left, h = g.bottom - g.top;
  // The midpoint (128, 128) of the linear master curve.
  const int x = g.left + w * 128 / 255, y = g.top + (255 - 128) * h / 255;
  SendMessageA(d, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  EXPECT_TRUE(s.toneDragging);
  EXPECT_EQ(s.toneDragPoint, 2);
  const int top = g.top + h / 4;  // 255 - (h / 4) x 255 / h
  SendMessageA(d, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, top));
  SendMessageA(d, WM_LBUTTONUP, 0, MAKELPARAM(x, top));
  EXPECT_FALSE(s.toneDragging);
  // The expected value uses the same integer steps as a pixel position: with h = 100, 25 * 255 /
  // 100 = 63 and the output is 192.
  EXPECT_EQ(ToneOutput(host.current, 3, 2), 255 - (h / 4) * 255 / h);
  EXPECT_EQ(Text(d, 530), "User Defined");
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 500)));
  // Delete stays off because an edited curve is not an entry of the list until it is saved.
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 510)));
  EXPECT_GE(host.refreshed, 1);
  // A press beside every point starts no drag.
  SendMessageA(d, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(g.left + w / 2, g.bottom - 2));
  EXPECT_FALSE(s.toneDragging);
  SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
}

TEST_F(ToneDialog, SavingOverAUserCurveAsksAndNoKeepsEverything) {
  host.toneIndex = 6;
  const std::vector<ToneCurveRecord> list = WithUserCurves();
  HWND d = OpenToneDialog(s, nullptr, list);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(Text(d, 530), "Mine");
  EXPECT_EQ(Text(d, 446), "100");
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 510)));
  // The edit changes the working curve only; the stored "Mine" and "Other" are untouched until a
  // save.
  Type(d, 446, "90");
  SetDlgItemTextA(d, 530, "Other");
  {
    // The block limits the hook to this one save, so the next one can be answered differently.
    MessageBoxAnswer no(IDNO);
    SendMessageA(d, WM_COMMAND, IDC_TONE_SAVE, 0);
    EXPECT_EQ(no.shown, 1);
    EXPECT_EQ(no.text, "The Tone Correction \"Other\" already exists,\n do you want to replace it?");
  }
  // After No the stored curve still has 160 and the list its 8 entries. The working curve keeps
  // its 90, so the same save can be tried again.
  EXPECT_EQ(ToneOutput(s.toneEditor.entries[7], 3, 2), 160);
  EXPECT_EQ(s.toneEditor.entries.size(), 8u);
  EXPECT_EQ(ToneOutput(host.current, 3, 2), 90);
  {
    MessageBoxAnswer yes(IDYES);
    SendMessageA(d, WM_COMMAND, IDC_TONE_SAVE, 0);
    EXPECT_EQ(yes.shown, 1);
  }
  // After Yes the entry is replaced in place, not appended, and the selection moves to it from
  // "Mine".
  EXPECT_EQ(ToneOutput(s.toneEditor.entries[7], 3, 2), 90);
  EXPECT_EQ(s.toneEditor.selected, 7);
  SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
  // Saving changes the dialog's own list; after Cancel none of it has reached the host.
  EXPECT_EQ(host.commits, 0);
}

TEST_F(ToneDialog, DeletingTheLastUserCurveSelectsTheOneBefore) {
  host.toneIndex = 7;
  HWND d = OpenToneDialog(s, nullptr, WithUserCurves());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(Text(d, 530), "Other");
  {
    MessageBoxAnswer yes(IDYES);
    SendMessageA(d, WM_COMMAND, IDC_TONE_DELETE, 0);
    EXPECT_EQ(yes.text, "Are you sure you want to delete?");
  }
  EXPECT_EQ(s.toneEditor.entries.size(), 7u);
  // Index 7 no longer exists in a list of 7, so the selection drops to 6 and the working curve
  // becomes that of "Mine".
  EXPECT_EQ(s.toneEditor.selected, 6);
  EXPECT_EQ(Text(d, 530), "Mine");
  EXPECT_EQ(ToneOutput(host.current, 3, 2), 100);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 510)));
  // The built-ins stay: deleting "Mine" leaves index 5 selected and Delete off.
  {
    MessageBoxAnswer yes(IDYES);
    SendMessageA(d, WM_COMMAND, IDC_TONE_DELETE, 0);
  }
  EXPECT_EQ(s.toneEditor.selected, 5);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 510)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 500)));
  SendMessageA(d, WM_COMMAND, IDOK, 0);
  ASSERT_EQ(host.commits, 1);
  // Both deletions reach the host in one commit, which leaves just the six built-ins with the last
  // of them selected.
  EXPECT_EQ(host.committed.size(), 6u);
  EXPECT_EQ(host.committedIndex, 5);
}

// The centre pixel (0xRRGGBB) of a 16 x 16 icon of this program.
uint32_t IconCentre(const char* name) {
  HICON icon =
      static_cast<HICON>(LoadImageA(GetModuleHandle(nullptr), name, IMAGE_ICON, 16, 16, 0));
  // A failed load gives a value above 0xFFFFFF, which no pixel result can equal.
  if (!icon) return 0xFFFFFFFFu;
  ICONINFO info{};
  uint32_t pixels[16 * 16] = {};
  if (GetIconInfo(icon, &info)) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = 16;
    // A negative height asks for top-down rows, so row 8 is counted from the top.
    bi.bmiHeader.biHeight = -16;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    HDC dc = GetDC(nullptr);
    GetDIBits(dc, info.hbmColor, 0, 16, pixels, &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    // GetIconInfo hands out copies of both bitmaps, which the caller has to delete apart from the
    // icon.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
  }
  DestroyIcon(icon);
  // Row 8, column 8. The mask drops the fourth byte, and blue, green, red in memory read as
  // 0xRRGGBB.
  return pixels[8 * 16 + 8] & 0xFFFFFF;
}

// Another script's icon linked with the library's: each icon keeps its own
// picture (the master's grey ramp is 8 x 17 = 136 at column 8).
TEST(ChannelIcons, KeepTheirPicturesNextToAnotherScriptsIcon) {
  const struct {
    const char* name;
    uint32_t centre;
  } cases[] = {{"MASTERC", 0x888888}, {"REDC", 0xFF0000}, {"GREENC", 0x00FF00},
               {"BLUEC", 0x0000FF}, {"OTHERICON", 0xFFFF00}};
  for (const auto& c : cases) EXPECT_EQ(IconCentre(c.name), c.centre) << c.name;
}

TEST_F(ToneDialog, TypedOutputsMarkTheCurveUserDefined) {
  HWND d = OpenToneDialog(s, nullptr, BuiltInToneCurves());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(Text(d, 530), "Linear");
  // Edits 444 to 448 hold the five outputs of the shown channel, from the shadow end to the
  // highlight end.
  EXPECT_EQ(Text(d, 444), "8");
  EXPECT_EQ(Text(d, 448), "245");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 500)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 510)));
  EXPECT_EQ(IsDlgButtonChecked(d, 443), BST_CHECKED);
  for (const char* icon : {"MASTERC", "REDC", "GREENC", "BLUEC"})
    EXPECT_NE(LoadIconA(GetModuleHandle(nullptr), icon), nullptr) << icon;

  Type(d, 448, "300");
  // 300 is limited to 255, the largest output, and both the curve and the edit take the limited
  // number.
  EXPECT_EQ(ToneOutput(host.current, 3, 4), 255);
  EXPECT_EQ(Text(d, 448), "255");
  EXPECT_EQ(Text(d, 530), "User Defined");
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 500)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 510)));
  EXPECT_EQ(host.maps[3 * 256 + 245], 255);  // the master map follows

  Type(d, 446, "abc");
  // The edit falls back to 0 while the curve keeps its 128, so text and value differ here on
  // purpose of the check.
  EXPECT_EQ(Text(d, 446), "0");
  EXPECT_EQ(ToneOutput(host.current, 3, 2), 128);

  SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
  EXPECT_FALSE(IsWindow(d));
  EXPECT_EQ(host.commits, 0);
  EXPECT_EQ(ToneOutput(host.current, 3, 4), 245);  // the backup is back
}

TEST_F(ToneDialog, GreyTypesOfferOnlyTheMaster) {
  host.bits = 8;
  HWND d = OpenToneDialog(s, nullptr, BuiltInToneCurves());
  ASSERT_NE(d, nullptr);
  // 440 to 442 are the buttons of the three colour channels, which an 8-bit image has no use for.
  for (int id = 440; id <= 442; ++id) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, id))) << id;
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 443)));
  SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
}

TEST_F(ToneDialog, SaveUnderANewNameThenOkCommits) {
  HWND d = OpenToneDialog(s, nullptr, BuiltInToneCurves());
  ASSERT_NE(d, nullptr);
  // With only the end points taking part, moving the shadow point refits the
  // middle ones along the line through (8, 40) and (245, 245).
  for (int id = 613; id <= 615; ++id)
    if (IsDlgButtonChecked(d, id) == BST_CHECKED) SendMessageA(d, WM_COMMAND, id, 0);
  // 14 is bits 1 to 3, one for each middle point.
  EXPECT_EQ(ToneMask(host.current, 3) & 14, 0);
  Type(d, 444, "40");
  // The line rises 205 over 237, so at 128 it gives 40 + 120 x 205 / 237 = 143.8, rounded to 144.
  EXPECT_EQ(ToneOutput(host.current, 3, 2), 144);
  SetDlgItemTextA(d, 530, "Mine");
  SendMessageA(d, WM_COMMAND, IDC_TONE_SAVE, 0);
  // The name is new, so the curve is appended behind the six built-ins without a question and gets
  // index 6.
  EXPECT_EQ(s.toneEditor.entries.size(), 7u);
  EXPECT_EQ(s.toneEditor.selected, 6);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 510)));
  SendMessageA(d, WM_COMMAND, IDOK, 0);
  EXPECT_FALSE(IsWindow(d));
  ASSERT_EQ(host.commits, 1);
  ASSERT_EQ(host.committed.size(), 7u);
  EXPECT_STREQ(host.committed[6].name, "Mine");
  EXPECT_EQ(ToneOutput(host.committed[6], 3, 0), 40);
  EXPECT_EQ(host.committedIndex, 6);
  // The index is also set on the host itself, apart from the one passed with the commit.
  EXPECT_EQ(host.toneIndex, 6);
}

TEST_F(ToneDialog, CancelAfterSavingDropsTheNewCurve) {
  HWND d = OpenToneDialog(s, nullptr, BuiltInToneCurves());
  ASSERT_NE(d, nullptr);
  Type(d, 446, "150");
  SetDlgItemTextA(d, 530, "Brighter");
  SendMessageA(d, WM_COMMAND, IDC_TONE_SAVE, 0);
  // The new curve is in the dialog's list at this point, so Cancel has something to drop.
  EXPECT_EQ(s.toneEditor.entries.size(), 7u);
  SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(host.commits, 0);
  // The working curve goes back to the linear 128 and the dialog's list is emptied.
  EXPECT_EQ(ToneOutput(host.current, 3, 2), 128);
  EXPECT_TRUE(s.toneEditor.entries.empty());
}

}  // namespace
}  // namespace qv
