/*
 * Checks the tone curve model behind the editor: how five points per channel become a 256-entry
 * curve, how mouse positions map to points and levels, and how named curves are stored and
 * deleted. Linear and List build the inputs. The editor tests call BeginToneEditor first, since it
 * sets the entries, capacity and selection that the later calls work on.
 */
#include "tone_curve_edit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace qv {
namespace {

// Sets each output equal to its input, so every channel is a straight line, and selects the master
// through values[24]. The name is not set here; tests that need one write it themselves.
ToneCurveRecord Linear(int32_t mask) {
  ToneCurveRecord r;
  for (int ch = 0; ch < kToneChannels; ++ch) {
    for (int p = 0; p < kTonePoints; ++p) ToneOutput(r, ch, p) = kTonePointInputs[p];
    ToneMask(r, ch) = mask;
  }
  r.values[24] = kToneChannelIdMaster;
  return r;
}

TEST(ToneCurve, LinearPointsGiveTheIdentity) {
  uint8_t curve[256];
  ToneChannelCurve(Linear(21), kToneMasterChannel, curve);
  // The outermost points sit at 8 and 245, so this also demands that the line carries on to 0 and
  // 255.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(curve[i], i) << i;
}

TEST(ToneCurve, SelectedChannelFromItsId) {
  ToneCurveRecord r = Linear(21);
  r.values[24] = 441;
  EXPECT_EQ(SelectedToneChannel(r), 1);
  r.values[24] = 12;  // damaged: the master
  EXPECT_EQ(SelectedToneChannel(r), kToneMasterChannel);
}

TEST(ToneCurve, MovingWithOnlyTheEndPointsRefitsTheMiddle) {
  ToneCurveRecord r = Linear(0);
  // With mask 0 the three middle points are recomputed on the line and rounded to nearest: at
  // input 128, 40 + 120 x 205 / 237 = 143.8 gives 144. Only the selected channel, here the master,
  // changes.
  MoveTonePoint(&r, 0, 40);
  // The line through (8, 40) and (245, 245): slope 205 / 237.
  const int32_t expected[5] = {40, 88, 144, 199, 245};
  for (int p = 0; p < 5; ++p) EXPECT_EQ(ToneOutput(r, 3, p), expected[p]) << p;
  for (int p = 0; p < 5; ++p) EXPECT_EQ(ToneOutput(r, 0, p), kTonePointInputs[p]) << p;
}

TEST(ToneCurve, MovingWithAllPointsKeepsTheOthers) {
  ToneCurveRecord r = Linear(14);
  r.values[24] = 440;  // red
  MoveTonePoint(&r, 2, 200);
  const int32_t expected[5] = {8, 64, 200, 192, 245};
  // Point 2 at 200 now lies above point 3 at 192; a move does not force the outputs to rise.
  for (int p = 0; p < 5; ++p) EXPECT_EQ(ToneOutput(r, 0, p), expected[p]) << p;
  for (int p = 0; p < 5; ++p) EXPECT_EQ(ToneOutput(r, 3, p), kTonePointInputs[p]) << p;
  // Out-of-range point indices and levels.
  ToneCurveRecord before = r;
  MoveTonePoint(&r, -1, 0);
  MoveTonePoint(&r, 5, 0);
  EXPECT_EQ(std::memcmp(before.values, r.values, sizeof r.values), 0);
  MoveTonePoint(&r, 4, 300);
  EXPECT_EQ(ToneOutput(r, 0, 4), 255);
}

TEST(ToneCurve, HitTestAndDragValue) {
  const ToneCurveRecord r = Linear(21);
  // Point 2 sits at x = 100 x 128 / 255 = 50, y = 127 x 100 / 255 = 49.
  EXPECT_EQ(HitTonePoint(r, 100, 100, 52, 47), 2);
  EXPECT_EQ(HitTonePoint(r, 100, 100, 54, 49), -1);
  EXPECT_EQ(HitTonePoint(r, 100, 100, 3, 96), 0);  // (8, 8): x 3, y 96
  EXPECT_EQ(HitTonePoint(r, 100, 100, 96, 3), 4);  // (245, 245): x 96, y 3
  EXPECT_EQ(ToneValueAt(0, 100), 255);
  EXPECT_EQ(ToneValueAt(100, 100), 0);
  EXPECT_EQ(ToneValueAt(50, 100), 128);
  EXPECT_EQ(ToneValueAt(-10, 100), 255);
  // Levels fall as y grows, from 255 at the top to 0 at the bottom. A height of 0 leaves nothing
  // to scale by and gives 0.
  EXPECT_EQ(ToneValueAt(10, 0), 0);
  EXPECT_EQ(LimitToneOutput(300), 255);
  EXPECT_EQ(LimitToneOutput(-4), 0);
}

// n may be at most 8, the number of names. Indices 0 to 5 are the built-ins that DeleteToneEntry
// refuses.
std::vector<ToneCurveRecord> List(int n) {
  std::vector<ToneCurveRecord> l(n, Linear(21));
  const char* names[] = {"Linear", "Lighten", "Darken", "A", "B", "C", "Mine", "Other"};
  for (int i = 0; i < n; ++i) std::strcpy(l[i].name, names[i]);
  return l;
}

TEST(ToneEditor, SavePlans) {
  ToneCurveEditor ed;
  BeginToneEditor(&ed, List(7), 7);
  // Capacity is the starting count plus kToneEditorRoom: 7 + 30. The selection 7 is kept as
  // passed, although the last entry is 6.
  EXPECT_EQ(ed.capacity, 37u);
  EXPECT_EQ(ed.selected, 7);
  struct Case {
    const char* name;
    ToneSaveAction action;
    int index;
  };
  const Case cases[] = {
      {"Mine", ToneSaveAction::kAskReplace, 6},
      {"mine", ToneSaveAction::kAppend, -1},  // begins an item, equals none byte for byte
      {"Mi", ToneSaveAction::kAppend, -1},
      {"Lin", ToneSaveAction::kAppend, -1},
      {"New", ToneSaveAction::kAppend, -1},
      {"Linear", ToneSaveAction::kAskReplace, 0},
  };
  for (const Case& c : cases) {
    const ToneSavePlan p = PlanToneSave(ed, c.name);
    EXPECT_EQ(p.action, c.action) << c.name;
    EXPECT_EQ(p.index, c.index) << c.name;
  }
  // Unlike the plan, this search ignores case and accepts the beginning of a name.
  EXPECT_EQ(FindTonePrefix(ed, "mi"), 6);
  EXPECT_EQ(FindTonePrefix(ed, "zz"), -1);
}

// Near the reader's limit the editor saves no new curve that the next
// session would drop; replacing still works.
TEST(ToneEditor, RoomStopsAtWhatTheFileGivesBack) {
  ToneCurveEditor ed;
  std::vector<ToneCurveRecord> full(kMaxNamedListEntries - 1, Linear(21));
  for (size_t i = 0; i < full.size(); ++i) std::snprintf(full[i].name, sizeof full[i].name, "C%zu", i);
  BeginToneEditor(&ed, full, 0);
  const ToneCurveRecord w = Linear(14);
  EXPECT_EQ(PlanToneSave(ed, "New one").action, ToneSaveAction::kAppend);
  ASSERT_TRUE(StoreToneEntry(&ed, static_cast<int>(ed.entries.size()), "New one", w));
  // The list started one short of kMaxNamedListEntries and that place is now taken, so this limit
  // refuses long before the 30 places of room are used.
  EXPECT_EQ(PlanToneSave(ed, "Another").action, ToneSaveAction::kFull);
  EXPECT_FALSE(StoreToneEntry(&ed, kMaxNamedListEntries, "Another", w));
  EXPECT_EQ(ed.entries.size(), static_cast<size_t>(kMaxNamedListEntries));
  EXPECT_TRUE(StoreToneEntry(&ed, 7, "Y", w));
}

TEST(ToneEditor, StoreUpToTheRoomAndNoFurther) {
  ToneCurveEditor ed;
  BeginToneEditor(&ed, List(6), 0);
  ToneCurveRecord w = Linear(14);
  ToneOutput(w, 3, 2) = 170;
  for (int i = 0; i < kToneEditorRoom; ++i) {
    // After the first pass the plan asks to replace, yet the index one past the end still appends:
    // StoreToneEntry goes by the index and not by an equal name.
    ASSERT_EQ(PlanToneSave(ed, "X").action, i == 0 ? ToneSaveAction::kAppend
                                                     : ToneSaveAction::kAskReplace);
    ASSERT_TRUE(StoreToneEntry(&ed, static_cast<int>(ed.entries.size()), "X", w));
  }
  EXPECT_EQ(ed.entries.size(), 36u);
  EXPECT_EQ(ed.selected, 35);
  EXPECT_EQ(PlanToneSave(ed, "Another").action, ToneSaveAction::kFull);
  EXPECT_FALSE(StoreToneEntry(&ed, 36, "Another", w));
  EXPECT_EQ(ed.entries.size(), 36u);
  // Replacing needs no room.
  EXPECT_TRUE(StoreToneEntry(&ed, 6, "Y", w));
  EXPECT_STREQ(ed.entries[6].name, "Y");
  EXPECT_EQ(ToneOutput(ed.entries[6], 3, 2), 170);
  EXPECT_EQ(ed.entries[6].values[24], kToneChannelIdMaster);
}

TEST(ToneEditor, DeleteKeepsTheBuiltIns) {
  ToneCurveEditor ed;
  BeginToneEditor(&ed, List(8), 6);
  EXPECT_FALSE(DeleteToneEntry(&ed, 5));
  EXPECT_TRUE(DeleteToneEntry(&ed, 6));  // not the last: the next moves down
  EXPECT_EQ(ed.entries.size(), 7u);
  EXPECT_STREQ(ed.entries[6].name, "Other");
  EXPECT_EQ(ed.selected, 6);
  EXPECT_TRUE(DeleteToneEntry(&ed, 6));  // the last: the one before it
  EXPECT_EQ(ed.entries.size(), 6u);
  EXPECT_EQ(ed.selected, 5);
  EXPECT_FALSE(DeleteToneEntry(&ed, 6));
}

TEST(ToneEditor, OutputsCompared) {
  ToneCurveRecord a = Linear(21), b = Linear(14);
  EXPECT_FALSE(ToneOutputsDiffer(a, b));  // masks are not outputs
  // One changed output outside the master channel is enough to count as a difference.
  ToneOutput(b, 1, 4) = 200;
  EXPECT_TRUE(ToneOutputsDiffer(a, b));
}

}  // namespace
}  // namespace qv
