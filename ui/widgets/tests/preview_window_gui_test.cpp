// The preview window and the owner-drawn buttons, created for real in a test
// main window and driven with messages: the selection, the marquees, the
// messages posted to the dialog, the locks and the pixels drawn.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win32_owner_button.h"
#include "win32_preview_window.h"
#include "win32_size_fields.h"

namespace qv {
namespace {

// Stands in for the three host interfaces at once, so the preview window, the owner-drawn buttons
// and the size fields work on the same geometry, marquee list and band, as they would in the real
// dialog. Callbacks mostly just count; the flags and values are inputs that a test sets before it
// drives the windows.
struct FakeHost : PreviewWindowHost, OwnerDrawHost, SizeFieldsHost {
  PreviewGeometry g;
  MarqueeList marquees;
  RubberBand band;
  int dirtyMarks = 0, cleanRefreshes = 0, scaleRanges = 0, snapshotsApplied = 0;
  // Starts at -1 so that a test can tell "not called yet" from the last value passed, 0 for off
  // and 1 for on.
  int sizeLocks = -1;
  bool hasImage = false, feeder = false, grey = false, zoomMode = false;
  UiRect zoomSource;

  // Counts and does nothing else: a mark made by the preview window does not reach a SizeFields
  // object, which has to be marked through its own MarkSizesDirty.
  void MarkSizesDirty() override { ++dirtyMarks; }
  void CaptureSnapshot(uint8_t out[kSnapshotBytes]) override {
    for (size_t i = 0; i < kSnapshotBytes; ++i) out[i] = 0;
  }
  void ApplySnapshotFrom(const uint8_t*) override { ++snapshotsApplied; }
  bool HasPreviewImage() override { return hasImage; }
  void RefreshPreview() override {}
  void UpdateScaleRange() override { ++scaleRanges; }
  void EyedropperPick(HWND, POINT) override {}
  bool FeederSource() override { return feeder; }
  bool ZoomMode() override { return zoomMode; }
  UiRect ZoomSourceRect10() override { return zoomSource; }

  HINSTANCE Module() override { return GetModuleHandleA(nullptr); }
  PreviewGeometry* Geometry() override { return &g; }
  void SetSizeLocks(bool on) override { sizeLocks = on ? 1 : 0; }
  void RefreshSizeFieldsClean() override { ++cleanRefreshes; }
  bool GreyImageType() override { return grey; }
  HWND ToolsDialog() override { return nullptr; }

  // Size fields.
  HWND mainDialog = nullptr, previewWindow = nullptr;
  ScanRecord record = {};
  int32_t units = 0;
  HWND MainDialog() override { return mainDialog; }
  HWND PreviewWindow() override { return previewWindow; }
  MarqueeList* Marquees() override { return &marquees; }
  RubberBand* Band() override { return &band; }
  ScanRecord* Record() override { return &record; }
  int32_t* Units() override { return &units; }
  bool SimpleDialog() override { return false; }
  uint32_t BitsPerPixel() override { return 24; }
  // Not the resolution behind the sizes checked below, which follow g.resolution: 1.00 x 2.00 inch
  // at 100 dpi and 24 bits is 100 x 200 x 3 = 60000 bytes, where 300 dpi would give 540000.
  uint32_t DestinationResolution() override { return 300; }
  char DecimalSeparator() override { return '.'; }
  char Language() override { return 'A'; }
  HWND ColorDialog() override { return nullptr; }
};

// Window procedures are plain functions without an object, so they reach the current test's host
// and preview window through these globals. SetUp fills them and TearDown clears them.
FakeHost* g_host = nullptr;
PreviewWindow* g_preview = nullptr;
int g_deleteCommands = 0;

// Falls back to the default procedure while no preview window object is set, so a message outside
// a test's SetUp and TearDown does not go through a null pointer.
LRESULT CALLBACK PreviewStub(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (g_preview == nullptr) return DefWindowProcA(w, m, wp, lp);
  return g_preview->WindowProc(w, m, wp, lp);
}

// Plays the main dialog. An owner-drawn button sends WM_DRAWITEM to its parent, so this is the
// path by which DrawOwnerButton runs in these tests. The window outlives each test, hence the
// check for a null host.
LRESULT CALLBACK MainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_DRAWITEM && g_host != nullptr) {
    DrawOwnerButton(g_host, w, reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
    return TRUE;
  }
  // The low word of wParam is the command id. The command is only counted, so the marquee it
  // refers to stays in the list.
  if (m == WM_COMMAND && LOWORD(wp) == kIdDeleteMarquee) ++g_deleteCommands;
  return DefWindowProcA(w, m, wp, lp);
}

// For a child window the menu argument of CreateWindowExA carries the control id; the cast through
// INT_PTR widens the int to pointer size first.
HWND Child(HWND parent, const char* cls, DWORD style, int id, int x, int y, int w, int h) {
  return CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                         GetModuleHandleA(nullptr), nullptr);
}

// Packs client coordinates as mouse messages carry them. The WORD casts keep the low 16 bits, so a
// negative coordinate such as -1 travels as 0xFFFF and does not spill into the other half.
LPARAM Pt(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

class PreviewWindowTest : public testing::Test {
 protected:
  // One main window for the whole suite: showing and destroying top-level
  // windows is what costs under Wine.
  static void SetUpTestSuite() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = MainProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    wc.lpszClassName = "QvTestMain";
    RegisterClassA(&wc);
    main_ = CreateWindowExA(0, "QvTestMain", "ORVEX Quiral Scan FB",
                            WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 0, 0, 600, 560, nullptr,
                            nullptr, GetModuleHandleA(nullptr), nullptr);
    // One pixel larger on each side than the 300 x 400 preview that is laid over it.
    Child(main_, "STATIC", SS_BLACKFRAME, kPreviewFrameId, 10, 10, 302, 402);
    Child(main_, "STATIC", 0, 188, 10, 420, 300, 20);
    Child(main_, "BUTTON", BS_PUSHBUTTON | WS_DISABLED, kSettingsButtonId, 330, 10, 60, 20);
    Child(main_, "BUTTON", BS_PUSHBUTTON, kZoomButtonId, 330, 40, 60, 20);
    Child(main_, "BUTTON", BS_OWNERDRAW, kSizeLockButtonId, 330, 70, 21, 21);
    Child(main_, "BUTTON", BS_OWNERDRAW, 171, 330, 100, 16, 16);
    Child(main_, "SCROLLBAR", SBS_HORZ, 141, 330, 130, 100, 16);
    Child(main_, "EDIT", 0, 142, 330, 150, 60, 20);
    Child(main_, "EDIT", 0, 131, 330, 180, 60, 20);
    Child(main_, "EDIT", 0, 136, 330, 210, 60, 20);
    // A scroll bar control limits its position to its range, so the range must reach 200 for the
    // scale test to read that position back.
    SetScrollRange(GetDlgItem(main_, 141), SB_CTL, 1, 200, FALSE);
    Child(main_, "EDIT", 0, 191, 400, 180, 60, 20);
    Child(main_, "EDIT", 0, 192, 400, 210, 60, 20);
    // The tests pick units by index, so the order of the strings matters: 0 is inches, 1 pixels, 2
    // cm. The height of 100 includes the drop-down list.
    HWND units = Child(main_, "COMBOBOX", CBS_DROPDOWNLIST, kUnitsComboId, 400, 240, 80, 100);
    for (const char* u : {"inches", "pixels", "cm"})
      SendMessageA(units, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u));
    Child(main_, "COMBOBOX", CBS_DROPDOWN, kResolutionComboId, 400, 270, 80, 100);
    Child(main_, "STATIC", 0, kImageSizeTextId, 400, 300, 120, 20);
    Child(main_, "STATIC", 0, kUnitsNameId, 400, 330, 80, 20);
  }
  static void TearDownTestSuite() {
    DestroyWindow(main_);
    main_ = nullptr;
  }

  // The fixture object, and host_ with it, is new for each test, but the main window and its
  // controls are shared. Whatever a test may have left in them is therefore reset here: texts, the
  // selected unit, the read-only styles and the settings button.
  void SetUp() override {
    // A failed assertion here skips the test body but not TearDown, which for that reason checks
    // preview_ for null.
    ASSERT_NE(main_, nullptr);
    g_host = &host_;
    g_deleteCommands = 0;
    EnableWindow(GetDlgItem(main_, kSettingsButtonId), FALSE);
    for (int id : {131, 136, 191, 192, kScaleEditId, kResolutionComboId, kImageSizeTextId})
      SetDlgItemTextA(main_, id, "");
    SendDlgItemMessageA(main_, kUnitsComboId, CB_SETCURSEL, 0, 0);
    host_.mainDialog = main_;
    SendDlgItemMessageA(main_, 131, EM_SETREADONLY, FALSE, 0);
    SendDlgItemMessageA(main_, 136, EM_SETREADONLY, FALSE, 0);

    // A 3.00 x 4.00 inch view as a 300 x 400 preview: one pixel per 1/100 inch.
    PreviewGeometry& g = host_.g;
    g.fullWidth = 300;
    g.fullHeight = 400;
    g.previewWidth = 300;
    g.previewHeight = 400;
    g.paintWidth = 300;
    g.paintHeight = 400;
    g.viewWidth = 300;
    g.viewHeight = 400;
    g.minResolution = 50;
    g.maxResolution = 600;
    g.resolution = 100;
    // Uses the same extents as the geometry above, so marquee and preview coordinates coincide.
    // This is why the tests can expect a marquee's viewRect to equal the selection number for
    // number.
    host_.marquees.SetTransform(0, 0, 300, 400, 300, 400, 300, 400, 300, 400);

    preview_ = new PreviewWindow(GetModuleHandleA(nullptr), &g, &host_.marquees, &host_.band, &host_);
    // Must be set before the window is created: CreateWindowEx already sends messages to the
    // window procedure, and without the pointer PreviewStub would give them to the default one.
    g_preview = preview_;
    ASSERT_TRUE(preview_->RegisterPreviewClass(PreviewStub));
    ASSERT_TRUE(preview_->CreatePreviewWindow(main_));
    host_.previewWindow = preview_->window();
    // Takes away what creation has posted, so the counts in a test start from zero.
    Drain();
  }

  // The order matters. The window goes first, while g_preview still leads its last messages to the
  // object; then the class, which cannot be unregistered while a window of it exists; then the
  // pointer is cleared before the object is deleted. Capture and cursor clipping are released in
  // case a test stopped in the middle of a drag.
  void TearDown() override {
    ReleaseCapture();
    ClipCursor(nullptr);
    if (preview_ != nullptr) {
      preview_->DestroyPreviewWindow();
      preview_->UnregisterPreviewClass();
    }
    g_preview = nullptr;
    delete preview_;
    g_host = nullptr;
  }

  // The private messages posted to the main window since the last call.
  std::vector<MSG> Drain() {
    std::vector<MSG> got;
    MSG msg;
    // Reads the whole thread queue, so paint and other messages are still dispatched on the way.
    // The two private messages are collected and not dispatched: a test that wants their effect
    // has to apply it itself, as the typed width test does with ApplyEditedSize.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.hwnd == main_ && (msg.message == kWmAreaChanged || msg.message == kWmSizeFields))
        got.push_back(msg);
      else
        DispatchMessageA(&msg);
    }
    return got;
  }

  int CountPosted(const std::vector<MSG>& v, UINT message) {
    int n = 0;
    for (const MSG& m : v) n += m.message == message;
    return n;
  }

  // Sets the cursor state by hand, since no mouse move comes before the press to work it out.
  // SendMessageA returns after the message has been handled, so direct effects can be checked at
  // once, while posted ones wait for Drain.
  void Click(int32_t state, POINT a) {
    preview_->mouse().cursorState = state;
    SendMessageA(preview_->window(), WM_LBUTTONDOWN, MK_LBUTTON, Pt(a.x, a.y));
    SendMessageA(preview_->window(), WM_LBUTTONUP, 0, Pt(a.x, a.y));
  }

  // A drag with the given cursor state from a to b.
  void Drag(int32_t state, POINT a, POINT b, WPARAM keys = MK_LBUTTON) {
    HWND w = preview_->window();
    preview_->mouse().cursorState = state;
    SendMessageA(w, WM_LBUTTONDOWN, keys, Pt(a.x, a.y));
    SendMessageA(w, WM_MOUSEMOVE, keys, Pt(b.x, b.y));
    SendMessageA(w, WM_LBUTTONUP, 0, Pt(b.x, b.y));
  }

  // Reads from the visible window in client coordinates; a point that is covered or clipped gives
  // CLR_INVALID and not the drawn colour.
  COLORREF PixelAt(int x, int y) {
    HDC dc = GetDC(preview_->window());
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(preview_->window(), dc);
    return c;
  }

  FakeHost host_;
  PreviewWindow* preview_ = nullptr;
  static HWND main_;
};

HWND PreviewWindowTest::main_ = nullptr;

TEST_F(PreviewWindowTest, CreatedOverTheFrameInThePreviewSizeAndDestroyed) {
  HWND w = preview_->window();
  ASSERT_NE(w, nullptr);
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r.right - r.left, 300);  // fullViewShort wide (portrait)
  EXPECT_EQ(r.bottom - r.top, 400);
  EXPECT_EQ(host_.g.fullViewShort, 300);
  EXPECT_EQ(host_.g.fullViewLong, 400);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(main_, kSettingsButtonId)));
  char cls[32] = {};
  GetClassNameA(w, cls, sizeof cls);
  EXPECT_STREQ(cls, "PREVIEW");
  // A second registration of the class fails while the first holds.
  PreviewWindow other(GetModuleHandleA(nullptr), &host_.g, &host_.marquees, &host_.band, &host_);
  EXPECT_FALSE(other.RegisterPreviewClass(PreviewStub));
  EXPECT_EQ(host_.g.fullViewShort, 0);
  // The failed registration has reset the view size in the geometry that both objects share, so it
  // is put back by hand for the fixture's own window.
  host_.g.fullViewShort = 300;
  host_.g.fullViewLong = 400;

  // TearDown calls this a second time, so it also has to cope with a window that is already gone.
  preview_->DestroyPreviewWindow();
  EXPECT_EQ(preview_->window(), nullptr);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(main_, kSettingsButtonId)));
}

TEST_F(PreviewWindowTest, RubberBandMakesAMarqueeAndDrawsItsFrameOnce) {
  Drag(kCursorNewArea, {20, 30}, {120, 230});
  EXPECT_EQ(host_.g.selection, (UiRect{20, 30, 120, 230}));
  ASSERT_EQ(host_.marquees.count(), 1);
  EXPECT_EQ(host_.marquees.current()->viewRect, (UiRect{20, 30, 120, 230}));
  EXPECT_EQ(host_.band.framesShown, 1);
  // Sizes of a drawn area are the difference of its edges: 120 - 20 = 100 and 230 - 30 = 200.
  EXPECT_EQ(host_.g.selectedWidth, 100u);
  EXPECT_EQ(host_.g.selectedHeight, 200u);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(main_, kZoomButtonId)));
  EXPECT_GE(CountPosted(Drain(), kWmAreaChanged), 1);
  EXPECT_GE(host_.dirtyMarks, 1);
  // The frame is inverted once on white: black on its edges, white inside
  // and outside.
  EXPECT_EQ(PixelAt(70, 30), RGB(0, 0, 0));
  EXPECT_EQ(PixelAt(120, 100), RGB(0, 0, 0));
  // The corner belongs to two edges. Inverting it once for each of them would turn it white again,
  // so black here shows that the edges do not overlap.
  EXPECT_EQ(PixelAt(20, 30), RGB(0, 0, 0));
  EXPECT_EQ(PixelAt(70, 31), RGB(255, 255, 255));
  EXPECT_EQ(PixelAt(70, 29), RGB(255, 255, 255));
}

TEST_F(PreviewWindowTest, ClickWithoutMarqueeSelectsTheWholeView) {
  Click(kCursorNewArea, {50, 60});
  // The whole view ends at its last pixel, 299 and 399, yet counts as 300 wide below. A drawn area
  // from 20 to 120 counts as 100, so the plain difference of edges does not hold for the whole
  // view.
  EXPECT_EQ(host_.g.selection, (UiRect{0, 0, 299, 399}));
  EXPECT_EQ(host_.marquees.count(), 0);
  EXPECT_EQ(host_.g.selectedWidth, 300u);
  EXPECT_EQ(CountPosted(Drain(), kWmAreaChanged), 1);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(main_, kZoomButtonId)));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(PreviewWindowTest, ClickOnFreeSpaceDropsTheCurrentMarqueeForTheNextOne) {
  // Drawing on free space replaces the current marquee, so the second one
  // comes straight into the list.
  const uint8_t snap[kSnapshotBytes] = {};
  host_.marquees.Add({20, 30, 120, 230}, snap);
  // The selection is made equal to the marquee added last, the current one. The click then removes
  // that one, and the selection has to follow the marquee that remains.
  host_.g.selection = {150, 250, 250, 350};
  host_.marquees.Add(host_.g.selection, snap);
  Click(kCursorNewArea, {200, 100});
  ASSERT_EQ(host_.marquees.count(), 1);
  EXPECT_EQ(host_.g.selection, (UiRect{20, 30, 120, 230}));
}

TEST_F(PreviewWindowTest, ShiftExtendsTheOldSelectionFromItsTopLeftCorner) {
  Drag(kCursorNewArea, {20, 30}, {120, 230});
  // Free space again, with Shift: the band starts from (20, 30).
  preview_->mouse().cursorState = kCursorNewArea;
  // Sent directly because Click passes no Shift flag. The old top left corner (20, 30) stays as
  // the anchor and the click supplies the opposite one, (200, 300).
  SendMessageA(preview_->window(), WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, Pt(200, 300));
  SendMessageA(preview_->window(), WM_LBUTTONUP, 0, Pt(200, 300));
  EXPECT_EQ(host_.g.selection, (UiRect{20, 30, 200, 300}));
}

TEST_F(PreviewWindowTest, MovingTheSelectionMovesTheMarquee) {
  Drag(kCursorNewArea, {20, 30}, {120, 230});
  // The mouse goes 10 right and 5 up, so both corners shift by (10, -5): 20, 30 becomes 30, 25 and
  // 120, 230 becomes 130, 225.
  Drag(kCursorMove, {50, 50}, {60, 45});
  EXPECT_EQ(host_.g.selection, (UiRect{30, 25, 130, 225}));
  ASSERT_EQ(host_.marquees.count(), 1);
  EXPECT_EQ(host_.marquees.current()->viewRect, (UiRect{30, 25, 130, 225}));
  EXPECT_EQ(GetCapture(), nullptr);
  // The old frame is gone, the new one drawn.
  EXPECT_EQ(PixelAt(30, 100), RGB(0, 0, 0));
  EXPECT_EQ(PixelAt(20, 100), RGB(255, 255, 255));
}

TEST_F(PreviewWindowTest, EdgeDraggedPastTheOtherIsNormalisedIntoANewMarquee) {
  Drag(kCursorNewArea, {20, 30}, {120, 230});
  // The left edge goes from 20 to 160, past the right edge at 120. The crossed pair 160 .. 120 is
  // swapped to 120 .. 160, and the result replaces the old marquee, so the count stays 1.
  Drag(kCursorLeft, {20, 100}, {160, 100});
  EXPECT_EQ(host_.g.selection, (UiRect{120, 30, 160, 230}));
  ASSERT_EQ(host_.marquees.count(), 1);
  EXPECT_EQ(host_.marquees.current()->viewRect, (UiRect{120, 30, 160, 230}));
}

TEST_F(PreviewWindowTest, TypedWidthResizesTheSelectionAndAsksForARefresh) {
  Drag(kCursorNewArea, {20, 30}, {120, 230});
  Drain();
  // The low word is the wanted size in preview pixels, the high word the edit field it came from:
  // 131 for the width, 136 for the height. From 20, a width of 500 would end at 520, outside the
  // 300 pixel view, so the right edge stops at 298. The message posted back still carries the 500
  // asked for.
  SendMessageA(preview_->window(), WM_COMMAND, kIdSetMarqueeSize, MAKELPARAM(500, 131));
  EXPECT_EQ(host_.g.selection, (UiRect{20, 30, 298, 230}));
  std::vector<MSG> posted = Drain();
  ASSERT_EQ(CountPosted(posted, kWmSizeFields), 1);
  for (const MSG& m : posted) {
    if (m.message != kWmSizeFields) continue;
    EXPECT_EQ(m.wParam, 1u);  // limited: refresh every field
    EXPECT_EQ(m.lParam, MAKELPARAM(500, 131));
  }
  // A height of 0 becomes one pixel, 30 to 31. Unlike the cut at the view's edge, this is not
  // reported as limited: wParam stays 0.
  SendMessageA(preview_->window(), WM_COMMAND, kIdSetMarqueeSize, MAKELPARAM(0, 136));
  EXPECT_EQ(host_.g.selection, (UiRect{20, 30, 298, 31}));
  posted = Drain();
  for (const MSG& m : posted) {
    if (m.message == kWmSizeFields) {
      EXPECT_EQ(m.wParam, 0u);
    }
  }
  EXPECT_EQ(CountPosted(posted, kWmSizeFields), 1);
}

TEST_F(PreviewWindowTest, DeleteKeyAsksTheDialogOnlyWithMarqueesAndNoScan) {
  HWND w = preview_->window();
  // The result tells whether the key was used: 1 when nothing was done, 0 when the delete command
  // was sent.
  EXPECT_EQ(SendMessageA(w, WM_KEYDOWN, VK_DELETE, 0), 1);
  EXPECT_EQ(g_deleteCommands, 0);
  Drag(kCursorNewArea, {20, 30}, {120, 230});
  EXPECT_EQ(SendMessageA(w, WM_KEYDOWN, VK_DELETE, 0), 0);
  EXPECT_EQ(g_deleteCommands, 1);
  // The marquee is still in the list, because MainProc only counts the command. The refusal that
  // follows therefore comes from the busy flag alone.
  preview_->mouse().busy = 1;
  EXPECT_EQ(SendMessageA(w, WM_KEYDOWN, VK_DELETE, 0), 1);
  EXPECT_EQ(g_deleteCommands, 1);
}

TEST_F(PreviewWindowTest, SizeLockBlocksNewAreasAndDoubleClickSwitchesItOff) {
  Drag(kCursorNewArea, {20, 30}, {120, 230});
  HWND lock = GetDlgItem(main_, kSizeLockButtonId);
  // Pressing the lock button switches it on: the sizes are refreshed first
  // and the target edits become read-only.
  SendMessageA(lock, BM_SETSTATE, TRUE, 0);
  // BM_SETSTATE redraws the button and sends no click, so the lock is switched while WM_DRAWITEM
  // is handled, on the pressed state. The release draws the button once more and must leave the
  // lock on.
  SendMessageA(lock, BM_SETSTATE, FALSE, 0);
  EXPECT_EQ(host_.g.sizeLock, 1);
  EXPECT_EQ(host_.g.widthLock, 1);
  EXPECT_EQ(host_.g.heightLock, 1);
  EXPECT_EQ(host_.sizeLocks, 1);
  EXPECT_EQ(host_.cleanRefreshes, 1);
  EXPECT_TRUE(GetWindowLongA(GetDlgItem(main_, 131), GWL_STYLE) & ES_READONLY);
  EXPECT_TRUE(GetWindowLongA(GetDlgItem(main_, 136), GWL_STYLE) & ES_READONLY);

  // Free space with the lock on: no new band, the marquee stays.
  Drag(kCursorNewArea, {200, 300}, {250, 350});
  EXPECT_EQ(host_.marquees.count(), 1);
  EXPECT_EQ(host_.g.selection, (UiRect{20, 30, 120, 230}));

  // Any value other than 100 would do; it makes the reset to 100 by the double click visible.
  host_.g.magnification = 150;
  SendMessageA(preview_->window(), WM_LBUTTONDBLCLK, MK_LBUTTON, Pt(250, 350));
  EXPECT_EQ(host_.marquees.count(), 0);
  EXPECT_EQ(host_.g.selection, (UiRect{}));
  EXPECT_EQ(host_.g.sizeLock, 0);
  EXPECT_EQ(host_.g.widthLock, 0);
  EXPECT_EQ(host_.sizeLocks, 0);
  EXPECT_EQ(host_.cleanRefreshes, 1);  // switching off refreshes nothing
  EXPECT_FALSE(GetWindowLongA(GetDlgItem(main_, 131), GWL_STYLE) & ES_READONLY);
  EXPECT_EQ(host_.g.magnification, 100);
  EXPECT_EQ(GetDlgItemInt(main_, 142, nullptr, FALSE), 100u);
  EXPECT_EQ(host_.scaleRanges, 1);
  // An empty selection stands for the whole view, so the width is the view's 300 and not 0.
  EXPECT_EQ(host_.g.selectedWidth, 300u);
}

TEST_F(PreviewWindowTest, DoubleClickWithoutLockNeedsTheMoveCursor) {
  Drag(kCursorNewArea, {20, 30}, {120, 230});
  preview_->mouse().cursorState = kCursorNewArea;
  SendMessageA(preview_->window(), WM_LBUTTONDBLCLK, MK_LBUTTON, Pt(200, 300));
  EXPECT_EQ(host_.marquees.count(), 1);
  preview_->mouse().cursorState = kCursorMove;
  SendMessageA(preview_->window(), WM_LBUTTONDBLCLK, MK_LBUTTON, Pt(50, 50));
  EXPECT_EQ(host_.marquees.count(), 0);
}

TEST_F(PreviewWindowTest, OwnerDrawnButtonShowsItsBitmap) {
  HWND scan = GetDlgItem(main_, 171);
  InvalidateRect(scan, nullptr, TRUE);
  // Sends the paint message at once without waiting for the queue, so the pixels can be read
  // straight afterwards.
  UpdateWindow(scan);
  HDC dc = GetDC(scan);
  // The picture: a dark green square in the middle of a light grey face
  // with a white top edge.
  EXPECT_EQ(GetPixel(dc, 8, 8), RGB(0, 128, 0));
  EXPECT_EQ(GetPixel(dc, 2, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 2, 2), RGB(192, 192, 192));
  ReleaseDC(scan, dc);
}

std::string Text(HWND dialog, int id) {
  char buf[64] = {};
  GetDlgItemTextA(dialog, id, buf, sizeof buf);
  return buf;
}

TEST_F(PreviewWindowTest, RefreshWritesTheSizesOfTheSelection) {
  SizeFieldsState state;
  // Works on the state object passed in rather than on a copy, which is why setting
  // targetWidthLock in it further down still takes effect.
  SizeFields fields(&state, &host_);
  Drag(kCursorNewArea, {20, 30}, {120, 230});  // 1.00 x 2.00 inch
  SetDlgItemTextA(main_, kScaleEditId, "100");
  host_.g.resolution = 100;
  fields.RefreshSizeFields(main_);
  // The drag has marked the sizes dirty at the fake host, which only counts it. The fields' own
  // mark is still missing, so the refresh leaves the edits alone.
  EXPECT_EQ(Text(main_, 131), "");  // not dirty: nothing written
  fields.MarkSizesDirty();
  fields.RefreshSizeFields(main_);
  EXPECT_EQ(Text(main_, 131), "1.00");
  EXPECT_EQ(Text(main_, 191), "1.00");
  EXPECT_EQ(Text(main_, 136), "2.00");
  EXPECT_EQ(Text(main_, 192), "2.00");
  EXPECT_EQ(Text(main_, kResolutionComboId), "100");  // empty combo rewritten
  // 200 x 100 pixels of 24 bits: 60000 bytes = 58 KB and 608 / 1024.
  EXPECT_EQ(Text(main_, kImageSizeTextId), "58.59 KB");
  EXPECT_EQ(host_.g.targetWidth, 100);

  // In pixels at 200 dpi, and at 150 % with the width field locked.
  host_.g.resolution = 200;
  SendDlgItemMessageA(main_, kUnitsComboId, CB_SETCURSEL, 1, 0);
  SetDlgItemTextA(main_, kScaleEditId, "150");
  state.targetWidthLock = 1;
  // A value that no calculation here gives, so the 0 expected after the refresh shows that the
  // field was cleared.
  host_.record.forcedOutputWidth = 77;
  fields.RefreshSizeFields(main_);
  EXPECT_EQ(host_.units, 1);
  EXPECT_EQ(Text(main_, 131), "1.00");  // locked: left as it was
  // Fields 191 and 192 hold the size before scaling: 1.00 inch at 200 dpi is 200 pixels, whatever
  // the 150 %. Fields 131 and 136 hold the scaled size.
  EXPECT_EQ(Text(main_, 191), "200");
  EXPECT_EQ(Text(main_, 136), "600");   // 2.00 inch x 150 % at 200 dpi
  EXPECT_EQ(host_.g.targetWidth, 100);
  // Kept in hundredths of an inch: 200 x 150 % = 300. The 200 dpi enters only the text of the
  // field, 600 pixels.
  EXPECT_EQ(host_.g.targetHeight, 300);
  EXPECT_EQ(host_.record.forcedOutputWidth, 0);
}

TEST_F(PreviewWindowTest, TypedWidthGoesToThePreviewAndBackToItsPartner) {
  SizeFieldsState state;
  SizeFields fields(&state, &host_);
  Drag(kCursorNewArea, {20, 30}, {120, 230});
  SetDlgItemTextA(main_, kScaleEditId, "100");
  SetDlgItemTextA(main_, kResolutionComboId, "100");
  host_.g.resolution = 100;
  fields.MarkSizesDirty();
  fields.RefreshSizeFields(main_);
  Drain();

  SetDlgItemTextA(main_, 131, "1.5");
  // The second argument is the text to put back if the new one is refused. An accepted value is
  // reformatted, turned into 150 preview pixels and sent to the preview window, which moves the
  // right edge to 20 + 150 = 170 and posts the size back.
  fields.CommitSizeField(131, "1.00");
  EXPECT_EQ(Text(main_, 131), "1.50");
  EXPECT_EQ(host_.g.selection, (UiRect{20, 30, 170, 230}));  // 150 preview pixels
  std::vector<MSG> posted = Drain();
  ASSERT_EQ(CountPosted(posted, kWmSizeFields), 1);
  LPARAM lp = 0;
  for (const MSG& m : posted) {
    if (m.message != kWmSizeFields) continue;
    EXPECT_EQ(m.wParam, 0u);
    lp = m.lParam;
  }
  EXPECT_EQ(lp, MAKELPARAM(150, 131));
  // Does the dialog's part: the posted message was collected by Drain, so its parameter is handed
  // on here. Only this step updates the partner field 191 and the forced output size.
  fields.ApplyEditedSize(lp);
  EXPECT_EQ(Text(main_, 191), "1.50");
  EXPECT_EQ(host_.record.forcedOutputWidth, 150);  // 1.50 inch at 100 dpi
  EXPECT_EQ(host_.record.forcedOutputLines, 200);

  // Zero and words are refused: the previous text comes back.
  for (const char* bad : {"0", "1 inch", "x"}) {
    SetDlgItemTextA(main_, 131, bad);
    fields.CommitSizeField(131, "1.50");
    EXPECT_EQ(Text(main_, 131), "1.50") << bad;
  }
  EXPECT_EQ(CountPosted(Drain(), kWmSizeFields), 0);
  EXPECT_EQ(host_.g.selection, (UiRect{20, 30, 170, 230}));
}

TEST_F(PreviewWindowTest, UnitsChangeAndScaleEdit) {
  SizeFieldsState state;
  SizeFields fields(&state, &host_);
  SetDlgItemTextA(main_, kScaleEditId, "100");
  SetDlgItemTextA(main_, kResolutionComboId, "100");
  SetDlgItemTextA(main_, 131, "1.00");
  SetDlgItemTextA(main_, 136, "2.00");
  SendDlgItemMessageA(main_, kUnitsComboId, CB_SETCURSEL, 0, 0);
  fields.ChangeUnits(main_);  // the same unit: nothing
  EXPECT_EQ(Text(main_, 191), "");
  SendDlgItemMessageA(main_, kUnitsComboId, CB_SETCURSEL, 1, 0);
  fields.ChangeUnits(main_);
  // 1.00 inch at the 100 dpi in the resolution box is 100 pixels. The source field 191, empty
  // until now, is filled as well, with the same number because the scale is 100 %.
  EXPECT_EQ(Text(main_, 131), "100");
  EXPECT_EQ(Text(main_, 136), "200");
  EXPECT_EQ(Text(main_, 191), "100");
  EXPECT_EQ(Text(main_, kUnitsNameId), "pixels");
  EXPECT_EQ(host_.units, 0);  // taken over by the next refresh

  host_.g.minScale = 10;
  host_.g.maxScale = 200;
  SetDlgItemTextA(main_, kScaleEditId, "250");
  fields.ValidateScaleField();
  EXPECT_EQ(host_.g.magnification, 200);
  EXPECT_EQ(Text(main_, kScaleEditId), "200");
  EXPECT_EQ(GetScrollPos(GetDlgItem(main_, kScaleBarId), SB_CTL), 200);
  SetDlgItemTextA(main_, kScaleEditId, "5");
  fields.ValidateScaleField();
  EXPECT_EQ(host_.g.magnification, 10);
}

TEST(ColourSwatchDrawing, FillAndEdgesOnAMemoryBitmap) {
  FakeHost host;
  host.grey = true;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen DC on purpose: a new memory DC holds a monochrome bitmap, and a bitmap
  // compatible with it would have no colours or greys to check.
  HBITMAP bmp = CreateCompatibleBitmap(screen, 20, 20);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bmp);
  DrawColourSwatch(&host, dc, 433, RGB(255, 0, 0), 20, 20, nullptr);
  // With a grey image type, red is drawn as the plain mean of its parts: (255 + 0 + 0) / 3 = 85 =
  // 0x55. A mean weighted by brightness would give a different grey.
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(0x55, 0x55, 0x55));
  EXPECT_EQ(GetPixel(dc, 17, 5), RGB(0xC0, 0xC0, 0xC0));  // light grey innermost
  EXPECT_EQ(GetPixel(dc, 18, 5), RGB(0x3F, 0x3F, 0x3F));  // then dark grey
  EXPECT_EQ(GetPixel(dc, 19, 5), RGB(0, 0, 0));           // the pen at the edge
  EXPECT_EQ(GetPixel(dc, 5, 17), RGB(0xC0, 0xC0, 0xC0));
  EXPECT_EQ(GetPixel(dc, 5, 19), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0x55, 0x55, 0x55));   // the left and top lines fall outside
  // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back in first.
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
}

TEST(StatusLineText, StringsOfTheTableAreInTheResources) {
  char buf[128] = {};
  HINSTANCE m = GetModuleHandleA(nullptr);
  // LoadStringA returns the number of characters copied, 0 when the string is not there; the
  // assertion then stops before an old buffer is compared.
  ASSERT_GT(LoadStringA(m, 328, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "Scan the final image using the specified settings");
  ASSERT_GT(LoadStringA(m, 300, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "Ready");
  ASSERT_GT(LoadStringA(m, 333, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "Drag mouse to change the size");
}

}  // namespace
}  // namespace qv
