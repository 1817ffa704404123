#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "owner_buttons.h"
#include "preview_mouse.h"

namespace qv {
namespace {

TEST(OwnerButtonBitmap, ChoosesByIdScreenWidthAndState) {
  struct Case {
    int id;
    int32_t screen;
    ButtonState state;
    const char* name;
    int32_t size;
    ButtonFit fit;
  };
  const ButtonState normal{}, selected{true, false, false}, disabled{false, true, false},
      both{true, true, false}, lockOn{false, false, true}, lockOnSel{true, false, true};
  const Case cases[] = {
      {941, 600, normal, "BTOOLS", 24, ButtonFit::kCorner},
      {941, 601, normal, "TOOLS", 42, ButtonFit::kCorner},
      {956, 600, disabled, "BLOCATED", 24, ButtonFit::kCorner},
      {947, 1280, both, "COLORS", 42, ButtonFit::kCorner},
      {184, 999, normal, "PREVIEW", 27, ButtonFit::kCorner},
      {184, 1000, normal, "PREVW", 42, ButtonFit::kCorner},
      {184, 1000, disabled, "PREVWD", 42, ButtonFit::kCorner},
      {184, 999, both, "PREVIEWS", 27, ButtonFit::kCorner},
      {186, 999, normal, "ZOOMIN", 27, ButtonFit::kCorner},
      {186, 1000, selected, "ZOOMNS", 42, ButtonFit::kCorner},
      {373, 800, selected, "HELPS", 24, ButtonFit::kCorner},
      {197, 800, normal, "LOPEN", 21, ButtonFit::kCorner},
      {197, 800, selected, "LOPENS", 21, ButtonFit::kCorner},
      {197, 800, lockOnSel, "LSHUTS", 21, ButtonFit::kCorner},
      {726, 800, lockOn, "LSHUT", 21, ButtonFit::kStretchSquare},
      {726, 800, normal, "LOPEN", 21, ButtonFit::kStretchSquare},
      {612, 800, normal, "GMCBSH", 16, ButtonFit::kStretchWhole},
      {449, 800, normal, "FINALWIN", 480, ButtonFit::kCorner},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    SCOPED_TRACE(c.screen);
    const ButtonBitmap b = OwnerButtonBitmap(c.id, c.screen, c.state);
    ASSERT_NE(b.name, nullptr);
    EXPECT_STREQ(b.name, c.name);
    EXPECT_EQ(b.width, c.size);
    EXPECT_EQ(b.fit, c.fit);
  }
  EXPECT_EQ(OwnerButtonBitmap(198, 800, normal).height, 18);
  EXPECT_EQ(OwnerButtonBitmap(4242, 800, normal).name, nullptr);
}

TEST(OwnerButtonBitmap, DecorationsAndStretchedButtonsGetNoFocusRectangle) {
  for (int id : {300, 303, 306, 309, 315, 321, 324, 612, 616, 726})
    EXPECT_FALSE(OwnerButtonBitmap(id, 800, {}).focusRect) << id;
  for (int id : {171, 184, 197, 431, 941})
    EXPECT_TRUE(OwnerButtonBitmap(id, 800, {}).focusRect) << id;
}

TEST(SplashVersion, TokenAndPlace) {
  EXPECT_EQ(VersionToken("Version 1.00A"), "1.00A");
  EXPECT_EQ(VersionToken("Version"), "0");
  EXPECT_EQ(VersionToken("v2 beta"), "2");
  EXPECT_EQ(VersionToken(nullptr), "0");
  // Only the first 40 characters are searched for the digit.
  EXPECT_EQ(VersionToken((std::string(40, 'x') + "7").c_str()), "0");
  EXPECT_EQ(VersionToken((std::string(39, 'x') + "7.1 x").c_str()), "7.1");

  TextPos p = VersionTextPos(480, 200, "1.00A", false);
  EXPECT_EQ(p.x, 390);
  EXPECT_EQ(p.y, 85);
  EXPECT_EQ(VersionTextPos(480, 200, "1.00A", true).x, 370);
  EXPECT_EQ(VersionTextPos(480, 200, "1.0", false).x, 380);
  EXPECT_EQ(VersionTextPos(480, 200, "1.0", true).x, 360);
}

TEST(ColourSwatch, GreyImageTypeFillsTheGreyEquivalent) {
  EXPECT_EQ(SwatchFillColour(0x0000FF, true), 0x555555u);
  EXPECT_EQ(SwatchFillColour(0x0000FF, false), 0x0000FFu);
  EXPECT_EQ(SwatchFillColour(0x1F140A, true), 0x141414u);  // (10 + 20 + 31) / 3 = 20
}

TEST(StatusLine, StringForStateAndIndex) {
  EXPECT_EQ(StatusStringId(1, 5), 332);
  EXPECT_EQ(StatusStringId(2, 5), 331);
  EXPECT_EQ(StatusStringId(3, 0), 333);
  EXPECT_EQ(StatusStringId(11, 0), 333);
  EXPECT_EQ(StatusStringId(0, 28), 328);
  EXPECT_EQ(StatusStringId(0, 33), 333);
  EXPECT_EQ(StatusStringId(0, 34), 300);
  EXPECT_EQ(StatusStringId(0, -1), 300);
}

TEST(StatusLine, TableHoldsTheTwentyEightControls) {
  EXPECT_EQ(kStatusTable[0].controlId, 111);
  EXPECT_EQ(kStatusTable[17].stringId, 319);  // no 318 in the table
  EXPECT_EQ(kStatusTable[25].controlId, 1);
  EXPECT_EQ(kStatusTable[25].stringId, 328);
  EXPECT_EQ(kStatusTable[27].controlId, 125);
}

TEST(StatusLine, RedrawsOnlyWhenTheEntryChanges) {
  int mark = 0;  // as loaded
  // Over control 111 (entry 0) straight away: the mark already says so.
  EXPECT_FALSE(TrackStatus(true, 0, &mark).draw);
  StatusDecision d = TrackStatus(true, 25, &mark);  // over Scan
  EXPECT_TRUE(d.draw);
  EXPECT_EQ(d.n, 28);
  EXPECT_EQ(mark, 25);
  EXPECT_FALSE(TrackStatus(true, 25, &mark).draw);  // moving inside the button
  d = TrackStatus(true, kStatusNone, &mark);        // outside every control
  EXPECT_TRUE(d.draw);
  EXPECT_EQ(d.n, 0);
  EXPECT_EQ(mark, kStatusNone);
  EXPECT_FALSE(TrackStatus(true, kStatusNone, &mark).draw);
  EXPECT_FALSE(TrackStatus(false, 3, &mark).draw);  // inactive, Ready already shown
  EXPECT_TRUE(TrackStatus(true, 3, &mark).draw);
  d = TrackStatus(false, 3, &mark);  // another window became active
  EXPECT_TRUE(d.draw);
  EXPECT_EQ(d.n, 0);
  EXPECT_EQ(mark, kStatusNone);
}

// A 300 x 400 preview of a 3.00 x 4.00 inch view: one pixel is 1/100 inch.
PreviewGeometry OneToOne() {
  PreviewGeometry g;
  g.previewWidth = 300;
  g.previewHeight = 400;
  g.viewWidth = 300;
  g.viewHeight = 400;
  g.fullViewShort = 300;
  g.fullViewLong = 400;
  g.minResolution = 50;
  g.maxResolution = 600;
  g.resolution = 100;
  g.minScale = 1;
  g.maxScale = 200;
  return g;
}

const uint8_t kSnap[kSnapshotBytes] = {};

// The window at (100, 50) on the screen in its created size; the thin border
// puts the client origin at (101, 51).
const PreviewPlacement kPlace{100, 50, 300, 400, 101, 51};

TEST(PreviewHitTest, CornersEdgesInsideAndFreeSpace) {
  PreviewGeometry g = OneToOne();
  MarqueeList l;
  l.SetTransform(0, 0, 300, 400, 300, 400, 300, 400, 300, 400);
  g.selection = {10, 20, 110, 220};
  l.Add(g.selection, kSnap);
  PreviewMouseState s;
  // Screen corners of the selection: (111, 71) and (211, 271).
  struct Case {
    int32_t x, y, state;
  } cases[] = {
      {111, 71, kCursorTopLeft},     {110, 70, kCursorTopLeft},    {212, 272, kCursorBottomRight},
      {211, 71, kCursorTopRight},    {111, 271, kCursorBottomLeft}, {112, 150, kCursorLeft},
      {210, 150, kCursorRight},      {150, 72, kCursorTop},        {150, 270, kCursorBottom},
      {150, 150, kCursorMove},       {300, 300, kCursorNewArea},   {99, 150, kCursorNone},
      {401, 60, kCursorNone},        {400, 450, kCursorNewArea},   {150, 451, kCursorNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(HitTestCursor(g, &l, &s, kPlace, c.x, c.y), c.state);
  }
  s.previewScanRunning = 1;
  EXPECT_EQ(HitTestCursor(g, &l, &s, kPlace, 150, 150), kCursorNone);
}

TEST(PreviewHitTest, FrameOfAnotherMarqueeAndAShrunkWindow) {
  PreviewGeometry g = OneToOne();
  MarqueeList l;
  l.SetTransform(0, 0, 300, 400, 300, 400, 300, 400, 300, 400);
  PreviewMouseState s;
  EXPECT_EQ(HitTestCursor(g, &l, &s, kPlace, 150, 150), kCursorNewArea);  // no marquee
  l.Add({10, 20, 110, 220}, kSnap);
  g.selection = {150, 300, 250, 350};
  l.Add(g.selection, kSnap);
  // On the older marquee's left edge (client 10, 100).
  EXPECT_EQ(HitTestCursor(g, &l, &s, kPlace, 111, 151), kCursorNone);
  EXPECT_EQ(s.hitOther, 1);
  // Inside it (not its frame) is free space.
  EXPECT_EQ(HitTestCursor(g, &l, &s, kPlace, 150, 151), kCursorNewArea);
  EXPECT_EQ(s.hitOther, 0);
  // The window shrunk to half its created size: the image area ends at
  // 100 + 300 x 150 / 300 = 250.
  const PreviewPlacement half{100, 50, 150, 200, 101, 51};
  EXPECT_TRUE(IsOverPreviewImage(g, half, 250, 250));
  EXPECT_FALSE(IsOverPreviewImage(g, half, 251, 250));
  EXPECT_FALSE(IsOverPreviewImage(g, half, 250, 251));
  PreviewGeometry none;  // not created yet
  EXPECT_FALSE(IsOverPreviewImage(none, kPlace, 100, 50));
}

DragStep Drag(PreviewGeometry* g, PreviewMouseState* s, int32_t state, int32_t x, int32_t y) {
  s->cursorState = state;
  DragStep d = ApplyMarqueeDrag(g, s, x, y);
  if (d.applied) g->selection = d.rect;
  return d;
}

TEST(PreviewDrag, MoveFollowsThePointerAndStaysOnThePreview) {
  PreviewGeometry g = OneToOne();
  PreviewMouseState s;
  g.selection = {10, 5, 110, 205};
  s.anchorX = 50;
  s.anchorY = 50;
  EXPECT_TRUE(Drag(&g, &s, kCursorMove, 60, 48).applied);
  EXPECT_EQ(g.selection, (UiRect{20, 3, 120, 203}));
  // Four more up would leave the top: the step is ignored but the anchor follows.
  EXPECT_FALSE(Drag(&g, &s, kCursorMove, 60, 44).applied);
  EXPECT_EQ(g.selection, (UiRect{20, 3, 120, 203}));
  EXPECT_EQ(s.anchorY, 44);
  EXPECT_TRUE(Drag(&g, &s, kCursorMove, 60, 46).applied);  // turning back moves at once
  EXPECT_EQ(g.selection, (UiRect{20, 5, 120, 205}));
  // Right edge at most previewWidth - 1.
  EXPECT_TRUE(Drag(&g, &s, kCursorMove, 239, 46).applied);
  EXPECT_EQ(g.selection.right, 299);
  EXPECT_FALSE(Drag(&g, &s, kCursorMove, 240, 46).applied);
}

TEST(PreviewDrag, ShiftMoveKeepsTheFirstAxis) {
  PreviewGeometry g = OneToOne();
  PreviewMouseState s;
  s.shiftHeld = 1;
  g.selection = {10, 20, 110, 220};
  EXPECT_TRUE(Drag(&g, &s, kCursorMove, 5, -8).applied);
  EXPECT_EQ(s.moveAxis, 2);
  EXPECT_EQ(g.selection, (UiRect{10, 12, 110, 212}));
  EXPECT_TRUE(Drag(&g, &s, kCursorMove, 25, -7).applied);
  EXPECT_EQ(g.selection, (UiRect{10, 13, 110, 213}));
}

TEST(PreviewDrag, EdgesWithoutLocksMayCrossAndFixedSidesRefuse) {
  PreviewGeometry g = OneToOne();
  PreviewMouseState s;
  g.selection = {10, 20, 110, 220};
  EXPECT_TRUE(Drag(&g, &s, kCursorLeft, 120, 0).applied);
  EXPECT_EQ(g.selection, (UiRect{130, 20, 110, 220}));  // inverted until button-up

  g.selection = {10, 20, 110, 220};
  s.anchorX = s.anchorY = 0;
  g.widthLock = 1;
  g.scaleLock = 1;
  EXPECT_FALSE(Drag(&g, &s, kCursorRight, 5, 5).applied);
  EXPECT_EQ(s.anchorX, 0);  // refused before the anchor moved
  // A corner moves only its free side.
  EXPECT_TRUE(Drag(&g, &s, kCursorBottomRight, 5, 7).applied);
  EXPECT_EQ(g.selection, (UiRect{10, 20, 110, 227}));
  g.heightLock = 1;
  EXPECT_FALSE(Drag(&g, &s, kCursorTopLeft, 9, 9).applied);
}

TEST(PreviewDrag, ShiftKeepsTheAspectRatio) {
  struct Case {
    UiRect start;
    int32_t state, dx, dy;
    bool applied;
    UiRect end;
  } cases[] = {
      // 2:1, growing towards the bottom right: the width follows the height.
      {{0, 0, 100, 50}, kCursorBottomRight, 20, 20, true, {0, 0, 140, 70}},
      // Shrinking from the top left: the height follows the width (90 / 2).
      {{50, 50, 150, 100}, kCursorTopLeft, 10, 0, true, {60, 55, 150, 100}},
      // The top edge: the right edge follows (2 x 60).
      {{50, 50, 150, 100}, kCursorTop, 0, -10, true, {50, 40, 170, 100}},
      // Past the opposite edge with Shift: refused.
      {{50, 50, 150, 100}, kCursorLeft, 150, 0, false, {50, 50, 150, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    PreviewGeometry g = OneToOne();
    PreviewMouseState s;
    s.shiftHeld = 1;
    g.selection = c.start;
    EXPECT_EQ(Drag(&g, &s, c.state, c.dx, c.dy).applied, c.applied);
    EXPECT_EQ(g.selection, c.end);
    EXPECT_EQ(s.anchorX, c.applied ? c.dx : 0);
  }
}

TEST(PreviewDrag, LockedTargetSizeMakesTheScaleFollow) {
  PreviewGeometry g = OneToOne();
  PreviewMouseState s;
  g.widthLock = 1;
  g.targetWidth = 200;  // 2.00 inch = 200 preview pixels at 100 %
  g.selection = {10, 20, 110, 220};
  DragStep d = Drag(&g, &s, kCursorRight, 90, 0);
  EXPECT_TRUE(d.applied);
  EXPECT_TRUE(d.scaleShown);
  EXPECT_EQ(g.selection, (UiRect{10, 20, 200, 220}));
  EXPECT_EQ(g.magnification, 105);  // 20000 / 190
  // Ten pixels wide would need 2000 %: clamped to 200 %, 100 pixels wide.
  d = Drag(&g, &s, kCursorRight, -90, 0);
  EXPECT_EQ(g.magnification, 200);
  EXPECT_EQ(g.selection, (UiRect{10, 20, 110, 220}));

  // Both locks: dragging the bottom edge sets the scale from the height and
  // the width follows it: 200 px of 4.00 inch over 220 px is 90 %, and 1.00
  // inch at 90 % is 111 px.
  PreviewGeometry b = OneToOne();
  PreviewMouseState bs;
  b.widthLock = b.heightLock = 1;
  b.targetWidth = 100;
  b.targetHeight = 200;
  b.selection = {10, 20, 110, 220};
  d = Drag(&b, &bs, kCursorBottom, 0, 20);
  EXPECT_TRUE(d.applied);
  EXPECT_EQ(b.magnification, 90);
  EXPECT_EQ(b.selection, (UiRect{10, 20, 121, 240}));
}

TEST(PreviewRect, OrderAndClamp) {
  UiRect r{250, -5, -10, 500};
  ClampRectToPreview(&r, 300, 400);
  EXPECT_EQ(r, (UiRect{0, 0, 250, 399}));
  UiRect o{5, 9, 1, 2};
  OrderRect(&o);
  EXPECT_EQ(o, (UiRect{1, 2, 5, 9}));
}

TEST(PreviewRect, TypedLengthSizesTheSelection) {
  PreviewGeometry g = OneToOne();
  g.selection = {10, 20, 110, 220};
  EXPECT_FALSE(ApplyMarqueeLength(&g, 131, 0));  // 0 makes one pixel
  EXPECT_EQ(g.selection, (UiRect{10, 20, 11, 220}));
  EXPECT_TRUE(ApplyMarqueeLength(&g, 191, 500));  // stops two pixels before the edge
  EXPECT_EQ(g.selection.right, 298);
  EXPECT_FALSE(ApplyMarqueeLength(&g, 136, 100));
  EXPECT_EQ(g.selection.bottom, 120);
  g.selection = {};
  EXPECT_FALSE(ApplyMarqueeLength(&g, 191, 50));
  EXPECT_EQ(g.selection, (UiRect{0, 0, 50, 398}));
  g.selection = {};
  EXPECT_TRUE(ApplyMarqueeLength(&g, 192, 399));
  EXPECT_EQ(g.selection, (UiRect{0, 0, 298, 398}));
  PreviewGeometry none;
  EXPECT_FALSE(ApplyMarqueeLength(&none, 131, 10));
  EXPECT_EQ(none.selection, (UiRect{}));
}

}  // namespace
}  // namespace qv
