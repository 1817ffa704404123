// A scanning session in the advanced dialog as its user meets it, through
// the whole stack (stand-in source manager, QVSRCE.DS, QVUIDL.DLL,
// QVDEVM.DLL, QVCOMX.DLL and the QVSCANIO stand-in over the emulated
// scanner): Preview draws the scanner's picture in the preview window; a
// marquee drawn, moved and resized with the mouse is what Scan delivers;
// Zoom shows the marquee's area; Delete removes it and the next Scan
// delivers the whole preview again; Auto Locate finds a dark document on a
// white glass. The preview window's pixels are read back from the screen.
//
// The emulator reads its configuration once per process, so every test
// runs in a process of its own.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "color_stack_support.h"
#include "driver_folder.h"
#include "emulator.h"
#include "message_box_hook.h"
#include "scan_test_support.h"

namespace qv {
namespace test {
namespace {

const char kProduct[] = "ORVEX Quiral Scan FB";
// The emulated glass: 3400 x 4680 pixels at 400 dpi, 1/100 inch.
constexpr int kFullWidth100 = 850, kFullHeight100 = 1170;

std::string DriverFolderFile(const char* name) { return DriverFile(name); }

std::string Boxes() {
  std::string all;
  for (const std::string& t : AnsweredBoxTexts()) all += " [" + t + "]";
  return all;
}

// The scenarios write QVSRCE.INI of the prefix that every Windows test
// shares (colour matrix, tone curves, switches); the program leaves it as it
// found it. Only the program that starts the scenarios keeps and restores.
class KeepSourceIni : public ::testing::Environment {
 public:
  void SetUp() override {
    if (InScenarioProcess()) return;
    had_ = CopyFileA(Ini().c_str(), Kept().c_str(), FALSE) != FALSE;
  }
  void TearDown() override {
    if (InScenarioProcess()) return;
    if (had_) {
      CopyFileA(Kept().c_str(), Ini().c_str(), FALSE);
      DeleteFileA(Kept().c_str());
    } else {
      DeleteFileA(Ini().c_str());
    }
  }

 private:
  static std::string Ini() { return DriverFile("QVSRCE.INI"); }
  static std::string Kept() { return Ini() + ".session"; }
  bool had_ = false;
};
::testing::Environment* const g_keepSourceIni =
    ::testing::AddGlobalTestEnvironment(new KeepSourceIni);

struct Area;

class PreviewSession : public ScanFixture {
 protected:
  void SetUp() override {
    if (RunInOwnProcess()) {
      skipped_ = true;
      return;
    }
    emulatorConfig = EmulatorLines();
    ScanFixture::SetUp();
    if (HasFatalFailure()) return;
    const std::string ui = DriverFolderFile("QVUIDL.DLL");
    ASSERT_TRUE(CopyFileA((BinFolder() + "\\QVUIDL.DLL").c_str(), ui.c_str(), FALSE) ||
                FileExists(ui));
    const std::string ini = DriverFolderFile("QVSRCE.INI");
    WritePrivateProfileStringA("Settings", "Automatic Preview", "0", ini.c_str());
    WritePrivateProfileStringA("Settings", "Save values", SaveValues() ? "1" : "0", ini.c_str());
    WritePrivateProfileStringA("Settings", "Auto Exposure", "0", ini.c_str());
    // No sharpening, so that every pixel is the scanner's own.
    WritePrivateProfileStringA("Settings", "UnSharp Mask", "0", ini.c_str());
    // The built-in tone curves only, with the first one in use: no curve
    // saved by an earlier session.
    WritePrivateProfileStringA("GAMMA CORR", nullptr, nullptr, ini.c_str());
    // No image settings of an earlier scenario's preview (its sliders would
    // draw a cached preview differently).
    WritePrivateProfileStringA("ImageSetting", nullptr, nullptr, ini.c_str());
    WritePrivateProfileStringA("Settings", "GAMMA MAP", "0", ini.c_str());
    // The identity colour matrix, so that the colours of the preview are
    // the scanner's through the tone tables alone; the source reads it when
    // it opens.
    for (int k = 0; k < 9; ++k) {
      char key[8];
      std::snprintf(key, sizeof key, "Coeff%d", k);
      WritePrivateProfileStringA("ColorProfile", key, k % 4 == 0 ? "32" : "0", ini.c_str());
    }
    ASSERT_EQ(TWRC_SUCCESS, CloseSource());
    ASSERT_EQ(TWRC_SUCCESS, OpenSource());
    DeleteFileA(DriverFolderFile("PREVIUB7.BMP").c_str());
    if (SimpleDialog()) {
      RefuseAdvancedDialog refuse(kProduct);
      ShowDialog();
      ASSERT_TRUE(refuse.refused());
    } else {
      ShowDialog();
    }
    ASSERT_NE(dlg_, nullptr);
    // From now on a dialog with the product's caption is a message box of
    // the source or the dialogs (the main dialog is up already).
    ASSERT_TRUE(AnswerMessageBoxes(kProduct));
    preview_ = FindWindowExA(dlg_, nullptr, "PREVIEW", nullptr);
    if (!SimpleDialog()) {
      ASSERT_NE(preview_, nullptr);
    }
    SetForegroundWindow(dlg_);
    SetActiveWindow(dlg_);
  }
  void TearDown() override {
    if (skipped_) return;
    StopAnsweringMessageBoxes();
    ScanFixture::TearDown();
  }
  virtual std::string EmulatorLines() const { return ""; }
  virtual bool SaveValues() const { return false; }
  // The simple dialog instead of the advanced one.
  virtual bool SimpleDialog() const { return false; }

  // The application enables the source with its user interface.
  void ShowDialog() {
    TW_USERINTERFACE show{TRUE, FALSE, nullptr};
    EXPECT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &show));
    dlg_ = FindWindowA("#32770", kProduct);
    preview_ = dlg_ != nullptr ? FindWindowExA(dlg_, nullptr, "PREVIEW", nullptr) : nullptr;
  }
  // The dialog closed by the application, and shown again (the main
  // dialog has the message boxes' caption: the hook is off while it
  // appears).
  void HideDialog() {
    TW_USERINTERFACE hide{FALSE, FALSE, nullptr};
    EXPECT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &hide));
  }
  // The application closes the source and opens it again: the dialog
  // goes with its object, and a new one comes up.
  void CloseAndReopen() {
    HideDialog();
    EXPECT_EQ(TWRC_SUCCESS, CloseSource());
    EXPECT_EQ(TWRC_SUCCESS, OpenSource());
    ShowDialogAgain();
  }
  void ShowDialogAgain() {
    StopAnsweringMessageBoxes();
    ShowDialog();
    EXPECT_TRUE(AnswerMessageBoxes(kProduct));
    SetForegroundWindow(dlg_);
    SetActiveWindow(dlg_);
  }

  // A preview scan makes the preview window anew.
  void Command(int id) {
    SendMessageA(dlg_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    preview_ = FindWindowExA(dlg_, nullptr, "PREVIEW", nullptr);
  }
  // Preview, and the preview image as the cache file holds it.
  bool PreviewInto(Image* cached) {
    Command(184);
    if (CachedPreview(cached)) return true;
    ADD_FAILURE() << "no preview" << Boxes();
    return false;
  }
  bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(dlg_, id)) != FALSE; }
  // A preview, then the tone dialog from its button; null when either
  // failed.
  HWND PreviewAndOpenTone() {
    Command(184);
    Image cached;
    if (!CachedPreview(&cached)) {
      ADD_FAILURE() << "no preview" << Boxes();
      return nullptr;
    }
    Command(944);
    HWND tone = GetActiveWindow();
    return tone != dlg_ ? tone : nullptr;
  }
  // Text typed into edit id of a dialog, as the edit reports it: it gets
  // the focus, changes and loses the focus.
  static void TypeInto(HWND dialog, int id, const std::string& text) {
    HWND edit = GetDlgItem(dialog, id);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, EN_SETFOCUS), reinterpret_cast<LPARAM>(edit));
    SetWindowTextA(edit, text.c_str());
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(edit));
  }
  int Resolution() {
    char text[16] = {};
    GetDlgItemTextA(dlg_, 372, text, sizeof text);
    return std::atoi(text);
  }
  // The preview window's client area as red, green, blue samples, read
  // back from the screen.
  // What the window shows once its pending paint is done.
  Image Screen() {
    UpdateWindow(preview_);
    return WindowPixels(preview_);
  }
  static Image WindowPixels(HWND window) {
    RECT r;
    GetClientRect(window, &r);
    Image img;
    img.width = r.right;
    img.height = r.bottom;
    img.channels = 3;
    HDC dc = GetDC(window);
    HDC mem = CreateCompatibleDC(dc);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = img.width;
    bi.bmiHeader.biHeight = -img.height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, img.width, img.height, dc, 0, 0, SRCCOPY);
    GdiFlush();
    const uint8_t* p = static_cast<const uint8_t*>(bits);
    for (int i = 0; i < img.width * img.height; ++i) {
      img.samples.push_back(p[4 * i + 2]);
      img.samples.push_back(p[4 * i + 1]);
      img.samples.push_back(p[4 * i]);
    }
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(window, dc);
    return img;
  }
  // The status line (188) as drawn with the pointer over control id.
  Image StatusLineOver(int id) {
    RECT r;
    GetWindowRect(GetDlgItem(dlg_, id), &r);
    SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageA(dlg_, WM_SETCURSOR, reinterpret_cast<WPARAM>(GetDlgItem(dlg_, id)),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return WindowPixels(GetDlgItem(dlg_, 188));
  }
  // The preview image's size from the cache file the preview wrote.
  bool CachedPreview(Image* out) { return ReadBmpFile(DriverFolderFile("PREVIUB7.BMP"), out); }

  // Mouse input as the window receives it; the cursor is put where the
  // pointer is, so that the window's cursor state (move, resize, new area)
  // is the one a person would see.
  void PointerAt(POINT p) {
    POINT s = p;
    ClientToScreen(preview_, &s);
    SetCursorPos(s.x, s.y);
    SendMessageA(preview_, WM_SETCURSOR, reinterpret_cast<WPARAM>(preview_),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  }
  void Drag(POINT from, POINT to) {
    PointerAt(from);
    SendMessageA(preview_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    const int steps = 4;
    for (int i = 1; i <= steps; ++i) {
      const LONG x = from.x + (to.x - from.x) * i / steps, y = from.y + (to.y - from.y) * i / steps;
      SendMessageA(preview_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
    }
    SendMessageA(preview_, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
  }
  // Scan in the dialog and the image the application receives.
  bool ScanImage(Image* out) {
    Command(1);
    if (NextSourceMessage() != MSG_XFERREADY) {
      ADD_FAILURE() << "no transfer after Scan" << Boxes();
      return false;
    }
    const bool ok = NativeImage(out);
    TW_PENDINGXFERS pending{};
    Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
    return ok;
  }

  // Scan, and the image must be the scanner's pattern over the area that
  // marquee (pixels of a full preview pw x ph) takes at the dialog's
  // resolution; that area.
  Area ExpectScanOf(RECT marquee, int pw, int ph, const char* what);

  HWND dlg_ = nullptr, preview_ = nullptr;
  bool skipped_ = false;
};

// The tone table of the image controls at gamma g (x 100), highlight 245
// and shadow 8 with exposure 0 (the defaults have gamma 100), as the
// dialogs' formula gives it: y = e (0.5 + 255 x 2^(log2(i / 255) / g +
// bh)) + f, with bh = -0.05772 - log2(245 / 255) / g, c the same curve at
// the shadow 8, e = 237 / (245 - c) and f = 8 - c e, truncated to 0..255.
std::vector<uint8_t> ToneTable(int gamma100) {
  std::vector<uint8_t> table(256);
  auto log2of = [](double x) { return 3.3219281 * std::log10(x); };
  const double g = gamma100 / 100.0;
  const double bh = -0.05772 - log2of(245.0 / 255.0) / g;
  const double c = 0.5 + 255.0 * std::exp2(log2of(8.0 / 255.0) / g + bh);
  const double e = 237.0 / (245.0 - c), f = 8.0 - c * e;
  for (int i = 1; i < 256; ++i) {
    const double y = e * (0.5 + 255.0 * std::exp2(log2of(i / 255.0) / g + bh)) + f;
    table[i] = static_cast<uint8_t>(y < 0 ? 0 : y > 255 ? 255 : y);
  }
  return table;
}

const uint8_t* DefaultToneTable() {
  static const std::vector<uint8_t> table = ToneTable(100);
  return table.data();
}

// The emulator's pattern at device pixel (x0 + x, y0 + y) through a tone
// table (the default one when none is given).
Image PatternAt(int x0, int y0, int width, int height, const uint8_t* t = nullptr) {
  Image img;
  img.width = width;
  img.height = height;
  img.channels = 3;
  if (t == nullptr) t = DefaultToneTable();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) img.samples.push_back(t[emu::PatternSample(x0 + x, y0 + y, c)]);
  return img;
}

Image Crop(const Image& img, int left, int top, int width, int height) {
  Image out;
  out.width = width;
  out.height = height;
  out.channels = img.channels;
  for (int y = top; y < top + height; ++y)
    for (int x = left; x < left + width; ++x)
      for (int c = 0; c < img.channels; ++c)
        out.samples.push_back(img.samples[(size_t(y) * img.width + x) * img.channels + c]);
  return out;
}

// The area (device pixels at dpi) a selection of preview pixels
// (left, top)-(right, bottom) of a full preview pw x ph scans: its corner
// and its size in 1/100 inch, truncated, then in pixels.
struct Area {
  int x, y, width, height;
};
Area ScanAreaOf(RECT sel, int pw, int ph, int dpi) {
  const int x100 = kFullWidth100 * sel.left / pw, y100 = kFullHeight100 * sel.top / ph;
  const int w100 = (sel.right - sel.left) * kFullWidth100 / pw;
  const int h100 = (sel.bottom - sel.top) * kFullHeight100 / ph;
  return Area{static_cast<int>(0.5 + x100 * dpi * 0.01), static_cast<int>(0.5 + y100 * dpi * 0.01),
              w100 * dpi / 100, h100 * dpi / 100};
}

Area PreviewSession::ExpectScanOf(RECT marquee, int pw, int ph, const char* what) {
  const int dpi = Resolution();
  EXPECT_GT(dpi, 0);
  const Area a = ScanAreaOf(marquee, pw, ph, dpi);
  Image scanned;
  if (ScanImage(&scanned)) ExpectSameImage(PatternAt(a.x, a.y, a.width, a.height), scanned, what);
  return a;
}

TEST_F(PreviewSession, PreviewMarqueeZoomScanDelete) {
  if (skipped_) return;
  // Before a preview the tools have nothing to work on.
  EXPECT_FALSE(Enabled(941));
  EXPECT_FALSE(Enabled(956));
  Command(184);
  Image cached;
  ASSERT_TRUE(CachedPreview(&cached)) << Boxes();
  const int pw = cached.width, ph = cached.height;
  ASSERT_GT(pw, 100);
  ASSERT_GT(ph, 100);
  // The preview window shows the scanner's picture of the glass from its
  // corner, one preview pixel a device pixel at the preview's resolution.
  // The window is as large as the image with its border, which covers the
  // last pixels.
  const Image screen = Screen();
  ASSERT_GE(screen.width, pw - 2);
  ASSERT_GE(screen.height, ph - 2);
  const int sw = pw - 2, sh = ph - 2;
  ExpectSameImage(PatternAt(0, 0, sw, sh), Crop(screen, 0, 0, sw, sh), "preview window");
  // The status line follows the pointer over the dialog's controls.
  const Image overPreview = StatusLineOver(184), overScan = StatusLineOver(1);
  EXPECT_NE(overPreview.samples, overScan.samples) << "one status text for two controls";
  EXPECT_EQ(overPreview.samples, StatusLineOver(184).samples);
  // After a preview the tool buttons and Auto Locate work.
  EXPECT_TRUE(Enabled(941));
  EXPECT_TRUE(Enabled(956));
  EXPECT_FALSE(Enabled(186)) << "no marquee to zoom into yet";

  // A marquee drawn with the mouse, then moved by (10, 6) and its right
  // edge pulled out by 8.
  Drag(POINT{40, 30}, POINT{100, 90});
  EXPECT_TRUE(Enabled(186));
  Drag(POINT{70, 60}, POINT{80, 66});
  Drag(POINT{110, 80}, POINT{118, 80});
  const RECT marquee{50, 36, 118, 96};
  // The frame is drawn with exclusive-or over the picture: its pixels are
  // the picture's inverted, the inside is untouched.
  const Image framed = Screen();
  auto at = [&](const Image& img, int x, int y, int c) {
    return +img.samples[(size_t(y) * img.width + x) * 3 + c];
  };
  const uint8_t* t = DefaultToneTable();
  EXPECT_EQ(at(framed, 80, marquee.top, 0), 255 - t[emu::PatternSample(80, marquee.top, 0)]);
  EXPECT_EQ(at(framed, marquee.right, 70, 1), 255 - t[emu::PatternSample(marquee.right, 70, 1)]);
  EXPECT_EQ(at(framed, 80, 70, 2), t[emu::PatternSample(80, 70, 2)]);

  // Scan delivers the marquee's area at the dialog's resolution.
  const int dpi = Resolution();
  ASSERT_GT(dpi, 0);
  const Area a = ExpectScanOf(marquee, pw, ph, "marquee scan");

  // Zoom shows the marquee's area larger: the zoomed preview's pattern
  // starts inside the marquee's margin and covers it.
  Command(186);
  Image zoomed;
  ASSERT_TRUE(CachedPreview(&zoomed));
  EXPECT_GT(zoomed.width, marquee.right - marquee.left);
  const Image zscreen = Screen();
  // The zoomed preview's origin (device pixels at its own resolution) from
  // its first two pixels of the red channel along x and along y.
  const int zoomDx = (at(zscreen, 1, 0, 0) - at(zscreen, 0, 0, 0) + 256) % 256;  // 3 per pixel
  EXPECT_EQ(zoomDx, 3) << "one device pixel a preview pixel";
  // Scan after Zoom still delivers the marquee (the zoomed view keeps it
  // within a pixel of the preview it was drawn on).
  Image zoomScan;
  ASSERT_TRUE(ScanImage(&zoomScan));
  EXPECT_NEAR(zoomScan.width, a.width, dpi / 50 + 1);
  EXPECT_NEAR(zoomScan.height, a.height, dpi / 50 + 1);
  EXPECT_GT(a.x, dpi / 10) << "the zoomed area is not at the glass's corner";

  // Back to the full preview; Delete removes the marquee and the next Scan
  // delivers the whole preview frame from the corner.
  Command(184);
  Drag(POINT{40, 30}, POINT{100, 90});
  ASSERT_TRUE(Enabled(186));
  Image again;
  ASSERT_TRUE(ScanImage(&again));
  SetFocus(preview_);
  SendMessageA(preview_, WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_FALSE(Enabled(186));
  Image full;
  ASSERT_TRUE(ScanImage(&full));
  EXPECT_NEAR(full.width, kFullWidth100 * dpi / 100, dpi / 10);
  EXPECT_NEAR(full.height, kFullHeight100 * dpi / 100, dpi / 10);
  ExpectSameImage(PatternAt(0, 0, 40, 40), Crop(full, 0, 0, 40, 40), "full frame corner");
  EXPECT_TRUE(AnsweredBoxes().empty()) << Boxes();
}

// A source width typed for the marquee: the preview window takes the new
// width (in whole preview pixels, the typed length's nearest), its frame
// moves, and the next Scan delivers the marquee with that width.
TEST_F(PreviewSession, TypedSourceWidthSetsTheMarquee) {
  if (skipped_) return;
  Image cached;
  ASSERT_TRUE(PreviewInto(&cached));
  const int pw = cached.width, ph = cached.height;
  Drag(POINT{40, 30}, POINT{100, 90});
  ASSERT_TRUE(Enabled(186));
  char units[16] = {};
  GetDlgItemTextA(dlg_, 138, units, sizeof units);
  ASSERT_STREQ(units, "inches");
  TypeInto(dlg_, 191, "2.00");
  // 2 inches of the 8.5-inch glass that the preview's pw pixels show.
  const int n = (200 * pw + kFullWidth100 / 2) / kFullWidth100;
  const RECT marquee{40, 30, 40 + n, 90};
  ASSERT_NE(marquee.right, 100);
  const Image framed = Screen();
  auto at = [&](int x, int y, int c) { return +framed.samples[(size_t(y) * framed.width + x) * 3 + c]; };
  const uint8_t* t = DefaultToneTable();
  EXPECT_EQ(at(marquee.right, 60, 1), 255 - t[emu::PatternSample(marquee.right, 60, 1)])
      << "the frame's right edge where the typed width puts it";
  EXPECT_EQ(at(100, 60, 1), t[emu::PatternSample(100, 60, 1)]) << "the old edge is gone";
  EXPECT_EQ(at(70, marquee.top, 1), 255 - t[emu::PatternSample(70, marquee.top, 1)]);
  const int dpi = Resolution();
  ASSERT_GT(dpi, 0);
  const Area a = ExpectScanOf(marquee, pw, ph, "typed-width scan");
  EXPECT_NEAR(a.width, 2 * dpi, dpi * kFullWidth100 / 100 / pw + 1) << "two inches";
  EXPECT_TRUE(AnsweredBoxes().empty()) << Boxes();
}

// A grey document file of w x h pixels in the bin folder, its level at
// (x, y) from level; the emulator's line that scans it (empty when the file
// could not be written).
template <typename Level>
std::string GreyDocument(const char* name, int w, int h, Level level) {
  const std::string path = BinFolder() + "\\" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return "";
  std::fprintf(f, "P5\n%d %d\n255\n", w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) std::fputc(level(x, y), f);
  std::fclose(f);
  return "imageFile=" + path + "\n";
}

// A white glass with one dark document on it, from a grey document file.
class AutoLocateSession : public PreviewSession {
 protected:
  std::string EmulatorLines() const override {
    return GreyDocument("preview_session_document.pgm", 400, 300, [](int x, int y) {
      return x >= 120 && x < 260 && y >= 80 && y < 200 ? 40 : 250;
    });
  }
};

TEST_F(AutoLocateSession, FindsTheDarkDocument) {
  if (skipped_) return;
  Command(184);
  Image cached;
  ASSERT_TRUE(CachedPreview(&cached)) << Boxes();
  // The dark pixels of the preview, found by a plain search of the image.
  int l = cached.width, t = cached.height, r = -1, b = -1;
  for (int y = 0; y < cached.height; ++y)
    for (int x = 0; x < cached.width; ++x) {
      const uint8_t* p = &cached.samples[(size_t(y) * cached.width + x) * 3];
      if ((p[0] + 3 * p[1] + p[2]) / 5 <= 127) {
        if (x < l) l = x;
        if (x > r) r = x;
        if (y < t) t = y;
        if (y > b) b = y;
      }
    }
  ASSERT_GT(r, l) << "the document shows on the preview";
  ASSERT_GT(b, t);
  const Image before = Screen();
  EXPECT_FALSE(Enabled(186));
  Command(956);
  // The located document is the marquee: its frame is drawn with
  // exclusive-or just outside the dark pixels, on the right and bottom one
  // pixel past them, and Zoom can use it.
  EXPECT_TRUE(Enabled(186));
  const Image after = Screen();
  auto px = [](const Image& img, int x, int y) {
    return +img.samples[(size_t(y) * img.width + x) * 3 + 1];
  };
  const int midX = (l + r) / 2, midY = (t + b) / 2;
  EXPECT_EQ(px(after, l, midY), 255 - px(before, l, midY));
  EXPECT_EQ(px(after, r + 1, midY), 255 - px(before, r + 1, midY));
  EXPECT_EQ(px(after, midX, t), 255 - px(before, midX, t));
  EXPECT_EQ(px(after, midX, b + 1), 255 - px(before, midX, b + 1));
  // Inside and outside the frame the picture is untouched.
  EXPECT_EQ(px(after, midX, midY), px(before, midX, midY));
  EXPECT_EQ(px(after, l - 3, midY), px(before, l - 3, midY));
  EXPECT_EQ(px(after, r + 4, midY), px(before, r + 4, midY));
}

// The simple dialog with a document of 4 x 3 inches at the glass's corner,
// white with one dark square of 1 x 1 inch at (1.5, 1) inches.
class SimpleDialogSession : public PreviewSession {
 protected:
  bool SimpleDialog() const override { return true; }
  std::string EmulatorLines() const override {
    return GreyDocument("simple_dialog_document.pgm", 400, 300,
                        [](int x, int y) {
                          return x >= 150 && x < 250 && y >= 100 && y < 200 ? 40 : 250;
                        }) +
           "imageResolution=100\n";
  }
};

// Scan in the simple dialog previews the glass, locates the document on it
// and delivers that area: the dark square, not the whole glass.
TEST_F(SimpleDialogSession, ScanDeliversTheLocatedDocument) {
  if (skipped_) return;
  ASSERT_EQ(GetDlgItem(dlg_, 184), nullptr) << "not the simple dialog";
  HWND destinations = GetDlgItem(dlg_, 115);
  const LRESULT screen = SendMessageA(destinations, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                      reinterpret_cast<LPARAM>("Screen/Web"));
  ASSERT_GE(screen, 0);
  SendMessageA(destinations, CB_SETCURSEL, screen, 0);
  SendMessageA(dlg_, WM_COMMAND, MAKEWPARAM(115, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(destinations));
  const int dpi = 96;
  for (int scan = 0; scan < 2; ++scan) {
    SCOPED_TRACE(scan == 0 ? "first scan" : "second scan");
    Image scanned;
    ASSERT_TRUE(ScanImage(&scanned));
    // The preview behind it went to the cache and shows the document.
    Image cached;
    ASSERT_TRUE(CachedPreview(&cached));
    // The square, located on a preview of about 2.2/100 inch a pixel and
    // taken a pixel past its dark edge on the right and bottom.
    const int slack = 2 * (dpi * kFullWidth100 / 100 + cached.width - 1) / cached.width + 1;
    EXPECT_NEAR(scanned.width, dpi, slack);
    EXPECT_NEAR(scanned.height, dpi, slack);
    // Dark from edge to edge but for that slack.
    int dark = 0, inner = 0;
    for (int y = slack; y < scanned.height - slack; ++y)
      for (int x = slack; x < scanned.width - slack; ++x) {
        ++inner;
        dark += scanned.samples[(size_t(y) * scanned.width + x) * 3 + 1] < 128;
      }
    EXPECT_GT(inner, 0);
    EXPECT_EQ(dark, inner) << "the scan is the dark square";
  }
  EXPECT_TRUE(AnsweredBoxes().empty()) << Boxes();
}

// With "Save values" the simple dialog's Scan keeps the document it located
// among the image settings, for the advanced dialog to show on the cached
// preview; the file still names the simple dialog.
class SimpleSavedValuesSession : public SimpleDialogSession {
 protected:
  bool SaveValues() const override { return true; }
};

TEST_F(SimpleSavedValuesSession, ScanKeepsTheLocatedDocument) {
  if (skipped_) return;
  Image scanned;
  ASSERT_TRUE(ScanImage(&scanned));
  Image cached;
  ASSERT_TRUE(CachedPreview(&cached));
  // The dark pixels of the preview by a plain search; the located area
  // ends one pixel past them on the right and bottom.
  int l = cached.width, t = cached.height, r = -1, b = -1;
  for (int y = 0; y < cached.height; ++y)
    for (int x = 0; x < cached.width; ++x) {
      const uint8_t* p = &cached.samples[(size_t(y) * cached.width + x) * 3];
      if ((p[0] + 3 * p[1] + p[2]) / 5 <= 127) {
        l = std::min(l, x);
        r = std::max(r, x);
        t = std::min(t, y);
        b = std::max(b, y);
      }
    }
  ASSERT_GT(r, l) << "the square shows on the preview";
  const std::string ini = DriverFolderFile("QVSRCE.INI");
  auto key = [&](const char* name) {
    return static_cast<int>(GetPrivateProfileIntA("ImageSetting", name, -1, ini.c_str()));
  };
  EXPECT_EQ(key("SelectRect.left"), l);
  EXPECT_EQ(key("SelectRect.top"), t);
  EXPECT_EQ(key("SelectRect.right"), r + 1);
  EXPECT_EQ(key("SelectRect.bottom"), b + 1);
  EXPECT_EQ(GetPrivateProfileIntA("Settings", "bMarquee", 0, ini.c_str()), 1u);
  EXPECT_EQ(GetPrivateProfileIntA("QVTWAINds", "Dialog", 0, ini.c_str()), 1u);
  EXPECT_TRUE(AnsweredBoxes().empty()) << Boxes();
}

// Image types whose previews go through the 8-bit display (grey) and the
// 1-bit displays (threshold and error diffusion), on this true-colour screen
// as on a palette screen.
TEST_F(PreviewSession, GreyAndBlackAndWhitePreviewsDraw) {
  if (skipped_) return;
  struct Case {
    int imageType;  // index in the built-in list
    const char* name;
  };
  const Case cases[] = {{2, "grey"}, {3, "threshold"}, {5, "error diffusion"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SendDlgItemMessageA(dlg_, 113, CB_SETCURSEL, c.imageType, 0);
    SendMessageA(dlg_, WM_COMMAND, MAKEWPARAM(113, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(dlg_, 113)));
    Command(184);
    Image cached;
    ASSERT_TRUE(CachedPreview(&cached)) << Boxes();
    const Image screen = Screen();
    const int w = cached.width - 2, h = cached.height - 2;
    int black = 0, white = 0, greys = 0, coloured = 0, wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = &screen.samples[(size_t(y) * screen.width + x) * 3];
        if (p[0] != p[1] || p[1] != p[2]) ++coloured;
        if (p[0] == 0) ++black;
        else if (p[0] == 255) ++white;
        else ++greys;
        if (c.imageType == 3) {
          // The threshold at its default level 110: the offset is 128 -
          // trunc(255 x (110 / 255)^(1 / 1.8)) on each component of the
          // preview pixel (limited to 0..255), the grey (b + 3 g + r) x 2 /
          // 10, white above 128.
          const uint8_t* q = &cached.samples[(size_t(y) * cached.width + x) * 3];
          const int offset = 128 - static_cast<int>(255.0 * std::pow(110.0 / 255.0, 0.5555555555555556));
          auto lim = [&](int v) { v += offset; return v < 0 ? 0 : v > 255 ? 255 : v; };
          const int grey = (lim(q[2]) + 3 * lim(q[1]) + lim(q[0])) * 2 / 10;
          wrong += (grey > 128 ? 255 : 0) != p[0];
        }
      }
    EXPECT_EQ(coloured, 0);
    if (c.imageType == 2) {
      EXPECT_GT(greys, w * h / 2) << "a grey preview has grey levels";
    } else {
      EXPECT_EQ(greys, 0) << "black and white only";
      EXPECT_GT(black, 0);
      EXPECT_GT(white, 0);
    }
    EXPECT_EQ(wrong, 0);
  }
}

// The drags a person can make that give no marquee or leave the window.
TEST_F(PreviewSession, DragsOutsideTheWindowAndClicks) {
  if (skipped_) return;
  Command(184);
  Image cached;
  ASSERT_TRUE(CachedPreview(&cached)) << Boxes();
  // A click without a drag makes no marquee.
  Drag(POINT{60, 60}, POINT{60, 60});
  EXPECT_FALSE(Enabled(186));
  // A drag that ends far outside the window is cut at the preview's edge:
  // the scan is the area from the start to the preview's last pixels.
  Drag(POINT{200, 150}, POINT{5000, 4000});
  ASSERT_TRUE(Enabled(186));
  Image scanned;
  ASSERT_TRUE(ScanImage(&scanned));
  const int dpi = Resolution();
  EXPECT_NEAR(scanned.width, (cached.width - 200) * kFullWidth100 / cached.width * dpi / 100,
              dpi / 25 + 2);
  EXPECT_GT(scanned.height, 0);
  EXPECT_TRUE(AnsweredBoxes().empty()) << Boxes();
}

// The second preview fails at the scanner: the first one comes back in the
// window, with the tools still usable on it.
class FailingSecondPreview : public PreviewSession {
 protected:
  // Not ready at the start and at the one retry of the second scan.
  std::string EmulatorLines() const override {
    return "fault=notready FS G 1\nfault=notready FS G 2\n";
  }
};

TEST_F(FailingSecondPreview, EarlierPreviewComesBack) {
  if (skipped_) return;
  Command(184);
  Image cached;
  ASSERT_TRUE(CachedPreview(&cached)) << Boxes();
  const Image first = Screen();
  Command(184);
  EXPECT_FALSE(AnsweredBoxes().empty()) << "the failure is reported";
  const Image again = Screen();
  EXPECT_EQ(first.samples, again.samples);
  EXPECT_TRUE(Enabled(941));
  EXPECT_TRUE(Enabled(956));
}

// The image controls work on the preview: moving the gamma slider of the
// Tools dialog redraws the preview through the new tone table, and the next
// scan takes the same table (the emulated scanner applies the tables the
// driver sends).
TEST_F(PreviewSession, ToolsGammaChangesPreviewAndScan) {
  if (skipped_) return;
  Command(184);
  Image cached;
  ASSERT_TRUE(CachedPreview(&cached)) << Boxes();
  ASSERT_TRUE(Enabled(941));
  Command(941);
  HWND tools = GetActiveWindow();
  ASSERT_NE(tools, dlg_);
  HWND bar = GetDlgItem(tools, 210);
  ASSERT_NE(bar, nullptr);
  SendMessageA(tools, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 150), reinterpret_cast<LPARAM>(bar));
  SendMessageA(tools, WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(bar));
  const std::vector<uint8_t> t150 = ToneTable(150);
  const int sw = cached.width - 2, sh = cached.height - 2;
  ExpectSameImage(PatternAt(0, 0, sw, sh, t150.data()), Crop(Screen(), 0, 0, sw, sh),
                  "preview at gamma 1.5");
  Image full;
  ASSERT_TRUE(ScanImage(&full));
  ExpectSameImage(PatternAt(0, 0, 40, 40, t150.data()), Crop(full, 0, 0, 40, 40),
                  "scan at gamma 1.5");
  // Reset puts the sliders back: the preview shows the default table again.
  Command(354);
  ExpectSameImage(PatternAt(0, 0, sw, sh), Crop(Screen(), 0, 0, sw, sh), "preview after Reset");
}

// A warm grey document over the whole preview.
class GreyPatchSession : public PreviewSession {
 protected:
  std::string EmulatorLines() const override {
    const std::string path = BinFolder() + "\\preview_session_patch.ppm";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return "";
    const int w = 600, h = 600;
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    for (int i = 0; i < w * h; ++i) {
      std::fputc(160, f);
      std::fputc(140, f);
      std::fputc(115, f);
    }
    std::fclose(f);
    return "imageFile=" + path + "\n";
  }
  // The spread of the three channels of the scanned patch's middle pixel.
  int Spread(const Image& img) {
    const uint8_t* p = &img.samples[(size_t(img.height / 2) * img.width + img.width / 2) * 3];
    const int lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
    return hi - lo;
  }
};

// The grey-balance eyedropper of the Color dialog picks the patch from the
// preview window: with the balance at full intensity the patch scans
// neutral.
TEST_F(GreyPatchSession, EyedropperMakesThePatchNeutral) {
  if (skipped_) return;
  Command(184);
  Image cached;
  ASSERT_TRUE(CachedPreview(&cached)) << Boxes();
  // A marquee inside the patch, so that the scans stay on it.
  Drag(POINT{10, 10}, POINT{60, 60});
  Image before;
  ASSERT_TRUE(ScanImage(&before));
  EXPECT_GT(Spread(before), 20) << "the patch is warm";
  Command(947);
  HWND color = GetActiveWindow();
  ASSERT_NE(color, dlg_);
  SendMessageA(color, WM_COMMAND, MAKEWPARAM(431, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(color, 431)));
  SendMessageA(preview_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 30));
  SendMessageA(preview_, WM_LBUTTONUP, 0, MAKELPARAM(30, 30));
  // The balance the pick found is applied at full intensity.
  HWND intensity = GetDlgItem(color, 260);
  ASSERT_TRUE(IsWindowEnabled(intensity)) << "the pick enables the intensity";
  SendMessageA(color, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 100),
               reinterpret_cast<LPARAM>(intensity));
  SendMessageA(color, WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(intensity));
  Image after;
  ASSERT_TRUE(ScanImage(&after));
  EXPECT_LE(Spread(after), 3) << "the patch scans neutral";
  // The preview shows it neutral too.
  const Image screen = Screen();
  const uint8_t* p = &screen.samples[(size_t(100) * screen.width + 100) * 3];
  EXPECT_LE(std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}), 3);
}

// The film adapter with a negative on it: the part of it that the left half
// of the preview shows thin (light on the film, a dark picture), the rest
// dense.
class FilmSession : public PreviewSession {
 protected:
  std::string EmulatorLines() const override {
    return "optionUnit=film\n" + GreyDocument("preview_session_negative.pgm", 600, 600,
                                               [](int x, int) { return x < 105 ? 180 : 40; });
  }
  // The mean green level of a screen's columns [x0, x1) on its middle row.
  static int MeanGreen(const Image& img, int x0, int x1) {
    int sum = 0;
    for (int x = x0; x < x1; ++x) sum += img.samples[(size_t(img.height / 2) * img.width + x) * 3 + 1];
    return sum / (x1 - x0);
  }
};

// A negative's preview is exposed as a negative at once (its thin half
// comes out dark), and Reset takes back the colour set that exposure found
// even after another exposure of a part of it.
TEST_F(FilmSession, NegativePreviewAndReset) {
  if (skipped_) return;
  HWND sources = GetDlgItem(dlg_, 111);
  ASSERT_GE(SendMessageA(sources, CB_GETCOUNT, 0, 0), 2);
  SendMessageA(sources, CB_SETCURSEL, 1, 0);
  SendMessageA(dlg_, WM_COMMAND, MAKEWPARAM(111, CBN_SELCHANGE), reinterpret_cast<LPARAM>(sources));
  Command(184);
  Image cached;
  ASSERT_TRUE(CachedPreview(&cached)) << Boxes();
  const int w = cached.width - 2;
  ASSERT_GT(w, 40);
  // The halves as the preview shows them, a margin away from the edge
  // between them.
  auto halves = [&](const Image& img, int* left, int* right) {
    *left = MeanGreen(img, 2, w / 2 - 8);
    *right = MeanGreen(img, w / 2 + 8, w - 2);
  };
  int left = 0, right = 0;
  halves(Screen(), &left, &right);
  EXPECT_LT(left + 40, right) << "the negative shows as a positive";
  Command(354);
  const Image reset = Screen();
  // Another exposure, of the dense half alone, changes the colour set.
  Drag(POINT{w / 2 + 10, 10}, POINT{w - 10, 60});
  Command(953);
  const Image exposedAgain = Screen();
  EXPECT_NE(exposedAgain.samples, reset.samples);
  // Reset: the sliders' defaults over the colour set of the preview.
  SetFocus(preview_);
  SendMessageA(preview_, WM_KEYDOWN, VK_DELETE, 0);
  Command(354);
  ExpectSameImage(reset, Screen(), "Reset after another exposure");
  EXPECT_TRUE(AnsweredBoxes().empty()) << Boxes();
}

// The screen's calibration file: the automatic exposure takes the screen's
// gamma from it, so the gamma it sets differs from the one without it.
TEST_F(PreviewSession, ScreenCalibrationChangesAutoExposure) {
  if (skipped_) return;
  char windows[MAX_PATH] = {};
  GetWindowsDirectoryA(windows, MAX_PATH);
  const std::string folder = std::string(windows) + "\\TWAIN";
  CreateDirectoryA(folder.c_str(), nullptr);
  CreateDirectoryA((folder + "\\CALIBRAT").c_str(), nullptr);
  const std::string cal = folder + "\\CALIBRAT\\SCREEN.CAL";
  DeleteFileA(cal.c_str());
  Command(184);
  Image cached;
  ASSERT_TRUE(CachedPreview(&cached)) << Boxes();
  Command(941);
  HWND tools = GetActiveWindow();
  ASSERT_NE(tools, dlg_);
  auto gammaAfterAutoExposure = [&]() {
    Command(953);
    BOOL ok = FALSE;
    const int g = static_cast<int>(GetDlgItemInt(tools, 211, &ok, TRUE));
    EXPECT_TRUE(ok);
    return g;
  };
  const int plain = gammaAfterAutoExposure();
  // The file as the applet writes it: three curves of 256 bytes from offset
  // 49, the blue one at byte 128 giving the screen's level (150: gamma 1.3).
  std::vector<uint8_t> bytes(49 + 3 * 256, 0);
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i) bytes[49 + 256 * c + i] = static_cast<uint8_t>(i == 128 ? 150 : i);
  FILE* f = std::fopen(cal.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  const int calibrated = gammaAfterAutoExposure();
  DeleteFileA(cal.c_str());
  EXPECT_NE(plain, calibrated) << "gamma " << plain << " with and without SCREEN.CAL";
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::string FileBytes(const std::string& path) {
  std::string bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  std::fclose(f);
  return bytes;
}

// With "Save values" on, the preview survives the closing of the dialog in
// its cache file.
class SavedValuesSession : public PreviewSession {
 protected:
  bool SaveValues() const override { return true; }
};

// The full preview comes back from the cache when the dialog opens again; a
// cache file that is damaged or holds a preview of another size is
// refused: the window stays empty and the tools stay off.
TEST_F(SavedValuesSession, PreviewCacheReadBackOrRefused) {
  if (skipped_) return;
  Command(184);
  Image cached;
  ASSERT_TRUE(CachedPreview(&cached)) << Boxes();
  const Image first = Screen();
  HideDialog();
  ShowDialogAgain();
  ASSERT_NE(preview_, nullptr);
  EXPECT_EQ(Screen().samples, first.samples) << "the cached preview is shown again";
  EXPECT_TRUE(Enabled(941));
  EXPECT_TRUE(Enabled(956));

  const std::string path = DriverFolderFile("PREVIUB7.BMP");
  const std::string good = FileBytes(path);
  ASSERT_EQ(good.size(), 54u + (size_t(cached.width) * 3 + 3) / 4 * 4 * cached.height);
  auto put32 = [](std::string* b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<char>(v >> (8 * i));
  };
  // A well-formed cache file of a 64 x 48 preview.
  std::string small = good.substr(0, 54) + std::string(64 * 3 * 48, '\x40');
  put32(&small, 2, static_cast<uint32_t>(small.size()));
  put32(&small, 18, 64);
  put32(&small, 22, 48);
  put32(&small, 34, 64 * 3 * 48);
  std::string badSignature = good;
  badSignature[1] = 'X';
  std::string longerThanFile = good;
  put32(&longerThanFile, 2, static_cast<uint32_t>(good.size() + 4096));
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {{"truncated", good.substr(0, good.size() / 2)},
                        {"not a bitmap", badSignature},
                        {"size field past the end", longerThanFile},
                        {"another size", small}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HideDialog();
    WriteFileBytes(path, c.bytes);
    ShowDialogAgain();
    ASSERT_NE(preview_, nullptr);
    EXPECT_NE(Screen().samples, first.samples);
    EXPECT_FALSE(Enabled(941));
    EXPECT_FALSE(Enabled(956));
  }
  // A preview made now is shown and cached as before.
  Command(184);
  EXPECT_EQ(FileBytes(path), good);
  EXPECT_TRUE(Enabled(941));
  EXPECT_TRUE(AnsweredBoxes().empty()) << Boxes();
}

// A zoomed preview comes back from the cache as well, in the view the zoom
// showed; a cache file that does not fit that view is refused.
TEST_F(SavedValuesSession, ZoomedPreviewReadBackOrRefused) {
  if (skipped_) return;
  Image full;
  ASSERT_TRUE(PreviewInto(&full));
  Drag(POINT{60, 50}, POINT{160, 150});
  ASSERT_TRUE(Enabled(186));
  Command(186);
  Image zoomed;
  ASSERT_TRUE(CachedPreview(&zoomed)) << Boxes();
  ASSERT_NE(zoomed.width, full.width) << "the zoom made a preview of its own";
  const Image first = Screen();
  CloseAndReopen();
  ASSERT_NE(preview_, nullptr);
  const Image again = Screen();
  ASSERT_EQ(again.width, first.width);
  ASSERT_EQ(again.height, first.height);
  // The zoomed picture itself: its pixels inside the marquee's frame are
  // the cached preview's, and the whole window is as it was.
  const int sw = zoomed.width - 2, sh = zoomed.height - 2;
  Image drawn = Crop(zoomed, 0, 0, sw, sh);
  for (uint8_t& v : drawn.samples) v = DefaultToneTable()[v];
  const RECT inside{30, 30, sw - 30, sh - 30};
  ExpectSameImage(Crop(drawn, inside.left, inside.top, inside.right - inside.left,
                       inside.bottom - inside.top),
                  Crop(again, inside.left, inside.top, inside.right - inside.left,
                       inside.bottom - inside.top),
                  "zoomed preview again");
  EXPECT_TRUE(Enabled(941));
  EXPECT_TRUE(Enabled(956));

  const std::string path = DriverFolderFile("PREVIUB7.BMP");
  const std::string ini = DriverFolderFile("QVSRCE.INI");
  const std::string good = FileBytes(path);
  char view[16] = {};
  GetPrivateProfileStringA("ImageSetting", "xScan", "", view, sizeof view, ini.c_str());
  ASSERT_GT(std::atoi(view), 0);
  struct Case {
    const char* name;
    std::string bytes;  // the cache file
    std::string xScan;  // the zoomed view's width (1/100 inch)
  };
  const Case cases[] = {
      {"truncated", good.substr(0, good.size() - 1000), view},
      // A view twice as wide gives a preview of another size.
      {"another view", good, std::to_string(2 * std::atoi(view))},
      {"a view past the glass", good, "100000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HideDialog();
    WriteFileBytes(path, c.bytes);
    WritePrivateProfileStringA("ImageSetting", "xScan", c.xScan.c_str(), ini.c_str());
    ShowDialogAgain();
    ASSERT_NE(preview_, nullptr);
    // An empty window, white where the picture was.
    const Image shown = Screen();
    const uint8_t* p = &shown.samples[(size_t(20) * shown.width + 20) * 3];
    EXPECT_EQ(p[0] + p[1] + p[2], 3 * 255);
    EXPECT_FALSE(Enabled(941));
    EXPECT_FALSE(Enabled(956));
  }
  EXPECT_TRUE(AnsweredBoxes().empty()) << Boxes();
}

// The tone dialog edits a working copy of the current curve: Cancel leaves
// the list and the INI file as they were and the preview as before; OK with
// a new name writes the curve into [GAMMA CORR].
TEST_F(PreviewSession, ToneDialogEditsAWorkingCopy) {
  if (skipped_) return;
  Command(184);
  Image cached;
  ASSERT_TRUE(CachedPreview(&cached)) << Boxes();
  const int sw = cached.width - 2, sh = cached.height - 2;
  const std::string ini = DriverFolderFile("QVSRCE.INI");
  const std::string iniBefore = FileBytes(ini);
  // The master curve's middle point (output edit 446, input 128) to 160.
  auto openAndEdit = [&]() {
    Command(944);
    HWND tone = GetActiveWindow();
    EXPECT_NE(tone, dlg_);
    EXPECT_EQ(GetDlgItemInt(tone, 446, nullptr, TRUE), 128u);
    TypeInto(tone, 446, "160");
    return tone;
  };
  HWND tone = openAndEdit();
  const Image edited = Screen();
  EXPECT_NE(Crop(edited, 0, 0, sw, sh).samples, PatternAt(0, 0, sw, sh).samples)
      << "the edited curve shows on the preview";
  SendMessageA(tone, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_FALSE(IsWindow(tone));
  EXPECT_EQ(FileBytes(ini), iniBefore) << "Cancel writes nothing";
  ExpectSameImage(PatternAt(0, 0, sw, sh), Crop(Screen(), 0, 0, sw, sh), "preview after Cancel");

  tone = openAndEdit();  // the list still holds 128 (checked inside)
  SetDlgItemTextA(tone, 530, "Lighter middle");
  SendMessageA(tone, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  EXPECT_FALSE(IsWindow(tone));
  std::vector<char> section(32768);
  const DWORD n = GetPrivateProfileSectionA("GAMMA CORR", section.data(),
                                            static_cast<DWORD>(section.size()), ini.c_str());
  EXPECT_NE(std::string(section.data(), n).find("Lighter middle"), std::string::npos)
      << "OK writes the named curve into [GAMMA CORR]";
}

// The tone dialog's gradients follow the chosen channel: below the graph
// dark to light from left to right, beside it light at the top, in the
// channel's colour (grey for the master); the markers beside Highlight and
// Shadow show their picture.
TEST_F(PreviewSession, ToneDialogDrawsTheChannelGradients) {
  if (skipped_) return;
  HWND tone = PreviewAndOpenTone();
  ASSERT_NE(tone, nullptr);
  auto at = [](const Image& img, int x, int y) {
    return &img.samples[(size_t(y) * img.width + x) * 3];
  };
  struct Case {
    int radio;
    const char* name;
    int r, g, b;  // which components carry the ramp
  };
  const Case cases[] = {{443, "master", 1, 1, 1}, {440, "red", 1, 0, 0},
                        {441, "green", 0, 1, 0}, {442, "blue", 0, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SendMessageA(tone, WM_COMMAND, MAKEWPARAM(c.radio, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(tone, c.radio)));
    UpdateWindow(tone);
    const Image input = WindowPixels(GetDlgItem(tone, 610));
    const Image output = WindowPixels(GetDlgItem(tone, 611));
    ASSERT_GT(input.width, 20);
    ASSERT_GT(output.height, 20);
    // Along each ramp: the level of the ramp's components, never falling,
    // from near black to near white; the other components stay 0.
    auto check = [&](const Image& img, bool horizontal) {
      const int n = horizontal ? img.width : img.height;
      int last = -1, wrong = 0;
      for (int i = 0; i < n; ++i) {
        const uint8_t* p = horizontal ? at(img, i, img.height / 2) : at(img, img.width / 2, n - 1 - i);
        const int level = std::max({p[0], p[1], p[2]});
        const int want[3] = {c.r * level, c.g * level, c.b * level};
        for (int k = 0; k < 3; ++k) wrong += p[k] != want[k];
        wrong += level < last;
        last = level;
      }
      const uint8_t* first = horizontal ? at(img, 0, img.height / 2) : at(img, img.width / 2, n - 1);
      EXPECT_LT(std::max({first[0], first[1], first[2]}), 16);
      EXPECT_GT(last, 239);
      EXPECT_EQ(wrong, 0);
    };
    check(input, true);
    check(output, false);
  }
  // The two markers: the picture's dark diagonal on its light face.
  for (int id : {612, 616}) {
    const Image marker = WindowPixels(GetDlgItem(tone, id));
    int dark = 0, light = 0;
    for (size_t i = 0; i < marker.samples.size(); i += 3) {
      const int v = marker.samples[i] + marker.samples[i + 1] + marker.samples[i + 2];
      if (v < 3 * 64) ++dark;
      else if (v > 3 * 160) ++light;
    }
    EXPECT_GT(dark, 0) << id;
    EXPECT_GT(light, dark) << id;
  }
  SendMessageA(tone, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

// The tone dialog's Save under a new name and its selection: OK with a name
// that no curve has asks nothing, writes the whole curve into [GAMMA CORR]
// as it was edited, and the dialog opens again on that curve.
TEST_F(PreviewSession, ToneDialogSavesAndSelectsANewCurve) {
  if (skipped_) return;
  HWND tone = PreviewAndOpenTone();
  ASSERT_NE(tone, nullptr);
  // Every point of the master takes part (the 1/4 and 3/4 tone boxes join
  // the midtone), so the curve goes through each typed output.
  for (int box : {613, 615})
    SendMessageA(tone, WM_COMMAND, MAKEWPARAM(box, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(tone, box)));
  const int outputs[5] = {20, 70, 160, 200, 240};  // at 8, 64, 128, 192, 245
  for (int p = 0; p < 5; ++p) TypeInto(tone, 444 + p, std::to_string(outputs[p]));
  SetDlgItemTextA(tone, 530, "Lighter middle");
  SendMessageA(tone, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(tone, IDOK)));
  EXPECT_FALSE(IsWindow(tone));
  EXPECT_TRUE(AnsweredBoxes().empty()) << "a new name asks nothing:" << Boxes();

  // [GAMMA CORR]: the six built-in curves and the new one after them, its
  // red, green and blue channels linear, the master as typed, the masks
  // (every point of the master, the end points and the midtone of the
  // others) and the master channel selected.
  const std::string ini = DriverFolderFile("QVSRCE.INI");
  EXPECT_EQ(GetPrivateProfileIntA("GAMMA CORR", "NUMBER OF GAMMA MAPS", 0, ini.c_str()), 7u);
  char name[64] = {}, value[256] = {};
  GetPrivateProfileStringA("GAMMA CORR", "GAMMA MAPS6 NAME", "", name, sizeof name, ini.c_str());
  GetPrivateProfileStringA("GAMMA CORR", "GAMMA MAPS6 VALUE", "", value, sizeof value, ini.c_str());
  EXPECT_STREQ(name, "Lighter middle");
  EXPECT_STREQ(value,
               "8,64,128,192,245,8,64,128,192,245,8,64,128,192,245,"
               "20,70,160,200,240,21,21,21,31,443");

  // Opened again, the dialog shows the new curve.
  Command(944);
  tone = GetActiveWindow();
  ASSERT_NE(tone, dlg_);
  char shown[64] = {};
  GetDlgItemTextA(tone, 530, shown, sizeof shown);
  EXPECT_STREQ(shown, "Lighter middle");
  for (int p = 0; p < 5; ++p)
    EXPECT_EQ(GetDlgItemInt(tone, 444 + p, nullptr, TRUE), static_cast<UINT>(outputs[p])) << p;
  EXPECT_TRUE(AnsweredBoxes().empty()) << Boxes();

  // Edited again and OK under its own name: the dialog asks before it
  // replaces the curve; not replacing keeps the dialog open and the saved
  // curve as it was.
  TypeInto(tone, 444, "40");
  SendMessageA(tone, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(tone, IDOK)));
  ASSERT_EQ(AnsweredBoxes().size(), 1u);
  EXPECT_NE(AnsweredBoxes()[0].text.find("\"Lighter middle\" already exists"), std::string::npos)
      << Boxes();
  EXPECT_TRUE(IsWindow(tone)) << "not replaced: the dialog stays open";
  char after[256] = {};
  GetPrivateProfileStringA("GAMMA CORR", "GAMMA MAPS6 VALUE", "", after, sizeof after, ini.c_str());
  EXPECT_STREQ(after, value);
  SendMessageA(tone, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_FALSE(IsWindow(tone));
}


// The natural cubic spline through (x[i], y[i]), its end cubics extended
// beyond the end points, sampled at 0..255, limited to 0..255 and rounded:
// a tone curve as the tone dialog fits it.
std::vector<int> NaturalSplineCurve(const std::vector<double>& x, const std::vector<double>& y) {
  const size_t n = x.size();
  std::vector<double> h(n - 1), second(n, 0.0), diag(n, 0.0), rhs(n, 0.0);
  for (size_t i = 0; i + 1 < n; ++i) h[i] = x[i + 1] - x[i];
  // Thomas algorithm on the second derivatives, zero at both ends.
  for (size_t i = 1; i + 1 < n; ++i) {
    diag[i] = 2 * (h[i - 1] + h[i]);
    rhs[i] = 6 * ((y[i + 1] - y[i]) / h[i] - (y[i] - y[i - 1]) / h[i - 1]);
    if (i > 1) {
      const double k = h[i - 1] / diag[i - 1];
      diag[i] -= k * h[i - 1];
      rhs[i] -= k * rhs[i - 1];
    }
  }
  for (size_t i = n - 2; i >= 1; --i) second[i] = (rhs[i] - h[i] * second[i + 1]) / diag[i];
  std::vector<int> curve(256);
  for (int t = 0; t < 256; ++t) {
    size_t k = 0;
    while (k + 2 < n && t > x[k + 1]) ++k;
    const double a = x[k + 1] - t, b = t - x[k], hk = h[k];
    double v = second[k] * a * a * a / (6 * hk) + second[k + 1] * b * b * b / (6 * hk) +
               (y[k] / hk - second[k] * hk / 6) * a + (y[k + 1] / hk - second[k + 1] * hk / 6) * b;
    v = v < 0 ? 0 : v > 255 ? 255 : v;
    curve[t] = static_cast<int>(v + 0.5);
  }
  return curve;
}

// The tables and the colour coefficients the scanner receives.
class WireSession : public PreviewSession {
 protected:
  struct Sent {
    std::vector<uint8_t> tables[3];  // red, green, blue
    std::vector<uint8_t> coefficients;
  };
  // Scan in the dialog with the emulator's exchanges recorded; what the
  // scanner was sent for that scan.
  bool ScanAndRecord(Sent* sent) {
    const std::string log = TempFile("qv_session_exchanges.bin");
    DeleteFileA(log.c_str());
    SetEnvironmentVariableA("QV_EMULATOR_BYTES", log.c_str());
    Image img;
    const bool scanned = ScanImage(&img);
    SetEnvironmentVariableA("QV_EMULATOR_BYTES", nullptr);
    const std::vector<LoggedExchange> exchanges = ReadExchangeLog(log);
    DeleteFileA(log.c_str());
    if (!scanned) return false;
    const char letters[3] = {'R', 'G', 'B'};
    for (const std::vector<uint8_t>& t : ParametersOf(exchanges, "ESC z", 257))
      for (int c = 0; c < 3; ++c)
        if (t[0] == letters[c]) sent->tables[c].assign(t.begin() + 1, t.end());
    const auto m = ParametersOf(exchanges, "ESC m", 9);
    if (!m.empty()) sent->coefficients = m.back();
    for (int c = 0; c < 3; ++c)
      if (sent->tables[c].size() != 256) ADD_FAILURE() << "no table " << letters[c] << " sent";
    return !sent->coefficients.empty();
  }
};

// The tone dialog's midpoint dragged with the mouse and OK: the scanner's
// three tables become the default table through the new master curve. The
// "Linear" curve fits through its end points and its midtone (the 1/4 and
// 3/4 points follow), then the five points make the curve.
TEST_F(WireSession, ToneHandleDraggedChangesTheTablesSent) {
  if (skipped_) return;
  HWND tone = PreviewAndOpenTone();
  ASSERT_NE(tone, nullptr);
  const uint8_t* t = DefaultToneTable();
  Sent before;
  // The dialog is modeless: a scan while it is open takes the curve as it
  // is, unchanged yet.
  SendMessageA(tone, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  ASSERT_TRUE(ScanAndRecord(&before));
  for (int c = 0; c < 3; ++c)
    EXPECT_EQ(std::vector<uint8_t>(t, t + 256), before.tables[c]) << "default table " << c;

  Command(944);
  tone = GetActiveWindow();
  ASSERT_NE(tone, dlg_);
  RECT g;
  GetWindowRect(GetDlgItem(tone, 414), &g);
  MapWindowPoints(nullptr, tone, reinterpret_cast<POINT*>(&g), 2);
  const int w = g.right - g.left, h = g.bottom - g.top;
  ASSERT_GT(h, 50);
  const int x = g.left + w * 128 / 255;
  const int from = g.top + (255 - 128) * h / 255, to = g.top + h / 4;
  SendMessageA(tone, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, from));
  SendMessageA(tone, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, (from + to) / 2));
  SendMessageA(tone, WM_LBUTTONUP, 0, MAKELPARAM(x, to));
  const int v = 255 - (to - g.top) * 255 / h;  // the output the pointer's height gives
  ASSERT_GT(v, 180);
  EXPECT_EQ(GetDlgItemInt(tone, 446, nullptr, TRUE), static_cast<UINT>(v));
  SendMessageA(tone, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  EXPECT_FALSE(IsWindow(tone));

  const std::vector<int> three = NaturalSplineCurve({8, 128, 245}, {8, double(v), 245});
  const std::vector<int> master = NaturalSplineCurve(
      {8, 64, 128, 192, 245}, {8, double(three[64]), double(v), double(three[192]), 245});
  Sent after;
  ASSERT_TRUE(ScanAndRecord(&after));
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    ASSERT_EQ(after.tables[c].size(), 256u);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(+after.tables[c][i], master[t[i]]) << "entry " << i;
  }
  EXPECT_NE(before.tables[1], after.tables[1]);
  EXPECT_TRUE(AnsweredBoxes().empty()) << Boxes();
}

// The saturation slider of the Color dialog: the coefficients sent are the
// identity matrix of the profile turned by the saturation a: diagonal
// (300 + 2a) / 3, elsewhere -a / 3, as 1/32 with 0.5 added away from zero
// and truncated, negatives as 128 + magnitude. The tables stay as they were.
TEST_F(WireSession, SaturationSliderChangesTheCoefficientsSent) {
  if (skipped_) return;
  Command(184);
  Image cached;
  ASSERT_TRUE(CachedPreview(&cached)) << Boxes();
  Sent before;
  ASSERT_TRUE(ScanAndRecord(&before));
  EXPECT_EQ(std::vector<uint8_t>({32, 0, 0, 0, 32, 0, 0, 0, 32}), before.coefficients);

  Command(947);
  HWND color = GetActiveWindow();
  ASSERT_NE(color, dlg_);
  HWND bar = GetDlgItem(color, 270);
  ASSERT_TRUE(IsWindowEnabled(bar));
  SendMessageA(color, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 50), reinterpret_cast<LPARAM>(bar));
  SendMessageA(color, WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(bar));
  EXPECT_EQ(GetDlgItemInt(color, 271, nullptr, TRUE), 50u);
  SendMessageA(color, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  EXPECT_FALSE(IsWindow(color));
  // 400 / 3 = 133.3 gives 43 (32 x 133.3 + 50 = 4316.7, / 100); -50 / 3
  // gives -5 (-583.3 / 100), sent as 133.
  Sent after;
  ASSERT_TRUE(ScanAndRecord(&after));
  EXPECT_EQ(std::vector<uint8_t>({43, 133, 133, 133, 43, 133, 133, 133, 43}), after.coefficients);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(before.tables[c], after.tables[c]) << c;

  // Cancel puts the saturation back: the identity is sent again.
  Command(947);
  color = GetActiveWindow();
  bar = GetDlgItem(color, 270);
  SendMessageA(color, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, -100), reinterpret_cast<LPARAM>(bar));
  SendMessageA(color, WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(bar));
  SendMessageA(color, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  Sent cancelled;
  ASSERT_TRUE(ScanAndRecord(&cancelled));
  EXPECT_EQ(after.coefficients, cancelled.coefficients);
  EXPECT_TRUE(AnsweredBoxes().empty()) << Boxes();
}

// The splash screen and the About box, as the screen shows them: the
// picture of the library's bitmap resource from the window's corner, with
// the version written over it on the right.
Image* g_shot = nullptr;
bool g_endAbout = false;
LRESULT CALLBACK ShootSplash(int code, WPARAM wParam, LPARAM lParam);

// The splash of the session's first dialog is shot as it is drawn.
class SplashShots : public PreviewSession {
 public:
  static Image Shoot(HWND window) { return WindowPixels(window); }

 protected:
  void SetUp() override {
    hook_ = SetWindowsHookExA(WH_CALLWNDPROCRET, ShootSplash, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook_, nullptr);
    g_endAbout = false;
    g_shot = &splash_;
    PreviewSession::SetUp();
    g_shot = nullptr;
  }
  void TearDown() override {
    PreviewSession::TearDown();
    UnhookWindowsHookEx(hook_);
  }
  HHOOK hook_ = nullptr;
  Image splash_;
};

LRESULT CALLBACK ShootSplash(int code, WPARAM wParam, LPARAM lParam) {
  const CWPRETSTRUCT* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
  if (code == HC_ACTION && call->message == WM_DRAWITEM && g_shot != nullptr) {
    const DRAWITEMSTRUCT* item = reinterpret_cast<const DRAWITEMSTRUCT*>(call->lParam);
    if (item->CtlID == 449) {
      *g_shot = SplashShots::Shoot(item->hwndItem);
      g_shot = nullptr;
      // A click ends the splash at once; the About box ends with OK.
      if (g_endAbout) PostMessageA(call->hwnd, WM_COMMAND, IDOK, 0);
      else PostMessageA(call->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A bitmap resource of the library decoded by hand (4, 8 or 24 bits).
Image BitmapResource(const char* name) {
  Image img;
  HMODULE ui = GetModuleHandleA("QVUIDL.DLL");
  HRSRC res = ui ? FindResourceA(ui, name, reinterpret_cast<LPCSTR>(RT_BITMAP)) : nullptr;
  HGLOBAL data = res ? LoadResource(ui, res) : nullptr;
  const uint8_t* p = data ? static_cast<const uint8_t*>(LockResource(data)) : nullptr;
  if (p == nullptr) return img;
  auto u32 = [&](int at) { return uint32_t(p[at] | p[at + 1] << 8 | p[at + 2] << 16 | p[at + 3] << 24); };
  const uint32_t header = u32(0);
  const int w = static_cast<int>(u32(4)), h = static_cast<int>(u32(8)), bits = p[14];
  uint32_t colours = u32(32);
  if (colours == 0 && bits <= 8) colours = 1u << bits;
  const uint8_t* palette = p + header;
  const uint8_t* pixels = palette + 4 * colours;
  const int stride = (w * bits + 31) / 32 * 4;
  img.width = w;
  img.height = h;
  img.channels = 3;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = pixels + size_t(h - 1 - y) * stride;
    for (int x = 0; x < w; ++x) {
      const uint8_t* bgr;
      if (bits == 24) {
        bgr = row + 3 * x;
      } else {
        const int per = 8 / bits, shift = 8 - bits * (x % per + 1);
        bgr = palette + 4 * ((row[x / per] >> shift) & ((1 << bits) - 1));
      }
      img.samples.insert(img.samples.end(), {bgr[2], bgr[1], bgr[0]});
    }
  }
  return img;
}

TEST_F(SplashShots, SplashAndAboutShowTheirBitmap) {
  if (skipped_) return;
  const Image want = BitmapResource("FINALWIN");
  ASSERT_EQ(want.width, 480);
  ASSERT_EQ(want.height, 200);
  // The About item of the system menu.
  Image about;
  g_endAbout = true;
  g_shot = &about;
  SendMessageA(dlg_, WM_SYSCOMMAND, 10, 0);
  g_shot = nullptr;
  struct Shot {
    const char* name;
    const Image* img;
  };
  for (const Shot& s : {Shot{"splash", &splash_}, Shot{"About", &about}}) {
    SCOPED_TRACE(s.name);
    ASSERT_GE(s.img->width, want.width);
    ASSERT_GE(s.img->height, want.height);
    // Outside the band of the version text every pixel is the bitmap's;
    // inside it the text covers some of them.
    int wrong = 0, covered = 0;
    for (int y = 0; y < want.height; ++y)
      for (int x = 0; x < want.width; ++x) {
        const uint8_t* a = &want.samples[(size_t(y) * want.width + x) * 3];
        const uint8_t* b = &s.img->samples[(size_t(y) * s.img->width + x) * 3];
        const bool same = a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
        const bool inText = x >= 340 && y >= 80 && y < 120;
        if (inText) covered += !same;
        else wrong += !same;
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(covered, 20) << "the version is written on the picture";
  }
}

}  // namespace
}  // namespace test
}  // namespace qv
