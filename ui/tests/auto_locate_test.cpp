/*
 * Tests how AutoLocateSelection finds a black or grey document on a white 100 x 80 preview. Box
 * paints the document, and Locate searches the full preview or just the selection passed in. That
 * rectangle is both input and result: a search that finds nothing or is refused returns false and
 * leaves it as it was.
 */
#include "auto_locate.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv {
namespace {

// A white 100 x 80 preview (bottom-up rows of 300 bytes) with grey boxes
// given in top-down lines.
struct Preview {
  static constexpr int32_t kW = 100, kH = 80;
  std::vector<uint8_t> px = std::vector<uint8_t>(300 * kH, 255);
  void Box(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t level = 0) {
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t x = x0; x <= x1; ++x)
        for (int c = 0; c < 3; ++c) px[300 * (kH - 1 - y) + 3 * x + c] = level;
  }
  bool Locate(UiRect* sel, bool full = true, bool bw = false) {
    return AutoLocateSelection(px.data(), px.size(), kW, kH, bw, full, kW, kH, sel);
  }
};

TEST(AutoLocate, AllWhiteKeepsTheSelection) {
  Preview p;
  UiRect sel;
  EXPECT_FALSE(p.Locate(&sel));
  EXPECT_EQ(sel, UiRect{});
}

TEST(AutoLocate, DocumentInsideTheDefaultWindow) {
  Preview p;
  p.Box(30, 20, 59, 39);
  UiRect sel;
  ASSERT_TRUE(p.Locate(&sel));
  EXPECT_EQ(sel, (UiRect{30, 20, 60, 40}));
}

TEST(AutoLocate, DocumentOverTheBorderGrowsToTheBitmapEdge) {
  Preview top;
  top.Box(30, 0, 59, 39);
  UiRect sel;
  ASSERT_TRUE(top.Locate(&sel));
  EXPECT_EQ(sel, (UiRect{30, 0, 60, 40}));
  Preview right;
  right.Box(70, 20, 99, 39);
  sel = UiRect{};
  ASSERT_TRUE(right.Locate(&sel));
  EXPECT_EQ(sel, (UiRect{70, 20, 98, 40}));  // kept two pixels inside the preview
}

TEST(AutoLocate, BlackAndWhiteThreshold) {
  Preview p;
  p.Box(30, 20, 59, 39, 150);  // mid grey
  UiRect sel;
  EXPECT_FALSE(p.Locate(&sel));
  ASSERT_TRUE(p.Locate(&sel, true, true));
  EXPECT_EQ(sel, (UiRect{30, 20, 60, 40}));
}

TEST(AutoLocate, GivenSelectionIsTheWindow) {
  Preview p;
  p.Box(30, 20, 59, 39);
  p.Box(5, 70, 10, 75);  // outside the window: not seen
  UiRect sel{25, 15, 70, 45};
  ASSERT_TRUE(p.Locate(&sel, false));
  EXPECT_EQ(sel, (UiRect{30, 20, 60, 40}));
  // Left equals right, so this window has no width.
  UiRect flat{10, 10, 10, 20};
  EXPECT_FALSE(p.Locate(&flat, false));
  EXPECT_EQ(flat, (UiRect{10, 10, 10, 20}));
}

TEST(AutoLocate, BitmapShorterThanItsSizeIsRefused) {
  Preview p;
  p.Box(30, 20, 59, 39);
  UiRect sel;
  // One byte less than 300 * 80 = 24000 is already refused.
  EXPECT_FALSE(AutoLocateSelection(p.px.data(), p.px.size() - 1, 100, 80, false, true, 100, 80, &sel));
  EXPECT_FALSE(AutoLocateSelection(p.px.data(), p.px.size(), 0, 80, false, true, 100, 80, &sel));
  EXPECT_EQ(sel, UiRect{});
}

}  // namespace
}  // namespace qv
