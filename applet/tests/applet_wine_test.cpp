// QVPANL.CPL under Wine: the exports bound by name and the Control Panel
// messages answered.
#include <windows.h>
#include <cpl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "win32_library.h"

namespace {

// The folder of this test program, where the build puts every binary.
std::string ExeFolder() { return qv::win32::FolderOfModule(nullptr); }

typedef LONG(WINAPI* CplProc)(HWND, UINT, LPARAM, LPARAM);

struct Applet {
  Applet() { dll = LoadLibraryA((ExeFolder() + "\\QVPANL.CPL").c_str()); }
  ~Applet() {
    if (dll) FreeLibrary(dll);
  }
  FARPROC Get(const char* name) { return GetProcAddress(dll, name); }
  HMODULE dll;
};

TEST(AppletExports, BoundByName) {
  Applet applet;
  ASSERT_NE(applet.dll, nullptr);
  for (const char* name : {"CPlApplet", "Setup", "SetupSupport", "ScreenCalibration"})
    EXPECT_NE(applet.Get(name), nullptr) << name;
  EXPECT_EQ(applet.Get("CPlApplet@16"), nullptr);
}

TEST(AppletExports, ControlPanelMessages) {
  Applet applet;
  ASSERT_NE(applet.dll, nullptr);
  CplProc cpl = reinterpret_cast<CplProc>(reinterpret_cast<void*>(applet.Get("CPlApplet")));
  ASSERT_NE(cpl, nullptr);
  EXPECT_EQ(cpl(nullptr, CPL_INIT, 0, 0), 1);
  EXPECT_EQ(cpl(nullptr, CPL_GETCOUNT, 0, 0), 1);

  CPLINFO info;
  std::memset(&info, 0xCC, sizeof info);
  EXPECT_EQ(cpl(nullptr, CPL_INQUIRE, 0, reinterpret_cast<LPARAM>(&info)), 0);
  EXPECT_EQ(info.idIcon, 101);
  EXPECT_EQ(info.idName, 1);
  EXPECT_EQ(info.idInfo, 2);
  EXPECT_EQ(info.lData, 0);

  // The record and a guard after it: exactly the record is filled (244
  // bytes in the 32-bit product, where pointers take 4 bytes).
  struct {
    NEWCPLINFOA info;
    unsigned char guard[16];
  } out;
  std::memset(&out, 0xCC, sizeof out);
  EXPECT_EQ(cpl(nullptr, CPL_NEWINQUIRE, 0, reinterpret_cast<LPARAM>(&out.info)), 1);
  EXPECT_EQ(out.info.dwSize, sizeof(NEWCPLINFOA));
  if (sizeof(void*) == 4) {
    EXPECT_EQ(sizeof(NEWCPLINFOA), 244u);
  }
  EXPECT_EQ(out.info.dwFlags, 0u);
  EXPECT_EQ(out.info.dwHelpContext, 0u);
  EXPECT_EQ(out.info.lData, 0);
  EXPECT_NE(out.info.hIcon, nullptr);
  EXPECT_STREQ(out.info.szName, "ORVEX Quiral Scan FB");
  EXPECT_STREQ(out.info.szInfo, "ORVEX Quiral Scan FB Setup");
  EXPECT_STREQ(out.info.szHelpFile, "");
  for (unsigned char g : out.guard) EXPECT_EQ(g, 0xCC);
  EXPECT_EQ(cpl(nullptr, CPL_NEWINQUIRE, 0, 0), 1);  // no record: nothing written

  EXPECT_EQ(cpl(nullptr, CPL_SELECT, 0, 0), 1);
  EXPECT_EQ(cpl(nullptr, CPL_STOP, 0, 0), 0);
  EXPECT_EQ(cpl(nullptr, CPL_EXIT, 0, 0), 0);
  EXPECT_EQ(cpl(nullptr, 0x1234, 0, 0), 1);
}

}  // namespace
