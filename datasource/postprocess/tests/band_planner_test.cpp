// Band plans over many image heights and destination sizes: every input
// line handed exactly once, every output line made exactly once, and no band
// larger than its destination unless it goes through the strip cache.
#include <gtest/gtest.h>

#include "band_planner.h"

namespace qv {
namespace {

struct Shape {
  const char* name;
  int smoothing, sharpening;
  bool resampling;
  int unsharp;
  int inPerOut100;  // input lines per 100 output lines
};

const Shape kShapes[] = {
    {"360 to 300, both filters", 1, 2, true, -1, 120},
    {"300 to 180, unsharp", 1, 2, true, 1, 167},
    {"660 to 600, no sharpening", 2, -1, true, -1, 110},
    {"800, smoothing only", 2, -1, false, -1, 100},
    {"sharpening only", -1, 2, true, 2, 120},
    {"unsharp only", -1, -1, false, 3, 100},
    {"large margins", 4, 4, true, 4, 400},
    {"resampling only", -1, -1, true, -1, 150},
};

TEST(BandPlanner, AccountsEveryLineOnceAndFitsItsBuffer) {
  for (const Shape& s : kShapes) {
    for (int32_t outH = 2; outH <= 70; outH += 3) {
      PipelineShape shape;
      shape.outputHeight = outH;
      shape.inputHeight = s.resampling ? outH * s.inPerOut100 / 100 : outH;
      if (shape.inputHeight < outH) continue;
      shape.smoothingMargin = s.smoothing;
      shape.sharpeningMargin = s.sharpening;
      shape.resampling = s.resampling;
      shape.resamplerMinimumLines =
          shape.inputHeight == outH ? 5 : shape.inputHeight * 2 / outH + 3;
      shape.unsharpMargin = s.unsharp;
      if (!BandPlanner(shape).ImageWorkable()) continue;
      for (int32_t capacity = 1; capacity <= outH + 2; ++capacity) {
        BandPlanner planner(shape);
        int64_t in = 0, out = 0;
        int bands = 0;
        BandPlan plan;
        while (planner.Next(capacity, &plan)) {
          ASSERT_GE(plan.inputLines, 1);
          ASSERT_GE(plan.outputLines, 0);
          if (!plan.viaCache) {
            EXPECT_LE(plan.outputLines, capacity);
          }
          in += plan.inputLines;
          out += plan.outputLines;
          ASSERT_LE(++bands, shape.inputHeight) << s.name;
        }
        EXPECT_EQ(in, shape.inputHeight) << s.name << " out " << outH << " cap " << capacity;
        EXPECT_EQ(out, outH) << s.name << " out " << outH << " cap " << capacity;
        EXPECT_TRUE(planner.Complete());
      }
    }
  }
}

// Smoothing of margin 1, sharpening of margin 2, and the resampler.
PipelineShape DescreenShape(int32_t inputHeight, int32_t outputHeight) {
  PipelineShape shape;
  shape.inputHeight = inputHeight;
  shape.outputHeight = outputHeight;
  shape.smoothingMargin = 1;
  shape.sharpeningMargin = 2;
  shape.resampling = true;
  shape.resamplerMinimumLines = 5;
  return shape;
}

TEST(BandPlanner, RoomyDestinationTakesTheWholeImageAtOnce) {
  BandPlanner planner(DescreenShape(72, 60));
  BandPlan plan;
  ASSERT_TRUE(planner.Next(60, &plan));
  EXPECT_EQ(plan.inputLines, 72);
  EXPECT_EQ(plan.outputLines, 60);
  EXPECT_FALSE(plan.viaCache);
  EXPECT_FALSE(planner.Next(60, &plan));
}

TEST(BandPlanner, FirstBandHoldsBackThePipelineDelay) {
  // Margins 1 + 2 and the resampler's two lines: a first band of n input
  // lines of an unscaled image makes n - 5 lines; a destination of 10 lines
  // takes a first band of 15.
  BandPlanner planner(DescreenShape(100, 100));
  BandPlan plan;
  ASSERT_TRUE(planner.Next(10, &plan));
  EXPECT_EQ(plan.inputLines, 15);
  EXPECT_EQ(plan.outputLines, 10);
  // A middle band makes as many lines as it brings.
  ASSERT_TRUE(planner.Next(10, &plan));
  EXPECT_EQ(plan.inputLines, 10);
  EXPECT_EQ(plan.outputLines, 10);
}

TEST(BandPlanner, TooSmallDestinationGoesThroughTheCache) {
  // Smoothing of margin 2 needs a first band of 5 lines, which makes 3.
  PipelineShape shape;
  shape.inputHeight = shape.outputHeight = 40;
  shape.smoothingMargin = 2;
  BandPlanner planner(shape);
  BandPlan plan;
  ASSERT_TRUE(planner.Next(1, &plan));
  EXPECT_TRUE(plan.viaCache);
  EXPECT_EQ(plan.inputLines, 5);
  EXPECT_EQ(plan.outputLines, 3);
}

TEST(BandPlanner, ImageTooSmallForTheFilters) {
  PipelineShape shape;
  shape.inputHeight = shape.outputHeight = 4;
  shape.unsharpMargin = 2;  // needs 5 lines
  EXPECT_FALSE(BandPlanner(shape).ImageWorkable());
  shape.inputHeight = shape.outputHeight = 5;
  EXPECT_TRUE(BandPlanner(shape).ImageWorkable());
}

}  // namespace
}  // namespace qv
