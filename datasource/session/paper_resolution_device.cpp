/*
 * Clears the paper resolution before the wrapped open, so that a failed open or an unusable list
 * leaves 0.
 */
#include "paper_resolution_device.h"

namespace qv {

bool PaperResolutionDevice::OpenScanner(ScanRecord* record) {
  state_.paperResolution = 0;
  if (!device_.OpenScanner(record)) return false;
  const int32_t n = record->resolutionCount;
  if (n >= 1 && n <= 30) state_.paperResolution = static_cast<int32_t>(record->resolutionList[n - 1]);
  return true;
}

}  // namespace qv
