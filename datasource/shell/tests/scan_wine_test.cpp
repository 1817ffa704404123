// Scans through the whole stack: the stand-in source manager, QVSRCE.DS,
// QVDEVM.DLL, QVCOMX.DLL and the QVSCANIO stand-in over the emulated
// scanner. Every image is checked pixel by pixel against the emulator's
// test pattern, computed here from its pattern functions, for memory
// strips, the native DIB and the BMP file alike.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "emulator.h"
#include "scan_test_support.h"

namespace qv {
namespace test {
namespace {

struct Geometry {
  const char* name;
  TW_UINT16 pixelType;
  int dpi;
  double rightInches;  // frame (0, 0) to (right, 0.25)
};

// Frames in inches that are exact in TW_FIX32 and give whole pixels. Black
// and white needs whole bytes at the device; grey and colour take odd
// widths (1.25 in at 100 dpi = 125 pixels, 0.75 in at 300 dpi = 225).
const Geometry kGeometries[] = {
    {"BwAt100", TWPT_BW, 100, 2.0},     {"BwAt300", TWPT_BW, 300, 2.0},
    {"GreyAt100", TWPT_GRAY, 100, 1.25}, {"GreyAt300", TWPT_GRAY, 300, 0.75},
    {"RgbAt100", TWPT_RGB, 100, 1.25},  {"RgbAt300", TWPT_RGB, 300, 0.75},
};

class ScanGeometryTest : public ScanFixture, public ::testing::WithParamInterface<Geometry> {};

TEST_P(ScanGeometryTest, MemoryNativeAndFileImagesAreTheEmulatorsPattern) {
  const Geometry& g = GetParam();
  const int width = static_cast<int>(g.rightInches * g.dpi);
  const int height = g.dpi / 4;
  const int bits = g.pixelType == TWPT_BW ? 1 : g.pixelType == TWPT_GRAY ? 8 : 24;
  const Image want = PatternImage(g.pixelType, width, height);

  // Memory strips.
  Configure(g.pixelType, g.dpi, g.rightInches, TWSX_MEMORY);
  ASSERT_EQ(MSG_XFERREADY, EnableWithoutUi());
  TW_IMAGEINFO info{};
  ASSERT_EQ(TWRC_SUCCESS, Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info));
  EXPECT_EQ(width, info.ImageWidth);
  EXPECT_EQ(height, info.ImageLength);
  EXPECT_EQ(bits, info.BitsPerPixel);
  EXPECT_EQ(g.dpi, info.XResolution.Whole);
  Image strips;
  ASSERT_TRUE(MemoryImage(info, 0x10000, &strips));
  ExpectSameImage(want, strips, "memory");
  EXPECT_EQ(0, EndTransfer());
  Disable();

  // Native DIB.
  Configure(g.pixelType, g.dpi, g.rightInches, TWSX_NATIVE);
  ASSERT_EQ(MSG_XFERREADY, EnableWithoutUi());
  Image native;
  ASSERT_TRUE(NativeImage(&native));
  ExpectSameImage(want, native, "native");
  EXPECT_EQ(0, EndTransfer());
  Disable();

  // BMP file, read back by an independent reader.
  Configure(g.pixelType, g.dpi, g.rightInches, TWSX_FILE);
  ASSERT_EQ(MSG_XFERREADY, EnableWithoutUi());
  const std::string file = BinFolder() + "\\scan_wine_test.bmp";
  DeleteFileA(file.c_str());
  ASSERT_EQ(TWRC_XFERDONE, FileTransfer(file));
  Image fromFile;
  ASSERT_TRUE(ReadBmpFile(file, &fromFile));
  ExpectSameImage(want, fromFile, "file");
  DeleteFileA(file.c_str());
  EXPECT_EQ(0, EndTransfer());
  Disable();
}

INSTANTIATE_TEST_SUITE_P(Modes, ScanGeometryTest, ::testing::ValuesIn(kGeometries),
                         [](const ::testing::TestParamInfo<Geometry>& i) { return i.param.name; });

TEST_F(ScanFixture, EnablingWithoutUiPreparesAndMovesThroughTheStates) {
  Configure(TWPT_GRAY, 100, 1.25, TWSX_MEMORY);
  // Not ready before the enable.
  TW_IMAGEINFO info{};
  EXPECT_EQ(TWRC_FAILURE, Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info));
  EXPECT_EQ(TWCC_SEQERROR, Status());
  ASSERT_EQ(MSG_XFERREADY, EnableWithoutUi());
  TW_PENDINGXFERS pending{};
  ASSERT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &pending));
  EXPECT_EQ(1, pending.Count);
  ASSERT_EQ(TWRC_SUCCESS, Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info));
  // After the end of the transfers the source is back in state 5: no image
  // information, and it can be disabled and closed.
  EXPECT_EQ(0, EndTransfer());
  EXPECT_EQ(TWRC_FAILURE, Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info));
  EXPECT_EQ(TWCC_SEQERROR, Status());
  Disable();
  EXPECT_EQ(TWRC_SUCCESS, CloseSource());
}

// The strips of a colour image 3 inches wide at 300 dpi (2700 bytes a row,
// 75 rows)
// into buffers of several sizes, each followed by guard bytes.
TEST_F(ScanFixture, StripsStayWithinTheBufferAndOnlyTheLastIsDone) {
  const uint32_t sizes[] = {2700, 40000, 0x10000, 300000};
  for (uint32_t size : sizes) {
    Configure(TWPT_RGB, 300, 3.0, TWSX_MEMORY);
    ASSERT_EQ(MSG_XFERREADY, EnableWithoutUi());
    TW_IMAGEINFO info{};
    ASSERT_EQ(TWRC_SUCCESS, Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info));
    ASSERT_EQ(900, info.ImageWidth);
    const uint32_t kGuard = 64;
    std::vector<uint8_t> buffer(size + kGuard, 0xC5);
    uint32_t rows = 0;
    int strips = 0;
    for (;;) {
      TW_IMAGEMEMXFER mx{};
      mx.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
      mx.Memory.Length = size;
      mx.Memory.TheMem = buffer.data();
      const TW_UINT16 rc = Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &mx);
      ASSERT_TRUE(rc == TWRC_SUCCESS || rc == TWRC_XFERDONE) << rc << " size " << size;
      ++strips;
      EXPECT_LE(mx.BytesWritten, size);
      EXPECT_LE(mx.BytesWritten, 131072u);
      EXPECT_EQ(rows, mx.YOffset);
      rows += mx.Rows;
      for (uint32_t i = 0; i < kGuard; ++i) ASSERT_EQ(0xC5, buffer[size + i]) << size;
      if (rc == TWRC_XFERDONE) break;
      ASSERT_LT(rows, static_cast<uint32_t>(info.ImageLength)) << "more rows than promised";
    }
    EXPECT_EQ(static_cast<uint32_t>(info.ImageLength), rows) << size;
    EXPECT_GT(strips, size < 0x10000 ? 2 : 1) << size;
    EXPECT_EQ(0, EndTransfer());
    Disable();
  }
}

}  // namespace
}  // namespace test
}  // namespace qv
