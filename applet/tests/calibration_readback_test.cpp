// SCREEN.CAL as the screen calibration writes it, read by the data source's
// reader of the screen gamma: every slider position comes back.
#include <gtest/gtest.h>

#include "memory_folder.h"
#include "screen_calibration.h"
#include "screen_gamma.h"

namespace {

TEST(CalibrationReadback, EverySliderPositionReadsBackAsItsGamma) {
  for (int position = 0; position <= 20; ++position) {
    qv::cpl::test::MemoryFolder folder;
    const double gamma = 1.0 + 0.1 * position;
    ASSERT_EQ(qv::cpl::WriteScreenCalibration(folder, "C:\\WINDOWS", gamma, "Screen"), 0);
    qv::FakeFileOpener files;
    files.Put(qv::ScreenCalibrationPath("C:\\WINDOWS"),
              folder.files["C:\\WINDOWS\\TWAIN\\CALIBRAT\\SCREEN.CAL"]);
    EXPECT_NEAR(qv::ScreenGamma(files, "C:\\WINDOWS"), gamma, 1e-5) << position;
  }
}

}  // namespace
