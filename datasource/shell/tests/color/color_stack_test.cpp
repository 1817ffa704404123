// The data source's colour features through the whole stack (the stand-in
// source manager, QVSRCE.DS, QVDEVM.DLL, QVCOMX.DLL and the parallel
// stand-in over the emulated scanner): tone tables computed by
// DAT_AUTOTONETABLES from the application's DIB and the coefficients of
// DAT_COLORMATRIX on the wire, the choice and check of the colour profile
// with its message, and colour matching of colour scans, on Windows 98
// through the outside library's stand-in and elsewhere through the
// system's colour management. Message boxes are real; a hook on the test's
// thread reads and closes them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "color_stack_support.h"
#include "driver_folder.h"

namespace qv {
namespace test {
namespace {

const char kCaption[] = "ORVEX Quiral Scan FB";

std::vector<std::string> g_boxes;  // caption and text, joined by '|'

BOOL CALLBACK CollectStaticText(HWND child, LPARAM out) {
  char cls[32] = {}, text[1024] = {};
  GetClassNameA(child, cls, sizeof cls);
  if (lstrcmpiA(cls, "Static") == 0 && GetWindowTextA(child, text, sizeof text) > 0)
    *reinterpret_cast<std::string*>(out) += text;
  return TRUE;
}

LRESULT CALLBACK CloseMessageBoxes(int code, WPARAM wParam, LPARAM lParam) {
  const CWPRETSTRUCT* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
  if (code == HC_ACTION && call->message == WM_INITDIALOG) {
    char cls[32] = {}, caption[128] = {};
    GetClassNameA(call->hwnd, cls, sizeof cls);
    GetWindowTextA(call->hwnd, caption, sizeof caption);
    // Message boxes carry the product's caption (the progress meter has
    // none and is left alone).
    if (std::strcmp(cls, "#32770") == 0 && std::strcmp(caption, kCaption) == 0) {
      std::string box = std::string(caption) + "|";
      EnumChildWindows(call->hwnd, CollectStaticText, reinterpret_cast<LPARAM>(&box));
      g_boxes.push_back(box);
      PostMessageA(call->hwnd, WM_COMMAND, IDOK, 0);
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The message a missing profile gives, as the user reads it.
std::string MissingProfileBox(const std::string& profile) {
  return std::string(kCaption) + "|The ICM profile \"" + profile +
         "\" could not be found.\nIt will need to be placed in the \"" + ProfileFolder() +
         "\" folder for ICM to be able to use it.";
}

TW_FIX32 Fix32(double v) {
  const long whole = std::lround(v * 65536.0);
  TW_FIX32 f;
  f.Whole = static_cast<TW_INT16>(whole >> 16);
  f.Frac = static_cast<TW_UINT16>(whole & 0xFFFF);
  return f;
}
double FromFix32(TW_FIX32 f) { return f.Whole + f.Frac / 65536.0; }

// DAT_AUTOTONETABLES' data as an application lays it out.
#pragma pack(push, 2)
struct AutoToneData {
  TW_HANDLE image;
  TW_INT16 left, top, right, bottom;
  TW_INT16 mode, displayBasis;
  TW_FIX32 screenGamma;
  TW_INT16 strength;
};
#pragma pack(pop)

class ColorStack : public UiScanFixture {
 protected:
  void SetUp() override {
    g_boxes.clear();
    hook_ = SetWindowsHookExA(WH_CALLWNDPROCRET, CloseMessageBoxes, nullptr, GetCurrentThreadId());
    ASSERT_NE(nullptr, hook_);
    log_ = TempFile("qv_color_exchanges.bin");
    DeleteFileA(log_.c_str());
    SetEnvironmentVariableA("QV_EMULATOR_BYTES", log_.c_str());
    UiScanFixture::SetUp();
  }
  void TearDown() override {
    UiScanFixture::TearDown();
    SetEnvironmentVariableA("QV_EMULATOR_BYTES", nullptr);
    DeleteFileA(log_.c_str());
    UnhookWindowsHookEx(hook_);
  }

  // A colour scan by the application (memory strips, 1.25 x 0.25 inches
  // at 100 dpi) with the two colour settings; the exchanges it made.
  std::vector<LoggedExchange> ScanLogged(int toneTableMode, int coefficientMode) {
    DeleteFileA(log_.c_str());
    Configure(TWPT_RGB, 100, 1.25, TWSX_MEMORY);
    EXPECT_TRUE(SetOne(0x8005, TWTY_UINT16, toneTableMode));
    EXPECT_TRUE(SetOne(0x8009, TWTY_UINT16, coefficientMode));
    EXPECT_EQ(MSG_XFERREADY, EnableWithoutUi());
    TW_IMAGEINFO info{};
    EXPECT_EQ(TWRC_SUCCESS, Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info));
    Image image;
    EXPECT_TRUE(MemoryImage(info, 0x10000, &image));
    EXPECT_EQ(0, EndTransfer());
    Disable();
    return ReadExchangeLog(log_);
  }

  TW_UINT16 Matrix(TW_UINT16 msg, TW_FIX32* m) {
    return Call(DG_IMAGE, 0x8002, msg, m);
  }

  std::string log_;
  HHOOK hook_ = nullptr;
};

// A bottom-up 24-bit DIB of 6 x 4 pixels, white but for the region
// (1, 0)-(4, 1) at the image's top: red 200, green 100, blue 50.
HGLOBAL PatchDib() {
  const int width = 6, height = 4, stride = 20;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + stride * height);
  uint8_t* p = static_cast<uint8_t*>(GlobalLock(h));
  p[0] = 40;
  p[4] = width;
  p[8] = height;
  p[12] = 1;
  p[14] = 24;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* px = p + 40 + (height - 1 - y) * stride + 3 * x;
      const bool patch = x >= 1 && x <= 4 && y <= 1;
      px[0] = patch ? 50 : 255;
      px[1] = patch ? 100 : 255;
      px[2] = patch ? 200 : 255;
    }
  GlobalUnlock(h);
  return h;
}

// The patch's tables, worked in double precision: positive mode from 230,
// display basis 1.0, screen gamma 1.0, balance at full strength. The top
// levels are 200, 100, 50 and the green bottom level 100, so highlight 100,
// shadow 100 (used as 60), d = 1, green median 100, v = 0, t = 0.5, gamma 2.
// Balance: 3.321928095 x ln(top / 100 green), subtracted from the offset.
std::vector<uint8_t> PatchTable(int channel) {
  const double top[3] = {200, 100, 50};
  const double g = 2.0, h = 100, s = 60;
  const double balance = 3.321928095 * std::log(top[channel] / 255) -
                         3.321928095 * std::log(top[1] / 255);
  const double offset = -balance;
  const double bh = -0.057717 - std::log2(h / 255) / g;
  const double c = 0.5 + 255 * std::pow(2.0, std::log2(s / 255) / g + bh);
  const double e = 237 / (245 - c), f = 8 - c * e;
  std::vector<uint8_t> t(256, 0);
  for (int i = 1; i < 256; ++i) {
    double y = e * (0.5 + 255 * std::pow(2.0, (std::log2(i / 255.0) + offset) / g + bh)) + f;
    y = y < 0 ? 0 : y > 255 ? 255 : y;
    t[i] = static_cast<uint8_t>(y + 0.45);
  }
  return t;
}

void ExpectTableNear(const std::vector<uint8_t>& want, const std::vector<uint8_t>& got,
                     const char* what) {
  ASSERT_EQ(want.size(), got.size()) << what;
  for (size_t i = 0; i < want.size(); ++i)
    ASSERT_NEAR(want[i], got[i], 1) << what << " entry " << i;
}

TEST_F(ColorStack, AutoToneTablesFromTheApplicationsDibReachTheNextScan) {
  // Before: the neutral tables of the open, red first on the wire.
  std::vector<uint8_t> identity(256);
  for (int i = 0; i < 256; ++i) identity[i] = static_cast<uint8_t>(i);
  auto tables = ParametersOf(ScanLogged(2, 0), "ESC z", 257);
  ASSERT_EQ(3u, tables.size());
  const char letters[3] = {'R', 'G', 'B'};
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(letters[c], tables[c][0]);
    EXPECT_EQ(identity, std::vector<uint8_t>(tables[c].begin() + 1, tables[c].end()));
  }

  HGLOBAL dib = PatchDib();
  AutoToneData req{};
  req.image = dib;
  req.left = 1;
  req.top = 0;
  req.right = 4;
  req.bottom = 1;
  req.mode = 0;
  req.displayBasis = 0;
  req.screenGamma = Fix32(1.0);
  req.strength = 100;
  ASSERT_EQ(TWRC_SUCCESS, Call(DG_IMAGE, 0x8001, MSG_SET, &req)) << Status();

  tables = ParametersOf(ScanLogged(2, 0), "ESC z", 257);
  ASSERT_EQ(3u, tables.size());
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(letters[c]);
    EXPECT_EQ(letters[c], tables[c][0]);
    ExpectTableNear(PatchTable(c), std::vector<uint8_t>(tables[c].begin() + 1, tables[c].end()),
                    "table");
  }
  // The balance makes red darker and blue lighter than green.
  EXPECT_LT(tables[0][1 + 64], tables[1][1 + 64]);
  EXPECT_GT(tables[2][1 + 64], tables[1][1 + 64]);

  // Only in state 4, and a top-down DIB is refused with the tables kept.
  TW_USERINTERFACE ui{FALSE, FALSE, nullptr};
  Configure(TWPT_RGB, 100, 1.25, TWSX_MEMORY);
  ASSERT_EQ(MSG_XFERREADY, EnableWithoutUi());
  EXPECT_EQ(TWRC_FAILURE, Call(DG_IMAGE, 0x8001, MSG_SET, &req));
  EXPECT_EQ(TWCC_SEQERROR, Status());
  EXPECT_EQ(0, EndTransfer());
  Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
  uint8_t* p = static_cast<uint8_t*>(GlobalLock(dib));
  const int32_t topDown = -4;
  std::memcpy(p + 8, &topDown, 4);
  GlobalUnlock(dib);
  EXPECT_EQ(TWRC_FAILURE, Call(DG_IMAGE, 0x8001, MSG_SET, &req));
  EXPECT_EQ(TWCC_BADVALUE, Status());
  GlobalFree(dib);
  tables = ParametersOf(ScanLogged(2, 0), "ESC z", 257);
  ASSERT_EQ(3u, tables.size());
  ExpectTableNear(PatchTable(0), std::vector<uint8_t>(tables[0].begin() + 1, tables[0].end()),
                  "kept red table");
}

TEST_F(ColorStack, ColorMatrixThroughTheSourceManagerAndOnTheWire) {
  // The emulator is a "VORLAN": 37, -2, -3, -2, 34, 0, 0, -12, 44, sent in
  // the device order of natural 4, 1, 7, 3, 0, 6, 5, 2, 8.
  TW_FIX32 m[9] = {};
  ASSERT_EQ(TWRC_SUCCESS, Matrix(MSG_GET, m));
  const double vorlan[9] = {37, -2, -3, -2, 34, 0, 0, -12, 44};
  for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(vorlan[i] / 32, FromFix32(m[i])) << i;
  auto sent = ParametersOf(ScanLogged(0, 0), "ESC m", 9);
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ(std::vector<uint8_t>({34, 0x82, 0x8C, 0x82, 37, 0, 0, 0x83, 44}), sent[0]);

  // The application's matrix, sent when 0x8009 is 2.
  const double mine[9] = {1.5, 0, 0, 0, -5.0, 0, 0, 0.25, 1.0};
  for (int i = 0; i < 9; ++i) m[i] = Fix32(mine[i]);
  ASSERT_EQ(TWRC_SUCCESS, Matrix(MSG_SET, m));
  TW_FIX32 back[9] = {};
  ASSERT_EQ(TWRC_SUCCESS, Matrix(MSG_GET, back));
  EXPECT_DOUBLE_EQ(1.5, FromFix32(back[0]));
  EXPECT_DOUBLE_EQ(-3.96875, FromFix32(back[4]));  // the magnitude stops at 127
  sent = ParametersOf(ScanLogged(0, 2), "ESC m", 9);
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ(std::vector<uint8_t>({0xFF, 0, 8, 0, 48, 0, 0, 0, 32}), sent[0]);

  // Reading is allowed while enabled, setting is not; the default and the
  // reset are the model's.
  Configure(TWPT_RGB, 100, 1.25, TWSX_MEMORY);
  ASSERT_EQ(MSG_XFERREADY, EnableWithoutUi());
  EXPECT_EQ(TWRC_SUCCESS, Matrix(MSG_GET, back));
  EXPECT_EQ(TWRC_FAILURE, Matrix(MSG_SET, m));
  EXPECT_EQ(TWCC_SEQERROR, Status());
  EXPECT_EQ(0, EndTransfer());
  Disable();
  ASSERT_EQ(TWRC_SUCCESS, Matrix(MSG_GETDEFAULT, back));
  EXPECT_DOUBLE_EQ(37.0 / 32, FromFix32(back[0]));
  ASSERT_EQ(TWRC_SUCCESS, Matrix(MSG_RESET, nullptr));
  ASSERT_EQ(TWRC_SUCCESS, Matrix(MSG_GET, back));
  EXPECT_DOUBLE_EQ(37.0 / 32, FromFix32(back[0]));
  EXPECT_EQ(TWRC_FAILURE, Matrix(MSG_GET, nullptr));
  EXPECT_EQ(TWCC_BADVALUE, Status());
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(ColorStack, ProfileChoiceAndCheckOfTheUserInterface) {
  typedef LPSTR(WINAPI * NameFn)(LPCSTR);
  typedef int(WINAPI * CheckFn)(HWND);
  NameFn name = reinterpret_cast<NameFn>(
      reinterpret_cast<void*>(SourceExport("UIGetIcmProfileName")));
  CheckFn check = reinterpret_cast<CheckFn>(
      reinterpret_cast<void*>(SourceExport("UICheckICMProfile")));
  ASSERT_TRUE(name && check);
  ASSERT_NE(nullptr, name("VORLAN"));
  EXPECT_STREQ("QS4100r.icm", name("VORLAN"));
  EXPECT_STREQ("NP5200r.icm", name("TESSIRA"));
  EXPECT_STREQ("NP6300r.icm", name(""));  // no known model

  // Missing: the message, owned by the window the user interface gives.
  DeleteFileA((ProfileFolder() + "NP6300r.icm").c_str());
  EXPECT_EQ(0, check(nullptr));
  ASSERT_EQ(1u, g_boxes.size());
  EXPECT_EQ(MissingProfileBox("NP6300r.icm"), g_boxes[0]);
  {
    ProfileFile present("NP6300r.icm");
    EXPECT_EQ(1, check(nullptr));
  }
  EXPECT_EQ(1u, g_boxes.size());

  // The source's string table holds the same pieces.
  HMODULE ds = GetModuleHandleA("QVSRCE.DS");
  char text[256] = {};
  const char* const want[4] = {
      "\\system\\color\\", "The ICM profile \"",
      "\" could not be found.\nIt will need to be placed in the \"",
      "\" folder for ICM to be able to use it."};
  for (int i = 0; i < 4; ++i) {
    ASSERT_GT(LoadStringA(ds, 170 + i, text, sizeof text), 0) << 170 + i;
    EXPECT_STREQ(want[i], text) << 170 + i;
  }
}

TEST_F(ColorStack, MissingProfileStopsTheColourMatchedScanWithItsMessage) {
  DeleteFileA((ProfileFolder() + "QS4100r.icm").c_str());
  EXPECT_EQ(MSG_NULL, FinalScanFromUi(true));
  ASSERT_EQ(1u, g_boxes.size());
  EXPECT_EQ(MissingProfileBox("QS4100r.icm"), g_boxes[0]);
  ASSERT_NE(nullptr, UiRecord());
  EXPECT_STREQ("QS4100r.icm", UiRecord()->iccProfileName);
  // Nothing started: no parameter block went to the scanner, and the scan
  // without colour matching runs.
  EXPECT_TRUE(ParametersOf(ReadExchangeLog(log_), "FS W", 64).empty());
  EXPECT_EQ(MSG_XFERREADY, FinalScanFromUi(false));
  TW_IMAGEINFO info{};
  ASSERT_EQ(TWRC_SUCCESS, Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info));
  Image image;
  ASSERT_TRUE(MemoryImage(info, 0x10000, &image));
  ExpectSameImage(PatternImage(TWPT_RGB, kUiWidth, kUiHeight), image, "memory");
  EXPECT_EQ(0, EndTransfer());
  EXPECT_EQ(1u, g_boxes.size());
}

// Whether this system's GDI creates colour spaces (Wine's does not).
bool SystemCreatesColorSpaces() {
  LOGCOLORSPACEA lcs;
  std::memset(&lcs, 0, sizeof lcs);
  lcs.lcsSignature = 0x50534F43;
  lcs.lcsVersion = 0x400;
  lcs.lcsSize = sizeof lcs;
  lcs.lcsCSType = LCS_CALIBRATED_RGB;
  lcs.lcsIntent = LCS_GM_BUSINESS;
  const std::string profile = ProfileFolder() + "QS4100r.icm";
  std::strcpy(lcs.lcsFilename, profile.c_str());
  HCOLORSPACE cs = CreateColorSpaceA(&lcs);
  if (cs) DeleteColorSpace(cs);
  return cs != nullptr;
}

TEST_F(ColorStack, SystemColourManagementOutsideWindows98) {
  OSVERSIONINFOA v{};
  v.dwOSVersionInfoSize = sizeof v;
  ASSERT_TRUE(GetVersionExA(&v));
  ASSERT_NE(VER_PLATFORM_WIN32_WINDOWS, v.dwPlatformId) << "this test wants an NT-class system";
  ProfileFile profile("QS4100r.icm");
  ASSERT_EQ(MSG_XFERREADY, FinalScanFromUi(true));
  TW_IMAGEINFO info{};
  ASSERT_EQ(TWRC_SUCCESS, Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info));
  ASSERT_EQ(kUiWidth, info.ImageWidth);
  std::vector<uint8_t> buffer(0x10000);
  TW_IMAGEMEMXFER mx{};
  mx.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
  mx.Memory.Length = static_cast<TW_UINT32>(buffer.size());
  mx.Memory.TheMem = buffer.data();
  const TW_UINT16 rc = Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &mx);
  if (SystemCreatesColorSpaces()) {
    EXPECT_EQ(TWRC_XFERDONE, rc);
    EXPECT_TRUE(g_boxes.empty());
  } else {
    // The system cannot match: the transfer fails with the failed memory
    // transfer's message, and nothing else.
    std::printf("the system creates no colour spaces: the colour-matched transfer fails\n");
    EXPECT_EQ(TWRC_FAILURE, rc);
    EXPECT_EQ(TWCC_OPERATIONERROR, Status());
    ASSERT_EQ(1u, g_boxes.size());
    EXPECT_EQ(std::string(kCaption) + "|Scanner failed to send image during scan", g_boxes[0]);
  }
  EXPECT_EQ(0, EndTransfer());
  // The source goes on: the next scan without matching is the pattern.
  ASSERT_EQ(MSG_XFERREADY, FinalScanFromUi(false));
  ASSERT_EQ(TWRC_SUCCESS, Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info));
  Image image;
  ASSERT_TRUE(MemoryImage(info, 0x10000, &image));
  ExpectSameImage(PatternImage(TWPT_RGB, kUiWidth, kUiHeight), image, "memory");
  EXPECT_EQ(0, EndTransfer());
}

}  // namespace
}  // namespace test
}  // namespace qv

namespace qv {
namespace test {
namespace {

const char kProbe[] = "ds_color_win98_probe.exe";

std::string SystemFile(const char* name) {
  char dir[MAX_PATH] = {};
  GetSystemDirectoryA(dir, MAX_PATH);
  return std::string(dir) + "\\" + name;
}

// Runs the probe with Wine told to report Windows 98 to it (for that
// program only, and only while it runs); its exit code.
DWORD RunProbeOnWindows98() {
  const std::string key = std::string("Software\\Wine\\AppDefaults\\") + kProbe;
  HKEY h;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                      nullptr) != ERROR_SUCCESS)
    return 1001;
  RegSetValueExA(h, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>("win98"), 6);
  RegCloseKey(h);
  std::string line = "\"" + BinFolder() + "\\" + kProbe + "\"";
  std::vector<char> buf(line.begin(), line.end());
  buf.push_back(0);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  DWORD code = 1000;
  if (CreateProcessA(nullptr, buf.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                     &pi)) {
    WaitForSingleObject(pi.hProcess, INFINITE);
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
  return code;
}

uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

TEST(ColorWindows98, BandsGoToTheOutsideLibraryAsRedGreenBlue) {
  // The stand-in library where the source looks for it, the scanner's
  // profile, and the file the library records into.
  const std::string library = SystemFile("ICMRT20A.DLL");
  ASSERT_TRUE(CopyFileA((BinFolder() + "\\ICMRT20A.DLL").c_str(), library.c_str(), FALSE));
  const std::string record = TempFile("qv_color_icm_record.bin");
  DeleteFileA(record.c_str());
  SetEnvironmentVariableA("QV_ICM_RECORD", record.c_str());
  DWORD code;
  {
    ProfileFile profile("QS4100r.icm");
    code = RunProbeOnWindows98();
  }
  SetEnvironmentVariableA("QV_ICM_RECORD", nullptr);
  EXPECT_TRUE(DeleteFileA(library.c_str())) << GetLastError();
  const std::vector<uint8_t> rec = ReadFileBytes(record);
  DeleteFileA(record.c_str());
  ASSERT_EQ(0u, code) << kProbe << " failed";

  // Every call: "ICM2", flags 0x10003, reserved 0, the profile name, the
  // band's header and its rows of 36 bytes (12 pixels), red, green, blue.
  // The memory scan's strips come top-down, the native DIB's bands
  // bottom-up; each scan's calls together are its whole image.
  const Image want = PatternImage(TWPT_RGB, kUiWidth, kUiHeight);
  const size_t rowBytes = kUiWidth * 3;
  size_t pos = 0, rows = 0;
  while (pos < rec.size()) {
    ASSERT_GE(rec.size() - pos, 88u);
    const uint8_t* r = &rec[pos];
    EXPECT_EQ(0, std::memcmp(r, "ICM2", 4));
    EXPECT_EQ(0x10003u, U32(r + 4));
    EXPECT_EQ(0u, U32(r + 8));
    EXPECT_STREQ("QS4100r.icm", reinterpret_cast<const char*>(r + 12));
    const uint8_t* h = r + 44;
    EXPECT_EQ(40u, U32(h));
    EXPECT_EQ(static_cast<uint32_t>(kUiWidth), U32(h + 4));
    const uint32_t bandRows = U32(h + 8);
    EXPECT_EQ(24, h[14] | h[15] << 8);
    EXPECT_EQ(bandRows * rowBytes, U32(h + 20));
    const uint32_t n = U32(r + 84);
    ASSERT_EQ(bandRows * rowBytes, n);
    ASSERT_LE(88 + n, rec.size() - pos);
    const bool native = rows >= static_cast<size_t>(kUiHeight);
    for (uint32_t y = 0; y < bandRows; ++y) {
      const size_t done = rows % kUiHeight + y;
      const size_t imageRow = native ? kUiHeight - 1 - done : done;
      ASSERT_LT(done, static_cast<size_t>(kUiHeight));
      for (size_t i = 0; i < rowBytes; ++i)
        ASSERT_EQ(want.samples[imageRow * rowBytes + i], r[88 + y * rowBytes + i])
            << (native ? "native" : "memory") << " image row " << imageRow << " byte " << i;
    }
    rows += bandRows;
    pos += 88 + n;
  }
  EXPECT_EQ(2u * kUiHeight, rows);
}

}  // namespace
}  // namespace test
}  // namespace qv
