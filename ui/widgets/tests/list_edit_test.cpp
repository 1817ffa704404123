#include "list_edit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace qv {
namespace {

const std::vector<uint32_t> kRes = {50, 75, 100, 150, 200, 300, 400, 600, 800, 1200, 1600, 2400};

TEST(DeviceResolutions, CountIsCheckedAgainstTheArray) {
  ScanRecord rec = {};
  rec.resolutionCount = 3;
  rec.resolutionList[0] = 50;
  rec.resolutionList[1] = 100;
  rec.resolutionList[2] = 400;
  EXPECT_EQ(DeviceResolutions(rec), (std::vector<uint32_t>{50, 100, 400}));
  rec.resolutionCount = -4;
  EXPECT_TRUE(DeviceResolutions(rec).empty());
  rec.resolutionCount = 1000;
  EXPECT_EQ(DeviceResolutions(rec).size(), 32u);
  int32_t lo = -1, hi = -1;
  ResolutionLimits(kRes, &lo, &hi);
  EXPECT_EQ(lo, 50);
  EXPECT_EQ(hi, 1200);
  ResolutionLimits({}, &lo, &hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 0);
}

TEST(ResolutionIndex, FirstAtLeastThenPastTheEnd) {
  EXPECT_EQ(ResolutionIndex(kRes, 300), 5);
  EXPECT_EQ(ResolutionIndex(kRes, 301), 6);
  EXPECT_EQ(ResolutionIndex(kRes, 10), 0);
  EXPECT_EQ(ResolutionIndex(kRes, 3600), 12);  // within 3/2 of 2400
  EXPECT_EQ(ResolutionIndex(kRes, 3601), 13);
  EXPECT_EQ(ResolutionIndex({}, 300), 0);
}

// Destination resolutions of a damaged file against the scanner's 50 ..
// 2400: beyond twice the last one they are that (4800, whose largest scale
// 200 x 1200 / 4800 = 50 still scans at 2400); none and negatives are 0.
TEST(DestinationResolution, LimitedToWhatTheScannerCanTake) {
  struct Case { int32_t value; uint32_t usable; } cases[] = {
      {300, 300}, {720, 720}, {4800, 4800}, {4801, 4800}, {99999, 4800},
      {2147483647, 4800}, {0, 0}, {-600, 0}, {-2147483647 - 1, 0}, {10, 10},
  };
  for (const Case& c : cases) EXPECT_EQ(UsableDestinationResolution(c.value, kRes), c.usable) << c.value;
  EXPECT_EQ(UsableDestinationResolution(99999, {}), 99999u);  // no device list: nothing to limit by
}

TEST(ScaleRange, FromTheResolution) {
  // 300 dpi on 50 .. 2400: ceil(2500 / 300) = 9 .. 200 x 1200 / 300 = 800.
  ScaleRange s = ComputeScaleRange(300, 50, 1200);
  EXPECT_EQ(s.minScale, 9);
  EXPECT_EQ(s.maxScale, 800);
  EXPECT_EQ(s.resolution, 300);
  s = ComputeScaleRange(20, 50, 1200);  // raised to 50 dpi
  EXPECT_EQ(s.resolution, 50);
  EXPECT_EQ(s.minScale, 50);
  EXPECT_EQ(s.maxScale, 4800);
  s = ComputeScaleRange(2400, 50, 1200);
  EXPECT_EQ(s.minScale, 2);  // ceil(2500 / 2400)
  s = ComputeScaleRange(0, 0, 0);  // no device list: nothing divides by 0
  EXPECT_EQ(s.minScale, 1);
  EXPECT_EQ(s.maxScale, 0);
}

TEST(ResolutionBox, FocusLostAndStoredValue) {
  ResolutionBoxText t = ResolutionBoxFocusLost(kRes, 50, 1200, 20000);
  EXPECT_EQ(t.text, "1200");
  EXPECT_EQ(t.typed, 0);  // 1200 is an item
  t = ResolutionBoxFocusLost(kRes, 50, 1200, 20);
  EXPECT_EQ(t.text, "50");
  EXPECT_EQ(t.typed, 0);
  t = ResolutionBoxFocusLost(kRes, 50, 1200, 720);
  EXPECT_EQ(t.text, "720");
  EXPECT_EQ(t.typed, 720);
  t = ResolutionBoxFocusLost({50, 100, 300}, 50, 150, 2000);
  EXPECT_EQ(t.text, "150");
  EXPECT_EQ(t.typed, 150);  // not an item

  EXPECT_EQ(StoredDestinationResolution(kRes, 720, 3), 720u);
  EXPECT_EQ(StoredDestinationResolution(kRes, 0, 3), 150u);
  EXPECT_EQ(StoredDestinationResolution(kRes, 0, -1), 50u);
  EXPECT_EQ(StoredDestinationResolution(kRes, 0, 12), 3600u);
  EXPECT_EQ(StoredDestinationResolution(kRes, 0, 13), 4800u);
  EXPECT_EQ(StoredDestinationResolution({}, 0, 0), 0u);
}

NamedListRecord Entry(int depth, int halftone, int dropout, int mode, int bw, int descreen) {
  NamedListRecord r;
  const int v[6] = {depth, halftone, dropout, mode, bw, descreen};
  for (int i = 0; i < 6; ++i) r.values[i] = v[i];
  return r;
}

TEST(ImageTypeOptions, EnabledAndShownByDepthAndCommandLevel) {
  ImageTypeView v;
  // Colour at level 1: no halftone, no dropout, no mode or de-screening.
  ShowImageTypeOptions(Entry(kDepthColour, 3, 2, 0, 0, 0), 1, &v);
  EXPECT_FALSE(v.enabled[kOptHalftone]);
  EXPECT_FALSE(v.enabled[kOptDropout]);
  EXPECT_FALSE(v.enabled[kOptScanMode]);
  EXPECT_FALSE(v.enabled[kOptDescreen]);
  EXPECT_EQ(v.selection[kOptHalftone], 3);
  // Grey at level 3: B/W option "None" and off, de-screening and dropout on.
  ShowImageTypeOptions(Entry(kDepthGrey, 0, 1, 0, 0, 0), 3, &v);
  EXPECT_EQ(v.selection[kOptBwOption], kBwNone);
  EXPECT_FALSE(v.enabled[kOptBwOption]);
  EXPECT_TRUE(v.enabled[kOptDescreen]);
  EXPECT_TRUE(v.enabled[kOptDropout]);
  EXPECT_FALSE(v.textEnhancement);
  // Black and white with text enhancement: halftone and dropout "None" and
  // off, de-screening "Off" and off.
  ShowImageTypeOptions(Entry(kDepthBw, 4, 3, 0, kBwTextEnhancement, 0), 3, &v);
  EXPECT_TRUE(v.textEnhancement);
  EXPECT_EQ(v.selection[kOptHalftone], 0);
  EXPECT_FALSE(v.enabled[kOptHalftone]);
  EXPECT_EQ(v.selection[kOptDropout], 0);
  EXPECT_FALSE(v.enabled[kOptDropout]);
  EXPECT_EQ(v.selection[kOptDescreen], 1);
  EXPECT_FALSE(v.enabled[kOptDescreen]);
  // Automatic area segmentation keeps the halftone.
  ShowImageTypeOptions(Entry(kDepthBw, 4, 3, 0, kBwAreaSegmentation, 0), 3, &v);
  EXPECT_TRUE(v.areaSegmentation);
  EXPECT_TRUE(v.enabled[kOptHalftone]);
  EXPECT_EQ(v.selection[kOptHalftone], 4);
  EXPECT_FALSE(v.enabled[kOptDropout]);
  // Stored values beyond the items are clamped to the last item.
  ShowImageTypeOptions(Entry(9, 99, -3, 7, 5, 9), 2, &v);
  EXPECT_EQ(v.selection[kOptPixelDepth], 2);
  EXPECT_EQ(v.selection[kOptHalftone], 7);
  EXPECT_EQ(v.selection[kOptDropout], 0);
  EXPECT_EQ(v.selection[kOptScanMode], 1);
  EXPECT_EQ(v.selection[kOptBwOption], 2);
}

TEST(ImageTypeOptions, DepthAndBwOptionChanges) {
  ImageTypeView v;
  ShowImageTypeOptions(Entry(kDepthBw, 4, 3, 0, kBwAreaSegmentation, 1), 3, &v);
  v.selection[kOptPixelDepth] = kDepthGrey;
  PixelDepthChanged(3, &v);
  EXPECT_EQ(v.selection[kOptHalftone], 0);
  EXPECT_FALSE(v.enabled[kOptHalftone]);
  EXPECT_TRUE(v.enabled[kOptDropout]);
  EXPECT_EQ(v.selection[kOptBwOption], kBwNone);
  EXPECT_FALSE(v.enabled[kOptBwOption]);
  EXPECT_EQ(v.selection[kOptDescreen], 1);
  EXPECT_TRUE(v.enabled[kOptDescreen]);
  v.selection[kOptPixelDepth] = kDepthBw;
  PixelDepthChanged(3, &v);
  EXPECT_TRUE(v.enabled[kOptBwOption]);
  EXPECT_FALSE(v.enabled[kOptDescreen]);

  BwOptionChanged(kBwAreaSegmentation, &v);
  EXPECT_EQ(v.selection[kOptHalftone], 1);  // Mode A
  EXPECT_TRUE(v.enabled[kOptHalftone]);
  EXPECT_FALSE(v.enabled[kOptDropout]);
  EXPECT_TRUE(v.areaSegmentation);
  BwOptionChanged(-1, &v);  // no selection counts as "None"
  EXPECT_EQ(v.selection[kOptBwOption], kBwNone);
  EXPECT_TRUE(v.enabled[kOptHalftone]);
  EXPECT_TRUE(v.enabled[kOptDropout]);
  EXPECT_FALSE(v.areaSegmentation);
  BwOptionChanged(kBwTextEnhancement, &v);
  EXPECT_FALSE(v.enabled[kOptHalftone]);
  EXPECT_TRUE(v.textEnhancement);
}

std::vector<NamedListRecord> Names(std::initializer_list<const char*> names) {
  std::vector<NamedListRecord> v;
  for (const char* n : names) {
    NamedListRecord r;
    strncpy(r.name, n, sizeof r.name - 1);
    v.push_back(r);
  }
  return v;
}

TEST(ListEdit, NamesFindAppendAndRemove) {
  std::string n;
  EXPECT_TRUE(ListEdit::NormaliseName("  My,type", false, &n));
  EXPECT_EQ(n, "My_type");
  EXPECT_FALSE(ListEdit::NormaliseName("   ", false, &n));
  EXPECT_FALSE(ListEdit::NormaliseName(std::string(33, 'd'), true, &n));
  EXPECT_TRUE(ListEdit::NormaliseName(std::string(32, 'd'), true, &n));
  EXPECT_TRUE(ListEdit::NormaliseName(std::string(60, 'i'), false, &n));
  EXPECT_EQ(n.size(), 39u);

  ListEdit e;
  e.Begin(Names({"A", "B", "C"}), 1);
  EXPECT_EQ(e.current(), 1);
  EXPECT_EQ(e.Find("C"), 2);
  EXPECT_EQ(e.Find("c"), -1);  // exact comparison
  EXPECT_EQ(e.Append("D"), 3);
  EXPECT_EQ(e.current(), 3);
  // Deleting the last entry makes the new last one current.
  EXPECT_TRUE(e.Remove(3));
  EXPECT_EQ(e.current(), 2);
  EXPECT_TRUE(e.Remove(0));  // the one now at 0 becomes current
  EXPECT_EQ(e.current(), 0);
  EXPECT_STREQ(e.entries()[0].name, "B");
  EXPECT_FALSE(e.Remove(5));
  // The working copy holds the three of the live list and thirty more.
  for (int i = 0; i < 31; ++i) EXPECT_GE(e.Append("x" + std::to_string(i)), 0) << i;
  EXPECT_EQ(e.Append("y"), -1);
}

// A list near the reader's limit: an edit adds no entry that the next
// session would not read back.
TEST(ListEdit, RoomStopsAtWhatTheFileGivesBack) {
  struct Case { size_t live, room; } cases[] = {
      {0, 30}, {200, 30}, {226, 30}, {240, 16}, {255, 1}, {256, 0},
  };
  for (const Case& c : cases) {
    std::vector<NamedListRecord> live(c.live);
    for (size_t i = 0; i < c.live; ++i) std::snprintf(live[i].name, sizeof live[i].name, "L%zu", i);
    ListEdit e;
    e.Begin(live, 0);
    size_t added = 0;
    while (e.Append("n" + std::to_string(added)) >= 0 && added < 100) ++added;
    EXPECT_EQ(added, c.room) << c.live;
    EXPECT_LE(e.entries().size(), static_cast<size_t>(kMaxNamedListEntries));
  }
}

}  // namespace
}  // namespace qv
