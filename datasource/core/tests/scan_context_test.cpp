/*
 * Opens a ScanContext on a fake scanner and checks the scan record that results, then the pairing
 * of open and close. Each test builds its own device, capability set and ini store, sets the
 * device's fields before OpenDevice, and reads the record only once the open has succeeded.
 * Expected values come either from the fake's settings or from what the context puts in their
 * place.
 */
#include "scan_context.h"

#include <gtest/gtest.h>

#include "fakes.h"

namespace qv {
namespace {

using testing_fakes::FakePmDevice;

TEST(ScanContextTest, ResolutionListsByCommandLevel) {
  struct Case {
    int level;
    int count;
    uint32_t first, last, beforeLast;
  } cases[] = {
      {7, 17, 50, 9600, 7200},
      {8, 14, 50, 3200, 1200},
      {6, 3, 300, 1200, 600},  // other levels keep the device's entries
      {2, 3, 300, 1200, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    FakePmDevice device;
    device.commandLevel = c.level;
    CapabilitySet caps;
    FakeIniStore ini;
    ScanContext ctx(device, caps, ini);
    ASSERT_TRUE(ctx.OpenDevice());
    const ScanRecord& r = *ctx.scanRecord();
    // Asserted rather than expected, because the count places the indexes below. The unary plus
    // passes a promoted copy of the field instead of a reference to it.
    ASSERT_EQ(c.count, +r.resolutionCount);
    EXPECT_EQ(c.first, +r.resolutionList[0]);
    EXPECT_EQ(c.last, +r.resolutionList[c.count - 1]);
    EXPECT_EQ(c.beforeLast, +r.resolutionList[c.count - 2]);
    // The entry after the last must read 0. At level 6 the fake fills indexes 0 to 2, so the zero
    // at index 3 has to come from the context.
    EXPECT_EQ(0u, +r.resolutionList[c.count]);
  }
}

TEST(ScanContextTest, LevelEightListHasNeither96Nor150) {
  FakePmDevice device;
  device.commandLevel = 8;
  CapabilitySet caps;
    FakeIniStore ini;
    ScanContext ctx(device, caps, ini);
  ASSERT_TRUE(ctx.OpenDevice());
  // 14 is the level 8 count from the table in the previous test; change both together.
  for (int i = 0; i < 14; ++i) {
    EXPECT_NE(96u, +ctx.scanRecord()->resolutionList[i]);
    EXPECT_NE(150u, +ctx.scanRecord()->resolutionList[i]);
  }
}

TEST(ScanContextTest, InitialValuesAfterOpen) {
  FakePmDevice device;
  CapabilitySet caps;
    FakeIniStore ini;
    ScanContext ctx(device, caps, ini);
  ASSERT_TRUE(ctx.OpenDevice());
  const ScanRecord& r = *ctx.scanRecord();
  EXPECT_EQ(2, +r.pixelType);
  EXPECT_EQ(8, +r.bitsPerSample);
  EXPECT_EQ(300, +r.xResolution);
  EXPECT_EQ(300, +r.yResolution);
  EXPECT_EQ(100, +r.xScale);
  EXPECT_EQ(100, +r.yScale);
  EXPECT_EQ(300, +r.filterInputXResolution);
  // The whole flatbed when no option unit is selected.
  EXPECT_EQ(0, +r.frameLeft);
  EXPECT_EQ(0, +r.frameTop);
  // These are the fake's default flatbed width and height.
  EXPECT_EQ(850, +r.frameWidth);
  EXPECT_EQ(1169, +r.frameHeight);
  EXPECT_EQ(0u, +r.previewImage);
  for (int ch = 0; ch < 3; ++ch) {
    // Both ends and the middle are sampled: each tone table should map a value to itself.
    EXPECT_EQ(0, +r.toneTables[ch][0]);
    EXPECT_EQ(128, +r.toneTables[ch][128]);
    EXPECT_EQ(255, +r.toneTables[ch][255]);
  }
  EXPECT_EQ(8, +r.unsharpRadius);
  EXPECT_EQ(200, +r.unsharpStrength);
  EXPECT_EQ(3, +r.unsharpClipping);
}

TEST(ScanContextTest, OpenTwiceOpensTheDeviceOnceAndCloseIsIdempotent) {
  FakePmDevice device;
  CapabilitySet caps;
    FakeIniStore ini;
    ScanContext ctx(device, caps, ini);
  ASSERT_TRUE(ctx.OpenDevice());
  ScanRecord* first = ctx.scanRecord();
  ASSERT_TRUE(ctx.OpenDevice());
  // The second open must keep the same record, since callers may still hold the pointer.
  EXPECT_EQ(first, ctx.scanRecord());
  EXPECT_EQ(1, device.Count("open"));
  ctx.CloseDevice();
  ctx.CloseDevice();
  EXPECT_EQ(1, device.Count("close"));
  EXPECT_FALSE(ctx.deviceOpen());
}

}  // namespace
}  // namespace qv
