// The preview drawn for real on a window under the test display, from a fake
// user-interface object: the processed image read back pixel by pixel, the
// main dialog's buttons after a redraw, and the cache file round trip.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "win32_preview_draw.h"

namespace qv {
namespace {

constexpr int kW = 6, kH = 4;
// 18 pixel bytes round up to 20, so each row ends in two bytes of padding.
constexpr int kRow = (3 * kW + 3) / 4 * 4;

// Pixel (x, y) of the preview counted from the top: a distinct colour each,
// as blue, green, red.
void ColourAt(int x, int y, uint8_t bgr[3]) {
  // Over the 6 x 4 pixels blue runs from 20 to 170, green from 40 to 190 and red from 90 to 200,
  // so no cast wraps.
  bgr[0] = static_cast<uint8_t>(20 + 30 * x);
  bgr[1] = static_cast<uint8_t>(40 + 50 * y);
  bgr[2] = static_cast<uint8_t>(200 - 10 * x - 20 * y);
}

// heightField goes into the header only; the block always holds kH rows. A larger value therefore
// makes a preview that claims more than its memory. The caller owns the returned handle.
HGLOBAL MakePreview(int heightField = kH) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + kRow * kH);
  uint8_t* p = static_cast<uint8_t*>(GlobalLock(h));
  BITMAPINFOHEADER bih = {};
  bih.biSize = 40;
  bih.biWidth = kW;
  bih.biHeight = heightField;
  bih.biPlanes = 1;
  bih.biBitCount = 24;
  bih.biSizeImage = kRow * kH;
  std::memcpy(p, &bih, sizeof bih);
  // DIB rows run bottom-up, so the top row, y = 0, is stored last, at row kH - 1.
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) ColourAt(x, y, p + 40 + (kH - 1 - y) * kRow + 3 * x);
  GlobalUnlock(h);
  return h;
}

struct IdentitySteps : PreviewToneSteps {
  void EvaluateToneCurve(const ToneCurveRecord&, uint8_t maps[4][256]) override {
    SetIdentityTables(maps, 4);
  }
  void BuildExposureTables(const ExposureToneInputs&, const uint8_t maps[4][256],
                           uint8_t tables[3][256]) override {
    // The master map, index 3, is applied first and the colour's own map second; with identity
    // maps the result is the identity again.
    for (int c = 0; c < 3; ++c)
      for (int v = 0; v < 256; ++v) tables[c][v] = maps[c][maps[3][v]];
  }
  void ApplyCalibration(PreviewChainState*) override {}
  void RefreshColourSwatch() override {}
};

// Stands in for the user interface: it hands out plain fields that a test sets beforehand, reports
// no frames and no marquee, and counts the calls to LatchSliders and CloseDisabledToolDialogs so
// that a test can tell whether a redraw took place.
struct FakeHost : PreviewDrawHost {
  ScanRecord* Record() override { return &record; }
  HGLOBAL PreviewDib() override { return dib; }
  // Only stores the handle and does not free the one it replaces, so a test that keeps the old
  // handle must free it.
  void SetPreviewDib(HGLOBAL d) override { dib = d; }
  HWND PreviewWindow() override { return window; }
  HWND MainDialog() override { return main; }
  HWND ColorDialog() override { return color; }
  void LatchSliders() override { ++latched; }
  PreviewChainInputs ChainInputs() override { return inputs; }
  PreviewToneSteps* ToneSteps() override { return &steps; }
  PreviewButtonInputs ButtonInputs() override { return buttons; }
  int32_t GreyBalanceIntensity() override { return intensity; }
  bool HasFrames() override { return false; }
  bool FramesShown() override { return false; }
  void SetFramesShown(bool) override {}
  void DrawFrames() override {}
  bool CurrentMarqueeView(UiRect*) override { return false; }
  void PlacePreviewWindow() override {}
  void CloseDisabledToolDialogs() override { ++closed; }
  HMODULE ColourMatchingLibrary() override { return library; }
  ProfileStore* Ini() override { return &ini; }

  ScanRecord record = {};
  HGLOBAL dib = nullptr;
  HWND window = nullptr, main = nullptr;
  HMODULE library = nullptr;
  HWND color = nullptr;
  int32_t intensity = 0;
  PreviewChainInputs inputs;
  PreviewButtonInputs buttons;
  IdentitySteps steps;
  FakeProfileStore ini;
  int latched = 0, closed = 0;
};

// Gives each test a visible main window with a child to draw in, the buttons by their control ids,
// and neutral image controls. Pixels the code under test does not touch keep the white class
// brush, which the tests for undrawn previews rely on.
struct PreviewDrawTest : ::testing::Test {
  void SetUp() override {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "QvPreviewDrawTest";
    // The class stays registered for the life of the process, so from the second test on this call
    // fails; the result is ignored because the existing class serves.
    RegisterClassA(&wc);
    host.main = CreateWindowA("QvPreviewDrawTest", "main", WS_POPUP | WS_VISIBLE, 0, 0, 200,
                              120, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(host.main, nullptr) << "no display?";
    host.window = CreateWindowA("QvPreviewDrawTest", "", WS_CHILD | WS_VISIBLE, 0, 0, 40, 30,
                                host.main, nullptr, wc.hInstance, nullptr);
    for (int id : {941, 944, 947, 953, 956, 354, 196})
      CreateWindowA("BUTTON", "", WS_CHILD | WS_VISIBLE, 100, 0, 10, 10, host.main,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), wc.hInstance, nullptr);
    // Pixels are read back from the screen, so the window is kept above others that could cover
    // it.
    SetWindowPos(host.main, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    UpdateWindow(host.main);
    // Pending paint messages are handled before a test draws, so that a late background erase does
    // not wipe the preview.
    Pump();
    // The record starts zeroed, and a zero matrix would not carry colours through, so the identity
    // is set here.
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) host.record.colorMatrix[i] = identity[i];
    host.inputs.record = &host.record;
    host.inputs.sliders[1] = 100;
    host.inputs.sliders[2] = 245;
    host.inputs.sliders[3] = 8;
    host.inputs.sliders[4] = 128;
    host.buttons.commandLevel = 3;
    host.buttons.previewExists = true;
    host.dib = MakePreview();
  }
  void TearDown() override {
    // The palette release takes the preview window, so it comes before DestroyWindow, which
    // destroys the child window and the buttons along with the main one.
    ReleasePreviewPalette(&state, host.window);
    ReleaseDisplayHeader(&state);
    if (host.dib) GlobalFree(host.dib);
    DestroyWindow(host.main);
  }
  static void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
  // The window's pixel as blue, green, red.
  std::vector<int> Shown(int x, int y) {
    HDC dc = GetDC(host.window);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(host.window, dc);
    return {GetBValue(c), GetGValue(c), GetRValue(c)};
  }
  // A missing control also reads as disabled, since GetDlgItem then gives null.
  bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(host.main, id)) != 0; }
  FakeHost host;
  PreviewDisplayState state;
};

TEST_F(PreviewDrawTest, ColourPreviewIsDrawnTopRowFirstAndInverted) {
  RefreshPreview(&host, &state);
  EXPECT_EQ(host.latched, 1);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint8_t c[3];
      ColourAt(x, y, c);
      EXPECT_EQ(Shown(x, y), (std::vector<int>{c[0], c[1], c[2]})) << x << "," << y;
    }
  // The toggle redraws by itself; no RefreshPreview call is needed. Pixel (2, 1) goes from 80, 90,
  // 160 to 175, 165, 95.
  ToggleInvert(&host, &state);
  EXPECT_EQ(state.chain.invertFlag, 1);
  uint8_t c[3];
  ColourAt(2, 1, c);
  EXPECT_EQ(Shown(2, 1), (std::vector<int>{255 - c[0], 255 - c[1], 255 - c[2]}));
  // The source image itself is never changed.
  const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(host.dib));
  EXPECT_EQ(p[40 + (kH - 1 - 1) * kRow + 3 * 2], c[0]);
  GlobalUnlock(host.dib);
}

TEST_F(PreviewDrawTest, GreyTypeGoesThroughThePaletteDisplay) {
  host.inputs.imageType.pixelType = 1;
  host.inputs.imageType.bitsPerPixel = 8;
  RefreshPreview(&host, &state);
  ASSERT_NE(state.displayHeader, nullptr);
  uint8_t c[3];
  ColourAt(3, 2, c);
  // Green weighs three times as much as blue or red. Pixel (3, 2) is 110, 140, 130, so (110 + 420
  // + 130) * 2 / 10 = 132.
  const int g = (c[0] + 3 * c[1] + c[2]) * 2 / 10;  // 256 levels on this screen
  EXPECT_EQ(Shown(3, 2), (std::vector<int>{g, g, g}));
}

TEST_F(PreviewDrawTest, BlackAndWhiteThresholdPreview) {
  host.inputs.bwImageType = true;
  host.inputs.imageType = ImageTypeTraits{0, 1, 0, 0, 2};
  RefreshPreview(&host, &state);
  // Level 128: offset -45, white above grey 128.
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint8_t c[3];
      ColourAt(x, y, c);
      int k[3];
      // The offset is applied to each colour and clamped at 0 before the grey is formed, so the
      // order matters: pixel (0, 0) is 20, 40, 200 and becomes 0, 0, 155, which gives grey 31 and
      // black.
      for (int i = 0; i < 3; ++i) k[i] = c[i] - 45 < 0 ? 0 : c[i] - 45;
      const int v = (k[0] + 3 * k[1] + k[2]) * 2 / 10 > 128 ? 255 : 0;
      EXPECT_EQ(Shown(x, y), (std::vector<int>{v, v, v})) << x << "," << y;
    }
}

TEST_F(PreviewDrawTest, ButtonsFollowTheRedraw) {
  host.inputs.imageType = ImageTypeTraits{};
  host.buttons.imageType = ImageTypeTraits{};
  // Moves a slider off its default so that Reset has something to undo; the check of the bar at
  // the end depends on it.
  host.buttons.sliderCurrent[1] = 120;
  RefreshPreview(&host, &state);
  EXPECT_TRUE(Enabled(941));
  EXPECT_TRUE(Enabled(944));
  EXPECT_TRUE(Enabled(947));
  EXPECT_TRUE(Enabled(953));
  EXPECT_TRUE(Enabled(354));
  EXPECT_TRUE(Enabled(956));
  EXPECT_TRUE(Enabled(196));
  EXPECT_EQ(host.closed, 1);
  // An open Color dialog shows the grey-balance intensity; its bar is
  // enabled exactly when Reset is.
  host.color = CreateWindowA("QvPreviewDrawTest", "color", WS_POPUP, 300, 0, 100, 60, nullptr,
                             nullptr, GetModuleHandleA(nullptr), nullptr);
  // Created without WS_DISABLED, so it starts enabled and the first check below shows that the
  // refresh turned it off.
  HWND bar = CreateWindowA("SCROLLBAR", "", WS_CHILD | SBS_HORZ, 0, 0, 80, 12, host.color,
                           reinterpret_cast<HMENU>(260), GetModuleHandleA(nullptr), nullptr);
  CreateWindowA("EDIT", "", WS_CHILD, 0, 20, 80, 16, host.color, reinterpret_cast<HMENU>(261),
                GetModuleHandleA(nullptr), nullptr);
  // A scroll bar control starts with an empty range, in which a position of 35 would be clamped to
  // 0.
  SetScrollRange(bar, SB_CTL, 0, 100, FALSE);
  host.intensity = 35;
  host.buttons.colorMatchingActive = true;
  RefreshPreview(&host, &state);
  EXPECT_FALSE(Enabled(941));
  EXPECT_FALSE(Enabled(947));
  EXPECT_FALSE(Enabled(354));
  EXPECT_TRUE(Enabled(956));
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 35);
  EXPECT_FALSE(IsWindowEnabled(bar));
  EXPECT_EQ(GetDlgItemInt(host.color, 261, nullptr, TRUE), 35u);
  host.buttons.colorMatchingActive = false;
  RefreshPreview(&host, &state);
  EXPECT_TRUE(IsWindowEnabled(bar));
  // This window has no parent or owner, so destroying the main window in TearDown would not remove
  // it.
  DestroyWindow(host.color);
}

// Returns an empty vector when the file cannot be opened, which the caller's size check then
// reports.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  uint8_t buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  fclose(f);
  return bytes;
}

TEST_F(PreviewDrawTest, ColourMatchingLibraryGetsRedGreenBlueAndTheImageComesBack) {
  // The stand-in library beside the test program records each call.
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, sizeof exe);
  std::string dir(exe);
  // Keeps the trailing backslash, so the library name can be appended directly.
  dir.resize(dir.find_last_of('\\') + 1);
  host.library = LoadLibraryA((dir + "ICMRT20A.DLL").c_str());
  ASSERT_NE(host.library, nullptr);
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  const std::string record = std::string(temp) + "qv_preview_icm.bin";
  // Removes a record left by an earlier run, which could otherwise pass for the output of this
  // one.
  DeleteFileA(record.c_str());
  SetEnvironmentVariableA("QV_ICM_RECORD", record.c_str());
  // Ten characters and the terminating zero.
  std::memcpy(host.record.iccProfileName, "QVTEST.ICM", 11);
  host.inputs.colorMatchingActive = true;
  RefreshPreview(&host, &state);
  SetEnvironmentVariableA("QV_ICM_RECORD", nullptr);
  FreeLibrary(host.library);
  // Cleared so that the host does not hand out a handle to an unloaded library.
  host.library = nullptr;

  const std::vector<uint8_t> r = ReadAll(record);
  DeleteFileA(record.c_str());
  // 88 bytes come before the pixels and 4 rows of 20 follow, 168 in all. A single refresh must
  // have made exactly one record for this to hold.
  ASSERT_EQ(r.size(), size_t{4 + 4 + 4 + 32 + 40 + 4 + kRow * kH});
  EXPECT_EQ(std::memcmp(r.data(), "ICM2", 4), 0);
  // The four bytes are joined lowest first, as the record stores its numbers in little-endian
  // order.
  EXPECT_EQ(r[4] | r[5] << 8 | r[6] << 16 | r[7] << 24, 0x10003);
  EXPECT_EQ(r[8] | r[9] << 8 | r[10] << 16 | r[11] << 24, 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(&r[12]), "QVTEST.ICM");
  // Pixels as the library saw them: red, green, blue (saturation 0 under
  // colour matching leaves the colour matrix out).
  const uint8_t* px = &r[4 + 4 + 4 + 32 + 40 + 4];
  uint8_t c[3];
  ColourAt(4, 0, c);
  // The image is still bottom-up here, so the top row is the last: 3 * 20 + 3 * 4 = 72 bytes into
  // the pixels. Pixel (4, 0) is blue 140, green 40, red 160, so the library sees 160, 40, 140.
  const uint8_t* seen = px + (kH - 1) * kRow + 3 * 4;
  EXPECT_EQ(seen[0], c[2]);
  EXPECT_EQ(seen[1], c[1]);
  EXPECT_EQ(seen[2], c[0]);
  // Swapped back before drawing.
  EXPECT_EQ(Shown(4, 0), (std::vector<int>{c[0], c[1], c[2]}));
}

TEST_F(PreviewDrawTest, InvertWithoutAPreviewChangesNothing) {
  GlobalFree(host.dib);
  // Cleared after the free so that neither the toggle nor TearDown uses the dead handle.
  host.dib = nullptr;
  ToggleInvert(&host, &state);
  EXPECT_EQ(state.chain.invertFlag, 0);
  EXPECT_EQ(host.closed, 0);  // no redraw either
  EXPECT_EQ(Shown(1, 1), (std::vector<int>{255, 255, 255}));
}

TEST_F(PreviewDrawTest, PreviewThatDoesNotFitItsMemoryIsNotDrawn) {
  GlobalFree(host.dib);
  // The header claims 200 rows, or 4000 bytes of pixels, while the block holds 80.
  host.dib = MakePreview(kH * 50);
  RefreshPreview(&host, &state);
  // White is the window's own background, so nothing was painted over it.
  EXPECT_EQ(Shown(0, 0), (std::vector<int>{255, 255, 255}));
}

TEST_F(PreviewDrawTest, CacheRoundTripThroughTheDriverFolder) {
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, sizeof windows);
  const std::string folder = std::string(windows) + "\\qv_preview_cache_test";
  CreateDirectoryA(folder.c_str(), nullptr);
  host.ini.WriteString("QVTWAINds", "Qvtwain", "\\qv_preview_cache_test");
  const int width = GetSystemMetrics(SM_CXSCREEN);
  // Picks the size that matches the current screen, using the bands PreviewCacheTrusted applies;
  // any other value would make the read below refuse the file.
  host.ini.WriteString("Settings", "Src Size",
                       width > 1000 ? "1024" : width < 800 ? "640" : "800");
  WritePreviewCache(&host, "\\PREVIUB7.BMP");
  const std::string path = folder + "\\PREVIUB7.BMP";
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileSize(f, nullptr), DWORD{54 + kRow * kH});
  // Opened with share mode 0, the file cannot be opened again until this handle is closed, so this
  // must come before the read.
  CloseHandle(f);

  // The read replaces the host's handle. The record's previewImage is still 0 at this point, so
  // the first image is not freed by the read and stays valid for the comparison; the test frees it
  // itself.
  HGLOBAL original = host.dib;
  ASSERT_EQ(ReadPreviewCache(&host, "\\PREVIUB7.BMP"), 1);
  ASSERT_NE(host.dib, original);
  EXPECT_EQ(reinterpret_cast<HGLOBAL>(LoadMemoryHandle32(host.record.previewImage)), host.dib);
  const uint8_t* a = static_cast<const uint8_t*>(GlobalLock(original));
  const uint8_t* b = static_cast<const uint8_t*>(GlobalLock(host.dib));
  EXPECT_EQ(std::memcmp(a, b, 40 + kRow * kH), 0);
  GlobalUnlock(original);
  GlobalUnlock(host.dib);
  GlobalFree(original);

  // Read again: the image read before is freed first. Another screen class
  // makes the cache untrusted and leaves the field cleared.
  host.ini.WriteString("Settings", "Src Size", width > 1000 ? "800" : "1024");
  EXPECT_EQ(ReadPreviewCache(&host, "\\PREVIUB7.BMP"), 0);
  EXPECT_EQ(host.record.previewImage, 0u);
  EXPECT_EQ(host.dib, nullptr);
  // RemoveDirectoryA works on an empty folder only, so the file goes first.
  DeleteFileA(path.c_str());
  RemoveDirectoryA(folder.c_str());
}

}  // namespace
}  // namespace qv
