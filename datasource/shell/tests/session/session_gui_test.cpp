// The session's windows through the whole stack (stand-in source manager,
// QVSRCE.DS, QVDEVM.DLL, QVCOMX.DLL and the QVSCANIO stand-in over the
// emulated scanner): preparation without the user interface, the progress
// meter and its Cancel, the lamp's warm-up notice, the message box of a
// device failure, and an application's unusable data for the image
// triplets.
//
// Every scenario runs in a process of its own: the emulated scanner reads
// its configuration once per process, and its faults count exchanges from
// the process's first one. The test program starts itself again for each
// test with a filter that selects it.
//
// The source's windows belong to the test's thread and appear while a
// triplet call is under way, so hooks on that thread watch and drive them:
// nothing waits on time. The scanner's exchange log (QV_EMULATOR_LOG) shows
// what went over the wire meanwhile.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "scan_test_support.h"

namespace qv {
namespace test {
namespace {

enum : int { kMeterBarId = 106, kWarmUpTextId = 470 };

std::string LogPath() { return BinFolder() + "\\session_gui_exchanges.log"; }

// The exchange log as the stand-in wrote it so far: one command per line;
// with `unread`, the reply bytes each write found still unread.
std::vector<std::string> ExchangeLog(std::vector<unsigned>* unread = nullptr) {
  return LoggedCommands(LogPath(), unread);
}

int Count(const std::vector<std::string>& log, const char* command, size_t from = 0) {
  int n = 0;
  for (size_t i = from; i < log.size(); ++i) n += log[i] == command;
  return n;
}

std::string WindowText(HWND w) {
  char text[512] = {};
  GetWindowTextA(w, text, sizeof text);
  return text;
}

// What the hooks saw of the source's windows.
struct Watch {
  // Progress meter. With cancelOnceScanning the meter's Cancel button is
  // clicked as soon as the scanner has started the scan (its FS G is in the
  // log) after startsBefore scans.
  HWND meter = nullptr;
  int meters = 0;
  bool cancelOnceScanning = false;
  int startsBefore = 0;
  bool clicked = false;
  size_t logAtClick = 0;
  // Warm-up notice.
  HWND warmUp = nullptr;
  std::string warmUpText;
  bool warmUpPainted = false;
  bool warmUpDestroyed = false;
  int statusPollsAtShow = -1;
  int statusPollsAtDestroy = -1;
  int startsAtDestroy = -1;
  // Message boxes, by the texts of their static controls; each is
  // answered with OK. The exchange log's length when the last one showed.
  std::vector<std::string> boxes;
  size_t logAtBox = 0;
};

Watch g_watch;
HHOOK g_before = nullptr, g_after = nullptr;

std::string StaticTexts(HWND dialog) {
  std::string texts;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char cls[32] = {};
    GetClassNameA(c, cls, sizeof cls);
    const std::string text = WindowText(c);
    if (lstrcmpiA(cls, "Static") == 0 && !text.empty()) texts += (texts.empty() ? "" : "|") + text;
  }
  return texts;
}

// Messages as they are sent to a window of this thread.
LRESULT CALLBACK BeforeHook(int code, WPARAM wParam, LPARAM lParam) {
  const CWPSTRUCT* m = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && m->hwnd) {
    Watch& w = g_watch;
    // The meter receives messages at every update of its bar (at least its
    // font for the percentage), on this thread between device calls.
    if (m->hwnd == w.meter && w.cancelOnceScanning && !w.clicked) {
      const std::vector<std::string> log = ExchangeLog();
      if (Count(log, "FS G") > w.startsBefore) {
        // Handled by the meter's next pump of messages.
        PostMessageA(GetDlgItem(w.meter, IDCANCEL), BM_CLICK, 0, 0);
        w.clicked = true;
        w.logAtClick = log.size();
      }
    }
    if (m->hwnd == w.warmUp) {
      if (m->message == WM_PAINT) w.warmUpPainted = true;
      if (m->message == WM_DESTROY) {
        w.warmUpDestroyed = true;
        const std::vector<std::string> log = ExchangeLog();
        w.statusPollsAtDestroy = Count(log, "FS F");
        w.startsAtDestroy = Count(log, "FS G");
      }
    }
  }
  return CallNextHookEx(g_before, code, wParam, lParam);
}

// Dialogs once they are initialised: the meter, the notice, message boxes.
LRESULT CALLBACK AfterHook(int code, WPARAM wParam, LPARAM lParam) {
  const CWPRETSTRUCT* m = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
  if (code == HC_ACTION && m->message == WM_INITDIALOG) {
    Watch& w = g_watch;
    const HWND dlg = m->hwnd;
    if (GetDlgItem(dlg, kMeterBarId) && GetDlgItem(dlg, IDCANCEL)) {
      w.meter = dlg;
      ++w.meters;
    } else if (HWND text = GetDlgItem(dlg, kWarmUpTextId)) {
      w.warmUp = dlg;
      w.warmUpText = WindowText(text);
      w.statusPollsAtShow = Count(ExchangeLog(), "FS F");
    } else {
      w.boxes.push_back(StaticTexts(dlg));
      w.logAtBox = ExchangeLog().size();
      PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
  }
  return CallNextHookEx(g_after, code, wParam, lParam);
}

TW_FIX32 Fix32(double v) {
  const long whole = static_cast<long>(v * 65536.0 + 0.5);
  TW_FIX32 f;
  f.Whole = static_cast<TW_INT16>(whole >> 16);
  f.Frac = static_cast<TW_UINT16>(whole & 0xFFFF);
  return f;
}

class SessionWindows : public ScanFixture {
 protected:
  void SetUp() override {
    if (!InScenarioProcess()) return;
    g_watch = Watch{};
    DeleteFileA(LogPath().c_str());
    SetEnvironmentVariableA("QV_EMULATOR_LOG", LogPath().c_str());
    g_before = SetWindowsHookExA(WH_CALLWNDPROC, BeforeHook, nullptr, GetCurrentThreadId());
    g_after = SetWindowsHookExA(WH_CALLWNDPROCRET, AfterHook, nullptr, GetCurrentThreadId());
    ASSERT_NE(nullptr, g_before);
    ASSERT_NE(nullptr, g_after);
    if (openInSetUp) {
      ScanFixture::SetUp();
      return;
    }
    UseEmulatorConfig(emulatorConfig);
    ASSERT_TRUE(InstallDriverFolder(DeviceModule::kReal));
    ASSERT_TRUE(dsm.ok());
    HWND none = nullptr;
    ASSERT_EQ(TWRC_SUCCESS, dsm(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &none));
  }
  void TearDown() override {
    if (!InScenarioProcess()) return;
    ScanFixture::TearDown();
    UnhookWindowsHookEx(g_after);
    UnhookWindowsHookEx(g_before);
  }

  // False for scenarios that open the source themselves.
  bool openInSetUp = true;

  void SetFrame(double right, double bottom) {
    TW_IMAGELAYOUT layout{};
    layout.Frame.Right = Fix32(right);
    layout.Frame.Bottom = Fix32(bottom);
    ASSERT_EQ(TWRC_SUCCESS, Call(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout));
  }
  TW_IMAGEINFO ImageInfo() {
    TW_IMAGEINFO info{};
    EXPECT_EQ(TWRC_SUCCESS, Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info)) << Status();
    return info;
  }
  // A small grey image by memory transfer, equal to the emulator's pattern
  // from its first row: the scanner was left clean.
  void ExpectCleanImage() {
    Configure(TWPT_GRAY, 100, 1.25, TWSX_MEMORY);
    ASSERT_EQ(MSG_XFERREADY, EnableWithoutUi());
    Image got;
    ASSERT_TRUE(MemoryImage(ImageInfo(), 0x10000, &got));
    ExpectSameImage(PatternImage(TWPT_GRAY, 125, 25), got, "the next image");
    EXPECT_EQ(0, EndTransfer());
    Disable();
  }
};

// --- Preparation without the user interface and the image information.

class PreparedScan : public SessionWindows {
 protected:
  // A glass of 5 x 7.5 inches (pixels at the base resolution of 400 dpi),
  // unlike the default scanner's.
  PreparedScan() { emulatorConfig = "flatbedMaxWidth=2000\nflatbedMaxHeight=3000\n"; }
};

TEST_F(PreparedScan, EnablingWithoutUiAnnouncesTheTransferWithTheDevicesGeometry) {
  if (RunInOwnProcess()) return;
  Configure(TWPT_GRAY, 100, 1.25, TWSX_MEMORY);
  // The whole glass.
  TW_IMAGELAYOUT layout{};
  ASSERT_EQ(TWRC_SUCCESS, Call(DG_IMAGE, DAT_IMAGELAYOUT, MSG_RESET, &layout));
  EXPECT_EQ(0, Count(ExchangeLog(), "FS G")) << "nothing is scanned before the transfer";
  ASSERT_EQ(MSG_XFERREADY, EnableWithoutUi());
  TW_PENDINGXFERS pending{};
  ASSERT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &pending));
  EXPECT_EQ(1, pending.Count);
  const TW_IMAGEINFO info = ImageInfo();
  EXPECT_EQ(500, info.ImageWidth);    // 5 in at 100 dpi
  EXPECT_EQ(750, info.ImageLength);   // 7.5 in
  EXPECT_EQ(100, info.XResolution.Whole);
  EXPECT_EQ(100, info.YResolution.Whole);
  EXPECT_EQ(8, info.BitsPerPixel);
  EXPECT_EQ(1, info.SamplesPerPixel);
  EXPECT_EQ(TWPT_GRAY, info.PixelType);
  // The strips deliver exactly that image.
  Image got;
  ASSERT_TRUE(MemoryImage(info, 0x10000, &got));
  ExpectSameImage(PatternImage(TWPT_GRAY, 500, 750), got, "whole glass");
  // Without the user interface and with CAP_INDICATORS FALSE no meter.
  EXPECT_EQ(0, g_watch.meters);
  EXPECT_EQ(0, EndTransfer());
  Disable();
}

// --- The progress meter and its Cancel.

struct CancelCase {
  const char* name;
  TW_UINT16 mechanism;
};

TEST_F(SessionWindows, TheMetersCancelAbortsTheScanOnTheWireAndTheNextImageIsClean) {
  if (RunInOwnProcess()) return;
  const CancelCase cases[] = {
      {"file", TWSX_FILE}, {"memory", TWSX_MEMORY}, {"native", TWSX_NATIVE}};
  const std::string file = BinFolder() + "\\session_gui_cancel.bmp";
  for (const CancelCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Colour, 4 x 1 inches at 300 dpi: 300 rows over many device blocks.
    Configure(TWPT_RGB, 300, 4.0, c.mechanism, /*indicators=*/true);
    SetFrame(4.0, 1.0);
    ASSERT_EQ(MSG_XFERREADY, EnableWithoutUi());
    g_watch.meter = nullptr;
    g_watch.meters = 0;
    g_watch.clicked = false;
    g_watch.startsBefore = Count(ExchangeLog(), "FS G");
    g_watch.cancelOnceScanning = true;
    DeleteFileA(file.c_str());
    TW_UINT16 rc = 0;
    if (c.mechanism == TWSX_FILE) {
      rc = FileTransfer(file);
      EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(file.c_str())) << "file left behind";
    } else if (c.mechanism == TWSX_NATIVE) {
      Image ignored;
      EXPECT_FALSE(NativeImage(&ignored, &rc));  // and the handle is null
    } else {
      const TW_IMAGEINFO info = ImageInfo();
      std::vector<uint8_t> buffer(0x10000);
      for (int strips = 0; strips < 1000; ++strips) {
        TW_IMAGEMEMXFER mx{};
        mx.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
        mx.Memory.Length = static_cast<TW_UINT32>(buffer.size());
        mx.Memory.TheMem = buffer.data();
        rc = Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &mx);
        if (rc != TWRC_SUCCESS) break;
        EXPECT_LT(mx.YOffset + mx.Rows, static_cast<TW_UINT32>(info.ImageLength));
      }
    }
    g_watch.cancelOnceScanning = false;
    EXPECT_EQ(TWRC_CANCEL, rc);
    EXPECT_EQ(1, g_watch.meters) << "one progress meter";
    ASSERT_TRUE(g_watch.clicked) << "the scan ended before Cancel could be clicked";
    EXPECT_FALSE(IsWindow(g_watch.meter)) << "the meter outlived its scan";
    EXPECT_TRUE(g_watch.boxes.empty()) << "a cancel shows no message: " << g_watch.boxes[0];
    // The device module aborted the data phase: a CAN went to the scanner
    // after the click, and no scan was started again for this image.
    const std::vector<std::string> log = ExchangeLog();
    EXPECT_EQ(1, Count(log, "CAN", g_watch.logAtClick));
    EXPECT_EQ(0, Count(log, "FS G", g_watch.logAtClick));
    EXPECT_EQ(0, EndTransfer());
    Disable();
    ExpectCleanImage();
  }
}

// While the meter pumps messages during a transfer, the application's own
// windows get none (their handlers could re-enter the source while the
// device module is acquiring) and a quit the application posted stays
// queued for its own loop.
bool g_inTransfer = false;
int g_appMessages = 0, g_appMessagesInTransfer = 0;
const UINT kAppMessage = WM_APP + 1;

LRESULT CALLBACK AppWindowProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kAppMessage) {
    ++g_appMessages;
    if (g_inTransfer) ++g_appMessagesInTransfer;
    return 0;
  }
  return DefWindowProcA(w, msg, wParam, lParam);
}

TEST_F(SessionWindows, TheMeterLeavesTheApplicationsMessagesAndItsQuitQueued) {
  if (RunInOwnProcess()) return;
  WNDCLASSA wc{};
  wc.lpfnWndProc = AppWindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "SessionGuiTestApp";
  ASSERT_NE(0, RegisterClassA(&wc));
  HWND app = CreateWindowA(wc.lpszClassName, "application", WS_POPUP, 0, 0, 10, 10, nullptr,
                           nullptr, wc.hInstance, nullptr);
  ASSERT_NE(nullptr, app);
  Configure(TWPT_RGB, 300, 4.0, TWSX_MEMORY, /*indicators=*/true);
  SetFrame(4.0, 1.0);
  ASSERT_EQ(MSG_XFERREADY, EnableWithoutUi());
  PostMessageA(app, kAppMessage, 0, 0);
  PostQuitMessage(7);
  g_inTransfer = true;
  Image got;
  const bool ok = MemoryImage(ImageInfo(), 0x10000, &got);
  g_inTransfer = false;
  ASSERT_TRUE(ok);
  ExpectSameImage(PatternImage(TWPT_RGB, 1200, 300), got, "under the meter");
  EXPECT_EQ(1, g_watch.meters);
  EXPECT_FALSE(IsWindow(g_watch.meter));
  EXPECT_EQ(0, g_appMessagesInTransfer) << "the application's window was handled mid-scan";
  bool quit = false;
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      quit = true;
      EXPECT_EQ(7u, m.wParam);
    } else {
      DispatchMessageA(&m);
    }
  }
  EXPECT_TRUE(quit) << "the application's quit was lost";
  EXPECT_EQ(1, g_appMessages);
  EXPECT_EQ(0, EndTransfer());
  Disable();
  DestroyWindow(app);
}

// --- The lamp's warm-up notice.

class WarmingScanner : public SessionWindows {
 protected:
  // The lamp reports warming for the first six status polls.
  WarmingScanner() { emulatorConfig = "warmUpPolls=6\n"; }
};

TEST_F(WarmingScanner, TheNoticeShowsWhileTheLampWarmsAndGoesAfter) {
  if (RunInOwnProcess()) return;
  ExpectCleanImage();
  ASSERT_NE(nullptr, g_watch.warmUp) << "no warm-up notice";
  EXPECT_EQ("Scanner is warming up. Please wait...", g_watch.warmUpText);
  EXPECT_TRUE(g_watch.warmUpPainted) << "the notice was never painted";
  EXPECT_TRUE(g_watch.warmUpDestroyed);
  EXPECT_FALSE(IsWindow(g_watch.warmUp));
  // The emulator answers the process's first six status polls with
  // "warming": the notice was up over several of them and went at the
  // seventh, which found the lamp ready, before the scan was started.
  EXPECT_GE(g_watch.statusPollsAtDestroy - g_watch.statusPollsAtShow, 2);
  EXPECT_EQ(7, g_watch.statusPollsAtDestroy);
  EXPECT_EQ(0, g_watch.startsAtDestroy);
  EXPECT_TRUE(g_watch.boxes.empty());
}

// --- A device error in the middle of the image.

struct FailureCase {
  const char* name;
  TW_UINT16 mechanism;
  // The device module reports a failed block with no code of its own; each
  // transfer shows its own message for that.
  const char* message;
};

class FailingBlock : public SessionWindows, public ::testing::WithParamInterface<FailureCase> {
 protected:
  // The third data block of the process's first scan carries the error
  // byte.
  FailingBlock() { emulatorConfig = "fault=errorbyte block 2\n"; }
};

TEST_P(FailingBlock, AFailedBlockFailsTheTransferWithItsMessageAndTheNextScanWorks) {
  if (RunInOwnProcess()) return;
  const FailureCase& c = GetParam();
  // Colour, 4 x 1 inches at 300 dpi: 300 rows over many device blocks.
  Configure(TWPT_RGB, 300, 4.0, c.mechanism);
  SetFrame(4.0, 1.0);
  ASSERT_EQ(MSG_XFERREADY, EnableWithoutUi());
  const std::string file = BinFolder() + "\\session_gui_failure.bmp";
  DeleteFileA(file.c_str());
  TW_UINT16 rc = 0;
  if (c.mechanism == TWSX_NATIVE) {
    Image img;
    EXPECT_FALSE(NativeImage(&img, &rc));  // and the handle is null
  } else if (c.mechanism == TWSX_FILE) {
    rc = FileTransfer(file);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(file.c_str())) << "partial file left";
  } else {
    const TW_IMAGEINFO info = ImageInfo();
    std::vector<uint8_t> buffer(0x10000);
    int strips = 0;
    for (; strips < 1000; ++strips) {
      TW_IMAGEMEMXFER mx{};
      mx.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
      mx.Memory.Length = static_cast<TW_UINT32>(buffer.size());
      mx.Memory.TheMem = buffer.data();
      rc = Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &mx);
      if (rc != TWRC_SUCCESS) break;
      EXPECT_LT(mx.YOffset + mx.Rows, static_cast<TW_UINT32>(info.ImageLength));
    }
  }
  EXPECT_EQ(TWRC_FAILURE, rc) << "a device error is not a cancel";
  EXPECT_EQ(TWCC_OPERATIONERROR, Status());
  EXPECT_EQ(std::vector<std::string>{c.message}, g_watch.boxes);
  EXPECT_EQ(0, EndTransfer());
  Disable();
  g_watch.boxes.clear();
  ExpectCleanImage();
  EXPECT_TRUE(g_watch.boxes.empty());
}

const FailureCase kFailures[] = {
    {"native", TWSX_NATIVE, "Unexpected error occurred"},
    {"memory", TWSX_MEMORY, "Scanner failed to send image during scan"},
    {"file", TWSX_FILE, "Could not read from scanner"},
};

INSTANTIATE_TEST_SUITE_P(Transfers, FailingBlock, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailureCase>& i) { return i.param.name; });

// --- A start reply the device module refuses.

class RefusedStartReply : public SessionWindows {
 protected:
  // The process's first start reply announces full blocks of 2549 bytes,
  // no whole number of the lines asked for; the scanner has started all
  // the same and sends its first block.
  RefusedStartReply() { emulatorConfig = "fault=badblock FS G 0 2549\n"; }
};

TEST_F(RefusedStartReply, TheTransferFailsAndLeavesTheScannerAndThePortInStep) {
  if (RunInOwnProcess()) return;
  // Colour, 4 x 1 inches at 300 dpi: 300 rows over many device blocks, so
  // that the scanner waits for an answer to its first one.
  Configure(TWPT_RGB, 300, 4.0, TWSX_MEMORY);
  SetFrame(4.0, 1.0);
  ASSERT_EQ(MSG_XFERREADY, EnableWithoutUi());
  ImageInfo();
  std::vector<uint8_t> buffer(0x10000);
  TW_IMAGEMEMXFER mx{};
  mx.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
  mx.Memory.Length = static_cast<TW_UINT32>(buffer.size());
  mx.Memory.TheMem = buffer.data();
  EXPECT_EQ(TWRC_FAILURE, Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &mx));
  EXPECT_EQ(std::vector<std::string>{"Scanner failed to send image during scan"}, g_watch.boxes);
  // The refused start cancelled the data phase on the wire.
  const std::vector<std::string> log = ExchangeLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ("CAN", log.back());
  EXPECT_EQ(0, EndTransfer());
  Disable();
  g_watch.boxes.clear();
  ExpectCleanImage();
  EXPECT_TRUE(g_watch.boxes.empty());
  // No command was written while reply bytes of an earlier one lay unread.
  std::vector<unsigned> unread;
  const std::vector<std::string> all = ExchangeLog(&unread);
  for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(0u, unread[i]) << i << " " << all[i];
}

// --- An option unit's status through the message routine.

class OpenFeederCover : public SessionWindows {
 protected:
  OpenFeederCover() { emulatorConfig = "optionUnit=feeder\nfeederSheets=1\nfeederCoverOpen=1\n"; }
};

TEST_F(OpenFeederCover, TheCoverMessageIsShownAndTheScannerResetAfterIt) {
  if (RunInOwnProcess()) return;
  Configure(TWPT_GRAY, 100, 1.25, TWSX_MEMORY);
  ASSERT_TRUE(SetOne(CAP_FEEDERENABLED, TWTY_BOOL, 1));
  TW_USERINTERFACE ui{FALSE, FALSE, nullptr};
  EXPECT_EQ(TWRC_FAILURE, Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui));
  EXPECT_EQ(TWCC_OPERATIONERROR, Status());
  EXPECT_EQ(std::vector<std::string>{"Option cover is open"}, g_watch.boxes);
  // The cover leaves the scanner waiting for a reset, which follows the box.
  const std::vector<std::string> log = ExchangeLog();
  EXPECT_EQ(1, Count(log, "ESC @", g_watch.logAtBox));
  EXPECT_EQ(0, Count(log, "FS G"));
  EXPECT_EQ(MSG_NULL, NextSourceMessage()) << "no transfer announced";
  // Still open in state 4: it closes.
  EXPECT_EQ(TWRC_SUCCESS, CloseSource());
}

// --- A scanner busy printing.

class PrintingScanner : public SessionWindows {
 protected:
  PrintingScanner() {
    emulatorConfig = "printing=1\n";
    openInSetUp = false;
  }
};

TEST_F(PrintingScanner, TheOpenFailsWithThePrintingMessageAndNothingElse) {
  if (RunInOwnProcess()) return;
  EXPECT_EQ(TWRC_FAILURE, OpenSource());
  source.Id = 0;  // not open: nothing to close
  EXPECT_EQ(std::vector<std::string>{"Cannot use the scanner while printing is in progress.\n"
                                     "Please wait until printing is completed, and try again."},
            g_watch.boxes);
}

// --- An application's unusable data for the image triplets.

TEST_F(SessionWindows, NullOrUnusableDataIsRefusedAndLeavesTheTransferReady) {
  if (RunInOwnProcess()) return;
  Configure(TWPT_GRAY, 100, 1.25, TWSX_MEMORY);
  ASSERT_EQ(MSG_XFERREADY, EnableWithoutUi());
  HGLOBAL small = GlobalAlloc(GMEM_MOVEABLE, 16);
  uint8_t bytes[16];
  struct Case {
    const char* what;
    TW_UINT16 dat, msg;
    bool memXfer;
    TW_MEMORY memory;  // for the memory transfers
  } cases[] = {
      {"image info", DAT_IMAGEINFO, MSG_GET, false, {}},
      {"layout get", DAT_IMAGELAYOUT, MSG_GET, false, {}},
      {"layout default", DAT_IMAGELAYOUT, MSG_GETDEFAULT, false, {}},
      {"palette", DAT_PALETTE8, MSG_GET, false, {}},
      {"rgb response", DAT_RGBRESPONSE, MSG_GET, false, {}},
      {"native", DAT_IMAGENATIVEXFER, MSG_GET, false, {}},
      {"memory", DAT_IMAGEMEMXFER, MSG_GET, false, {}},
      {"memory without TheMem", DAT_IMAGEMEMXFER, MSG_GET, true,
       {TWMF_APPOWNS | TWMF_POINTER, 0x10000, nullptr}},
      {"memory of length 0", DAT_IMAGEMEMXFER, MSG_GET, true,
       {TWMF_APPOWNS | TWMF_POINTER, 0, bytes}},
      {"memory neither pointer nor handle", DAT_IMAGEMEMXFER, MSG_GET, true,
       {TWMF_APPOWNS, sizeof bytes, bytes}},
      {"memory handle smaller than its length", DAT_IMAGEMEMXFER, MSG_GET, true,
       {TWMF_APPOWNS | TWMF_HANDLE, 0x10000, small}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    TW_IMAGEMEMXFER mx{};
    mx.Memory = c.memory;
    EXPECT_EQ(TWRC_FAILURE, Call(DG_IMAGE, c.dat, c.msg, c.memXfer ? &mx : nullptr));
    EXPECT_EQ(TWCC_BADVALUE, Status());
    EXPECT_EQ(0u, mx.BytesWritten);
  }
  GlobalFree(small);
  EXPECT_TRUE(g_watch.boxes.empty());
  EXPECT_EQ(0, Count(ExchangeLog(), "FS G")) << "unusable data started a scan";
  // Still ready: the image comes whole.
  Image got;
  ASSERT_TRUE(MemoryImage(ImageInfo(), 0x10000, &got));
  ExpectSameImage(PatternImage(TWPT_GRAY, 125, 25), got, "after the refusals");
  EXPECT_EQ(0, EndTransfer());
  Disable();
}

TEST_F(SessionWindows, ABufferTooSmallForOneLineFailsWithItsMessageAndTheNextImageIsClean) {
  if (RunInOwnProcess()) return;
  // Colour 1.25 inches at 100 dpi: a row of 375 bytes.
  Configure(TWPT_RGB, 100, 1.25, TWSX_MEMORY);
  ASSERT_EQ(MSG_XFERREADY, EnableWithoutUi());
  std::vector<uint8_t> buffer(374 + 64, 0xC5);
  TW_IMAGEMEMXFER mx{};
  mx.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
  mx.Memory.Length = 374;
  mx.Memory.TheMem = buffer.data();
  EXPECT_EQ(TWRC_FAILURE, Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &mx));
  EXPECT_EQ(TWCC_OPERATIONERROR, Status());
  EXPECT_EQ(std::vector<std::string>{"Requested image is too wide"}, g_watch.boxes);
  for (uint8_t b : buffer) ASSERT_EQ(0xC5, b) << "written into a buffer too small";
  // The next strip request starts the image afresh, from its first row.
  Image got;
  ASSERT_TRUE(MemoryImage(ImageInfo(), 0x10000, &got));
  ExpectSameImage(PatternImage(TWPT_RGB, 125, 25), got, "after the refusal");
  EXPECT_EQ(0, EndTransfer());
  Disable();
  ExpectCleanImage();
}

}  // namespace
}  // namespace test
}  // namespace qv
