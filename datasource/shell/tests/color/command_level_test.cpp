// Scans through the whole stack at every command level the driver set
// serves (identities B3 to B8 give levels 1, 2, 3, 6, 7 and 8): an
// application's request negotiated without the user interface, and the
// user interface's request at a resolution the device's list does not
// hold, which the scan makes up by scaling. The image information, the
// strips and the emulator's pattern must agree in every case.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "color_stack_support.h"
#include "emulator.h"

namespace qv {
namespace test {
namespace {

struct Level {
  const char* name;
  const char* identity;  // the identity's two level characters
  bool listNegotiated;   // resolutions are the device's list items (levels 1 and 2)
};

// Below level 7 the device's resolution list is {2 x word 8, base,
// word 12 / 2}: 100, 400 and 800 dpi here. Levels 7 and 8 have fixed lists.
const Level kLevels[] = {
    {"Level1", "B3", true},  {"Level2", "B4", true},  {"Level3", "B5", false},
    {"Level6", "B6", false}, {"Level7", "B7", false}, {"Level8", "B8", false},
};

class CommandLevelScan : public UiScanFixture, public ::testing::WithParamInterface<Level> {
 protected:
  CommandLevelScan() {
    emulatorConfig = std::string("commandLevel=") + GetParam().identity +
                     "\nidentityWord8=50\nidentityWord12=1600\n";
  }
  // The image information and the memory strips of the prepared transfer,
  // checked against the emulator's colour pattern of width x height.
  void ExpectColourImage(int width, int height, int dpi) {
    TW_IMAGEINFO info{};
    ASSERT_EQ(TWRC_SUCCESS, Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info));
    EXPECT_EQ(width, info.ImageWidth);
    EXPECT_EQ(height, info.ImageLength);
    EXPECT_EQ(dpi, info.XResolution.Whole);
    Image image;
    ASSERT_TRUE(MemoryImage(info, 0x10000, &image));
    ExpectSameImage(PatternImage(TWPT_RGB, width, height), image, "memory");
    EXPECT_EQ(0, EndTransfer());
  }
};

TEST_P(CommandLevelScan, AnApplicationsRequestWithoutTheUserInterface) {
  // 100 dpi is in every level's list; 150 only from level 3 on, where any
  // resolution is negotiated.
  EXPECT_EQ(!GetParam().listNegotiated,
            SetOne(ICAP_XRESOLUTION, TWTY_FIX32, static_cast<TW_UINT16>(150)));
  Configure(TWPT_RGB, 100, 1.25, TWSX_MEMORY);
  ASSERT_EQ(MSG_XFERREADY, EnableWithoutUi());
  ExpectColourImage(125, 25, 100);
  Disable();
}

TEST_P(CommandLevelScan, TheUserInterfacesRequestAtAResolutionOffTheList) {
  ASSERT_TRUE(SetOne(0x8008, TWTY_UINT16, 1));  // neutral tone tables
  // 200 dpi, which the levels with lists scan as 100 dpi at 200 percent:
  // a frame of 0.25 x 0.04 inches is 50 x 8 pixels.
  ASSERT_EQ(MSG_XFERREADY, FinalScanFromUi(false, TWSX_MEMORY, 200, 25, 4));
  ExpectColourImage(50, 8, 200);
  // A second scan from the same dialog at a resolution of the list.
  ASSERT_EQ(MSG_XFERREADY, FinalScanFromUi(false, TWSX_MEMORY, 400, 25, 4));
  ExpectColourImage(100, 16, 400);
}

INSTANTIATE_TEST_SUITE_P(Levels, CommandLevelScan, ::testing::ValuesIn(kLevels),
                         [](const ::testing::TestParamInfo<Level>& i) { return i.param.name; });

}  // namespace
}  // namespace test
}  // namespace qv
