// The capability set: values at open, [Capability] defaults, Find, the
// close/open cycle and the derived image mode.
#include "capability_set.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Zeroes the record first, so fields not named here, brightness and contrast among them, read as
// 0. Sizes are in hundredths of an inch, 850 being 8.50, and resolutionCount follows from the list
// passed in, which has to be ascending for DeviceResolutionRange.
qv::ScanRecord Record(int32_t commandLevel, std::initializer_list<uint32_t> resolutions) {
  qv::ScanRecord r;
  std::memset(&r, 0, sizeof r);
  r.commandLevel = commandLevel;
  r.optionUnit = 2;
  r.flatbedMaxWidth = r.frameWidth = 850;
  r.flatbedMaxHeight = r.frameHeight = 1170;
  r.halftoneCount = 10;
  int i = 0;
  for (uint32_t v : resolutions) r.resolutionList[i++] = v;
  r.resolutionCount = i;
  return r;
}

// Supplies all seven keys LoadIniDefaults asks for. Except for the bit depth, the values checked
// later differ from those set at open, so a test can tell whether the section was applied.
void FullIni(qv::FakeIniStore& ini) {
  ini.Set("Capability", "xResolution", "600");
  ini.Set("Capability", "Units", "1");
  ini.Set("Capability", "BitDepth", "8");
  ini.Set("Capability", "PixelType", "1");
  ini.Set("Capability", "Halftones", "3");
  ini.Set("Capability", "Gamma", "180");
  ini.Set("Capability", "ColorCorrect", "0");
}

// The empty store makes LoadIniDefaults take its missing-key path, so these are the values of
// InitFromDevice with that fallback on top.
TEST(CapabilitySet, ValuesAtOpenWithoutIni) {
  qv::CapabilitySet caps;
  qv::FakeIniStore ini;
  EXPECT_EQ(caps.documentNumber, 1u);
  caps.InitFromDevice(Record(7, {50, 1200}), ini);

  EXPECT_EQ(caps.pixelType.CurrentItem16(), TWPT_RGB);
  EXPECT_EQ(caps.bitDepth.CurrentItem16(), 8);
  EXPECT_EQ(caps.bitDepth.Count(), 2u);  // {1, 8} from command level 6
  EXPECT_EQ(caps.units.CurrentItem16(), TWUN_INCHES);
  EXPECT_EQ(caps.gamma.CurrentWhole(), 220);
  EXPECT_EQ(caps.xferMech.CurrentItem16(), TWSX_MEMORY);
  // The default is checked apart from the current item because the two are selected separately and
  // differ.
  EXPECT_EQ(caps.xferMech.DefaultItem16(), TWSX_NATIVE);
  EXPECT_EQ(caps.xferCount.Current16(), -1);
  EXPECT_EQ(caps.imageFileFormat.Current16(), TWFF_BMP);
  EXPECT_EQ(caps.threshold.CurrentWhole(), 128);
  EXPECT_EQ(caps.xResolution.CurrentWhole(), 300);
  EXPECT_EQ(caps.yScaling.CurrentWhole(), 100);
  EXPECT_EQ(caps.custom8001.Current16(), 257);
  EXPECT_EQ(caps.descreenLimit.CurrentWhole(), 800);
  EXPECT_TRUE(caps.uiControllable.IsTrue());
  EXPECT_TRUE(caps.indicators.IsTrue());
  ASSERT_EQ(caps.supportedCaps.Count(), 47u);
  EXPECT_EQ(caps.supportedCaps.ItemAt16(0), 0x1007);
  EXPECT_EQ(caps.supportedCaps.ItemAt16(46), 0x800C);
  ASSERT_EQ(caps.halftones.Count(), 10u);
  EXPECT_STREQ(caps.halftones.StringAt(9), "Auto Area Segmentation");
  EXPECT_EQ(caps.halftones.CurrentIndex(), 0u);
  // 8.50 x 11.70 inches: {8, 50 x 65535 / 100} and {11, 70 x 65535 / 100}.
  EXPECT_EQ(caps.physicalWidth.current().Whole, 8);
  EXPECT_EQ(caps.physicalWidth.current().Frac, 32767);
  EXPECT_EQ(caps.frame.Right.Frac, 32767);
  EXPECT_EQ(caps.frame.Bottom.Whole, 11);
  // The exact result is 45874.5; the conversion drops the half.
  EXPECT_EQ(caps.frame.Bottom.Frac, 45874);
  EXPECT_EQ(caps.frame.Left.Whole, 0);
}

// Level 3 lies below the limit of 6, where the one-bit depth is not offered.
TEST(CapabilitySet, LevelsBelowSixOfferOnlyEightBits) {
  qv::CapabilitySet caps;
  qv::FakeIniStore ini;
  caps.InitFromDevice(Record(3, {50, 1200}), ini);
  EXPECT_EQ(caps.bitDepth.Count(), 1u);
  EXPECT_EQ(caps.bitDepth.ItemAt16(0), 8);
}

// Level 2 is used because the lists count there. InitFromDevice first selects 300 as current and
// default, then the fallback moves only the current item to 75.
TEST(CapabilitySet, ResolutionListsWithoutIniSelect75) {
  qv::CapabilitySet caps;
  qv::FakeIniStore ini;
  caps.InitFromDevice(Record(2, {75, 150, 300, 600}), ini);
  ASSERT_EQ(caps.xResolutionList.Count(), 4u);  // only the valid entries
  EXPECT_EQ(caps.xResolutionList.CurrentItem16(), 75);
  EXPECT_EQ(caps.xResolutionList.DefaultItem16(), 300);
  EXPECT_EQ(caps.yResolutionList.CurrentItem16(), 75);
}

// With the full section the stored values replace those from open; with one key unavailable none
// of them may show.
TEST(CapabilitySet, IniDefaultsAllOrNothing) {
  {
    qv::CapabilitySet caps;
    qv::FakeIniStore ini;
    FullIni(ini);
    caps.InitFromDevice(Record(7, {50, 1200}), ini);
    EXPECT_EQ(caps.xResolution.CurrentWhole(), 600);
    EXPECT_EQ(caps.yResolution.CurrentWhole(), 600);
    EXPECT_EQ(caps.units.CurrentItem16(), TWUN_CENTIMETERS);
    EXPECT_EQ(caps.pixelType.CurrentItem16(), TWPT_GRAY);
    EXPECT_EQ(caps.halftones.CurrentIndex(), 3u);
    EXPECT_EQ(caps.gamma.CurrentWhole(), 180);
  }
  // One key missing, or stored as 32767: none of the file is used.
  for (const char* value : {"", "32767"}) {
    qv::CapabilitySet caps;
    qv::FakeIniStore ini;
    FullIni(ini);
    if (*value) {
      // 32767 is what the reader answers for a missing key, so storing that number cannot be told
      // from leaving the key out.
      ini.Set("Capability", "ColorCorrect", value);
    } else {
      ini.Remove("Capability", "ColorCorrect");
    }
    caps.InitFromDevice(Record(7, {50, 1200}), ini);
    // The 300 comes from InitFromDevice, which shows that the 600 in the same section was not
    // applied.
    EXPECT_EQ(caps.xResolution.CurrentWhole(), 300) << value;
    EXPECT_EQ(caps.pixelType.CurrentItem16(), TWPT_RGB) << value;
    EXPECT_EQ(caps.units.CurrentItem16(), TWUN_INCHES) << value;
    EXPECT_EQ(caps.gamma.CurrentWhole(), 220) << value;
  }
}

// Here all keys are present, so each value is judged alone: the unusable ones leave their member
// as it was while Units still takes effect.
TEST(CapabilitySet, IniValuesTheDeviceCannotUseAreIgnored) {
  qv::CapabilitySet caps;
  qv::FakeIniStore ini;
  FullIni(ini);
  ini.Set("Capability", "xResolution", "0");
  // 5000 lies above the accepted maximum of 300, so gamma stays at 220.
  ini.Set("Capability", "Gamma", "5000");
  ini.Set("Capability", "Halftones", "10");  // one past the list
  ini.Set("Capability", "PixelType", "65538");  // would wrap to 2 in 16 bits
  ini.Set("Capability", "Units", "5");
  caps.InitFromDevice(Record(7, {50, 1200}), ini);
  EXPECT_EQ(caps.xResolution.CurrentWhole(), 300);
  EXPECT_EQ(caps.gamma.CurrentWhole(), 220);
  EXPECT_EQ(caps.halftones.CurrentIndex(), 0u);
  EXPECT_EQ(caps.pixelType.CurrentItem16(), TWPT_RGB);
  EXPECT_EQ(caps.units.CurrentItem16(), TWUN_PIXELS);  // the valid ones still apply

  // The second open on the same object sets 300 again before reading the section, and 2400 exceeds
  // the 1200 at the end of the record's list.
  ini.Set("Capability", "xResolution", "2400");  // beyond this device
  caps.InitFromDevice(Record(7, {50, 1200}), ini);
  EXPECT_EQ(caps.xResolution.CurrentWhole(), 300);
}

// Find needs no open device, since it returns addresses of members and does not look at their
// items.
TEST(CapabilitySet, FindBelowAndFromCommandLevel3) {
  qv::CapabilitySet caps;
  EXPECT_EQ(caps.Find(ICAP_XRESOLUTION, 2).member, &caps.xResolutionList);
  EXPECT_EQ(caps.Find(ICAP_YRESOLUTION, 2).member, &caps.yResolutionList);
  // Levels 2 and 3 are the two sides of the switch from list to single value.
  EXPECT_EQ(caps.Find(ICAP_XRESOLUTION, 3).member, &caps.xResolution);
  EXPECT_EQ(caps.Find(ICAP_YRESOLUTION, 8).member, &caps.yResolution);
  EXPECT_TRUE(caps.Find(ICAP_FRAMES, 7).frame);
  EXPECT_EQ(caps.Find(ICAP_PIXELTYPE, 7).member, &caps.pixelType);
  EXPECT_EQ(caps.Find(ICAP_HALFTONES, 7).member, &caps.halftones);
  EXPECT_EQ(caps.Find(0x800C, 7).member, &caps.scannerName);
  // Every listed capability has a member, except the two native resolutions.
  for (uint16_t id : qv::kSupportedCaps) {
    // Ties kSupportedCaps to the switch in Find: an ID added to the table without a case there
    // fails here.
    bool native = id == ICAP_XNATIVERESOLUTION || id == ICAP_YNATIVERESOLUTION;
    EXPECT_EQ(caps.Find(id, 7).found(), !native) << std::hex << id;
  }
  // 0x8006 is a gap between the custom IDs, so it must fall through to the default case.
  EXPECT_FALSE(caps.Find(0x8006, 7).found());
  EXPECT_FALSE(caps.Find(ICAP_LIGHTSOURCE, 7).found());
}

// Runs open, close and open on one object, as the set is reused and not rebuilt between sessions.
TEST(CapabilitySet, SecondOpenAfterClose) {
  qv::CapabilitySet caps;
  qv::FakeIniStore ini;
  qv::ScanRecord r = Record(2, {75, 150, 300, 600});
  caps.InitFromDevice(r, ini);
  caps.OnDeviceClosed();
  EXPECT_FALSE(caps.deviceOnline.IsTrue());
  EXPECT_EQ(caps.pixelType.Count(), 0u);
  // An emptied list has to answer 0 and not fail, because this member can be read while the device
  // is closed.
  EXPECT_EQ(caps.pixelType.CurrentItem16(), 0);  // read by the user interface
  caps.InitFromDevice(r, ini);
  EXPECT_EQ(caps.pixelType.Count(), 3u);
  EXPECT_EQ(caps.pixelType.CurrentItem16(), TWPT_RGB);
  // The last item of each refilled list shows that the items were restored to full length, not
  // just the count.
  EXPECT_EQ(caps.xResolutionList.ItemAt16(3), 600);
  EXPECT_EQ(caps.supportedCaps.ItemAt16(46), 0x800C);
  EXPECT_STREQ(caps.halftones.StringAt(0), "None");
}

TEST(CapabilitySet, UnusableRecordCounts) {
  qv::CapabilitySet caps;
  qv::FakeIniStore ini;
  qv::ScanRecord r = Record(2, {75});
  // The count deliberately disagrees with the single entry; the 30 items taken are 75 followed by
  // zeros from the cleared record.
  r.resolutionCount = 1000;
  r.halftoneCount = -3;
  caps.InitFromDevice(r, ini);
  EXPECT_EQ(caps.xResolutionList.Count(), 30u);
  EXPECT_EQ(caps.halftones.Count(), 0u);
  int32_t lo, hi;
  // lo and hi are never initialized and stay unwritten on a false answer, so the test must not
  // read them.
  EXPECT_FALSE(qv::DeviceResolutionRange(r, &lo, &hi));
  r.resolutionCount = 0;
  EXPECT_FALSE(qv::DeviceResolutionRange(r, &lo, &hi));
}

TEST(CapabilitySet, ImageModeFixesBitDepth) {
  qv::CapabilitySet caps;
  qv::FakeIniStore ini;
  // Level 6 is the lowest one that offers both depths.
  caps.InitFromDevice(Record(6, {50, 1200}), ini);
  caps.pixelType.SelectCurrentByValue(TWPT_BW);
  EXPECT_EQ(caps.ImageMode(), 0);
  EXPECT_EQ(caps.bitDepth.CurrentItem16(), 1);
  // The depth is 1 from the step before, so this checks that gray moves it back to 8.
  caps.pixelType.SelectCurrentByValue(TWPT_GRAY);
  EXPECT_EQ(caps.ImageMode(), 2);
  EXPECT_EQ(caps.bitDepth.CurrentItem16(), 8);
  caps.pixelType.SelectCurrentByValue(TWPT_RGB);
  EXPECT_EQ(caps.ImageMode(), 5);

  // Opening again at level 3 replaces the list {1, 8} by {8}; black and white then still reports
  // mode 0, with the depth left at 8.
  caps.InitFromDevice(Record(3, {50, 1200}), ini);  // no 1-bit mode
  caps.pixelType.SelectCurrentByValue(TWPT_BW);
  EXPECT_EQ(caps.ImageMode(), 0);
  EXPECT_EQ(caps.bitDepth.CurrentItem16(), 8);
}

// Works without InitFromDevice because SetFrame writes only single values and the frame. The
// horizontal and vertical inputs differ, so swapped arguments would show.
TEST(CapabilitySet, SetFrameInHundredths) {
  qv::CapabilitySet caps;
  caps.SetFrame({600, 400, 50, 200, 100, 250, 300, 150});
  EXPECT_EQ(caps.xResolution.CurrentWhole(), 600);
  EXPECT_EQ(caps.yResolution.CurrentWhole(), 400);
  EXPECT_EQ(caps.xScaling.CurrentWhole(), 50);
  EXPECT_EQ(caps.yScaling.CurrentWhole(), 200);
  EXPECT_EQ(qv::Fix32ToHundredths(caps.frame.Left), 100);
  EXPECT_EQ(qv::Fix32ToHundredths(caps.frame.Top), 250);
  // The edges are origin plus size: 100 + 300 across and 250 + 150 down, both 400.
  EXPECT_EQ(qv::Fix32ToHundredths(caps.frame.Right), 400);
  EXPECT_EQ(qv::Fix32ToHundredths(caps.frame.Bottom), 400);
}

}  // namespace
