/*
 * Checks that copying a ScalingDescriptor, by assignment or construction, keeps its sizes but
 * derives heightRatio afresh.
 */
#include <gtest/gtest.h>

#include "strip_filter.h"

namespace qv {
namespace {

TEST(ScalingDescriptor, CopyingRecomputesTheHeightRatio) {
  ScalingDescriptor source;
  source.inWidth = 100;
  source.inHeight = 400;
  source.inBytesPerLine = 300;
  source.outWidth = 50;
  source.outHeight = 100;
  source.outBytesPerLine = 152;
  source.bitsPerPixel = 24;
  source.heightRatio = 7.5f;  // stale

  ScalingDescriptor assigned;
  assigned = source;
  const ScalingDescriptor constructed(source);
  for (const ScalingDescriptor* copy : {static_cast<const ScalingDescriptor*>(&assigned), &constructed}) {
    EXPECT_EQ(100, copy->inWidth);
    EXPECT_EQ(400, copy->inHeight);
    EXPECT_EQ(300, copy->inBytesPerLine);
    EXPECT_EQ(50, copy->outWidth);
    EXPECT_EQ(100, copy->outHeight);
    EXPECT_EQ(152, copy->outBytesPerLine);
    EXPECT_EQ(24, copy->bitsPerPixel);
    // outHeight / inHeight = 100 / 400; the source's 7.5 must not come through.
    EXPECT_FLOAT_EQ(0.25f, copy->heightRatio);
  }

  // An input height of 0 cannot be divided by, so the copy must hold ratio 0.
  source.inHeight = 0;
  assigned = source;
  EXPECT_EQ(0.0f, assigned.heightRatio);
}

}  // namespace
}  // namespace qv
