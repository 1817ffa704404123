// Run by ds_color_stack_test with Wine told to report Windows 98 to this
// program: colour-matched scans (memory strips, then a native DIB) from
// the stand-in user interface, whose
// bands go to the outside library (the stand-in ICMRT20A.DLL in the system
// folder records them in the file QV_ICM_RECORD names). The exit code is
// the test result; the caller checks what the library received.
#include <gtest/gtest.h>

#include "color_stack_support.h"

namespace qv {
namespace test {
namespace {

class Windows98Scan : public UiScanFixture {};

TEST_F(Windows98Scan, ColourMatchedMemoryScan) {
  OSVERSIONINFOA v{};
  v.dwOSVersionInfoSize = sizeof v;
  ASSERT_TRUE(GetVersionExA(&v));
  ASSERT_EQ(VER_PLATFORM_WIN32_WINDOWS, v.dwPlatformId);
  ASSERT_EQ(10u, v.dwMinorVersion) << "not told it runs on Windows 98";
  ASSERT_EQ(MSG_XFERREADY, FinalScanFromUi(true));
  TW_IMAGEINFO info{};
  ASSERT_EQ(TWRC_SUCCESS, Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info));
  Image image;
  ASSERT_TRUE(MemoryImage(info, 0x10000, &image));
  // The stand-in matches nothing: the strips are the scanner's pattern.
  ExpectSameImage(PatternImage(TWPT_RGB, kUiWidth, kUiHeight), image, "memory");
  EXPECT_EQ(0, EndTransfer());
}

// Then a native DIB: its bands are blue, green, red and bottom-up, and
// reach the library as red, green, blue.
TEST_F(Windows98Scan, ColourMatchedNativeScan) {
  ASSERT_EQ(MSG_XFERREADY, FinalScanFromUi(true, TWSX_NATIVE));
  Image image;
  ASSERT_TRUE(NativeImage(&image));
  ExpectSameImage(PatternImage(TWPT_RGB, kUiWidth, kUiHeight), image, "native");
  EXPECT_EQ(0, EndTransfer());
}

}  // namespace
}  // namespace test
}  // namespace qv
