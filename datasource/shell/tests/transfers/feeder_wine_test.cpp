// Acquisitions of several pages through the whole stack (the stand-in source
// manager, QVSRCE.DS, QVDEVM.DLL, QVCOMX.DLL and the QVSCANIO stand-in) over
// the emulated scanner's document feeder: every page equals the emulator's
// pattern, the pending count keeps the source in state 6 while sheets are
// left and the acquisition ends once the feeder is empty. The BMP pages of
// the file transfer stay in the bin folder's feeder_pages folder for the
// host's independent reader (check_pattern_bmp.py).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "message_box_hook.h"
#include "scan_test_support.h"

namespace qv {
namespace test {
namespace {

constexpr int kSheets = 3;
// A sheet of 1 x 0.5 inches (400 x 200 at the emulator's base resolution of
// 400 dpi): at 100 dpi 100 x 50 pixels.
constexpr int kPageWidth = 100, kPageHeight = 50;

std::string PagesFolder() { return BinFolder() + "\\feeder_pages"; }

struct Mechanism {
  const char* name;
  TW_UINT16 mechanism;
  TW_UINT16 pixelType;
};

class FeederTest : public ScanFixture, public ::testing::WithParamInterface<Mechanism> {
 protected:
  FeederTest() {
    emulatorConfig = "optionUnit=feeder\nfeederSheets=" + std::to_string(kSheets) +
                     "\nfeederMaxWidth=400\nfeederMaxHeight=200\n";
  }
  void SetUp() override {
    ASSERT_TRUE(AnswerMessageBoxes());
    ScanFixture::SetUp();
  }
  void TearDown() override {
    ScanFixture::TearDown();
    StopAnsweringMessageBoxes();
  }
  // One page by the mechanism; false when the transfer failed.
  bool Page(const Mechanism& m, int page, Image* out) {
    TW_IMAGEINFO info{};
    if (Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info) != TWRC_SUCCESS) return false;
    switch (m.mechanism) {
      case TWSX_MEMORY:
        if (page > kSheets) {
          // One strip is enough to see the transfer fail.
          std::vector<uint8_t> buffer(0x8000);
          TW_IMAGEMEMXFER mx{};
          mx.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
          mx.Memory.Length = 0x8000;
          mx.Memory.TheMem = buffer.data();
          const TW_UINT16 rc = Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &mx);
          return rc == TWRC_SUCCESS || rc == TWRC_XFERDONE;
        }
        return MemoryImage(info, 0x8000, out);
      case TWSX_NATIVE:
        return NativeImage(out);
      default: {
        const std::string file = page <= kSheets
                                     ? PagesFolder() + "\\page" + std::to_string(page) + ".bmp"
                                     : BinFolder() + "\\feeder_extra.bmp";
        const bool ok = FileTransfer(file) == TWRC_XFERDONE && ReadBmpFile(file, out);
        if (page > kSheets) DeleteFileA(file.c_str());
        return ok;
      }
    }
  }

};

TEST_P(FeederTest, EveryPageIsThePatternUntilTheFeederIsEmpty) {
  const Mechanism& m = GetParam();
  if (m.mechanism == TWSX_FILE) {
    CreateDirectoryA(PagesFolder().c_str(), nullptr);
    for (int page = 1; page <= kSheets + 1; ++page) {
      DeleteFileA((PagesFolder() + "\\page" + std::to_string(page) + ".bmp").c_str());
    }
  }
  Configure(m.pixelType, 100, 1.0, m.mechanism);
  ASSERT_TRUE(SetOne(CAP_FEEDERENABLED, TWTY_BOOL, 1));
  ASSERT_TRUE(SetOne(CAP_AUTOFEED, TWTY_BOOL, 1));
  ASSERT_TRUE(SetOne(CAP_XFERCOUNT, TWTY_INT16, kSheets));
  ASSERT_EQ(MSG_XFERREADY, EnableWithoutUi());
  TW_PENDINGXFERS pending{};
  ASSERT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &pending));
  EXPECT_EQ(-1, static_cast<int16_t>(pending.Count));  // a feeder: pages until it is empty

  const Image want = PatternImage(m.pixelType, kPageWidth, kPageHeight);
  for (int page = 1; page <= kSheets; ++page) {
    SCOPED_TRACE(page);
    Image got;
    ASSERT_TRUE(Page(m, page, &got));
    ExpectSameImage(want, got, m.name);
    EXPECT_EQ(-1, EndTransfer());
  }
  // The source announces one more page after the last sheet; the scanner,
  // its feeder empty, answers that transfer with "feeder out of paper" and
  // the count then ends the acquisition.
  Image none;
  EXPECT_FALSE(Page(m, kSheets + 1, &none));
  EXPECT_EQ(std::vector<std::string>({"The document feeder is out of paper"}), AnsweredBoxTexts());
  EXPECT_EQ(0, EndTransfer());
  TW_IMAGEINFO info{};
  EXPECT_EQ(TWRC_FAILURE, Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info));  // state 5
  Disable();
}

const Mechanism kMechanisms[] = {
    {"memory", TWSX_MEMORY, TWPT_GRAY},
    {"native", TWSX_NATIVE, TWPT_RGB},
    {"file", TWSX_FILE, TWPT_RGB},
};
INSTANTIATE_TEST_SUITE_P(Feeder, FeederTest, ::testing::ValuesIn(kMechanisms),
                         [](const ::testing::TestParamInfo<Mechanism>& i) { return i.param.name; });

// The same scanner with its feeder left off: one page from the flatbed, and
// the count ends the acquisition however many transfers were asked for.
class FlatbedWithFeederTest : public ScanFixture {
 protected:
  FlatbedWithFeederTest() { emulatorConfig = "optionUnit=feeder\nfeederSheets=3\n"; }
};

TEST_F(FlatbedWithFeederTest, OnePageWhateverTheTransferCount) {
  Configure(TWPT_GRAY, 100, 1.25, TWSX_MEMORY);
  ASSERT_TRUE(SetOne(CAP_XFERCOUNT, TWTY_INT16, 5));
  ASSERT_EQ(MSG_XFERREADY, EnableWithoutUi());
  TW_IMAGEINFO info{};
  ASSERT_EQ(TWRC_SUCCESS, Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info));
  Image strips;
  ASSERT_TRUE(MemoryImage(info, 0x10000, &strips));
  ExpectSameImage(PatternImage(TWPT_GRAY, 125, 25), strips, "flatbed");
  EXPECT_EQ(0, EndTransfer());
  EXPECT_EQ(TWRC_FAILURE, Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info));
  Disable();
}

// A right edge of 1.01 inches is not exact in TW_FIX32 (1 + 655/65536); at
// 100 dpi the image is still 101 pixels wide, the pattern's first 101
// columns.
TEST_F(FlatbedWithFeederTest, FrameOfInexactHundredthsKeepsItsLastPixel) {
  Configure(TWPT_GRAY, 100, 1.01, TWSX_MEMORY);
  ASSERT_EQ(MSG_XFERREADY, EnableWithoutUi());
  TW_IMAGEINFO info{};
  ASSERT_EQ(TWRC_SUCCESS, Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info));
  EXPECT_EQ(101, info.ImageWidth);
  Image strips;
  ASSERT_TRUE(MemoryImage(info, 0x10000, &strips));
  ExpectSameImage(PatternImage(TWPT_GRAY, 101, 25), strips, "1.01 in");
  EXPECT_EQ(0, EndTransfer());
  Disable();
}

}  // namespace
}  // namespace test
}  // namespace qv
