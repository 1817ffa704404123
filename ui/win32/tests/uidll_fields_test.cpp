// The main dialog's size, scale and units fields and its image-type and
// destination lists in a real session: the stand-in source manager, QVSRCE.DS
// with QVUIDL.DLL, the device module, the port driver and the emulated
// scanner. The dialog is driven as a user would (mouse on the preview, typed
// sizes, the scale bar, the list dialogs); what counts is the image the
// application receives and the INI file.
//
// The emulated flatbed is 8.5 x 11.7 inches; the dialog starts with the
// destination "Printer (Photo)" (photo 300 dpi, drawing 720 dpi) and the
// image type "Color Photo".
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "driver_folder.h"
#include "scan_test_support.h"

namespace qv {
namespace test {
namespace {

const char kProduct[] = "ORVEX Quiral Scan FB";
constexpr int kGlassWidth100 = 850;  // 1/100 inch

enum : int {
  kScanButton = 1, kImageTypeButton = 112, kImageTypeList = 113, kDestinationButton = 114,
  kDestinationList = 115, kTargetWidth = 131, kTargetHeight = 136, kUnitsList = 138,
  kScaleBar = 141, kScaleEdit = 142, kPreviewButton = 184, kSourceWidth = 191,
  kSourceHeight = 192, kSizeLock = 197, kResolutionBox = 372,
};

// The list and configuration dialogs are modal: a hook on the test's thread
// runs the script for the next dialog with control g_scriptControl as soon
// as it is initialised. Message boxes are answered with OK (and recorded).
std::function<void(HWND)> g_listScript;
int g_scriptControl = 530;  // the list dialogs' name box
std::vector<std::string> g_boxes;

LRESULT CALLBACK WatchDialogs(int code, WPARAM wParam, LPARAM lParam) {
  const CWPRETSTRUCT* m = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
  if (code == HC_ACTION && m->message == WM_INITDIALOG) {
    HWND dlg = m->hwnd;
    if (GetDlgItem(dlg, g_scriptControl) && g_listScript) {
      std::function<void(HWND)> script = std::move(g_listScript);
      g_listScript = nullptr;
      script(dlg);
    } else if (GetDlgItem(dlg, 0xFFFF) && !GetDlgItem(dlg, kImageTypeList)) {
      char text[256] = {};
      GetDlgItemTextA(dlg, 0xFFFF, text, sizeof text);
      g_boxes.push_back(text);
      PostMessageA(dlg, WM_COMMAND, IDOK, 0);
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

std::string Text(HWND dlg, int id) {
  char buf[64] = {};
  GetDlgItemTextA(dlg, id, buf, sizeof buf);
  return buf;
}

// A size field's text as hundredths ("2.83" -> 283).
int Hundredths(const std::string& text) { return static_cast<int>(std::lround(std::atof(text.c_str()) * 100)); }

void Select(HWND dlg, int id, int item) {
  SendDlgItemMessageA(dlg, id, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
  SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

int ItemOf(HWND dlg, int id, const char* name) {
  return static_cast<int>(SendDlgItemMessageA(dlg, id, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                              reinterpret_cast<LPARAM>(name)));
}

class DialogSession : public ScanFixture {
 protected:
  void SetUp() override {
    const std::string ui = DriverFile("QVUIDL.DLL");
    ini_ = DriverFile("QVSRCE.INI");
    ASSERT_TRUE(InstallDriverFolder(DeviceModule::kReal));
    if (!CopyFileA((BinFolder() + "\\QVUIDL.DLL").c_str(), ui.c_str(), FALSE)) {
      ASSERT_TRUE(FileExists(ui));
    }
    hadIni_ = CopyFileA(ini_.c_str(), (ini_ + ".fields").c_str(), FALSE) != FALSE;
    // The built-in lists, whatever earlier sessions saved.
    for (const char* section : {"IMAGE TYPES", "DESTINATION"})
      WritePrivateProfileStringA(section, nullptr, nullptr, ini_.c_str());
    WritePrivateProfileStringA("Settings", "Automatic Preview", "0", ini_.c_str());
    WritePrivateProfileStringA("Settings", "Save values", "0", ini_.c_str());
    hook_ = SetWindowsHookExA(WH_CALLWNDPROCRET, WatchDialogs, nullptr, GetCurrentThreadId());
    g_boxes.clear();
    g_scriptControl = 530;
    ScanFixture::SetUp();
  }
  void TearDown() override {
    ScanFixture::TearDown();
    if (hook_) UnhookWindowsHookEx(hook_);
    DeleteFileA(DriverFile("QVUIDL.DLL").c_str());
    DeleteFileA(DriverFile("PREVIUB7.BMP").c_str());
    if (hadIni_) {
      CopyFileA((ini_ + ".fields").c_str(), ini_.c_str(), FALSE);
      DeleteFileA((ini_ + ".fields").c_str());
    } else {
      DeleteFileA(ini_.c_str());
    }
    EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
  }

  // Enabled with its user interface: the main dialog.
  HWND ShowDialog() {
    TW_USERINTERFACE ui{TRUE, FALSE, nullptr};
    EXPECT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui));
    HWND dlg = FindWindowA("#32770", kProduct);
    EXPECT_NE(dlg, nullptr);
    Pump();
    return dlg;
  }
  // The source closed and opened again, its dialog shown.
  HWND NewSession() {
    TW_USERINTERFACE ui{FALSE, FALSE, nullptr};
    Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
    EXPECT_EQ(TWRC_SUCCESS, CloseSource());
    EXPECT_EQ(TWRC_SUCCESS, OpenSource());
    return ShowDialog();
  }
  // The application's loop until the queue is empty; the source's message.
  TW_UINT16 Pump() {
    TW_UINT16 got = MSG_NULL;
    for (int round = 0; round < 3; ++round) {
      const TW_UINT16 m = NextSourceMessage();
      if (m != MSG_NULL) got = m;
    }
    return got;
  }
  void Command(HWND dlg, int id, int code = BN_CLICKED) {
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
    Pump();
  }
  HWND PreviewWindow(HWND dlg) { return FindWindowExA(dlg, nullptr, "PREVIEW", nullptr); }

  // A preview, then a marquee drawn with the mouse from a to b (preview
  // pixels). Answers the preview image's width in pixels.
  int PreviewAndMarquee(HWND dlg, POINT a, POINT b) {
    Command(dlg, kPreviewButton);
    DrawMarquee(dlg, a, b);
    return CachedPreviewWidth();
  }
  // A marquee drawn with the mouse from a to b (preview pixels); with Shift
  // it is added beside the others.
  void DrawMarquee(HWND dlg, POINT a, POINT b, WPARAM keys = MK_LBUTTON) {
    HWND preview = PreviewWindow(dlg);
    ASSERT_NE(preview, nullptr);
    SetForegroundWindow(dlg);
    SetActiveWindow(dlg);
    POINT at = a;
    ClientToScreen(preview, &at);
    SetCursorPos(at.x, at.y);
    SendMessageA(preview, WM_SETCURSOR, reinterpret_cast<WPARAM>(preview), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    SendMessageA(preview, WM_LBUTTONDOWN, keys, MAKELPARAM(a.x, a.y));
    SendMessageA(preview, WM_MOUSEMOVE, keys, MAKELPARAM(b.x, b.y));
    SendMessageA(preview, WM_LBUTTONUP, 0, MAKELPARAM(b.x, b.y));
    Pump();
  }
  int CachedPreviewWidth() {
    FILE* f = std::fopen(DriverFile("PREVIUB7.BMP").c_str(), "rb");
    if (!f) return 0;
    unsigned char head[26] = {};
    const size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    if (n != sizeof head) return 0;
    int32_t width;
    std::memcpy(&width, head + 18, 4);
    return width;
  }
  // Typed into an edit as the user does: focus, text, focus elsewhere.
  void Type(HWND dlg, int id, const char* text) {
    SetFocus(GetDlgItem(dlg, id));
    Pump();
    SetDlgItemTextA(dlg, id, text);
    SetFocus(GetDlgItem(dlg, kResolutionBox == id ? kScanButton : kPreviewButton));
    Pump();
  }
  // Scan: the source is ready to transfer; the image's information and its
  // pixels by native transfer.
  bool ScanImage(HWND dlg, TW_IMAGEINFO* info, Image* image) {
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(kScanButton, BN_CLICKED), 0);
    if (Pump() != MSG_XFERREADY) {
      ADD_FAILURE() << "Scan did not make the source ready";
      return false;
    }
    EXPECT_EQ(TWRC_SUCCESS, Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, info));
    const bool ok = NativeImage(image);
    TW_PENDINGXFERS pending{};
    Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
    Pump();
    return ok;
  }

  std::string ini_;
  bool hadIni_ = false;
  HHOOK hook_ = nullptr;
};

// The source size of a marquee is its share of the glass; a typed target
// width sets the scale; the scanned image has the typed width at the
// destination's 300 dpi.
TEST_F(DialogSession, TypedTargetWidthSetsTheScaleOfTheScan) {
  HWND dlg = ShowDialog();
  ASSERT_NE(dlg, nullptr);
  const int previewWidth = PreviewAndMarquee(dlg, {10, 10}, {110, 60});
  ASSERT_GT(previewWidth, 0) << "no preview";
  const int sourceWidth = Hundredths(Text(dlg, kSourceWidth));
  // 100 of the preview's pixels of the 8.5-inch glass.
  EXPECT_NEAR(sourceWidth, 100 * kGlassWidth100 / previewWidth, 2) << Text(dlg, kSourceWidth);
  EXPECT_GT(Hundredths(Text(dlg, kSourceHeight)), 0);
  EXPECT_EQ(Text(dlg, kTargetWidth), Text(dlg, kSourceWidth)) << "scale 100";

  Type(dlg, kTargetWidth, "1.00");
  const int scale = 100 * 100 / sourceWidth;
  EXPECT_EQ(std::atoi(Text(dlg, kScaleEdit).c_str()), scale);

  TW_IMAGEINFO info{};
  Image image;
  ASSERT_TRUE(ScanImage(dlg, &info, &image));
  // 300 dpi at that scale across the marquee: about the typed inch.
  const int effective = 300 * scale / 100;
  EXPECT_NEAR(image.width, effective * sourceWidth / 100, 2);
  EXPECT_NEAR(image.width, 300, 300 / scale + 3);
  EXPECT_EQ(info.PixelType, TWPT_RGB);
}

// Enter while a target width is being typed commits the width and does not
// scan; the next Scan scans.
TEST_F(DialogSession, EnterInATargetWidthCommitsIt) {
  HWND dlg = ShowDialog();
  ASSERT_NE(dlg, nullptr);
  ASSERT_GT(PreviewAndMarquee(dlg, {10, 10}, {110, 60}), 0);
  HWND edit = GetDlgItem(dlg, kTargetWidth);
  SetFocus(edit);
  Pump();
  SetWindowTextA(edit, "1.5");
  SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);  // Enter
  EXPECT_EQ(Pump(), MSG_NULL) << "Enter scanned";
  EXPECT_EQ(Text(dlg, kTargetWidth), "1.50");
  EXPECT_EQ(GetFocus(), edit);
  TW_IMAGEINFO info{};
  Image image;
  ASSERT_TRUE(ScanImage(dlg, &info, &image));
}

// Units switched to centimetres show the same sizes in cm and switched back
// show the inches again; the scale bar changes the size of the next scan.
TEST_F(DialogSession, UnitsRoundTripAndScaleBar) {
  HWND dlg = ShowDialog();
  ASSERT_NE(dlg, nullptr);
  ASSERT_GT(PreviewAndMarquee(dlg, {20, 20}, {140, 80}), 0);
  const std::string w = Text(dlg, kSourceWidth), h = Text(dlg, kSourceHeight);
  const int inches = Hundredths(w);
  Select(dlg, kUnitsList, 2);
  EXPECT_NEAR(Hundredths(Text(dlg, kSourceWidth)), inches * 254 / 100, 2) << Text(dlg, kSourceWidth);
  EXPECT_EQ(Text(dlg, 193), "cm");
  Select(dlg, kUnitsList, 0);
  EXPECT_EQ(Text(dlg, kSourceWidth), w);
  EXPECT_EQ(Text(dlg, kSourceHeight), h);

  HWND bar = GetDlgItem(dlg, kScaleBar);
  SendMessageA(dlg, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 50), reinterpret_cast<LPARAM>(bar));
  SendMessageA(dlg, WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(bar));
  Pump();
  EXPECT_EQ(Text(dlg, kScaleEdit), "50");
  EXPECT_NEAR(Hundredths(Text(dlg, kTargetWidth)), inches / 2, 1);
  TW_IMAGEINFO info{};
  Image image;
  ASSERT_TRUE(ScanImage(dlg, &info, &image));
  EXPECT_NEAR(image.width, 150 * inches / 100, 2);
}

// With the lock on, a typed source width keeps the target size: the source
// height follows at the same aspect.
TEST_F(DialogSession, SizeLockKeepsTheAspect) {
  HWND dlg = ShowDialog();
  ASSERT_NE(dlg, nullptr);
  const int previewWidth = PreviewAndMarquee(dlg, {20, 20}, {120, 70});
  ASSERT_GT(previewWidth, 0);
  const int w = Hundredths(Text(dlg, kSourceWidth)), h = Hundredths(Text(dlg, kSourceHeight));
  const std::string targetW = Text(dlg, kTargetWidth), targetH = Text(dlg, kTargetHeight);
  HWND lock = GetDlgItem(dlg, kSizeLock);
  SendMessageA(lock, BM_SETSTATE, TRUE, 0);
  UpdateWindow(lock);
  SendMessageA(lock, BM_SETSTATE, FALSE, 0);
  UpdateWindow(lock);
  Pump();
  EXPECT_NE(GetWindowLongA(GetDlgItem(dlg, kTargetWidth), GWL_STYLE) & ES_READONLY, 0)
      << "the lock makes the targets read-only";
  char doubled[16];
  std::snprintf(doubled, sizeof doubled, "%d.%02d", 2 * w / 100, 2 * w % 100);
  Type(dlg, kSourceWidth, doubled);
  // The selection is whole preview pixels: two of them either way.
  const int pixel = (kGlassWidth100 + previewWidth - 1) / previewWidth;
  EXPECT_NEAR(Hundredths(Text(dlg, kSourceHeight)), 2 * h, 2 * pixel) << Text(dlg, kSourceHeight);
  EXPECT_EQ(Text(dlg, kTargetWidth), targetW);
  EXPECT_EQ(Text(dlg, kTargetHeight), targetH);
  EXPECT_NEAR(std::atoi(Text(dlg, kScaleEdit).c_str()), 50, 1);
}

// Color Photo to Line Art: the next scan is black and white at the
// destination's drawing resolution (720 dpi) and the box shows it.
TEST_F(DialogSession, LineArtScansAtTheDrawingResolution) {
  HWND dlg = ShowDialog();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(Text(dlg, kResolutionBox), "300");
  ASSERT_GT(PreviewAndMarquee(dlg, {10, 10}, {60, 40}), 0);
  const int sourceWidth = Hundredths(Text(dlg, kSourceWidth));
  const int lineArt = ItemOf(dlg, kImageTypeList, "Line Art");
  ASSERT_GE(lineArt, 0);
  Select(dlg, kImageTypeList, lineArt);
  EXPECT_EQ(Text(dlg, kResolutionBox), "720");
  TW_IMAGEINFO info{};
  Image image;
  ASSERT_TRUE(ScanImage(dlg, &info, &image));
  EXPECT_EQ(info.BitsPerPixel, 1);
  EXPECT_EQ(info.PixelType, TWPT_BW);
  EXPECT_EQ(info.XResolution.Whole, 720);
  EXPECT_NEAR(image.width, 720 * sourceWidth / 100, 8);
}

// An image type and a destination added in their dialogs: chosen, they give
// the scan its type and resolution; they are in QVSRCE.INI and come back in
// the next session.
TEST_F(DialogSession, AddedImageTypeAndDestinationScanAndPersist) {
  HWND dlg = ShowDialog();
  ASSERT_NE(dlg, nullptr);
  ASSERT_GT(PreviewAndMarquee(dlg, {10, 10}, {60, 40}), 0);

  g_listScript = [](HWND d) {
    SetDlgItemTextA(d, 530, "Grey Notes");
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(530, CBN_EDITCHANGE), 0);
    Select(d, 410, 1);  // 8-bit grey
    PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  };
  Command(dlg, kImageTypeButton);
  EXPECT_FALSE(g_listScript) << "the image-type dialog did not open";
  EXPECT_EQ(Text(dlg, kImageTypeList), "Grey Notes");

  g_listScript = [](HWND d) {
    SetDlgItemTextA(d, 530, "Archive");
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(530, CBN_EDITCHANGE), 0);
    SetDlgItemTextA(d, 313, "150");  // photo resolution, typed
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(313, CBN_EDITCHANGE), 0);
    PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  };
  Command(dlg, kDestinationButton);
  EXPECT_FALSE(g_listScript) << "the destination dialog did not open";
  EXPECT_EQ(Text(dlg, kDestinationList), "Archive");
  EXPECT_EQ(Text(dlg, kResolutionBox), "150");

  TW_IMAGEINFO info{};
  Image image;
  ASSERT_TRUE(ScanImage(dlg, &info, &image));
  EXPECT_EQ(info.PixelType, TWPT_GRAY);
  EXPECT_EQ(info.BitsPerPixel, 8);
  EXPECT_EQ(info.XResolution.Whole, 150);

  // In the file: the new entries after the six built-ins.
  char name[64] = {};
  GetPrivateProfileStringA("IMAGE TYPES", "NUMBER OF SCAN MODES", "", name, sizeof name, ini_.c_str());
  EXPECT_STREQ(name, "7");
  GetPrivateProfileStringA("DESTINATION", "NUMBER OF TARGET MODES", "", name, sizeof name, ini_.c_str());
  EXPECT_STREQ(name, "7");

  // A new session lists them.
  dlg = NewSession();
  ASSERT_NE(dlg, nullptr);
  EXPECT_GE(ItemOf(dlg, kImageTypeList, "Grey Notes"), 0);
  EXPECT_GE(ItemOf(dlg, kDestinationList, "Archive"), 0);
}

// Configuration changed and OK'd is there when the dialog is opened again
// in the next session, and in QVSRCE.INI.
TEST_F(DialogSession, ConfigurationSurvivesTheSession) {
  HWND dlg = ShowDialog();
  ASSERT_NE(dlg, nullptr);
  bool wasChecked = false;
  g_scriptControl = 742;  // "Fast Preview"
  g_listScript = [&](HWND d) {
    wasChecked = IsDlgButtonChecked(d, 742) == BST_CHECKED;
    SendDlgItemMessageA(d, 742, BM_CLICK, 0, 0);
    PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  };
  Command(dlg, 180);
  EXPECT_FALSE(g_listScript) << "the Configuration dialog did not open";
  EXPECT_TRUE(wasChecked) << "fast preview starts on";
  SendMessageA(dlg, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(Pump(), MSG_CLOSEDSREQ);
  EXPECT_EQ(GetPrivateProfileIntA("Settings", "Fast Preview", 9, ini_.c_str()), 0);

  dlg = NewSession();
  ASSERT_NE(dlg, nullptr);
  bool checked = true;
  g_listScript = [&](HWND d) {
    checked = IsDlgButtonChecked(d, 742) == BST_CHECKED;
    PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  };
  Command(dlg, 180);
  EXPECT_FALSE(g_listScript);
  EXPECT_FALSE(checked);
}

// Three settings saved in the Setting dialog, each with its marquee and image
// type, then scanned as a batch: three images, each with its area and type,
// and then the batch ends.
TEST_F(DialogSession, BatchScansEachEntryWithItsSettings) {
  const std::string folder = DriverFile("SETTINGS");
  for (const char* n : {"ENV0000", "ENV0001", "ENV0002"})
    DeleteFileA((folder + "\\" + n + ".set").c_str());
  HWND dlg = ShowDialog();
  ASSERT_NE(dlg, nullptr);
  struct Entry { const char* type; POINT a, b; TW_UINT16 pixelType; int dpi; int width100; };
  Entry entries[] = {{"Color Photo", {10, 10}, {60, 40}, TWPT_RGB, 300, 0},
                     {"Black & White Photo", {20, 50}, {100, 90}, TWPT_GRAY, 300, 0},
                     {"Line Art", {30, 100}, {60, 130}, TWPT_BW, 720, 0}};
  g_scriptControl = 725;  // the Setting dialog's name
  for (int k = 0; k < 3; ++k) {
    Entry& e = entries[k];
    const int item = ItemOf(dlg, kImageTypeList, e.type);
    ASSERT_GE(item, 0) << e.type;
    Select(dlg, kImageTypeList, item);
    if (k == 0) {
      ASSERT_GT(PreviewAndMarquee(dlg, e.a, e.b), 0);
    } else {
      DrawMarquee(dlg, e.a, e.b);
    }
    e.width100 = Hundredths(Text(dlg, kSourceWidth));
    const std::string name = "Entry " + std::to_string(k);
    g_listScript = [name](HWND d) {
      SetDlgItemTextA(d, 725, name.c_str());
      PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    };
    Command(dlg, 196);
    ASSERT_FALSE(g_listScript) << "the Setting dialog did not open";
  }
  for (const char* n : {"ENV0000", "ENV0001", "ENV0002"})
    EXPECT_TRUE(FileExists(folder + "\\" + n + ".set")) << n;

  int listed = 0;
  g_listScript = [&](HWND d) {
    listed = static_cast<int>(SendDlgItemMessageA(d, 701, LB_GETCOUNT, 0, 0));
    SendDlgItemMessageA(d, 701, LB_SELITEMRANGE, TRUE, MAKELPARAM(0, 2));
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(701, LBN_SELCHANGE), 0);
    PostMessageA(d, WM_COMMAND, MAKEWPARAM(724, BN_CLICKED), 0);  // Batch Scan
  };
  SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(196, BN_CLICKED), 0);
  EXPECT_EQ(listed, 3);
  for (int k = 0; k < 3; ++k) {
    ASSERT_EQ(Pump(), MSG_XFERREADY) << "batch entry " << k;
    TW_IMAGEINFO info{};
    ASSERT_EQ(TWRC_SUCCESS, Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info));
    Image image;
    ASSERT_TRUE(NativeImage(&image));
    EXPECT_EQ(info.PixelType, entries[k].pixelType) << "entry " << k;
    EXPECT_EQ(info.XResolution.Whole, entries[k].dpi) << "entry " << k;
    EXPECT_NEAR(image.width, entries[k].dpi * entries[k].width100 / 100, 10) << "entry " << k;
    TW_PENDINGXFERS pending{};
    EXPECT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending));
  }
  EXPECT_EQ(Pump(), MSG_NULL) << "the batch went on";
  for (const char* n : {"ENV0000", "ENV0001", "ENV0002"})
    DeleteFileA((folder + "\\" + n + ".set").c_str());
}

// With "Save values" on, closing the dialog writes the environment file
// (its marquees with their settings) and the image settings, and the image
// type chosen comes back in the next session.
TEST_F(DialogSession, SaveValuesKeepsTheMarqueesAndTheImageType) {
  WritePrivateProfileStringA("Settings", "Save values", "1", ini_.c_str());
  const std::string env = DriverFile("SETTINGS") + "\\ENV.stt";
  DeleteFileA(env.c_str());
  HWND dlg = ShowDialog();
  ASSERT_NE(dlg, nullptr);
  const int grey = ItemOf(dlg, kImageTypeList, "Black & White Photo");
  ASSERT_GE(grey, 0);
  Select(dlg, kImageTypeList, grey);
  // A new area drawn on the preview takes the place of the current marquee:
  // the second one stays.
  ASSERT_GT(PreviewAndMarquee(dlg, {10, 10}, {60, 40}), 0);
  DrawMarquee(dlg, {80, 60}, {140, 120});
  SendMessageA(dlg, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(Pump(), MSG_CLOSEDSREQ);

  // ENV.stt: signature, the name "Main", the marquee of 518 bytes with its
  // settings (382 bytes from byte 64 of the marquee).
  std::vector<uint8_t> file;
  if (FILE* f = std::fopen(env.c_str(), "rb")) {
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) file.insert(file.end(), buf, buf + n);
    std::fclose(f);
  }
  ASSERT_EQ(file.size(), 52u + 518u) << "ENV.stt";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data())), "ORVEX Settings");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + 16)), "Main");
  auto i32 = [&](size_t at) {
    return int32_t(file[at] | file[at + 1] << 8 | file[at + 2] << 16 | uint32_t(file[at + 3]) << 24);
  };
  EXPECT_EQ(i32(48), 1);
  const size_t snapshot = 52 + 64;
  EXPECT_EQ(i32(snapshot + 4), grey) << "image type";
  EXPECT_EQ(i32(snapshot + 12), 300) << "resolution";
  EXPECT_EQ(i32(snapshot + 176), 0) << "not black and white";
  EXPECT_EQ(i32(snapshot + 124 + 8), 140) << "the selection's right";
  // The last selection among the image settings.
  EXPECT_EQ(GetPrivateProfileIntA("ImageSetting", "SelectRect.right", 0, ini_.c_str()), 140);
  EXPECT_EQ(GetPrivateProfileIntA("ImageSetting", "SelectRect.bottom", 0, ini_.c_str()), 120);

  dlg = NewSession();
  ASSERT_NE(dlg, nullptr);
  // Written when the first session's dialog went.
  EXPECT_EQ(GetPrivateProfileIntA("Settings", "bMarquee", 0, ini_.c_str()), 1);
  EXPECT_EQ(Text(dlg, kImageTypeList), "Black & White Photo");
  DeleteFileA(env.c_str());
}

// The advanced dialog refused at its creation: the simple dialog stands in.
HHOOK g_refuseHook = nullptr;
bool g_refused = false;
LRESULT CALLBACK RefuseAdvancedDialog(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND && !g_refused) {
    const CBT_CREATEWNDA* c = reinterpret_cast<const CBT_CREATEWNDA*>(lParam);
    if (c->lpcs->lpszName && std::strcmp(c->lpcs->lpszName, kProduct) == 0 &&
        (c->lpcs->style & WS_MINIMIZEBOX)) {
      g_refused = true;
      return 1;
    }
  }
  return CallNextHookEx(g_refuseHook, code, wParam, lParam);
}

// The simple dialog takes its resolution from the destination and scans
// the whole glass.
TEST_F(DialogSession, SimpleDialogScans) {
  g_refused = false;
  g_refuseHook = SetWindowsHookExA(WH_CBT, RefuseAdvancedDialog, nullptr, GetCurrentThreadId());
  HWND dlg = ShowDialog();
  UnhookWindowsHookEx(g_refuseHook);
  ASSERT_NE(dlg, nullptr);
  ASSERT_TRUE(g_refused);
  EXPECT_EQ(GetDlgItem(dlg, kPreviewButton), nullptr) << "not the simple dialog";
  const int screen = ItemOf(dlg, kDestinationList, "Screen/Web");  // 96 dpi
  ASSERT_GE(screen, 0);
  Select(dlg, kDestinationList, screen);
  TW_IMAGEINFO info{};
  Image image;
  ASSERT_TRUE(ScanImage(dlg, &info, &image));
  EXPECT_EQ(info.XResolution.Whole, 96);
  EXPECT_NEAR(image.width, 96 * kGlassWidth100 / 100, 1);
}

}  // namespace
}  // namespace test
}  // namespace qv
