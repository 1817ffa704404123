#include "marquee_list.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qv {
namespace {

uint8_t kSnap[kSnapshotBytes] = {};

// Letter-size glass (8.50 x 11.70 inch) shown unzoomed as a 340 x 468 preview.
void FullView(MarqueeList* l) { l->SetTransform(0, 0, 850, 1170, 340, 468, 850, 1170, 340, 468); }

// The view zoomed to 4.00 x 5.00 inch at (2.00, 3.00), shown as 320 x 400.
void ZoomView(MarqueeList* l) { l->SetTransform(200, 300, 400, 500, 320, 400, 850, 1170, 340, 468); }

TEST(MarqueeList, RemoveMovesCurrentAsTheListDemands) {
  MarqueeList l;
  FullView(&l);
  MarqueeNode* a = l.Add({10, 10, 20, 20}, kSnap);
  MarqueeNode* b = l.Add({30, 30, 40, 40}, kSnap);
  MarqueeNode* c = l.Add({50, 50, 60, 60}, kSnap);
  ASSERT_EQ(l.count(), 3);
  EXPECT_EQ(l.head(), c);
  // Removing the current head makes the next older node current.
  l.Remove(c);
  EXPECT_EQ(l.current(), b);
  EXPECT_EQ(l.head(), b);
  MarqueeNode* d = l.Add({70, 70, 80, 80}, kSnap);  // list d, b, a
  // Pick the oldest by its frame and remove it: the head becomes current.
  ASSERT_TRUE(l.HitTest(10, 15));
  EXPECT_EQ(l.hit(), a);
  EXPECT_EQ(l.SelectHit(kSnap), 1);
  EXPECT_EQ(l.IndexOfCurrent(), 2);
  l.DeleteCurrent();
  EXPECT_EQ(l.current(), d);
  EXPECT_EQ(l.count(), 2);
  // A middle node that is current hands over to its older neighbour.
  l.Add({90, 90, 99, 99}, kSnap);  // e, d, b
  ASSERT_TRUE(l.HitTest(70, 75));
  l.SelectHit(kSnap);
  l.DeleteCurrent();
  EXPECT_EQ(l.current(), b);
  EXPECT_EQ(l.IndexOfCurrent(), 1);
  l.Clear();
  EXPECT_EQ(l.count(), 0);
  EXPECT_EQ(l.IndexOfCurrent(), 0);
  EXPECT_EQ(l.SelectHit(kSnap), 0);
}

TEST(MarqueeList, RemovedNodeLeavesNoHitOrZoomNodeBehind) {
  MarqueeList l;
  FullView(&l);
  MarqueeNode* a = l.Add({10, 10, 20, 20}, kSnap);
  l.EnterZoom({1, 1, 5, 5});
  ASSERT_TRUE(l.HitTest(1, 3));
  EXPECT_EQ(l.zoomNode(), a);
  l.Remove(a);
  EXPECT_EQ(l.hit(), nullptr);
  EXPECT_EQ(l.zoomNode(), nullptr);
  EXPECT_EQ(l.SelectHit(kSnap), 0);
}

TEST(MarqueeList, OnlyTheFrameWithinOnePixelIsHit) {
  MarqueeList l;
  FullView(&l);
  MarqueeNode* older = l.Add({10, 10, 50, 50}, kSnap);
  struct Case { int x, y; bool hit; } cases[] = {
      {30, 30, false}, {10, 30, true}, {9, 30, true}, {11, 30, true}, {8, 30, false},
      {12, 30, false}, {30, 9, true},  {30, 51, true}, {30, 52, false}, {51, 51, false},
      {50, 10, true},  {9, 9, false},
  };
  for (const Case& c : cases) EXPECT_EQ(l.HitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
  MarqueeNode* newer = l.Add({30, 10, 70, 50}, kSnap);
  EXPECT_TRUE(l.HitTest(30, 10));
  EXPECT_EQ(l.hit(), newer);  // where frames cross the newer one wins
  EXPECT_TRUE(l.HitTest(10, 20));
  EXPECT_EQ(l.hit(), older);
}

TEST(MarqueeList, PositionsInTheFullView) {
  MarqueeList l;
  FullView(&l);
  MarqueeNode* n = l.Add({34, 47, 170, 234}, kSnap);
  EXPECT_EQ(n->viewRect10, (UiRect{340, 470, 1700, 2340}));
  EXPECT_EQ(n->fullViewRect10, (UiRect{340, 470, 1700, 2340}));
  // 34 of 340 pixels across 8.50 inch is 0.850 inch, and so on.
  EXPECT_EQ(n->scanRect1000, (UiRect{850, 1175, 4250, 5850}));
}

TEST(MarqueeList, AddedWhileZoomedKeepsFullAreaPositions) {
  MarqueeList l;
  ZoomView(&l);
  const MarqueeTransform& t = l.transform();
  EXPECT_EQ(t.fullAreaWidthPx, 680);
  EXPECT_EQ(t.fullAreaHeightPx, 936);
  EXPECT_EQ(t.originX10, 1600);
  EXPECT_EQ(t.originY10, 2400);
  MarqueeNode* n = l.Add({40, 50, 120, 150}, kSnap, true);
  // 40 px of a 320 px view 4 inch wide at 2 inch: 2.500 inch.
  EXPECT_EQ(n->scanRect1000, (UiRect{2500, 3625, 3500, 4875}));
  EXPECT_EQ(n->fullViewRect10, (UiRect{1000, 1450, 1400, 1950}));
}

// Zoom data given at close goes only to a current marquee that has none;
// one zoomed at the area's left edge (origin 0) keeps its own.
TEST(MarqueeList, CurrentZoomRecordFilledOnlyWhenItHasNone) {
  MarqueeList l;
  ZoomView(&l);
  ZoomRecord view;
  view.originX = 200;
  view.originY = 300;
  view.areaWidth = 400;
  view.resolution = 300;
  EXPECT_FALSE(l.FillCurrentZoomRecord(view)) << "no marquee";
  MarqueeNode* n = l.Add({40, 50, 120, 150}, kSnap, true);
  ASSERT_TRUE(l.FillCurrentZoomRecord(view));
  EXPECT_EQ(n->zoom.originY, 300);
  EXPECT_EQ(n->zoom.resolution, 300);
  EXPECT_EQ(n->zoomSelection, (UiRect{40, 50, 120, 150}));

  MarqueeNode* left = l.Add({0, 0, 60, 60}, kSnap, true);
  ZoomRecord own;
  own.originY = 120;  // originX 0
  own.areaWidth = 250;
  own.resolution = 150;
  l.SetZoomRecord(own, nullptr);
  EXPECT_FALSE(l.FillCurrentZoomRecord(view));
  EXPECT_EQ(left->zoom.originY, 120);
  EXPECT_EQ(left->zoom.resolution, 150);
}

TEST(MarqueeList, EnterZoomRemapsOtherNodesFromTheirScanArea) {
  MarqueeList l;
  FullView(&l);
  MarqueeNode* a = l.Add({100, 150, 140, 200}, kSnap);
  EXPECT_EQ(a->scanRect1000, (UiRect{2500, 3750, 3500, 5000}));
  MarqueeNode* neg = l.Add({0, 0, 10, 10}, kSnap);
  MarqueeNode* b = l.Add({1, 1, 2, 2}, kSnap);
  ZoomView(&l);
  // Left edges 7 and 17 tenths of a pixel left of the zoomed view.
  neg->scanRect1000 = UiRect{1991, 3750, 1976, 3750};
  l.EnterZoom({5, 5, 300, 390});
  EXPECT_TRUE(l.zoomed());
  EXPECT_EQ(l.zoomNode(), b);
  EXPECT_EQ(b->viewRect, (UiRect{5, 5, 300, 390}));
  EXPECT_EQ(b->viewRect10, (UiRect{50, 50, 3000, 3900}));
  EXPECT_EQ(a->viewRect, (UiRect{40, 60, 120, 160}));
  EXPECT_EQ(a->scanRect1000, (UiRect{2500, 3750, 3500, 5000}));  // kept
  EXPECT_EQ(neg->viewRect10.left, -7);
  EXPECT_EQ(neg->viewRect.left, 0);
  EXPECT_EQ(neg->viewRect10.right, -19);
  EXPECT_EQ(neg->viewRect.right, -1);
  l.Clear();
  EXPECT_FALSE(l.zoomed());
}

// Marquees of a file come back in the view shown now: placed from their
// area on the glass, the chosen one current; a current outside the list
// leaves the head current.
TEST(MarqueeList, RestoredNodesArePlacedFromTheirScanArea) {
  MarqueeList l;
  ZoomView(&l);
  std::vector<MarqueeNode> nodes(2);
  nodes[0].scanRect1000 = UiRect{2500, 3625, 3500, 4875};  // 2.5 .. 3.5 inch across
  nodes[0].settings[0] = 1;
  nodes[1].scanRect1000 = UiRect{2000, 3000, 6000, 8000};  // the whole zoomed view
  nodes[1].settings[0] = 2;
  l.Restore(nodes, 1, true);
  ASSERT_EQ(l.count(), 2);
  EXPECT_TRUE(l.zoomed());
  EXPECT_EQ(l.current()->settings[0], 2);
  EXPECT_EQ(l.head()->viewRect, (UiRect{40, 50, 120, 150}));
  EXPECT_EQ(l.current()->viewRect, (UiRect{0, 0, 320, 400}));
  // The same nodes in the full view, the head current.
  FullView(&l);
  l.Restore(nodes, 7, false);
  EXPECT_FALSE(l.zoomed());
  EXPECT_EQ(l.current(), l.head());
  // 2.5 inch of the 8.5-inch glass shown 340 pixels wide: 100 pixels.
  EXPECT_EQ(l.head()->viewRect, (UiRect{100, 145, 140, 195}));
  // Remap follows a new view without changing the areas.
  ZoomView(&l);
  l.Remap();
  EXPECT_EQ(l.head()->viewRect, (UiRect{40, 50, 120, 150}));
  EXPECT_EQ(l.head()->scanRect1000, (UiRect{2500, 3625, 3500, 4875}));
}

TEST(MarqueeList, ZoomRecordGoesToTheEditedZoomNode) {
  MarqueeList l;
  FullView(&l);
  MarqueeNode* a = l.Add({10, 10, 50, 50}, kSnap);
  l.EnterZoom({10, 10, 300, 400});
  l.UpdateCurrent({20, 20, 200, 300});  // editing the zoom node
  EXPECT_TRUE(l.zoomNodeEdited());
  MarqueeNode* b = l.Add({60, 60, 90, 90}, kSnap);
  ZoomRecord z;
  z.areaWidth = 400;
  UiRect sel{1, 2, 3, 4};
  l.SetZoomRecord(z, &sel);
  EXPECT_EQ(a->zoom.areaWidth, 400);
  EXPECT_EQ(a->zoomSelection, sel);
  EXPECT_EQ(b->zoom.areaWidth, 0);
  EXPECT_FALSE(l.zoomNodeEdited());
  l.SetZoomRecord(z, nullptr);  // now to the current node, selection untouched
  EXPECT_EQ(b->zoom.areaWidth, 400);
  EXPECT_EQ(b->zoomSelection, UiRect{});
  l.UpdateCurrent({61, 61, 91, 91});
  EXPECT_EQ(b->zoom.areaWidth, 0);  // a moved marquee drops its zoom
}

TEST(MarqueeList, AddStoresTheSnapshotInTheOldCurrentToo) {
  MarqueeList l;
  FullView(&l);
  uint8_t s1[kSnapshotBytes] = {1};
  uint8_t s2[kSnapshotBytes] = {2};
  MarqueeNode* a = l.Add({1, 1, 9, 9}, s1);
  MarqueeNode* b = l.Add({2, 2, 8, 8}, s2);
  EXPECT_EQ(a->settings[0], 2);
  EXPECT_EQ(b->settings[0], 2);
  MarqueeNode* c = l.Duplicate({3, 3, 7, 7});
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->settings[0], 2);
}

TEST(MarqueeNodeCodec, FieldsAtTheirOffsetsAndLinksZero) {
  MarqueeNode n;
  n.viewRect = UiRect{1, 2, 3, -4};
  n.scanRect1000 = UiRect{0x01020304, 0, 0, 0};
  n.settings[0] = 0xAA;
  n.settings[381] = 0xBB;
  n.zoom.originX = 0x11223344;
  n.zoom.frameHeight = -2;
  n.zoomSelection.bottom = 7;
  uint8_t bytes[kMarqueeNodeBytes];
  std::memset(bytes, 0x5A, sizeof bytes);
  EncodeMarqueeNode(n, bytes);
  const uint8_t head[] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0xFC, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(std::memcmp(bytes, head, 16), 0);
  EXPECT_EQ(bytes[48], 0x04);
  EXPECT_EQ(bytes[51], 0x01);
  EXPECT_EQ(bytes[64], 0xAA);
  EXPECT_EQ(bytes[445], 0xBB);
  EXPECT_EQ(bytes[446], 0x44);
  EXPECT_EQ(bytes[449], 0x11);
  EXPECT_EQ(bytes[490], 0xFE);
  EXPECT_EQ(bytes[493], 0xFF);
  EXPECT_EQ(bytes[506], 7);
  for (int i = 510; i < 518; ++i) EXPECT_EQ(bytes[i], 0) << i;
  MarqueeNode back;
  DecodeMarqueeNode(bytes, &back);
  EXPECT_EQ(back.viewRect, n.viewRect);
  EXPECT_EQ(back.scanRect1000, n.scanRect1000);
  EXPECT_EQ(back.zoom.originX, n.zoom.originX);
  EXPECT_EQ(back.zoom.frameHeight, -2);
  EXPECT_EQ(back.zoomSelection.bottom, 7);
  EXPECT_EQ(back.settings[381], 0xBB);
}

}  // namespace
}  // namespace qv
