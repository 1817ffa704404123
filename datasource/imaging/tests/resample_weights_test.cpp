#include "resample_weights.h"

#include <gtest/gtest.h>

#include "resample_kernel.h"

namespace {

using qv::ResampleWeightTable;

TEST(ResampleWeights, EveryEntrySumsTo1024) {
  const qv::ResampleWeights* t = ResampleWeightTable();
  for (int i = 0; i < qv::kResampleWeightCount; ++i)
    EXPECT_EQ(t[i].w[0] + t[i].w[1] + t[i].w[2] + t[i].w[3], 1024) << "entry " << i;
}

TEST(ResampleWeights, EntriesWorkedOutByHand) {
  struct Case {
    int entry;
    int w0, w1, w2, w3;
  };
  // Cubic a = -1 at t = 1/4: -t(1-t)^2, t^3-2t^2+1, (1-t)^3-2(1-t)^2+1,
  // -t^2(1-t), times 1024: -144, 912, 304, -48.
  const Case cases[] = {
      {0, 0, 1024, 0, 0},        {16, -144, 912, 304, -48},
      {32, -128, 640, 640, -128}, {48, -48, 304, 912, -144},
      {64, 0, 0, 1024, 0},        {65, 0, 1024, 0, 0},
      {65 + 5, 0, 704, 320, 0},   {81, 0, 0, 1024, 0},
      {82, 342, 682, 0, 0},       {82 + 1, 342, 639, 43, 0},  // 42.625 -> 43
      {82 + 4, 342, 512, 170, 0},  // 170.5 -> 170, half to even
      {82 + 12, 342, 170, 512, 0}, // 511.5 -> 512, half to even
      {98, 342, 0, 682, 0},       {99, 256, 512, 0, 256},
      {99 + 3, 256, 416, 96, 256}, {115, 256, 0, 512, 256},
      {116, 256, 256, 256, 256},
  };
  const qv::ResampleWeights* t = ResampleWeightTable();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(t[c.entry].w[0], c.w0);
    EXPECT_EQ(t[c.entry].w[1], c.w1);
    EXPECT_EQ(t[c.entry].w[2], c.w2);
    EXPECT_EQ(t[c.entry].w[3], c.w3);
  }
}

// Which part of the table each kind of scaling reaches.
TEST(ResamplePlan, ReductionRangesSelectTheirTableParts) {
  struct Case {
    int in, out, lo, hi;
  };
  const Case cases[] = {
      {361, 301, 65, 81},   // 360 to 300 dpi
      {601, 301, 82, 98},   // by exactly 2
      {901, 301, 99, 115},  // by 3
      {1201, 301, 116, 116}, {2000, 100, 116, 116},
      {100, 100, 0, 0},     // equal: the cubic at phase 0
      {100, 250, 0, 64},    // enlarging
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in << " -> " << c.out);
    for (int j = 0; j < c.out; ++j) {
      const qv::ResamplePlanStep s = qv::HorizontalPlan(j, c.in, c.out);
      EXPECT_GE(s.entry, c.lo);
      EXPECT_LE(s.entry, c.hi);
      EXPECT_GE(s.position, 0);
      EXPECT_LT(s.position, c.in);
    }
  }
}

TEST(ResamplePlan, StepsWorkedOutByHand) {
  // 361 -> 301 pixels: e = 300, f = 360; column 1: s = 360, p = 1, rest 60,
  // entry 65 + (150 + 960) / 300 = 68. Column 5: s = 1800, p = 6, rest 0.
  EXPECT_EQ(qv::HorizontalPlan(1, 361, 301).position, 1);
  EXPECT_EQ(qv::HorizontalPlan(1, 361, 301).entry, 68);
  EXPECT_EQ(qv::HorizontalPlan(5, 361, 301).position, 6);
  EXPECT_EQ(qv::HorizontalPlan(5, 361, 301).entry, 65);
  // Enlarging 2 -> 3: the middle column is half way, cubic phase 32.
  EXPECT_EQ(qv::HorizontalPlan(1, 2, 3).position, 0);
  EXPECT_EQ(qv::HorizontalPlan(1, 2, 3).entry, 32);
  // Rows: equal heights take the first reduction entry (a copy) at the same
  // row; 101 -> 51 rows: row 7 reads row 14 with entry 82.
  EXPECT_EQ(qv::VerticalPlan(9, 40, 40).position, 9);
  EXPECT_EQ(qv::VerticalPlan(9, 40, 40).entry, 65);
  EXPECT_EQ(qv::VerticalPlan(7, 101, 51).position, 14);
  EXPECT_EQ(qv::VerticalPlan(7, 101, 51).entry, 82);
  // 11 -> 21 rows (m = 10, o = 20): row 3 is row 1.5: phase (10 + 10*64)/20.
  EXPECT_EQ(qv::VerticalPlan(3, 11, 21).position, 1);
  EXPECT_EQ(qv::VerticalPlan(3, 11, 21).entry, 32);
  // 5 -> 2 rows: a reduction by 4, the plain average.
  EXPECT_EQ(qv::VerticalPlan(1, 5, 2).entry, 116);
}

}  // namespace
