// QVUIDL.DLL through its exports, as the data source drives it: activation
// with a scan record and a capability set, the dialog-message routine,
// hiding and deleting, and the main dialog's answers to the data source's
// scan notice and to a feeder scan's "ADF" choice. The library's INI file in
// the prefix's driver folder is put back as it was at the end.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "capability_set.h"
#include "scan_record.h"

namespace {

using IsDialogMsgFn = BOOL(WINAPI*)(MSG*);
using ActivateFn = HWND(WINAPI*)(HWND, qv::ScanRecord*, qv::CapabilitySet*);
using VoidFn = void(WINAPI*)();
using PostProcessFn = void(WINAPI*)(DWORD, DWORD);

const char kCaption[] = "ORVEX Quiral Scan FB";

std::string BinFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s(path);
  return s.substr(0, s.find_last_of('\\'));
}

std::string DriverFolder() {
  char win[MAX_PATH] = {};
  GetWindowsDirectoryA(win, MAX_PATH);
  return std::string(win) + "\\TWAIN_32\\QVDRVFB";
}

class UiLibrary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char win[MAX_PATH] = {};
    GetWindowsDirectoryA(win, MAX_PATH);
    CreateDirectoryA((std::string(win) + "\\TWAIN_32").c_str(), nullptr);
    CreateDirectoryA(DriverFolder().c_str(), nullptr);
    ini_ = DriverFolder() + "\\QVSRCE.INI";
    hadIni_ = CopyFileA(ini_.c_str(), (ini_ + ".uidll").c_str(), FALSE) != FALSE;
    // No data source is reached from here: its callbacks find nothing.
    WritePrivateProfileStringA("QVTWAINds", "DataSource", "\\NOSUCH.DS", ini_.c_str());
    WritePrivateProfileStringA("Settings", "Save values", "0", ini_.c_str());
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "UidllTestParent";
    RegisterClassA(&wc);
  }
  static void TearDownTestSuite() {
    if (hadIni_) {
      CopyFileA((ini_ + ".uidll").c_str(), ini_.c_str(), FALSE);
      DeleteFileA((ini_ + ".uidll").c_str());
    } else {
      DeleteFileA(ini_.c_str());
    }
  }
  void SetUp() override {
    lib_ = LoadLibraryA((BinFolder() + "\\QVUIDL.DLL").c_str());
    ASSERT_NE(lib_, nullptr);
    isDialogMsg = reinterpret_cast<IsDialogMsgFn>(reinterpret_cast<void*>(GetProcAddress(lib_, "IsDialogMsg")));
    activate = reinterpret_cast<ActivateFn>(reinterpret_cast<void*>(GetProcAddress(lib_, "ActivateDialog")));
    del = reinterpret_cast<VoidFn>(reinterpret_cast<void*>(GetProcAddress(lib_, "DeleteDialog")));
    hide = reinterpret_cast<VoidFn>(reinterpret_cast<void*>(GetProcAddress(lib_, "HideDialog")));
    post = reinterpret_cast<PostProcessFn>(reinterpret_cast<void*>(GetProcAddress(lib_, "PostProcess")));
    ASSERT_TRUE(isDialogMsg && activate && del && hide && post);
    std::memset(&rec, 0, sizeof rec);
    rec.commandLevel = 6;
    rec.optionUnit = 2;
    rec.sourceCount = 1;
    rec.flatbedMaxWidth = 850;
    rec.flatbedMaxHeight = 1169;
    rec.optionMaxWidth = 850;
    rec.optionMaxHeight = 1400;
    const uint32_t res[] = {50, 75, 100, 150, 200, 300, 400, 600, 1200};
    for (int i = 0; i < 9; ++i) rec.resolutionList[i] = res[i];
    rec.resolutionCount = 9;
    const float id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(rec.colorMatrix, id, sizeof id);
    parentA = NewParent();
    parentB = NewParent();
  }
  void TearDown() override {
    if (del) del();
    DestroyWindow(parentA);
    DestroyWindow(parentB);
    if (lib_) FreeLibrary(lib_);
  }
  static HWND NewParent() {
    return CreateWindowA("UidllTestParent", "app", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                         nullptr, GetModuleHandleA(nullptr), nullptr);
  }
  static std::string ComboText(HWND dlg, int id, int index) {
    char buf[128] = {};
    SendDlgItemMessageA(dlg, id, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(buf));
    return buf;
  }

  HMODULE lib_ = nullptr;
  IsDialogMsgFn isDialogMsg = nullptr;
  ActivateFn activate = nullptr;
  VoidFn del = nullptr, hide = nullptr;
  PostProcessFn post = nullptr;
  qv::ScanRecord rec;
  qv::CapabilitySet caps;
  HWND parentA = nullptr, parentB = nullptr;
  static std::string ini_;
  static bool hadIni_;
};
std::string UiLibrary::ini_;
bool UiLibrary::hadIni_ = false;

TEST_F(UiLibrary, NothingHappensBeforeActivation) {
  MSG msg = {};
  msg.hwnd = parentA;
  msg.message = WM_KEYDOWN;
  msg.wParam = VK_TAB;
  EXPECT_EQ(isDialogMsg(&msg), FALSE);
  hide();
  del();
  post(1, 2);
  EXPECT_EQ(FindWindowA("#32770", kCaption), nullptr);
}

TEST_F(UiLibrary, ActivationShowsTheMainDialogTheDataSourceFinds) {
  HWND dlg = activate(parentA, &rec, &caps);
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(IsWindowVisible(dlg));
  EXPECT_EQ(GetWindow(dlg, GW_OWNER), parentA);
  // Found by the standard dialog class and the product caption.
  EXPECT_EQ(FindWindowA("#32770", kCaption), dlg);
  // No option unit: only "Flatbed", and the list is disabled.
  EXPECT_EQ(SendDlgItemMessageA(dlg, 111, CB_GETCOUNT, 0, 0), 1);
  EXPECT_EQ(ComboText(dlg, 111, 0), "Flatbed");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, 111)));
  // The device's resolutions as texts; the anchor of the preview is hidden.
  EXPECT_EQ(SendDlgItemMessageA(dlg, 372, CB_GETCOUNT, 0, 0), 9);
  EXPECT_EQ(ComboText(dlg, 372, 8), "1200");
  ASSERT_NE(GetDlgItem(dlg, 190), nullptr);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, 190)));
  // The image tools wait for a preview.
  for (int id : {941, 944, 947, 953, 354, 956, 186, 196})
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, id))) << id;
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, 184)));
  EXPECT_EQ(GetDlgItemInt(dlg, 142, nullptr, FALSE), 100u);
}

TEST_F(UiLibrary, DocumentSourcesFollowTheOptionUnit) {
  struct Case {
    int32_t unit, level;
    std::string entries[3];
    int n;
  } cases[] = {
      {1, 3, {"Flatbed", "TPU for neg.Film"}, 2},
      {1, 6, {"Flatbed", "TPU for neg.Film", "TPU for pos.Film"}, 3},
      {0, 6, {"Flatbed", "Auto Document Feeder"}, 2},
  };
  for (const Case& c : cases) {
    rec.optionUnit = c.unit;
    rec.commandLevel = c.level;
    HWND dlg = activate(parentA, &rec, &caps);
    ASSERT_NE(dlg, nullptr);
    ASSERT_EQ(SendDlgItemMessageA(dlg, 111, CB_GETCOUNT, 0, 0), c.n) << c.unit << " " << c.level;
    for (int i = 0; i < c.n; ++i) EXPECT_EQ(ComboText(dlg, 111, i), c.entries[i]);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, 111)));
    del();
  }
}

TEST_F(UiLibrary, SameParentKeepsTheDialogAnotherParentReplacesIt) {
  HWND first = activate(parentA, &rec, &caps);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(activate(parentA, &rec, &caps), first);
  HWND second = activate(parentB, &rec, &caps);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(GetWindow(second, GW_OWNER), parentB);
  // After DeleteDialog the same parent gets a new dialog.
  del();
  EXPECT_FALSE(IsWindow(second));
  HWND third = activate(parentB, &rec, &caps);
  ASSERT_NE(third, nullptr);
  EXPECT_NE(third, second);
}

TEST_F(UiLibrary, DialogMessagesHideAndDelete) {
  HWND dlg = activate(parentA, &rec, &caps);
  ASSERT_NE(dlg, nullptr);
  MSG msg = {};
  msg.hwnd = GetDlgItem(dlg, 184);
  msg.message = WM_KEYDOWN;
  msg.wParam = VK_TAB;
  EXPECT_EQ(isDialogMsg(&msg), TRUE);
  msg.hwnd = parentA;  // not the dialog's
  EXPECT_EQ(isDialogMsg(&msg), FALSE);
  hide();
  EXPECT_FALSE(IsWindowVisible(dlg));
  EXPECT_TRUE(IsWindow(dlg));
  // Shown again by the next activation with the same parent.
  EXPECT_EQ(activate(parentA, &rec, &caps), dlg);
  EXPECT_TRUE(IsWindowVisible(dlg));
  del();
  EXPECT_FALSE(IsWindow(dlg));
  msg.hwnd = dlg;
  EXPECT_EQ(isDialogMsg(&msg), FALSE);
}

TEST_F(UiLibrary, ScanNoticeDisablesScanningButtonsUntilTheEnd) {
  rec.optionUnit = 1;
  HWND dlg = activate(parentA, &rec, &caps);
  ASSERT_NE(dlg, nullptr);
  SendMessageA(dlg, WM_USER + 101, 1, 0);
  for (int id : {1, 196, 184, 111, 110}) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, id))) << id;
  SendMessageA(dlg, WM_USER + 101, 0, 0);
  for (int id : {1, 196, 184, 111, 110}) EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, id))) << id;
}

struct Owned {
  HWND owner;
  HWND found[8];
  int n;
};
BOOL CALLBACK CollectOwned(HWND w, LPARAM lp) {
  Owned* o = reinterpret_cast<Owned*>(lp);
  if (GetWindow(w, GW_OWNER) == o->owner && IsWindowVisible(w) && o->n < 8) o->found[o->n++] = w;
  return TRUE;
}
Owned OwnedBy(HWND owner) {
  Owned o = {owner, {}, 0};
  EnumThreadWindows(GetCurrentThreadId(), CollectOwned, reinterpret_cast<LPARAM>(&o));
  return o;
}

TEST_F(UiLibrary, ToolDialogsOpenOnceAndCloseWithAnotherDocumentSource) {
  rec.optionUnit = 1;
  HWND dlg = activate(parentA, &rec, &caps);
  ASSERT_NE(dlg, nullptr);
  ASSERT_EQ(OwnedBy(dlg).n, 0);
  for (int id : {941, 944, 947}) {
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
  }
  Owned open = OwnedBy(dlg);
  ASSERT_EQ(open.n, 3);
  // The last one opened is the modeless dialog the message routine serves
  // besides the main dialog.
  HWND color = GetActiveWindow();
  MSG msg = {};
  msg.hwnd = GetWindow(color, GW_CHILD);
  msg.message = WM_KEYDOWN;
  msg.wParam = VK_TAB;
  EXPECT_EQ(isDialogMsg(&msg), TRUE);
  // Focusing the document-source list leaves them; choosing another source
  // closes them.
  SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(111, CBN_SETFOCUS),
               reinterpret_cast<LPARAM>(GetDlgItem(dlg, 111)));
  EXPECT_EQ(OwnedBy(dlg).n, 3);
  SendDlgItemMessageA(dlg, 111, CB_SETCURSEL, 1, 0);
  SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(111, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(GetDlgItem(dlg, 111)));
  EXPECT_EQ(OwnedBy(dlg).n, 0);
  for (int i = 0; i < open.n; ++i) EXPECT_FALSE(IsWindow(open.found[i]));
}

TEST_F(UiLibrary, TypedResolutionKeepsToTheScannersRange) {
  HWND dlg = activate(parentA, &rec, &caps);
  ASSERT_NE(dlg, nullptr);
  // Device list 50 .. 1200: the minimum is 50, the maximum 1200 / 2.
  struct Case {
    const char* typed;
    const char* shown;
  } cases[] = {{"20", "50"}, {"5000", "600"}, {"400", "400"}, {"", "400"}, {"333", "333"}};
  for (const Case& c : cases) {
    SetDlgItemTextA(dlg, 372, c.typed);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(372, CBN_KILLFOCUS),
                 reinterpret_cast<LPARAM>(GetDlgItem(dlg, 372)));
    char text[16] = {};
    GetDlgItemTextA(dlg, 372, text, sizeof text);
    EXPECT_STREQ(text, c.shown) << c.typed;
  }
}

// The modal boxes of a feeder scan, answered from a timer on this thread.
int g_adfAnswer = IDCANCEL;
int g_adfRadio = 0;
bool g_adfSeen = false;
HWND g_main = nullptr;

BOOL CALLBACK AnswerBox(HWND w, LPARAM) {
  char title[64] = {};
  GetWindowTextA(w, title, sizeof title);
  if (!IsWindowVisible(w) || w == g_main) return TRUE;
  if (std::strcmp(title, "Auto Docutment Feeder") == 0) {
    g_adfSeen = true;
    EXPECT_EQ(IsDlgButtonChecked(w, 360), BST_CHECKED);
    if (g_adfRadio) SendMessageA(GetDlgItem(w, g_adfRadio), BM_CLICK, 0, 0);
    PostMessageA(w, WM_COMMAND, g_adfAnswer, 0);
  } else if (std::strcmp(title, kCaption) == 0) {
    // The flatbed warning when the feeder is chosen.
    PostMessageA(w, WM_COMMAND, IDOK, 0);
  }
  return TRUE;
}
void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
  EnumThreadWindows(GetCurrentThreadId(), AnswerBox, 0);
}

TEST_F(UiLibrary, FeederScanAsksForAllPages) {
  rec.optionUnit = 0;
  struct Case {
    int answer, radio;
    int32_t allPages, pageCounter;
  } cases[] = {
      {IDOK, 0, 1, 0},      // all pages, scanned from the first page
      {IDOK, 362, 0, 0},    // single page
      {IDCANCEL, 0, 0, 7},  // no scan: the counter is left
  };
  for (const Case& c : cases) {
    HWND dlg = activate(parentA, &rec, &caps);
    ASSERT_NE(dlg, nullptr);
    g_main = dlg;
    UINT_PTR timer = SetTimer(nullptr, 0, 50, OnTimer);
    SendDlgItemMessageA(dlg, 111, CB_SETCURSEL, 1, 0);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(111, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(dlg, 111)));
    rec.pageCounter = 7;
    rec.adfAllPages = 5;
    g_adfAnswer = c.answer;
    g_adfRadio = c.radio;
    g_adfSeen = false;
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0);
    KillTimer(nullptr, timer);
    EXPECT_TRUE(g_adfSeen);
    EXPECT_EQ(+rec.adfAllPages, c.allPages) << c.answer << " " << c.radio;
    EXPECT_EQ(+rec.pageCounter, c.pageCounter);
    EXPECT_EQ(+rec.documentSource, 1);
    EXPECT_EQ(+rec.bwOption, 0);
    EXPECT_GT(+rec.devicePixelWidth, 0);
    // The image controls at their defaults: tables that rise from black to
    // white without a step back.
    if (c.answer == IDOK) {
      EXPECT_EQ(+rec.userToneTablesValid, 1);
      for (int ch = 0; ch < 3; ++ch) {
        EXPECT_LE(rec.toneTables[ch][0], 16) << ch;
        EXPECT_GE(rec.toneTables[ch][255], 239) << ch;
        for (int i = 1; i < 256; ++i) ASSERT_GE(rec.toneTables[ch][i], rec.toneTables[ch][i - 1]);
      }
    }
    del();
  }
}

}  // namespace

// The preview window: a child of the advanced dialog of the library's own
// "PREVIEW" class, placed over the hidden preview frame (190) by the rule
// x = frame left - dialog left - 1, y = frame top - dialog top - caption - 1
// (screen coordinates), white while no preview image exists; the class goes
// with the library's object.
TEST_F(UiLibrary, PreviewWindowLiesOverThePreviewFrame) {
  HWND dlg = activate(parentA, &rec, &caps);
  ASSERT_NE(dlg, nullptr);
  HWND preview = FindWindowExA(dlg, nullptr, "PREVIEW", nullptr);
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(IsWindowVisible(preview));
  RECT d, f, p;
  GetWindowRect(dlg, &d);
  GetWindowRect(GetDlgItem(dlg, 190), &f);
  GetWindowRect(preview, &p);
  POINT origin = {p.left, p.top};
  ScreenToClient(dlg, &origin);
  EXPECT_EQ(origin.x, f.left - d.left - 1);
  EXPECT_EQ(origin.y, f.top - d.top - GetSystemMetrics(SM_CYCAPTION) - 1);
  EXPECT_GT(p.right - p.left, 2);
  EXPECT_GT(p.bottom - p.top, 2);

  UpdateWindow(preview);
  HDC dc = GetDC(preview);
  EXPECT_EQ(GetPixel(dc, 5, 5) & 0xFFFFFF, RGB(255, 255, 255));
  ReleaseDC(preview, dc);

  WNDCLASSA wc;
  EXPECT_TRUE(GetClassInfoA(lib_, "PREVIEW", &wc));
  del();
  EXPECT_FALSE(IsWindow(preview));
  EXPECT_FALSE(GetClassInfoA(lib_, "PREVIEW", &wc));
}

// Owner-drawn buttons of the main dialog: the size lock (197) switches when
// it is drawn pressed (the width and height edits become read-only and back),
// and a picture button draws more than a plain face.
TEST_F(UiLibrary, OwnerDrawnButtonsDrawAndTheSizeLockSwitches) {
  HWND dlg = activate(parentA, &rec, &caps);
  ASSERT_NE(dlg, nullptr);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 64, 64);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  auto draw = [&](UINT id, UINT state) {
    DRAWITEMSTRUCT item = {};
    item.CtlType = ODT_BUTTON;
    item.CtlID = id;
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = state;
    item.hwndItem = GetDlgItem(dlg, id);
    item.hDC = dc;
    item.rcItem = {0, 0, 48, 48};
    SendMessageA(dlg, WM_DRAWITEM, id, reinterpret_cast<LPARAM>(&item));
  };
  auto readOnly = [&](int id) {
    return (GetWindowLongA(GetDlgItem(dlg, id), GWL_STYLE) & ES_READONLY) != 0;
  };
  ASSERT_NE(GetDlgItem(dlg, 197), nullptr);
  draw(197, 0);
  EXPECT_FALSE(readOnly(131));
  EXPECT_FALSE(readOnly(136));
  draw(197, ODS_SELECTED);
  EXPECT_TRUE(readOnly(131));
  EXPECT_TRUE(readOnly(136));
  draw(197, ODS_SELECTED);
  EXPECT_FALSE(readOnly(131));
  EXPECT_FALSE(readOnly(136));

  RECT all = {0, 0, 64, 64};
  FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
  draw(184, 0);
  const COLORREF face = GetSysColor(COLOR_BTNFACE) & 0xFFFFFF;
  int other = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) other += (GetPixel(dc, x, y) & 0xFFFFFF) != face;
  EXPECT_GT(other, 0);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}
