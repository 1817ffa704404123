// QVUIDL with the real data source, through the stand-in source manager:
// enabled with its user interface the source shows the main dialog, the
// application's loop reaches it, Close asks the application to close the
// source, Scan makes the source ready to transfer, disabling hides the
// dialog and closing the source removes it. The message boxes of the
// source, should any appear, are read and answered by a hook.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver_folder.h"
#include "installed_image.h"
#include "test_install.h"

namespace qv {
namespace test {
namespace {

const char kProduct[] = "ORVEX Quiral Scan FB";
std::vector<std::string> g_boxes;

LRESULT CALLBACK AnswerMessageBoxes(int code, WPARAM wParam, LPARAM lParam) {
  const CWPRETSTRUCT* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
  if (code == HC_ACTION && call->message == WM_INITDIALOG) {
    char cls[32] = {}, caption[128] = {};
    GetClassNameA(call->hwnd, cls, sizeof cls);
    GetWindowTextA(call->hwnd, caption, sizeof caption);
    // A message box has the static class of its text; the main dialog and
    // its splash screen are answered by nobody.
    if (std::strcmp(cls, "#32770") == 0 && GetDlgItem(call->hwnd, 0xFFFF)) {
      g_boxes.push_back(caption);
      PostMessageA(call->hwnd, WM_COMMAND, IDOK, 0);
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

class UiWithSource : public ::testing::Test {
 protected:
  virtual DeviceModule Stack() const { return DeviceModule::kTest; }
  void SetUp() override {
    ASSERT_TRUE(InstallDriverFolder(Stack()));
    const std::string ui = DriverFile("QVUIDL.DLL");
    ASSERT_TRUE(InstallFromImage("TWAIN_32\\QVDRVFB\\QVUIDL.DLL"));
    ini_ = DriverFile("QVSRCE.INI");
    hadIni_ = CopyFileA(ini_.c_str(), (ini_ + ".uidll").c_str(), FALSE) != FALSE;
    // No automatic preview: the test device module gives no image.
    WritePrivateProfileStringA("Settings", "Automatic Preview", "0", ini_.c_str());
    WritePrivateProfileStringA("Settings", "Save values", "0", ini_.c_str());
    hook_ = SetWindowsHookExA(WH_CALLWNDPROCRET, AnswerMessageBoxes, nullptr, GetCurrentThreadId());
    ASSERT_TRUE(dsm.ok()) << dsm.path();
    HWND none = nullptr;
    ASSERT_EQ(TWRC_SUCCESS, dsm(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &none));
    std::strcpy(source.ProductName, kProduct);
    ASSERT_EQ(TWRC_SUCCESS, dsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source));
  }
  void TearDown() override {
    if (source.Id) dsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source);
    HWND none = nullptr;
    dsm(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &none);
    if (hook_) UnhookWindowsHookEx(hook_);
    DeleteFileA(DriverFile("QVUIDL.DLL").c_str());
    if (hadIni_) {
      CopyFileA((ini_ + ".uidll").c_str(), ini_.c_str(), FALSE);
      DeleteFileA((ini_ + ".uidll").c_str());
    } else {
      DeleteFileA(ini_.c_str());
    }
  }
  TW_UINT16 Call(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
    return dsm(&source, dg, dat, msg, data);
  }
  // The application's loop: every message goes to the source first; the
  // source's own messages come back as TWRC_DSEVENT.
  TW_UINT16 NextSourceMessage() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TW_EVENT event{&msg, MSG_NULL};
      if (Call(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event) == TWRC_DSEVENT) {
        if (event.TWMessage != MSG_NULL) return event.TWMessage;
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    return MSG_NULL;
  }

  SourceManager dsm;
  TW_IDENTITY source{};
  HHOOK hook_ = nullptr;
  std::string ini_;
  bool hadIni_ = false;
};

TEST_F(UiWithSource, DialogCloseScanDisableAndClose) {
  TW_USERINTERFACE ui{TRUE, FALSE, nullptr};
  ASSERT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui));
  HWND dlg = FindWindowA("#32770", kProduct);
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(IsWindowVisible(dlg));
  EXPECT_EQ(NextSourceMessage(), MSG_NULL);

  // Close in the dialog: the source asks the application to close it.
  PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(2, BN_CLICKED), 0);
  EXPECT_EQ(NextSourceMessage(), MSG_CLOSEDSREQ);

  // Disabled, the dialog is hidden; enabled again, the same one is back.
  ASSERT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui));
  EXPECT_FALSE(IsWindowVisible(dlg));
  ASSERT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui));
  EXPECT_EQ(FindWindowA("#32770", kProduct), dlg);
  EXPECT_TRUE(IsWindowVisible(dlg));

  // Scan: the request goes into the record and the source becomes ready.
  PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0);
  EXPECT_EQ(NextSourceMessage(), MSG_XFERREADY);
  TW_PENDINGXFERS pending{};
  Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
  ASSERT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui));

  // Closing the source deletes the dialog.
  ASSERT_EQ(TWRC_SUCCESS, dsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source));
  source.Id = 0;
  EXPECT_FALSE(IsWindow(dlg));
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
}

// Over the emulated scanner, whose previews are real images.
class UiWithScanner : public UiWithSource {
 protected:
  DeviceModule Stack() const override { return DeviceModule::kReal; }
};

// The preview the source returns is kept as PREVIUB7.BMP in the driver
// folder: an ordinary BMP file with the preview's own header.
TEST_F(UiWithScanner, PreviewIsCachedInTheDriverFolder) {
  const std::string cache = DriverFile("PREVIUB7.BMP");
  DeleteFileA(cache.c_str());
  TW_USERINTERFACE ui{TRUE, FALSE, nullptr};
  ASSERT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui));
  HWND dlg = FindWindowA("#32770", kProduct);
  ASSERT_NE(dlg, nullptr);
  PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(184, BN_CLICKED), 0);
  NextSourceMessage();
  HANDLE f = CreateFileA(cache.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE) << (g_boxes.empty() ? "" : g_boxes.front());
  unsigned char head[54] = {};
  DWORD n = 0;
  ReadFile(f, head, sizeof head, &n, nullptr);
  const DWORD size = GetFileSize(f, nullptr);
  CloseHandle(f);
  ASSERT_EQ(n, 54u);
  EXPECT_EQ(head[0], 'B');
  EXPECT_EQ(head[1], 'M');
  uint32_t fileSize, offset, width;
  int32_t height;
  uint16_t bits;
  std::memcpy(&fileSize, head + 2, 4);
  std::memcpy(&offset, head + 10, 4);
  std::memcpy(&width, head + 18, 4);
  std::memcpy(&height, head + 22, 4);
  std::memcpy(&bits, head + 28, 2);
  EXPECT_EQ(fileSize, size);
  EXPECT_EQ(offset, 54u);
  EXPECT_EQ(bits, 24);
  // Rows of 3 bytes a pixel padded to 4.
  const uint32_t rows = static_cast<uint32_t>(height < 0 ? -height : height);
  EXPECT_EQ(size, 54u + (width * 3 + 3) / 4 * 4 * rows);
  ASSERT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui));
  DeleteFileA(cache.c_str());
}

}  // namespace
}  // namespace test
}  // namespace qv
