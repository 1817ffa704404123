// Drives a StripFilter over a test image cut into strips. Every input strip
// and every output strip lives in its own exactly sized heap block, so that
// the sanitizers catch any read or write past a strip (the last strip's
// output holds exactly margin lines more than its input).
#pragma once

#include <vector>

#include "reference_filter.h"
#include "strip_filter.h"

namespace qv::test {

struct StripRun {
  FilterStatus status = kFilterOk;  // first non-zero status, if any
  int failedStrip = -1;
  std::vector<int> linesOut;        // lines produced per strip
  TestImage image;                  // the lines produced, in order
};

ScalingDescriptor GeometryOf(const TestImage& image);
StripRun RunStrips(const TestImage& image, const std::vector<int>& strips, FilterMode mode,
                   int radius, int strength, int clipping);
// A random partition that keeps the strip limits of a margin.
std::vector<int> RandomPartition(int height, int margin, uint32_t seed);

}  // namespace qv::test
