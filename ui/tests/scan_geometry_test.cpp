#include "scan_geometry.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Glass of 8.50 x 11.70 inch, resolutions 50..600 dpi, a 350 x 480 pixel
// room for the preview. Worked by hand: the 340 x 468 preview at 50 dpi and
// 80 % (40 dots per inch) shows the whole glass.
struct GeometryFixture : ::testing::Test {
  void SetUp() override {
    rec = ScanRecord{};
    rec.flatbedMaxWidth = 850;
    rec.flatbedMaxHeight = 1170;
    rec.optionUnit = 2;
    g.minResolution = 50;
    g.maxResolution = 600;
    g.resolution = 300;
    g.magnification = 100;
    g.SetFullArea(rec, 0);
    g.InitPreviewGeometry(350, 480, false, &rec);
  }
  ScanRecord rec;
  PreviewGeometry g;
  MarqueeList marquees;
};

TEST_F(GeometryFixture, InitialGeometryFitsTheGlassIntoTheRoom) {
  EXPECT_EQ(g.paintWidth, 348);
  EXPECT_EQ(g.paintHeight, 480);
  EXPECT_EQ(g.previewWidth, 340u);
  EXPECT_EQ(g.previewHeight, 468u);
  EXPECT_EQ(g.fullViewShort, 340);
  EXPECT_EQ(g.fullViewLong, 468);
  EXPECT_EQ(+rec.xResolution, 50);
  EXPECT_EQ(+rec.yScale, 80);
  EXPECT_EQ(+rec.frameWidth, 850);
  EXPECT_EQ(+rec.frameHeight, 1170);
  EXPECT_EQ(g.previewPending, 1);
  int32_t w, h;
  g.PreviewWindowSize(&w, &h);
  EXPECT_EQ(w, 340);
  EXPECT_EQ(h, 468);
}

TEST(ScanGeometry, FullAreaOfTheOptionUnit) {
  ScanRecord rec{};
  rec.flatbedMaxWidth = 850;
  rec.optionMaxWidth = 400;
  rec.optionUnit = 1;
  PreviewGeometry g;
  g.SetFullArea(rec, 1);
  EXPECT_EQ(g.fullWidth, 400);
  rec.optionUnit = 2;  // none installed: the glass
  g.SetFullArea(rec, 1);
  EXPECT_EQ(g.fullWidth, 850);
}

TEST(ScanGeometry, ChooseResolution) {
  struct Case { int32_t minRes, maxRes, fullView; uint32_t d; int32_t r, s; } cases[] = {
      {50, 600, 1, 50, 50, 100},     // exact at 100 %
      {50, 600, 1, 1000, 500, 200},  // full view goes up to 200 %
      {50, 600, 0, 1000, 1000, 100}, // a zoomed view stops at 100 %
      {50, 600, 1, 10, 50, 50},      // never below 50 %
      {100, 600, 1, 101, 101, 100},  // equally close: the scale nearer 100 %
      {0, 600, 1, 0, 1, 50},         // no resolution 0 to divide by
      {1300, 600, 1, 100, 300, 100}, // no candidate: the current pair
  };
  for (const Case& c : cases) {
    PreviewGeometry g;
    g.minResolution = c.minRes;
    g.maxResolution = c.maxRes;
    g.fullViewShown = c.fullView;
    g.resolution = 300;
    g.magnification = 100;
    int32_t r = 0, s = 0;
    g.ChooseResolution(c.d, &r, &s);
    EXPECT_EQ(r, c.r) << c.d;
    EXPECT_EQ(s, c.s) << c.d;
  }
}

TEST(ScanGeometry, FitTrimsTheAreaToWhatTheScaleFloorAllows) {
  PreviewGeometry g;
  g.minResolution = 100;
  g.maxResolution = 600;
  ScanRecord rec{};
  uint32_t w = 340, h = 468;
  g.FitPreviewScan(&w, &h, 12, 34, 850, 1170, &rec);
  // 100 dpi at 50 % is 50 dots per inch: 6.80 x 9.36 inch fit in 340 x 468.
  EXPECT_EQ(+rec.xResolution, 100);
  EXPECT_EQ(+rec.xScale, 50);
  EXPECT_EQ(w, 340u);
  EXPECT_EQ(h, 468u);
  EXPECT_EQ(g.frameWidth100, 680);
  EXPECT_EQ(g.frameHeight100, 936);
  EXPECT_EQ(+rec.frameLeft, 12);
  EXPECT_EQ(+rec.frameTop, 34);
  uint32_t w0 = 5, h0 = 5;
  g.FitPreviewScan(&w0, &h0, 0, 0, 0, 100, &rec);  // an area of no width
  EXPECT_EQ(w0, 5u);
}

TEST_F(GeometryFixture, ZoomIntoTheSelectionWithMargins) {
  static const uint8_t snap[kSnapshotBytes] = {};
  MarqueeNode* n = marquees.Add({34, 47, 101, 140}, snap);
  g.fullViewShown = 0;
  g.selection = UiRect{34, 47, 101, 140};
  ASSERT_TRUE(g.SetViewArea(&rec, &marquees));
  // Selection 1.70 x 2.35 inch at (0.85, 1.18), margin 2.35 / 20 = 0.11 inch.
  EXPECT_EQ(g.viewOriginX, 74);
  EXPECT_EQ(g.viewOriginY, 107);
  EXPECT_EQ(g.viewWidth, 192u);
  EXPECT_EQ(g.viewHeight, 257u);
  // 350 - 10 pixels of room give 177 dots per inch: 177 dpi at 100 %.
  EXPECT_EQ(+rec.xResolution, 177);
  EXPECT_EQ(+rec.xScale, 100);
  EXPECT_EQ(g.previewWidth, 339u);
  EXPECT_EQ(g.previewHeight, 454u);
  EXPECT_EQ(g.selection, (UiRect{19, 19, 319, 434}));
  EXPECT_EQ(marquees.transform().fullAreaWidthPx, 1501);
  EXPECT_EQ(n->zoom.originX, 74);
  EXPECT_EQ(n->zoom.areaWidth, 192);
  EXPECT_EQ(n->zoom.previewHeight, 454);
  EXPECT_EQ(n->zoom.fullViewWidth, 340);
  EXPECT_EQ(n->zoom.frameWidth, 192);
  EXPECT_EQ(n->zoomSelection, g.selection);
}

// A zoomed view of an earlier session: the view of the zoom above (0.74,
// 1.07 inch, 1.92 x 2.57 inch) gets the same 339 x 454 preview at 177 dpi; a
// view that is not inside the glass is refused and changes nothing.
TEST_F(GeometryFixture, RestoredZoomedViewFitsAsTheZoomDid) {
  ASSERT_TRUE(g.RestoreZoomedView(74, 107, 192, 257, &rec, &marquees));
  EXPECT_EQ(g.previewWidth, 339u);
  EXPECT_EQ(g.previewHeight, 454u);
  EXPECT_EQ(+rec.xResolution, 177);
  EXPECT_EQ(+rec.frameLeft, 74);
  EXPECT_EQ(+rec.frameWidth, 192);
  EXPECT_EQ(g.fullViewShown, 0);
  EXPECT_EQ(marquees.transform().fullAreaWidthPx, 1501);
  struct Case { int32_t x, y, w, h; } refused[] = {
      {74, 107, 0, 257}, {-1, 107, 192, 257}, {700, 107, 192, 257}, {74, 1000, 192, 257},
  };
  for (const Case& c : refused) {
    SetUp();
    EXPECT_FALSE(g.RestoreZoomedView(c.x, c.y, c.w, c.h, &rec, &marquees)) << c.x << "," << c.y;
    EXPECT_EQ(g.viewWidth, 850u);
    EXPECT_EQ(g.previewWidth, 340u);
  }
}

TEST_F(GeometryFixture, ZoomMarginShrinksAtTheAreaEdges) {
  struct Case { UiRect sel; int32_t originX; uint32_t width; } cases[] = {
      {{2, 47, 69, 140}, 0, 186},      // only 0.05 inch left of the selection
      {{272, 47, 339, 140}, 669, 181}, // the area ends 0.00 inch right of it
  };
  for (const Case& c : cases) {
    SetUp();
    g.selection = c.sel;
    ASSERT_TRUE(g.SetViewArea(&rec, &marquees));
    EXPECT_EQ(g.viewOriginX, c.originX);
    EXPECT_EQ(g.viewWidth, c.width);
  }
}

TEST_F(GeometryFixture, ZoomIntoNothingChangesNothing) {
  g.previewWidth = 0;
  g.selection = UiRect{1, 1, 5, 5};
  EXPECT_FALSE(g.SetViewArea(&rec, &marquees));
  EXPECT_EQ(g.viewWidth, 850u);
}

TEST_F(GeometryFixture, ImpossibleResolutionStillEndsTheFit) {
  // No candidate below twice the maximum: the chosen resolution cannot come
  // down however small the preview gets.
  g.minResolution = 1300;
  g.resolution = 5000;
  g.selection = UiRect{};
  EXPECT_TRUE(g.SetViewArea(&rec, &marquees));
  EXPECT_EQ(+rec.xResolution, 5000);
}

TEST_F(GeometryFixture, ScanAreaOfTheSelection) {
  UiRect out{-1, -1, -1, -1};
  g.selection = UiRect{34, 47, 170, 234};
  ASSERT_TRUE(g.ComputeScanArea(&rec, &out));
  EXPECT_EQ(out, (UiRect{85, 117, 425, 584}));
  EXPECT_EQ(g.previewWidth, 340u);  // the view's preview stays
  g.selection = UiRect{};
  ASSERT_TRUE(g.ComputeScanArea(&rec, &out));
  EXPECT_EQ(out, (UiRect{0, 0, 847, 1167}));
  UiRect kept{1, 2, 3, 4};
  g.selection = UiRect{10, 10, 10, 50};  // empty: the whole view
  g.previewWidth = 0;
  EXPECT_FALSE(g.ComputeScanArea(&rec, &kept));
  EXPECT_EQ(kept, (UiRect{1, 2, 3, 4}));
}

TEST_F(GeometryFixture, SelectedSize) {
  struct Case { UiRect sel; bool result; uint32_t w, h; UiRect after; } cases[] = {
      {{0, 0, 0, 0}, true, 850, 1170, {0, 0, 0, 0}},
      {{34, 47, 170, 234}, true, 340, 467, {34, 47, 170, 234}},
      {{0, 0, 339, 467}, true, 850, 1170, {0, 0, 339, 467}},
      {{1, 0, 339, 467}, true, 845, 1167, {0, 0, 0, 0}},  // within 2 pixels: no selection
      {{170, 234, 34, 47}, true, 340, 467, {170, 234, 34, 47}},
      {{10, 10, 10, 50}, false, 0, 100, {10, 10, 10, 50}},
  };
  for (const Case& c : cases) {
    g.selection = c.sel;
    EXPECT_EQ(g.ComputeSelectedSize(marquees), c.result);
    EXPECT_EQ(g.selectedWidth, c.w);
    EXPECT_EQ(g.selectedHeight, c.h);
    EXPECT_EQ(g.selection, c.after);
  }
}

TEST_F(GeometryFixture, SelectedSizeOfAPointUsesTheCurrentMarquee) {
  static const uint8_t snap[kSnapshotBytes] = {};
  marquees.SetTransform(0, 0, 850, 1170, 340, 468, 850, 1170, 340, 468);
  marquees.Add({34, 47, 170, 234}, snap);
  g.selection = UiRect{5, 5, 5, 5};
  EXPECT_TRUE(g.ComputeSelectedSize(marquees));
  EXPECT_EQ(g.selectedWidth, 340u);
  EXPECT_EQ(g.selectedHeight, 467u);
  EXPECT_EQ(g.selection, (UiRect{5, 5, 5, 5}));
}

TEST_F(GeometryFixture, HundredthsToPreviewPixels) {
  EXPECT_EQ(g.HundredthsToPreviewPx(131, 425), 170u);
  EXPECT_EQ(g.HundredthsToPreviewPx(191, 425), 170u);
  EXPECT_EQ(g.HundredthsToPreviewPx(136, 585), 234u);
  g.viewWidth = 0;
  EXPECT_EQ(g.HundredthsToPreviewPx(131, 425), 0u);
}

TEST(ScanGeometry, WindowTakesTheLongSideAlongTheLongerPreviewSide) {
  PreviewGeometry g;
  g.previewWidth = 468;
  g.previewHeight = 340;
  int32_t w, h;
  g.PreviewWindowSize(&w, &h);
  EXPECT_EQ(w, 468);
  EXPECT_EQ(h, 340);
  g.freezeWindowSize = 1;
  g.previewWidth = 200;
  g.previewHeight = 100;
  g.PreviewWindowSize(&w, &h);
  EXPECT_EQ(w, 468);  // frozen: the full view's size stays
  EXPECT_EQ(h, 340);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

struct LockFixture : GeometryFixture {
  void SetUp() override {
    GeometryFixture::SetUp();
    g.minScale = 1;
    g.maxScale = 200;
  }
  const uint8_t snap[kSnapshotBytes] = {};
};

TEST_F(LockFixture, ScaleChangeWithWidthLockFollowsTheTarget) {
  g.widthLock = 1;
  g.targetWidth = 425;  // 4.25 inch: 170 preview pixels at 100 %
  g.selection = UiRect{10, 10, 100, 100};
  ASSERT_TRUE(g.FitSelectionToScale(&marquees, snap));
  EXPECT_EQ(g.selection, (UiRect{10, 10, 180, 100}));
  ASSERT_EQ(marquees.count(), 1);
  EXPECT_EQ(marquees.current()->viewRect, g.selection);
}

TEST_F(LockFixture, ScaleChangeThatOverrunsThePreviewRaisesTheScale) {
  g.widthLock = 1;
  g.targetWidth = 850;
  g.selection = UiRect{100, 10, 200, 100};
  ASSERT_TRUE(g.FitSelectionToScale(&marquees, snap));
  // 340 pixels x 100 / (340 - 100 - 3) = 143 %, then 237 pixels fit.
  EXPECT_EQ(g.magnification, 143);
  EXPECT_EQ(g.selection, (UiRect{100, 10, 337, 100}));
}

TEST_F(LockFixture, ScaleChangeWithoutLocksChangesNothing) {
  g.selection = UiRect{1, 2, 3, 4};
  EXPECT_TRUE(g.FitSelectionToScale(&marquees, snap));
  EXPECT_EQ(g.selection, (UiRect{1, 2, 3, 4}));
  EXPECT_EQ(marquees.count(), 0);
}

TEST_F(LockFixture, TypedSourceSizeWithSizeLock) {
  marquees.Add({10, 10, 20, 20}, snap);
  g.targetWidth = 425;
  g.targetHeight = 585;
  g.selection = UiRect{10, 10, 180, 244};
  EXPECT_FALSE(g.FitSelectionToSourceSize(191, &marquees));  // no lock
  g.sizeLock = 1;
  EXPECT_FALSE(g.FitSelectionToSourceSize(131, &marquees));  // not a source field
  EXPECT_FALSE(g.FitSelectionToSourceSize(191, &marquees));
  EXPECT_EQ(g.magnification, 100);
  EXPECT_EQ(g.selection, (UiRect{10, 10, 180, 244}));
  g.targetWidth = 850;
  g.targetHeight = 1170;
  g.selection = UiRect{200, 10, 250, 100};
  EXPECT_TRUE(g.FitSelectionToSourceSize(191, &marquees));  // had to be limited
  EXPECT_EQ(g.magnification, 200);
  EXPECT_EQ(g.selection, (UiRect{200, 10, 370, 244}));
}

TEST_F(LockFixture, ScaleFromLockedSizesClampsAndMovesTheFreeEdge) {
  g.targetHeight = 585;  // 234 preview pixels
  g.resolution = 300;    // height scale limits 50 x 50 / 300 = 8 .. 200
  g.selection = UiRect{0, 40, 0, 50};
  UiRect r{0, 40, 10, 50};
  g.ScaleFromHeight(&r);
  EXPECT_EQ(g.magnification, 200);
  EXPECT_EQ(r.bottom, 40 + 117);
  r = UiRect{0, 10, 10, 5010};  // not the selection's top: the top moves
  g.ScaleFromHeight(&r);
  EXPECT_EQ(g.magnification, 8);
  EXPECT_EQ(r.top, 5010 - 2925);
  g.targetWidth = 425;
  g.selection = UiRect{10, 0, 10, 0};
  r = UiRect{10, 0, 10, 0};  // no width: one pixel
  g.ScaleFromWidth(&r);
  EXPECT_EQ(g.magnification, 200);
  EXPECT_EQ(r.right, 10 + 85);
}

}  // namespace
}  // namespace qv
