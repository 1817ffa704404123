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

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "color_stack_support.h"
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
bool g_cancelMeter = false;
constexpr int kMeterBar = 106;

LRESULT CALLBACK WatchDialogs(int code, WPARAM wParam, LPARAM lParam) {
  const CWPRETSTRUCT* m = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
  if (code == HC_ACTION && m->message == WM_INITDIALOG) {
    HWND dlg = m->hwnd;
    if (GetDlgItem(dlg, kMeterBar) && GetDlgItem(dlg, IDCANCEL)) {
      // The source's progress meter: its Cancel clicked when asked for,
      // taken at the meter's first look at its messages.
      if (g_cancelMeter) PostMessageA(GetDlgItem(dlg, IDCANCEL), BM_CLICK, 0, 0);
    } else if (GetDlgItem(dlg, g_scriptControl) && g_listScript) {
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

// Settings files as the tests build them: the header (signature, name,
// marquee count) and marquees of 518 bytes, whose area on the glass (1/1000
// inch) lies at byte 48 and whose settings (382 bytes) at byte 64.
constexpr size_t kHeader = 52, kNode = 518, kNodeArea = 48, kNodeSettings = 64;

// Batch entries: an image type and a marquee each, saved as "Entry k".
struct Entry { const char* type; POINT a, b; TW_UINT16 pixelType; int dpi; int width100; };
const Entry kEntries[3] = {{"Color Photo", {10, 10}, {60, 40}, TWPT_RGB, 300, 0},
                           {"Black & White Photo", {20, 50}, {100, 90}, TWPT_GRAY, 300, 0},
                           {"Line Art", {30, 100}, {60, 130}, TWPT_BW, 720, 0}};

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
    g_cancelMeter = false;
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
  // The pointer over the preview at p (preview pixels), the window told so;
  // the preview window.
  HWND PointerAt(HWND dlg, POINT p) {
    HWND preview = PreviewWindow(dlg);
    if (!preview) return nullptr;
    SetForegroundWindow(dlg);
    SetActiveWindow(dlg);
    POINT at = p;
    ClientToScreen(preview, &at);
    SetCursorPos(at.x, at.y);
    SendMessageA(preview, WM_SETCURSOR, reinterpret_cast<WPARAM>(preview), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return preview;
  }
  // A marquee drawn with the mouse from a to b (preview pixels); it takes
  // the place of the current one.
  void DrawMarquee(HWND dlg, POINT a, POINT b, WPARAM keys = MK_LBUTTON) {
    HWND preview = PointerAt(dlg, a);
    ASSERT_NE(preview, nullptr);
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

  // --- settings files
  std::string SettingsFile(const std::string& name) { return DriverFile("SETTINGS") + "\\" + name; }
  void RemoveSettingsFiles() {
    for (const char* n : {"ENV0000.set", "ENV0001.set", "ENV0002.set", "ENV0003.set", "ENV.stt",
                          "mrqsav.tmp"})
      DeleteFileA(SettingsFile(n).c_str());
  }
  // The Setting dialog run with script (from its initialisation on).
  void InSettingDialog(HWND dlg, std::function<void(HWND)> script) {
    g_scriptControl = 725;
    g_listScript = std::move(script);
    Command(dlg, 196);
    EXPECT_FALSE(g_listScript) << "the Setting dialog did not open";
  }
  // The settings saved under name in the Setting dialog: the file it wrote.
  std::vector<uint8_t> SaveSetting(HWND dlg, const char* name, const std::string& file) {
    InSettingDialog(dlg, [name](HWND d) {
      SetDlgItemTextA(d, 725, name);
      PostMessageA(d, WM_COMMAND, IDOK, 0);
    });
    return ReadBytes(SettingsFile(file));
  }
  // A preview (pw x ph pixels) and one marquee saved by the Setting dialog
  // as "One": the file it wrote, the template of the tests' own files.
  std::vector<uint8_t> OneMarqueeSaved(HWND dlg, int* pw, int* ph) {
    *pw = PreviewAndMarquee(dlg, {10, 10}, {60, 40});
    *ph = CachedPreviewHeight();
    return SaveSetting(dlg, "One", "ENV0000.set");
  }
  // The setting name picked in the Setting dialog, then saved as saveAs when
  // given, and OK.
  void LoadSetting(HWND dlg, const char* name, const char* saveAs = nullptr) {
    InSettingDialog(dlg, [name, saveAs](HWND d) {
      const LRESULT i = SendDlgItemMessageA(d, 701, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                            reinterpret_cast<LPARAM>(name));
      SendDlgItemMessageA(d, 701, LB_SETSEL, TRUE, i);
      SendMessageA(d, WM_COMMAND, MAKEWPARAM(701, LBN_SELCHANGE), 0);
      if (saveAs) {
        SetDlgItemTextA(d, 725, saveAs);
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(702, BN_CLICKED), 0);
      }
      PostMessageA(d, WM_COMMAND, IDOK, 0);
    });
  }
  // Each entry's image type chosen and its marquee drawn (the first after a
  // preview), saved in the Setting dialog as "Entry k"; its source width
  // noted.
  void SaveEntries(HWND dlg, Entry* entries, int n) {
    for (int k = 0; k < n; ++k) {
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
      SaveSetting(dlg, name.c_str(), "ENV000" + std::to_string(k) + ".set");
      ASSERT_TRUE(FileExists(SettingsFile("ENV000" + std::to_string(k) + ".set"))) << name;
    }
  }
  // The dialog with the first n of kEntries saved and started as a batch
  // (their source widths noted in entries).
  HWND DialogWithBatch(int n, Entry* entries) {
    RemoveSettingsFiles();
    HWND dlg = ShowDialog();
    if (!dlg) return nullptr;
    std::copy(kEntries, kEntries + n, entries);
    SaveEntries(dlg, entries, n);
    EXPECT_EQ(StartBatch(dlg, n), n);
    return dlg;
  }
  // The first n entries of the Setting dialog's list chosen for a batch
  // scan; the number of entries it listed.
  int StartBatch(HWND dlg, int n) {
    int listed = 0;
    g_scriptControl = 725;
    g_listScript = [&](HWND d) {
      listed = static_cast<int>(SendDlgItemMessageA(d, 701, LB_GETCOUNT, 0, 0));
      SendDlgItemMessageA(d, 701, LB_SELITEMRANGE, TRUE, MAKELPARAM(0, n - 1));
      SendMessageA(d, WM_COMMAND, MAKEWPARAM(701, LBN_SELCHANGE), 0);
      PostMessageA(d, WM_COMMAND, MAKEWPARAM(724, BN_CLICKED), 0);  // Batch Scan
    };
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(196, BN_CLICKED), 0);
    return listed;
  }
  // After an interrupted batch: a scan as the dialog stands (Black & White
  // Photo over a new marquee) is that one image, and no batch entry follows.
  void ExpectAPlainScan(HWND dlg) {
    Select(dlg, kImageTypeList, ItemOf(dlg, kImageTypeList, "Black & White Photo"));
    DrawMarquee(dlg, {40, 40}, {140, 70});
    const int width100 = Hundredths(Text(dlg, kSourceWidth));
    TW_IMAGEINFO info{};
    Image image;
    ASSERT_TRUE(ScanImage(dlg, &info, &image));
    EXPECT_EQ(info.PixelType, TWPT_GRAY);
    EXPECT_NEAR(image.width, 300 * width100 / 100, 10);
    EXPECT_EQ(Pump(), MSG_NULL) << "a batch entry followed";
  }
  // The marquees the dialogs hold: the Setting dialog writes them into
  // mrqsav.tmp when it opens; it is cancelled again.
  std::vector<uint8_t> MarqueesShown(HWND dlg) {
    DeleteFileA(SettingsFile("mrqsav.tmp").c_str());
    InSettingDialog(dlg, [](HWND d) { PostMessageA(d, WM_COMMAND, IDCANCEL, 0); });
    return ReadBytes(SettingsFile("mrqsav.tmp"));
  }
  // A click on the preview at p (preview pixels).
  void Click(HWND dlg, POINT p) {
    HWND preview = PointerAt(dlg, p);
    ASSERT_NE(preview, nullptr);
    SendMessageA(preview, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    SendMessageA(preview, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    Pump();
  }
  int CachedPreviewHeight() {
    const std::vector<uint8_t> b = ReadBytes(DriverFile("PREVIUB7.BMP"));
    return b.size() >= 26 ? GetI32(b, 22) : 0;
  }

 public:
  static std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::vector<uint8_t> file;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
      uint8_t buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) file.insert(file.end(), buf, buf + n);
      std::fclose(f);
    }
    return file;
  }
  static bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
  }
  static int32_t GetI32(const std::vector<uint8_t>& b, size_t at) {
    return int32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24);
  }
  static void PutI32(std::vector<uint8_t>* b, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<uint8_t>(uint32_t(v) >> (8 * i));
  }

 protected:
  std::string ini_;
  bool hadIni_ = false;
  HHOOK hook_ = nullptr;
};

struct FileMarquee {
  RECT area1000;     // on the 8.50 x 11.70 inch glass
  int imageType;     // index in the built-in list
};

// A settings file named name with the marquees given, each a copy of the
// marquee of template (a file the dialog saved) with its own area, scan
// frame (1/100 inch) and image type.
std::vector<uint8_t> FileWithMarquees(const std::vector<uint8_t>& tmpl, const char* name,
                                      const std::vector<FileMarquee>& marquees) {
  std::vector<uint8_t> file(kHeader + marquees.size() * kNode, 0);
  std::memcpy(file.data(), "ORVEX Settings", 14);
  std::strncpy(reinterpret_cast<char*>(file.data() + 16), name, 31);
  DialogSession::PutI32(&file, 48, static_cast<int32_t>(marquees.size()));
  for (size_t i = 0; i < marquees.size(); ++i) {
    const size_t at = kHeader + i * kNode;
    std::memcpy(file.data() + at, tmpl.data() + kHeader, kNode);
    const RECT& r = marquees[i].area1000;
    const int32_t area[4] = {r.left, r.top, r.right, r.bottom};
    for (int k = 0; k < 4; ++k) DialogSession::PutI32(&file, at + kNodeArea + 4 * k, area[k]);
    const size_t s = at + kNodeSettings;
    DialogSession::PutI32(&file, s + 4, marquees[i].imageType);
    // The scan frame: width, height, left, top in 1/100 inch.
    const int32_t frame[4] = {(r.right - r.left) / 10, (r.bottom - r.top) / 10, r.left / 10, r.top / 10};
    for (int k = 0; k < 4; ++k) DialogSession::PutI32(&file, s + 354 + 4 * k, frame[k]);
  }
  return file;
}

// Where an area of the glass (1/1000 inch) lies on a full preview pw x ph.
POINT OnPreview(LONG x1000, LONG y1000, int pw, int ph) {
  return POINT{static_cast<LONG>(std::lround(double(x1000) * pw / 8500)),
               static_cast<LONG>(std::lround(double(y1000) * ph / 11700))};
}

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

// Sizes typed that no scan can have: a text that is not a size, or a size
// of 0, is refused (the field shows what it showed before); a source size
// beyond the glass is limited to the glass; a target size beyond the largest
// scale makes the largest scale. Every scan after them has the marquee's
// size or less, never nothing.
TEST_F(DialogSession, DamagedTypedSizesAreRefusedOrLimited) {
  HWND dlg = ShowDialog();
  ASSERT_NE(dlg, nullptr);
  ASSERT_GT(PreviewAndMarquee(dlg, {10, 10}, {110, 60}), 0);
  const int dpi = std::atoi(Text(dlg, kResolutionBox).c_str());
  ASSERT_GT(dpi, 0);
  enum Outcome { kRefused, kGlass, kLargestScale, kSmallestScale };
  struct Case {
    int field;
    const char* text;
    Outcome outcome;
  };
  const Case cases[] = {
      {kSourceWidth, "abc", kRefused},          {kSourceWidth, "-2.00", kRefused},
      {kSourceWidth, "0", kRefused},            {kSourceWidth, "0.00", kRefused},
      {kSourceWidth, "", kRefused},             {kTargetWidth, "1.5x", kRefused},
      {kTargetHeight, "0,5", kRefused},         {kSourceHeight, "99999999999", kRefused},
      {kTargetWidth, "0", kRefused},            {kTargetWidth, "650.00", kLargestScale},
      {kSourceWidth, "99.00", kGlass},          {kSourceHeight, "400", kGlass},
      // Beyond 65535 preview pixels: limited all the same, not wrapped.
      {kSourceWidth, "1460.00", kGlass},        {kSourceHeight, "42949672", kGlass},
      {kScaleEdit, "abc", kRefused},            {kScaleEdit, "-5", kRefused},
      {kScaleEdit, "0", kSmallestScale},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " into " + std::to_string(c.field));
    const std::string before = Text(dlg, c.field);
    const std::string scale = Text(dlg, kScaleEdit);
    Type(dlg, c.field, c.text);
    switch (c.outcome) {
      case kRefused:
        EXPECT_EQ(Text(dlg, c.field), before);
        EXPECT_EQ(Text(dlg, kScaleEdit), scale);
        break;
      case kGlass:
        // The selection stops at the glass's edge: the source fields at
        // most the glass, 8.5 x 11.7 inches.
        EXPECT_LE(Hundredths(Text(dlg, kSourceWidth)), kGlassWidth100) << Text(dlg, kSourceWidth);
        EXPECT_LE(Hundredths(Text(dlg, kSourceHeight)), 1170) << Text(dlg, kSourceHeight);
        EXPECT_GT(Hundredths(Text(dlg, kSourceWidth)), 0);
        break;
      case kLargestScale:
        // The largest scale the label shows (200 x half the largest
        // resolution / the resolution); the scan at it would not fit in
        // memory, so the scale goes back to 100 before it.
        EXPECT_EQ(Text(dlg, kScaleEdit), Text(dlg, 195));
        EXPECT_GT(std::atoi(Text(dlg, kScaleEdit).c_str()), 100);
        Type(dlg, kScaleEdit, "100");
        ASSERT_EQ(Text(dlg, kScaleEdit), "100");
        break;
      case kSmallestScale:
        EXPECT_EQ(Text(dlg, kScaleEdit), Text(dlg, 194));
        break;
    }
    TW_IMAGEINFO info{};
    Image image;
    ASSERT_TRUE(ScanImage(dlg, &info, &image));
    EXPECT_GT(image.width, 0);
    EXPECT_GT(image.height, 0);
    EXPECT_LE(image.width, kGlassWidth100 * dpi / 100 + 1);
    EXPECT_LE(image.height, 1170 * dpi / 100 + 1);
  }
}

// Lists of QVSRCE.INI whose counts are damaged: a count with no entry
// behind it and a negative count give the built-in lists, a count past its
// entries gives the entries there are; the scan has the chosen type and the
// destination's resolution.
TEST_F(DialogSession, DamagedListCountsGiveUsableLists) {
  struct Case {
    const char* typeCount;
    std::vector<const char*> types;
    const char* destCount;
    std::vector<const char*> dests;
    int typeItems, destItems;
    const char* firstType;
  } cases[] = {
      {"5", {}, "-3", {}, 6, 6, "Color Photo"},
      {"40000", {"Mine,1,0,0,0,2,1"}, "7", {"Mine,2,150,150,Screen"}, 1, 1, "Mine"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typeCount) + " / " + c.destCount);
    WritePrivateProfileStringA("IMAGE TYPES", nullptr, nullptr, ini_.c_str());
    WritePrivateProfileStringA("DESTINATION", nullptr, nullptr, ini_.c_str());
    WritePrivateProfileStringA("IMAGE TYPES", "NUMBER OF SCAN MODES", c.typeCount, ini_.c_str());
    WritePrivateProfileStringA("DESTINATION", "NUMBER OF TARGET MODES", c.destCount, ini_.c_str());
    for (size_t i = 0; i < c.types.size(); ++i)
      WritePrivateProfileStringA("IMAGE TYPES", ("SCAN MODE" + std::to_string(i)).c_str(),
                                 c.types[i], ini_.c_str());
    for (size_t i = 0; i < c.dests.size(); ++i)
      WritePrivateProfileStringA("DESTINATION", ("TARGET MODE" + std::to_string(i)).c_str(),
                                 c.dests[i], ini_.c_str());
    HWND dlg = NewSession();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(SendDlgItemMessageA(dlg, kImageTypeList, CB_GETCOUNT, 0, 0), c.typeItems);
    EXPECT_EQ(SendDlgItemMessageA(dlg, kDestinationList, CB_GETCOUNT, 0, 0), c.destItems);
    char first[64] = {};
    SendDlgItemMessageA(dlg, kImageTypeList, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first));
    EXPECT_STREQ(first, c.firstType);
    EXPECT_GE(SendDlgItemMessageA(dlg, kImageTypeList, CB_GETCURSEL, 0, 0), 0);
    EXPECT_GE(SendDlgItemMessageA(dlg, kDestinationList, CB_GETCURSEL, 0, 0), 0);
    const int dpi = std::atoi(Text(dlg, kResolutionBox).c_str());
    EXPECT_GT(dpi, 0);
    TW_IMAGEINFO info{};
    Image image;
    ASSERT_TRUE(ScanImage(dlg, &info, &image));
    EXPECT_EQ(info.XResolution.Whole, dpi);
    EXPECT_GT(image.width, 0);
  }
}

// Destinations of QVSRCE.INI with resolutions the scanner (50 .. 9600 dpi)
// cannot have: none, negative or below its first resolution give its first
// one, and a scan there; one far beyond it gives twice the last one (the
// largest the destination dialog stores), with a scale range that keeps
// the scan within the scanner's last resolution, also after a preview.
TEST_F(DialogSession, DestinationResolutionsOutsideTheScannersRange) {
  struct Case {
    const char* destination;
    int resolution;
    bool scan;
  } cases[] = {
      {"Huge,2,99999,99999,Screen", 19200, false}, {"Negative,2,-600,-600,Screen", 50, true},
      {"Zero,2,0,0,Screen", 50, true},             {"Tiny,2,10,10,Screen", 50, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination);
    WritePrivateProfileStringA("DESTINATION", nullptr, nullptr, ini_.c_str());
    WritePrivateProfileStringA("DESTINATION", "NUMBER OF TARGET MODES", "1", ini_.c_str());
    WritePrivateProfileStringA("DESTINATION", "TARGET MODE0", c.destination, ini_.c_str());
    HWND dlg = NewSession();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(std::atoi(Text(dlg, kResolutionBox).c_str()), c.resolution);
    Command(dlg, kPreviewButton);
    ASSERT_GT(CachedPreviewWidth(), 0);
    const int scale = std::atoi(Text(dlg, kScaleEdit).c_str());
    EXPECT_LE(scale, std::atoi(Text(dlg, 195).c_str()));
    EXPECT_GE(scale, std::atoi(Text(dlg, 194).c_str()));
    EXPECT_LE(c.resolution * scale / 100, 9600) << "scale " << scale;
    if (!c.scan) continue;
    DrawMarquee(dlg, {10, 10}, {60, 40});
    TW_IMAGEINFO info{};
    Image image;
    ASSERT_TRUE(ScanImage(dlg, &info, &image));
    EXPECT_EQ(info.XResolution.Whole, c.resolution);
    EXPECT_GT(image.width, 0);
  }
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
  Entry entries[3];
  HWND dlg = DialogWithBatch(3, entries);
  ASSERT_NE(dlg, nullptr);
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
  RemoveSettingsFiles();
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

// A setting of three marquees: loaded, the three marquees are back with
// the first marquee's settings in the dialog; saved again under another name
// and loaded after the dialog was reset, the same; the file saved holds the
// three marquees with their areas and settings as they were loaded.
TEST_F(DialogSession, SettingOfThreeMarqueesComesBackWhole) {
  RemoveSettingsFiles();
  HWND dlg = ShowDialog();
  ASSERT_NE(dlg, nullptr);
  int pw = 0, ph = 0;
  const std::vector<uint8_t> one = OneMarqueeSaved(dlg, &pw, &ph);
  ASSERT_GT(pw, 0) << "no preview";
  ASSERT_EQ(one.size(), kHeader + kNode) << "no setting to start from";
  const std::vector<FileMarquee> three = {{{1000, 1000, 3000, 2500}, 3},   // Line Art
                                          {{4000, 3000, 6500, 5000}, 2},   // Black & White Photo
                                          {{1500, 6000, 4000, 9000}, 1}};  // Color Photo De-screening
  const std::vector<uint8_t> written = FileWithMarquees(one, "Three", three);
  ASSERT_TRUE(WriteBytes(SettingsFile("ENV0001.set"), written));

  // The dialog reset: a new preview, Color Photo, the image controls reset.
  auto reset = [&] {
    Command(dlg, kPreviewButton);
    Select(dlg, kImageTypeList, 0);
    Command(dlg, 354);
    ASSERT_EQ(GetI32(MarqueesShown(dlg), 48), 0) << "the reset left a marquee";
  };
  reset();


  // Three marquees back, each where its area lies, with its settings:
  // the first marquee's in the dialog, another's once its frame is clicked.
  auto expectThree = [&](const char* when) {
    EXPECT_EQ(Text(dlg, kImageTypeList), "Line Art") << when;
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, 186))) << when << ": zoom";
    const std::vector<uint8_t> shown = MarqueesShown(dlg);
    ASSERT_EQ(shown.size(), kHeader + 3 * kNode) << when;
    for (size_t i = 0; i < 3; ++i) {
      const RECT& r = three[i].area1000;
      const size_t at = kHeader + i * kNode;
      EXPECT_EQ(GetI32(shown, at + kNodeArea), r.left) << when << ", marquee " << i;
      EXPECT_EQ(GetI32(shown, at + kNodeArea + 12), r.bottom) << when << ", marquee " << i;
    }
    // The second marquee's left edge, half-way down.
    const RECT& b = three[1].area1000;
    Click(dlg, OnPreview(b.left, (b.top + b.bottom) / 2, pw, ph));
    EXPECT_EQ(Text(dlg, kImageTypeList), "Black & White Photo") << when << ": the second marquee";
  };
  LoadSetting(dlg, "Three", "Copy");
  expectThree("loaded");
  ASSERT_TRUE(FileExists(SettingsFile("ENV0002.set")));

  // Reset again, then the copy loaded.
  reset();
  LoadSetting(dlg, "Copy");
  expectThree("the copy loaded");

  // The copy field by field: its header, the three areas, the image types;
  // the second and third marquees' settings as the test wrote them.
  const std::vector<uint8_t> copy = ReadBytes(SettingsFile("ENV0002.set"));
  ASSERT_EQ(copy.size(), kHeader + 3 * kNode);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy.data())), "ORVEX Settings");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy.data() + 16)), "Copy");
  EXPECT_EQ(GetI32(copy, 48), 3);
  for (size_t i = 0; i < 3; ++i) {
    const size_t at = kHeader + i * kNode;
    const RECT& r = three[i].area1000;
    const int32_t area[4] = {r.left, r.top, r.right, r.bottom};
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(GetI32(copy, at + kNodeArea + 4 * k), area[k]) << "marquee " << i << ", edge " << k;
    EXPECT_EQ(GetI32(copy, at + kNodeSettings + 4), three[i].imageType) << "marquee " << i;
    EXPECT_EQ(GetI32(copy, at + kNodeSettings + 354), (r.right - r.left) / 10) << "marquee " << i;
    if (i > 0) {
      EXPECT_EQ(0, std::memcmp(copy.data() + at + kNodeSettings, written.data() + at + kNodeSettings, 382))
          << "marquee " << i << "'s settings";
    }
  }
  // The first marquee's settings are the dialog's as loaded: the template's
  // destination and resolution, Line Art.
  for (size_t off : {0u, 8u, 12u, 16u, 36u})
    EXPECT_EQ(GetI32(copy, kHeader + kNodeSettings + off), GetI32(one, kHeader + kNodeSettings + off))
        << "first marquee, byte " << off;
  RemoveSettingsFiles();
}

// In a zoomed preview with nothing selected, the Setting dialog makes a
// marquee for the current settings: the whole zoomed view, the area a scan
// of that view takes.
TEST_F(DialogSession, SettingDialogMakesAMarqueeOfTheZoomedView) {
  RemoveSettingsFiles();
  HWND dlg = ShowDialog();
  ASSERT_NE(dlg, nullptr);
  const int pw = PreviewAndMarquee(dlg, {40, 40}, {120, 100});
  ASSERT_GT(pw, 0);
  const RECT marquee1000{40 * 8500 / pw, 40 * 8500 / pw, 120 * 8500 / pw, 100 * 8500 / pw};
  Command(dlg, 186);  // Zoom
  // Nothing selected: a double click inside the marquee deletes it.
  RECT client;
  HWND preview = PreviewWindow(dlg);
  GetClientRect(preview, &client);
  const POINT middle{client.right / 2, client.bottom / 2};
  PointerAt(dlg, middle);
  SendMessageA(preview, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(middle.x, middle.y));
  Pump();
  ASSERT_EQ(GetI32(MarqueesShown(dlg), 48), 1) << "no marquee made for the zoomed view";
  DeleteFileA(SettingsFile("mrqsav.tmp").c_str());
  // Cancelled, the dialog keeps it; a scan takes the zoomed view.
  TW_IMAGEINFO info{};
  Image image;
  ASSERT_TRUE(ScanImage(dlg, &info, &image));
  const std::vector<uint8_t> shown = MarqueesShown(dlg);
  ASSERT_EQ(shown.size(), kHeader + kNode);
  const size_t area = kHeader + kNodeArea, frame = kHeader + kNodeSettings + 354;
  // The zoomed view holds the marquee it was zoomed into, and is smaller
  // than the glass.
  EXPECT_LE(GetI32(shown, area), marquee1000.left);
  EXPECT_LE(GetI32(shown, area + 4), marquee1000.top);
  EXPECT_GE(GetI32(shown, area + 8), marquee1000.right);
  EXPECT_GE(GetI32(shown, area + 12), marquee1000.bottom);
  EXPECT_LT(GetI32(shown, area + 8) - GetI32(shown, area), 8500 / 2);
  // Its scan frame (1/100 inch) is what the scan of the view delivered.
  EXPECT_NEAR(GetI32(shown, frame) * 300 / 100, image.width, 4);
  EXPECT_NEAR(GetI32(shown, frame + 4) * 300 / 100, image.height, 4);
  RemoveSettingsFiles();
}

// A batch whose first entry is cancelled in the progress meter ends there;
// the next scan is the dialog's own.
TEST_F(DialogSession, BatchCancelledInTheMeterEnds) {
  Entry entries[2];
  HWND dlg = DialogWithBatch(2, entries);
  ASSERT_NE(dlg, nullptr);
  g_cancelMeter = true;  // the batch starts at the next look at the queue
  ASSERT_EQ(Pump(), MSG_XFERREADY);
  Image image;
  TW_UINT16 rc = 0;
  EXPECT_FALSE(NativeImage(&image, &rc));
  EXPECT_EQ(rc, TWRC_CANCEL);
  g_cancelMeter = false;
  TW_PENDINGXFERS pending{};
  Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
  EXPECT_EQ(Pump(), MSG_NULL) << "the batch went on after Cancel";
  ExpectAPlainScan(dlg);
  RemoveSettingsFiles();
}

// A batch left half-way by closing the dialog: shown again, the dialog
// scans as it stands and no entry of the old batch follows.
TEST_F(DialogSession, BatchLeftByClosingTheDialogIsOver) {
  Entry entries[3];
  HWND dlg = DialogWithBatch(3, entries);
  ASSERT_NE(dlg, nullptr);
  ASSERT_EQ(Pump(), MSG_XFERREADY);
  Image image;
  ASSERT_TRUE(NativeImage(&image));
  TW_PENDINGXFERS pending{};
  Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
  // The second entry is ready; the dialog is closed instead.
  SendMessageA(dlg, WM_SYSCOMMAND, SC_CLOSE, 0);
  Pump();
  Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
  TW_USERINTERFACE ui{FALSE, FALSE, nullptr};
  Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
  dlg = ShowDialog();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(Pump(), MSG_NULL) << "the old batch went on";
  ExpectAPlainScan(dlg);
  RemoveSettingsFiles();
}

// With "Save values" on, the marquees of the environment file come back in
// the next session, each with its settings and area; a damaged file gives
// the marquee of the saved selection and nothing else.
TEST_F(DialogSession, SaveValuesBringsBackEveryMarquee) {
  WritePrivateProfileStringA("Settings", "Save values", "1", ini_.c_str());
  RemoveSettingsFiles();
  HWND dlg = ShowDialog();
  ASSERT_NE(dlg, nullptr);
  int pw = 0, ph = 0;
  const std::vector<uint8_t> one = OneMarqueeSaved(dlg, &pw, &ph);
  ASSERT_GT(pw, 0) << "no preview";
  ASSERT_EQ(one.size(), kHeader + kNode) << "no setting to start from";
  const std::vector<FileMarquee> two = {{{1000, 1000, 3000, 2500}, 2},   // Black & White Photo
                                        {{4000, 3000, 6500, 5000}, 0}};  // Color Photo
  ASSERT_TRUE(WriteBytes(SettingsFile("ENV0001.set"), FileWithMarquees(one, "Two", two)));
  LoadSetting(dlg, "Two");
  ASSERT_EQ(Text(dlg, kImageTypeList), "Black & White Photo");
  // The image type of the current (first) marquee changed, then closed.
  Select(dlg, kImageTypeList, ItemOf(dlg, kImageTypeList, "Line Art"));
  SendMessageA(dlg, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(Pump(), MSG_CLOSEDSREQ);
  ASSERT_EQ(GetI32(ReadBytes(SettingsFile("ENV.stt")), 48), 2);

  dlg = NewSession();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(Text(dlg, kImageTypeList), "Line Art");
  const std::vector<uint8_t> shown = MarqueesShown(dlg);
  ASSERT_EQ(shown.size(), kHeader + 2 * kNode) << "the marquees did not come back";
  for (size_t i = 0; i < 2; ++i) {
    const size_t at = kHeader + i * kNode;
    EXPECT_EQ(GetI32(shown, at + kNodeArea), two[i].area1000.left) << "marquee " << i;
    EXPECT_EQ(GetI32(shown, at + kNodeArea + 8), two[i].area1000.right) << "marquee " << i;
  }
  EXPECT_EQ(GetI32(shown, kHeader + kNodeSettings + 4), ItemOf(dlg, kImageTypeList, "Line Art"));
  // The second marquee picked: its own image type.
  const RECT& b = two[1].area1000;
  Click(dlg, OnPreview(b.left, (b.top + b.bottom) / 2, pw, ph));
  EXPECT_EQ(Text(dlg, kImageTypeList), "Color Photo");
  SendMessageA(dlg, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(Pump(), MSG_CLOSEDSREQ);

  // Damaged: a count far beyond the file, which ends inside its first
  // marquee. The session opens with the saved selection's marquee only.
  std::vector<uint8_t> env = ReadBytes(SettingsFile("ENV.stt"));
  ASSERT_GT(env.size(), kHeader + 300);
  env.resize(kHeader + 300);
  PutI32(&env, 48, 0x7FFFFFFF);
  ASSERT_TRUE(WriteBytes(SettingsFile("ENV.stt"), env));
  dlg = NewSession();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(GetI32(MarqueesShown(dlg), 48), 1);
  RemoveSettingsFiles();
}

// With "Save values" on, a marquee drawn in a zoomed preview is stored with
// the view it lies in: closed, ENV.stt (named "Zoom") holds it with the zoom
// data of that view and with its own area as its zoom selection.
TEST_F(DialogSession, SaveValuesStoresAMarqueeDrawnInTheZoomedView) {
  WritePrivateProfileStringA("Settings", "Save values", "1", ini_.c_str());
  RemoveSettingsFiles();
  HWND dlg = ShowDialog();
  ASSERT_NE(dlg, nullptr);
  const int pw = PreviewAndMarquee(dlg, {40, 40}, {120, 100});
  ASSERT_GT(pw, 0) << "no preview";
  const int ph = CachedPreviewHeight();
  Command(dlg, 186);  // Zoom
  // The zoom data of the marquee zoomed into (byte 446 of a marquee: twelve
  // words, then the zoom selection).
  constexpr size_t kZoom = 446, kZoomSelection = 494;
  const std::vector<uint8_t> zoomedInto = MarqueesShown(dlg);
  ASSERT_EQ(zoomedInto.size(), kHeader + kNode);
  std::vector<int32_t> zoom;
  for (size_t k = 0; k < 12; ++k) zoom.push_back(GetI32(zoomedInto, kHeader + kZoom + 4 * k));
  ASSERT_GT(zoom[2], 0) << "the zoom left no zoom data";
  ASSERT_LT(zoom[2], 850) << "not a zoomed view";
  EXPECT_EQ(zoom[6], pw) << "full view width";
  EXPECT_EQ(zoom[7], ph) << "full view height";
  // That marquee deleted (a double click inside it), a new one drawn: it has
  // no zoom data of its own.
  HWND preview = PreviewWindow(dlg);
  RECT client;
  GetClientRect(preview, &client);
  const POINT middle{client.right / 2, client.bottom / 2};
  PointerAt(dlg, middle);
  SendMessageA(preview, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(middle.x, middle.y));
  Pump();
  const int32_t drawn[4] = {30, 25, 150, 110};
  DrawMarquee(dlg, {drawn[0], drawn[1]}, {drawn[2], drawn[3]});
  RECT window;
  GetWindowRect(preview, &window);
  SendMessageA(dlg, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(Pump(), MSG_CLOSEDSREQ);

  // Its view rectangle and zoom selection are the area drawn; its zoom data
  // is that of the view: the zoom's origin, area and preview size at the
  // same resolution and scale; the full-view size the preview window has
  // (placed for the zoomed preview: shorter side, longer side); the trimmed
  // frame of the last fit, inside the view.
  const std::vector<uint8_t> env = ReadBytes(SettingsFile("ENV.stt"));
  ASSERT_EQ(env.size(), kHeader + kNode);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(env.data() + 16)), "Zoom");
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(GetI32(env, kHeader + 4 * k), drawn[k]) << "view rectangle " << k;
    EXPECT_EQ(GetI32(env, kHeader + kZoomSelection + 4 * k), drawn[k]) << "zoom selection " << k;
  }
  auto word = [&](size_t k) { return GetI32(env, kHeader + kZoom + 4 * k); };
  for (size_t k : {0u, 1u, 2u, 3u, 4u, 5u, 8u, 9u}) EXPECT_EQ(word(k), zoom[k]) << "zoom word " << k;
  const LONG ww = window.right - window.left, wh = window.bottom - window.top;
  EXPECT_EQ(word(6), std::min(ww, wh)) << "full view width";
  EXPECT_EQ(word(7), std::max(ww, wh)) << "full view height";
  EXPECT_GT(word(10), 0);
  EXPECT_LE(word(10), zoom[2]);
  EXPECT_GT(word(11), 0);
  EXPECT_LE(word(11), zoom[3]);
  // The view is the one the image settings keep.
  EXPECT_EQ(GetPrivateProfileIntA("ImageSetting", "xScanOff", -1, ini_.c_str()), zoom[0]);
  EXPECT_EQ(GetPrivateProfileIntA("ImageSetting", "xScan", -1, ini_.c_str()), zoom[2]);

  RemoveSettingsFiles();
}

// Colour matching chosen in the Configuration dialog on Windows 98: the
// colour scan of a marquee reaches the outside colour-matching library (the
// stand-in ICMRT20A.DLL in the system folder, which records what it gets
// into the file QV_ICM_RECORD names and changes nothing). The test runs
// itself again as a child told by Wine that it runs on Windows 98 (Wine's
// per-program version, set for this program while the child runs).
TEST_F(DialogSession, ColourMatchedScanReachesTheMatcherOnWindows98) {
  char exe[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  const char* base = std::strrchr(exe, '\\') ? std::strrchr(exe, '\\') + 1 : exe;
  const std::string key = std::string("Software\\Wine\\AppDefaults\\") + base;
  const std::string record = TempFile("qv_uidll_icm_record.bin");
  if (!InScenarioProcess()) {
    char dir[MAX_PATH] = {};
    GetSystemDirectoryA(dir, MAX_PATH);
    const std::string library = std::string(dir) + "\\ICMRT20A.DLL";
    ASSERT_TRUE(CopyFileA((BinFolder() + "\\ICMRT20A.DLL").c_str(), library.c_str(), FALSE));
    HKEY h;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &h, nullptr));
    RegSetValueExA(h, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>("win98"), 6);
    RegCloseKey(h);
    DeleteFileA(record.c_str());
    SetEnvironmentVariableA("QV_ICM_RECORD", record.c_str());
    // The scanner is the child's while it runs.
    EXPECT_EQ(TWRC_SUCCESS, CloseSource());
    source = TW_IDENTITY{};
    RunInOwnProcess();
    SetEnvironmentVariableA("QV_ICM_RECORD", nullptr);
    RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
    EXPECT_TRUE(DeleteFileA(library.c_str())) << GetLastError();
    DeleteFileA(record.c_str());
    return;
  }
  OSVERSIONINFOA v{};
  v.dwOSVersionInfoSize = sizeof v;
  ASSERT_TRUE(GetVersionExA(&v));
  ASSERT_EQ(VER_PLATFORM_WIN32_WINDOWS, v.dwPlatformId);
  ASSERT_EQ(10u, v.dwMinorVersion) << "not told it runs on Windows 98";
  ProfileFile profile("QS4100r.icm");
  HWND dlg = ShowDialog();
  ASSERT_NE(dlg, nullptr);
  ASSERT_GT(PreviewAndMarquee(dlg, {20, 20}, {80, 50}), 0);
  // "ICM" ticked (the source finds the scanner's profile) and OK'd.
  bool enabled = false, ticked = false;
  g_scriptControl = 349;
  g_listScript = [&](HWND d) {
    enabled = IsWindowEnabled(GetDlgItem(d, 349)) != FALSE;
    SendDlgItemMessageA(d, 349, BM_CLICK, 0, 0);
    ticked = IsDlgButtonChecked(d, 349) == BST_CHECKED;
    PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  };
  Command(dlg, 180);
  ASSERT_FALSE(g_listScript) << "the Configuration dialog did not open";
  EXPECT_TRUE(enabled) << "ICM is not offered on Windows 98";
  ASSERT_TRUE(ticked) << "ICM was not switched on";
  // The preview drawn again through the matcher is the dialog's own call;
  // what counts here is the scan's.
  DeleteFileA(record.c_str());
  TW_IMAGEINFO info{};
  Image image;
  ASSERT_TRUE(ScanImage(dlg, &info, &image));
  ASSERT_EQ(info.PixelType, TWPT_RGB);
  // The library had every row of the image, in bands of the image's rows,
  // with the scanner's profile.
  const std::vector<uint8_t> rec = ReadFileBytes(record);
  ASSERT_FALSE(rec.empty()) << "the colour matcher was not called";
  size_t pos = 0, rows = 0;
  while (pos + 88 <= rec.size()) {
    const uint8_t* r = &rec[pos];
    EXPECT_EQ(0, std::memcmp(r, "ICM2", 4));
    EXPECT_STREQ("QS4100r.icm", reinterpret_cast<const char*>(r + 12));
    const std::vector<uint8_t> head(r + 44, r + 88);
    // A band's rows are the DIB's, padded to four bytes: its width is as
    // many pixels as fill the padded row.
    EXPECT_EQ(GetI32(head, 4), (image.width * 3 + 3) / 4 * 4 / 3);
    rows += static_cast<size_t>(GetI32(head, 8));
    pos += 88 + static_cast<uint32_t>(GetI32(head, 40));
  }
  EXPECT_EQ(pos, rec.size());
  EXPECT_EQ(rows, static_cast<size_t>(image.height));
}

// The simple dialog takes its resolution from the destination and scans
// the document it locates on its own preview: the emulator's picture covers
// the glass, so that is the glass but for the last preview pixels (about
// 2.2/100 inch each) at its edge.
TEST_F(DialogSession, SimpleDialogScans) {
  bool refused = false;
  HWND dlg = nullptr;
  {
    RefuseAdvancedDialog refuse(kProduct);
    dlg = ShowDialog();
    refused = refuse.refused();
  }
  ASSERT_NE(dlg, nullptr);
  ASSERT_TRUE(refused);
  EXPECT_EQ(GetDlgItem(dlg, kPreviewButton), nullptr) << "not the simple dialog";
  const int screen = ItemOf(dlg, kDestinationList, "Screen/Web");  // 96 dpi
  ASSERT_GE(screen, 0);
  Select(dlg, kDestinationList, screen);
  TW_IMAGEINFO info{};
  Image image;
  ASSERT_TRUE(ScanImage(dlg, &info, &image));
  EXPECT_EQ(info.XResolution.Whole, 96);
  EXPECT_NEAR(image.width, 96 * kGlassWidth100 / 100, 8);
}

}  // namespace
}  // namespace test
}  // namespace qv
