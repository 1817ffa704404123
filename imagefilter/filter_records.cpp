#include "filter_records.h"

namespace qv {

ScalingDescriptor& ScalingDescriptor::operator=(const ScalingDescriptor& other) {
  inWidth = other.inWidth;
  inHeight = other.inHeight;
  inBytesPerLine = other.inBytesPerLine;
  outWidth = other.outWidth;
  outHeight = other.outHeight;
  outBytesPerLine = other.outBytesPerLine;
  bitsPerPixel = other.bitsPerPixel;
  // An empty image has no meaningful ratio; 0 keeps it harmless for callers
  // that multiply by it.
  heightRatio = inHeight != 0 ? static_cast<float>(outHeight) / static_cast<float>(inHeight)
                              : 0.0f;
  return *this;
}

}  // namespace qv
