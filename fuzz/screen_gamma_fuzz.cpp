// SCREEN.CAL as the data source reads it for the automatic tone tables: any
// bytes, any length. Promised: one of the 21 calibration gammas 1.0 .. 3.0.
#include <cmath>
#include <vector>

#include "fuzz_input.h"
#include "screen_gamma.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv;
  FakeFileOpener files;
  files.Put(ScreenCalibrationPath("C:\\WINDOWS"), std::vector<uint8_t>(data, data + size));
  const float gamma = ScreenGamma(files, "C:\\WINDOWS");
  const float steps = (gamma - 1.0f) * 10.0f;
  QV_FUZZ_CHECK(gamma >= 1.0f && gamma <= 3.0001f);
  QV_FUZZ_CHECK(std::fabs(steps - std::round(steps)) < 1e-3f);
  return 0;
}
