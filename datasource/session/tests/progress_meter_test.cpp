/*
 * Drives the progress meter and the message routine through a rig with a scripted device and a
 * logging window, so no real window is needed. Tests set the record, the host or the main dialog's
 * thread, call the meter, then compare the logged window steps, bar values, device calls and error
 * strings. Logs are cleared between steps where only the later calls matter. The bar's arithmetic
 * is tested apart from the rig.
 */
#include "progress_meter.h"

#include <gtest/gtest.h>

#include "session_fakes.h"

namespace qv {
namespace {

using session_test::ScriptedDevice;
using session_test::SessionRig;

// The device is declared before the rig that uses it, so it is destroyed after it.
class ProgressMeterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.reset(new SessionRig(dev));
    ASSERT_TRUE(rig->Open());
  }
  ScriptedDevice dev;
  std::unique_ptr<SessionRig> rig;
};

TEST_F(ProgressMeterTest, HiddenInterfaceWithoutIndicatorsDrawsAndPumpsNothing) {
  rig->host.uiShown = false;
  rig->caps.indicators.SetCurrent16(0);
  rig->meter.Show();
  rig->meterWindow.log.clear();
  rig->meterWindow.bars.clear();
  rig->meter.Update(40);
  EXPECT_TRUE(rig->meterWindow.log.empty());
  EXPECT_TRUE(rig->meterWindow.bars.empty());

  rig->caps.indicators.SetCurrent16(1);
  rig->meter.Update(40);
  EXPECT_EQ(rig->meterWindow.log, std::vector<std::string>({"pump"}));
  EXPECT_EQ(rig->meterWindow.bars, std::vector<int>({40}));
}

TEST_F(ProgressMeterTest, OwnershipFollowsTheMainDialog) {
  rig->host.uiShown = true;
  rig->meterWindow.main = MainDialog::kThisThread;
  rig->meter.Show();
  // The unary plus makes a plain value of the field, so the macro does not bind a reference to the
  // record's member.
  EXPECT_EQ(+rig->record().progressWindow, 0x700u);
  rig->meter.Close();
  EXPECT_EQ(+rig->record().progressWindow, 0u);
  EXPECT_EQ(rig->meterWindow.log,
            std::vector<std::string>({"create owned", "disable main", "pump", "destroy",
                                      "enable main"}));

  rig->meterWindow.log.clear();
  // With the main dialog on another thread no meter window is created and the handle stays 0.
  rig->meterWindow.main = MainDialog::kOtherThread;
  rig->meter.Show();
  EXPECT_EQ(+rig->record().progressWindow, 0u);
  EXPECT_TRUE(rig->meterWindow.log.empty());
}

TEST_F(ProgressMeterTest, CancelFromThePumpAbortsAndStopsDrawing) {
  rig->host.uiShown = true;
  rig->meter.Show();
  rig->meterWindow.bars.clear();
  // The cancel arrives inside the update's own pump, after which the window is gone and the bar
  // must not be drawn.
  rig->meterWindow.onPump = [&] { rig->meter.OnCancel(); };
  SetAcquireProgressMeter(&rig->meter);
  AcquireProgress(0x10000 + 30);  // only the low 16 bits are the percent
  SetAcquireProgressMeter(nullptr);
  EXPECT_TRUE(rig->meter.cancelled());
  EXPECT_EQ(dev.Count("abort"), 1);
  EXPECT_EQ(+rig->record().progressWindow, 0u);
  EXPECT_TRUE(rig->meterWindow.bars.empty());
}

TEST_F(ProgressMeterTest, CancelDuringAJammedFeederScanShowsTheJamAfterTheAbort) {
  rig->host.uiShown = true;
  rig->record().feederMode = 1;
  rig->record().optionUnit = 0;
  // Status 14, read after the abort, reports the jam: string 94 is shown and the device reset.
  dev.statuses = {14};
  rig->meter.Show();
  dev.calls.clear();
  rig->meter.OnCancel();
  EXPECT_EQ(dev.calls, std::vector<std::string>({"abort", "status0", "reset"}));
  EXPECT_EQ(rig->boxes.errors, std::vector<int>({94}));
  EXPECT_EQ(rig->meterWindow.status, "Aborting");
}

TEST_F(ProgressMeterTest, WindowDestroyedFromOutsideCancels) {
  rig->host.uiShown = true;
  rig->meter.Show();
  rig->meter.OnDestroyedFromOutside();
  EXPECT_TRUE(rig->meter.cancelled());
  EXPECT_EQ(dev.Count("abort"), 1);
  EXPECT_EQ(+rig->record().progressWindow, 0u);
  // The source's own close is no cancel.
  rig->meter.ClearCancelled();
  rig->meter.Show();
  rig->meter.Close();
  rig->meter.OnDestroyedFromOutside();
  EXPECT_FALSE(rig->meter.cancelled());
}

TEST_F(ProgressMeterTest, StatusLines) {
  ScanRecord& r = rig->record();
  // The rows show the precedence: prescan before batch, batch before all pages. The page counter
  // starts at 0, so 2 reads as frame 3 and 11 as page 12.
  struct Case {
    int prescan, batch, allPages, page;
    const char* text;
  } cases[] = {
      {1, 1, 1, 0, "Pre-scanning in Progress"},
      {0, 1, 1, 2, "Scanning frame  3 in progress"},
      {0, 0, 1, 11, "Scanning Page 12  "},
      {0, 0, 0, 5, "Scanning in Progress"},
  };
  for (const Case& c : cases) {
    r.prescanPass = c.prescan;
    r.batchScanRunning = c.batch;
    r.adfAllPages = c.allPages;
    r.pageCounter = c.page;
    EXPECT_EQ(rig->meter.StatusLine(), c.text);
  }
}

TEST(ProgressBarTest, FilledPartAndText) {
  BarSplit none = SplitBar(0, 200);
  // At 0 percent the right edge lies left of the left edge, which means nothing is filled.
  EXPECT_LT(none.right, none.left);
  EXPECT_EQ(BarText(0), "0 %");
  BarSplit half = SplitBar(50, 201);
  EXPECT_EQ(half.left, 1);
  EXPECT_EQ(half.right, 99);  // 50 x 201 / 100 - 1
  EXPECT_EQ(SplitBar(100, 200).right, 199);
  // Values above 100 are held at the full bar: 200 - 1 = 199.
  EXPECT_EQ(SplitBar(250, 200).right, 199);
}

TEST_F(ProgressMeterTest, MessageRoutine) {
  rig->host.uiShown = true;
  rig->meter.Show();
  // Code 42 shows no box, unlike code 14 below, which also closes the meter and resets the device.
  rig->messages.ShowMessage(42);
  EXPECT_TRUE(rig->boxes.errors.empty());
  EXPECT_NE(+rig->record().progressWindow, 0u);  // the meter stays open

  rig->messages.ShowMessage(14);
  EXPECT_EQ(rig->boxes.errors, std::vector<int>({94}));
  EXPECT_EQ(+rig->record().progressWindow, 0u);
  EXPECT_EQ(dev.calls.back(), "reset");

  dev.calls.clear();
  rig->messages.ShowMessage(22);
  rig->messages.ShowMessage(77);  // no text of its own: the general one
  // The list still begins with 94 from the jam; 22 adds 102 and 77 adds 80.
  EXPECT_EQ(rig->boxes.errors, std::vector<int>({94, 102, 80}));
  EXPECT_TRUE(dev.calls.empty());
}

}  // namespace
}  // namespace qv
