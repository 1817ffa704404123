#include "scan_session.h"

#include <gtest/gtest.h>

#include "fix32.h"
#include "paper_resolution_device.h"
#include "session_transfer_host.h"
#include "scan_error.h"
#include "session_fakes.h"

namespace qv {
namespace {

using session_test::ScriptedDevice;
using session_test::SessionRig;

// Option statuses of a preparation with the feeder (option unit 0): the
// check of the option unit, the check after enabling the feeder, and the
// status after the first sheet was fed.
const std::initializer_list<int> kPreparedFeeder = {0, 0, 0};

class ScanSessionTest : public ::testing::Test {
 protected:
  void OpenFlatbed() { Open(); }
  // A feeder of letter-size sheets reported at 600 dpi.
  void OpenFeeder(bool duplex = false) {
    dev.optionUnit = 0;
    dev.adfPresent = 1;
    dev.duplexPresent = duplex ? 1 : 0;
    dev.optionWidth = 850;
    dev.optionHeight = 1400;
    dev.paperWidth = 5100;
    dev.paperHeight = 6600;
    Open();
    rig->state.paperResolution = 600;
  }
  void Open() {
    rig.reset(new SessionRig(dev));
    ASSERT_TRUE(rig->Open());
    rig->host.state = kStateEnabled;
  }
  // The answer of MSG_ENDXFER and the record's page counter after it.
  std::pair<int, int> EndXfer() {
    TW_PENDINGXFERS p{};
    TW_UINT16 cc = 0;
    EXPECT_EQ(rig->session.PendingTransfers(MSG_ENDXFER, &p, &cc), TWRC_SUCCESS);
    return {static_cast<int16_t>(p.Count), rig->record().pageCounter};
  }
  int Get(int32_t state, TW_UINT16* rc = nullptr) {
    rig->host.state = state;
    TW_PENDINGXFERS p{};
    p.Count = 77;
    TW_UINT16 cc = 0;
    TW_UINT16 r = rig->session.PendingTransfers(MSG_GET, &p, &cc);
    if (rc) *rc = r;
    return r == TWRC_SUCCESS ? static_cast<int16_t>(p.Count) : -100 - cc;
  }
  ScriptedDevice dev;
  std::unique_ptr<SessionRig> rig;
};

TEST_F(ScanSessionTest, FlatbedFinalScanOnePage) {
  OpenFlatbed();
  rig->host.uiShown = rig->host.uiCreated = true;
  rig->dialog.exists = true;
  rig->session.PrepareFinalScan();
  EXPECT_EQ(rig->host.transferReady, 1);
  EXPECT_EQ(rig->context.messageCode(), 0);
  EXPECT_EQ(dev.calls.front(), "reset");
  EXPECT_EQ(dev.Count("status2"), 1);
  EXPECT_EQ(dev.Count("focus"), 1);

  EXPECT_EQ(Get(kStateTransferReady), 1);  // the prepared transfer is pending
  rig->host.state = kStateTransferReady;
  EXPECT_EQ(EndXfer(), std::make_pair(0, 0));
  EXPECT_EQ(rig->host.state, kStateEnabled);
  ASSERT_EQ(rig->dialog.notifications.size(), 1u);
  EXPECT_EQ(rig->dialog.notifications[0], std::make_pair(0, 0));
  EXPECT_EQ(rig->dialog.batchNext, 0);
  EXPECT_EQ(rig->host.released, 1);
}

TEST_F(ScanSessionTest, PendingTransferStatesAndMessages) {
  OpenFlatbed();
  EXPECT_EQ(Get(kStateOpen), 0);
  EXPECT_EQ(Get(kStateEnabled), 0);
  EXPECT_EQ(Get(kStateLoaded), -100 - TWCC_SEQERROR);
  rig->caps.feederEnabled.SetCurrent16(1);
  EXPECT_EQ(Get(kStateTransferReady), -1);
  EXPECT_EQ(Get(kStateOpen), -1);

  // MSG_RESET in state 6 goes back to 5, with the dialog told.
  rig->host.uiShown = true;
  rig->dialog.exists = true;
  rig->host.state = kStateTransferReady;
  TW_PENDINGXFERS p{};
  p.Count = 0xFFFF;
  TW_UINT16 cc = 0;
  EXPECT_EQ(rig->session.PendingTransfers(MSG_RESET, &p, &cc), TWRC_SUCCESS);
  EXPECT_EQ(p.Count, 0);
  EXPECT_EQ(rig->host.state, kStateEnabled);
  EXPECT_EQ(rig->dialog.notifications.size(), 1u);

  rig->host.state = kStateOpen;
  EXPECT_EQ(rig->session.PendingTransfers(MSG_ENDXFER, &p, &cc), TWRC_FAILURE);
  EXPECT_EQ(cc, TWCC_SEQERROR);
  EXPECT_EQ(rig->session.PendingTransfers(MSG_SET, &p, &cc), TWRC_FAILURE);
  EXPECT_EQ(cc, TWCC_BADPROTOCOL);
  EXPECT_EQ(rig->session.PendingTransfers(MSG_GET, nullptr, &cc), TWRC_FAILURE);
  EXPECT_EQ(cc, TWCC_BADVALUE);
}

TEST_F(ScanSessionTest, SimplexAllSheetsWithoutUserInterface) {
  OpenFeeder();
  ScanRecord& r = rig->record();
  r.documentSource = 1;
  r.adfAllPages = 1;
  // Fed sheets report 0 after the preparation and the first feed, the
  // feeder is empty (13) after the second and stays so.
  dev.statuses = {0, 0, 0, /*1st*/ 0, 0, /*2nd*/ 0, 13, /*3rd*/ 13, 13};
  rig->session.PrepareScanWithoutUi();
  ASSERT_EQ(rig->context.messageCode(), 0);
  EXPECT_EQ(dev.Count("feed"), 1);
  rig->host.state = kStateTransferReady;

  EXPECT_EQ(EndXfer(), std::make_pair(-1, 1));
  EXPECT_EQ(rig->host.state, kStateTransferReady);
  EXPECT_EQ(EndXfer(), std::make_pair(-1, 2));
  EXPECT_EQ(EndXfer(), std::make_pair(0, 0));  // no dialog: the counter restarts
  EXPECT_EQ(rig->host.state, kStateEnabled);
  EXPECT_EQ(dev.Count("feed"), 3);
  EXPECT_EQ(dev.Count("eject"), 1);
  EXPECT_EQ(dev.Count("abort"), 1);
  EXPECT_EQ(rig->waiter.waits, std::vector<int>({1000, 1000, 1000}));
  EXPECT_TRUE(dev.statuses.empty());
}

TEST_F(ScanSessionTest, FeederEmptyAtPreparationEjectsAtTheFirstEnd) {
  OpenFeeder();
  ScanRecord& r = rig->record();
  r.documentSource = 1;
  r.adfAllPages = 1;
  dev.statuses = {0, 0, 13, /*1st*/ 13, 13};
  rig->session.PrepareScanWithoutUi();
  EXPECT_EQ(rig->state.feederEnd, -1);
  EXPECT_EQ(EndXfer().first, 0);
  EXPECT_EQ(dev.Count("feed"), 1);  // only the preparation's
  EXPECT_EQ(dev.Count("eject"), 1);
}

TEST_F(ScanSessionTest, DuplexCountsBothSidesOfTwoSheets) {
  OpenFeeder(true);
  ScanRecord& r = rig->record();
  r.documentSource = 2;
  r.adfAllPages = 1;
  dev.statuses = {0, 0, 0, /*1*/ 0, 0, /*2*/ 0, 13, /*3*/ 13, 13, /*4*/ 13, 13};
  rig->session.PrepareScanWithoutUi();
  ASSERT_EQ(rig->context.messageCode(), 0);
  EXPECT_EQ(+r.feederMode, 2);
  EXPECT_EQ(dev.Count("enable2"), 2);
  EXPECT_EQ(EndXfer(), std::make_pair(-1, 1));
  EXPECT_EQ(rig->state.feederEnd, 1);
  EXPECT_EQ(EndXfer(), std::make_pair(-1, 2));
  EXPECT_EQ(rig->state.feederEnd, 2);  // odd: the last sheet's back side comes
  EXPECT_EQ(EndXfer(), std::make_pair(-1, 3));
  EXPECT_EQ(rig->state.feederEnd, -1);
  EXPECT_EQ(EndXfer(), std::make_pair(0, 0));
  EXPECT_EQ(dev.Count("feed"), 4);
  EXPECT_EQ(dev.Count("eject"), 1);
}

TEST_F(ScanSessionTest, JamAnsweredRetryThenCancel) {
  OpenFeeder();
  ScanRecord& r = rig->record();
  r.documentSource = 1;
  r.adfAllPages = 1;
  rig->host.uiShown = rig->host.uiCreated = true;
  rig->dialog.exists = true;
  dev.statuses = {0, 0, 0, /*end*/ 14, 0, 14};
  rig->boxes.retryAnswers = {true, false};
  rig->session.PrepareFinalScan();
  ASSERT_EQ(rig->host.transferReady, 1);
  dev.calls.clear();
  EXPECT_EQ(EndXfer().first, 0);
  EXPECT_EQ(rig->boxes.asked, std::vector<int>({94, 94}));
  // Retry after the first jam resets the scanner and enables the feeder.
  EXPECT_EQ(dev.calls, std::vector<std::string>({"status0", "reset", "enable1", "status0",
                                                 "feed", "status0"}));
  EXPECT_EQ(rig->host.state, kStateEnabled);
  ASSERT_EQ(rig->dialog.notifications.size(), 1u);
  EXPECT_EQ(rig->dialog.notifications[0], std::make_pair(0, 0));
}

TEST_F(ScanSessionTest, JamWhenFeedingThePreparationsSheet) {
  OpenFeeder();
  rig->record().documentSource = 1;
  rig->host.uiShown = true;
  rig->dialog.exists = true;
  dev.statuses = {0, 0, 14};
  rig->session.PrepareFinalScan();
  EXPECT_EQ(rig->host.transferReady, 0);
  EXPECT_EQ(rig->context.messageCode(), kErrPaperJam);
  EXPECT_EQ(rig->boxes.notices, std::vector<int>({94}));
  EXPECT_EQ(rig->dialog.notifications.size(), 1u);
}

TEST_F(ScanSessionTest, FedLetterPageAt300Dpi) {
  OpenFeeder();
  ScanRecord& r = rig->record();
  r.documentSource = 1;
  dev.statuses = kPreparedFeeder;
  rig->session.PrepareScanWithoutUi();
  ASSERT_EQ(rig->context.messageCode(), 0);
  // 850 x 300 / 100 = 2550, raised to 2552, more than the sheet's 2550.
  EXPECT_EQ(+r.devicePixelWidth, 2544);
  EXPECT_EQ(+r.frameWidth, 848);
  EXPECT_EQ(+r.devicePixelLines, 3300);
  EXPECT_EQ(+r.frameHeight, 1100);
  EXPECT_EQ(+r.frameLeft, 0);
}

TEST_F(ScanSessionTest, FedPageUsesTheDevicesResolutionNotTheReplacedList) {
  dev.commandLevel = 8;  // the source's list for level 8 ends at 3200
  OpenFeeder();
  ASSERT_EQ(+rig->record().resolutionList[rig->record().resolutionCount - 1], 3200u);
  rig->record().documentSource = 1;
  dev.statuses = kPreparedFeeder;
  rig->session.PrepareScanWithoutUi();
  EXPECT_EQ(+rig->record().frameWidth, 848);
}

TEST(PaperResolutionDeviceTest, KeepsTheDevicesHighestResolutionBeforeTheListIsReplaced) {
  ScriptedDevice dev;
  dev.commandLevel = 8;
  dev.resolutions = {150, 300, 600};
  SessionState state;
  PaperResolutionDevice device(dev, state);
  FakeIniStore ini;
  CapabilitySet caps;
  ScanContext context(device, caps, ini);
  ASSERT_TRUE(context.OpenDevice());
  EXPECT_EQ(state.paperResolution, 600);
  EXPECT_EQ(+context.scanRecord()->resolutionCount, 14);

  dev.resolutions.clear();  // nothing usable reported
  context.CloseDevice();
  ASSERT_TRUE(context.OpenDevice());
  EXPECT_EQ(state.paperResolution, 0);
}

// The next sheet's size is read before the frame follows it: a smaller
// sheet after a letter page gives the frame and the device area of its own.
TEST_F(ScanSessionTest, TheNextSheetsFrameIsItsOwnSize) {
  OpenFeeder();
  ScanRecord& r = rig->record();
  r.documentSource = 1;
  r.adfAllPages = 1;
  dev.statuses = {0, 0, 0, /*next sheet*/ 0, 0};
  rig->session.PrepareScanWithoutUi();
  ASSERT_EQ(rig->context.messageCode(), 0);
  EXPECT_EQ(+r.frameWidth, 848);
  rig->host.state = kStateTransferReady;
  // 5 x 7 inches at 600 dpi, the image's frame; at 300 dpi 1500 pixels,
  // raised to 1504, more than the sheet's 1500: 1496 pixels, 4.98 inches,
  // scanned.
  dev.paperWidth = 3000;
  dev.paperHeight = 4200;
  EXPECT_EQ(EndXfer(), std::make_pair(-1, 1));
  EXPECT_EQ(Fix32ToHundredths(rig->caps.frame.Right), 500);
  EXPECT_EQ(Fix32ToHundredths(rig->caps.frame.Bottom), 700);
  EXPECT_EQ(+r.frameWidth, 498);
  EXPECT_EQ(+r.frameHeight, 700);
  EXPECT_EQ(+r.devicePixelWidth, 1496);
  EXPECT_EQ(+r.devicePixelLines, 2100);
}

TEST_F(ScanSessionTest, MarqueeLimitsTheFedPage) {
  OpenFeeder();
  ScanRecord& r = rig->record();
  r.documentSource = 1;
  r.marqueePresent = 1;
  r.devicePixelWidth = 1000;
  r.devicePixelLines = 9000;
  dev.statuses = kPreparedFeeder;
  rig->session.PrepareScanWithoutUi();
  EXPECT_EQ(+r.devicePixelWidth, 1000);
  EXPECT_EQ(+r.devicePixelLines, 3300);
}

// From the user interface with a marquee, every fed page is the marquee's
// area: the capability frame, which sizes the image information, has the
// place and the size of the device area the marquee leaves on the sheet.
TEST_F(ScanSessionTest, WithAMarqueeEveryFedPageIsTheMarqueesArea) {
  OpenFeeder();
  rig->host.uiShown = rig->host.uiCreated = true;
  ScanRecord& r = rig->record();
  r.documentSource = 1;
  r.adfAllPages = 1;
  r.marqueePresent = 1;
  r.xResolution = r.yResolution = 300;
  r.xScale = r.yScale = 100;
  r.devicePixelX = 300;
  r.devicePixelY = 600;
  r.devicePixelWidth = 900;
  r.devicePixelLines = 1200;
  dev.statuses = {0, 0, 0, /*next sheet*/ 0, 0};
  rig->session.PrepareFinalScan();
  ASSERT_EQ(rig->context.messageCode(), 0);
  rig->host.state = kStateTransferReady;
  for (int page = 0; page < 2; ++page) {
    SCOPED_TRACE(page);
    if (page == 1) ASSERT_EQ(EndXfer(), std::make_pair(-1, 1));
    EXPECT_EQ(Fix32ToHundredths(rig->caps.frame.Left), 100);
    EXPECT_EQ(Fix32ToHundredths(rig->caps.frame.Top), 200);
    EXPECT_EQ(Fix32ToHundredths(rig->caps.frame.Right), 400);
    EXPECT_EQ(Fix32ToHundredths(rig->caps.frame.Bottom), 600);
    EXPECT_EQ(+r.devicePixelX, 300);
    EXPECT_EQ(+r.devicePixelWidth, 900);
    EXPECT_EQ(+r.devicePixelLines, 1200);
  }
}

TEST_F(ScanSessionTest, FailedPaperSizeReadIsAnErrorWithTheFrameKept) {
  OpenFeeder();
  ScanRecord& r = rig->record();
  r.documentSource = 1;
  r.frameWidth = 123;
  dev.paperRc = 7;
  dev.statuses = kPreparedFeeder;
  rig->session.PrepareScanWithoutUi();
  EXPECT_EQ(rig->context.messageCode(), kErrNoReply);
  EXPECT_EQ(rig->boxes.errors, std::vector<int>({87}));
  EXPECT_EQ(+r.frameWidth, 123);

  // A sheet of no size, or a device with no resolution, the same.
  rig->boxes.errors.clear();
  dev.paperRc = 0;
  dev.paperWidth = 0;
  dev.statuses = kPreparedFeeder;
  rig->session.PrepareScanWithoutUi();
  EXPECT_EQ(rig->context.messageCode(), kErrNoReply);
  dev.paperWidth = 5100;
  rig->state.paperResolution = 0;
  r.resolutionCount = 0;
  dev.statuses = kPreparedFeeder;
  rig->session.PrepareScanWithoutUi();
  EXPECT_EQ(rig->context.messageCode(), kErrModelUnsupported);
  EXPECT_EQ(+r.frameWidth, 123);
}

TEST_F(ScanSessionTest, FeedingAskedForWithoutAFeederGivesOnePage) {
  dev.optionUnit = 0;  // the feeder unit is reported, no feeder present
  Open();
  rig->caps.autoFeed.SetCurrent16(1);
  rig->host.state = kStateTransferReady;
  EXPECT_EQ(EndXfer().first, 0);
  EXPECT_EQ(rig->host.state, kStateEnabled);
}

TEST_F(ScanSessionTest, OptionUnitStatusStopsThePreparation) {
  OpenFlatbed();
  rig->dialog.exists = true;
  dev.statuses = {kErrOptionCover};
  rig->session.PrepareFinalScan();
  EXPECT_EQ(rig->host.transferReady, 0);
  EXPECT_EQ(rig->context.messageCode(), kErrOptionCover);
  EXPECT_EQ(rig->boxes.errors, std::vector<int>({95}));
  EXPECT_EQ(dev.Count("reset"), 2);  // the preparation's and the one after 15
  EXPECT_EQ(rig->dialog.notifications.size(), 1u);
}

TEST_F(ScanSessionTest, PreviewOfAFedSheetIsCentred) {
  OpenFeeder();
  ScanRecord& r = rig->record();
  r.documentSource = 1;
  dev.paperWidth = 3300;  // 5.5 inches at 600 dpi
  dev.statuses = {0, 0};
  r.previewImage = 0x1234;  // the user interface's cached preview
  EXPECT_EQ(rig->session.PreviewScan(), rig->host.previewObject);
  EXPECT_EQ(+r.preview, 1);
  EXPECT_EQ(+r.frameLeft, 150);
  EXPECT_EQ(+r.devicePixelX, 0);
  EXPECT_EQ(rig->host.freed, std::vector<uintptr_t>({0x1234}));
  EXPECT_EQ(+r.previewImage, 0u);
}

// A preview the user cancelled in the meter answers no image and shows
// nothing; a preview the device failed shows its message and resets.
TEST_F(ScanSessionTest, ACancelledPreviewIsSilentAndAFailedOneShowsItsMessage) {
  const struct {
    const char* name;
    bool cancelled;
    std::vector<int> errors;
    int resets;
  } cases[] = {
      {"cancelled", true, {}, 1},
      {"failed", false, {80 + kErrImageData}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenFlatbed();
    // The engine ends a cancelled image, like a failed one, without an image.
    rig->host.previewOk = false;
    if (c.cancelled) rig->meter.OnCancel();
    rig->context.setMessageCode(0);
    dev.calls.clear();
    // The failure's code is the engine's; the fake leaves it to the test.
    if (!c.cancelled) rig->host.onPreview = [&] { rig->context.setMessageCode(kErrImageData); };
    EXPECT_EQ(rig->session.PreviewScan(), 0u);
    EXPECT_EQ(rig->boxes.errors, c.errors);
    EXPECT_EQ(dev.Count("reset"), c.resets);
  }
}

TEST_F(ScanSessionTest, BatchScanNextOnlyWithTheDialog) {
  dev.commandLevel = 2;
  OpenFlatbed();
  rig->record().batchScanRunning = 1;
  rig->host.state = kStateTransferReady;
  EndXfer();
  EXPECT_EQ(rig->dialog.batchNext, 0);
  rig->dialog.exists = true;
  rig->host.state = kStateTransferReady;
  EndXfer();
  EXPECT_EQ(rig->dialog.batchNext, 1);
}

TEST_F(ScanSessionTest, CancelInTheMeterEndsTheFeederAcquisition) {
  OpenFeeder();
  ScanRecord& r = rig->record();
  r.documentSource = 1;
  r.adfAllPages = 1;
  rig->caps.autoFeed.SetCurrent16(1);
  rig->dialog.exists = true;
  rig->host.uiShown = true;
  rig->meter.Show();
  rig->meter.OnCancel();
  rig->host.state = kStateTransferReady;
  EXPECT_EQ(EndXfer().first, 0);
  EXPECT_EQ(dev.Count("feed"), 0);
  ASSERT_EQ(rig->dialog.notifications.size(), 1u);
  EXPECT_EQ(rig->dialog.notifications[0], std::make_pair(0, 2));
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST(SessionTransferHostTest, PromisedSizeReachesTheDeviceAndNotificationsNeedTheInterface) {
  session_test::ScriptedDevice dev;
  session_test::SessionRig rig(dev);
  ASSERT_TRUE(rig.Open());
  SessionTransferHost host(rig.session, rig.state, rig.meter, rig.messages, rig.host, rig.dialog);
  host.RecordOutputImageSize(640, 480);
  EXPECT_EQ(host.WriteDeviceParameters(), 0);
  EXPECT_EQ(+rig.record().devicePixelWidth, 640);
  EXPECT_EQ(+rig.record().devicePixelLines, 480);
  rig.record().forcedOutputLines = 70000;
  EXPECT_EQ(host.WriteDeviceParameters(), kErrAreaTooLarge);

  rig.dialog.exists = true;
  host.NotifyStart();
  EXPECT_TRUE(rig.dialog.notifications.empty());  // no user interface shown
  rig.host.uiShown = true;
  host.NotifyStart();
  host.NotifyEnd(true);
  EXPECT_EQ(rig.dialog.notifications,
            (std::vector<std::pair<int, int>>{{1, 0}, {0, 2}}));
}

TEST(SessionTransferHostTest, TheMeterShowsOnlyWithTheInterfaceOrIndicators) {
  struct Case {
    bool uiShown;
    int indicators;
    bool shown;
  } cases[] = {{false, 0, false}, {false, 1, true}, {true, 0, true}, {true, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.uiShown << " " << c.indicators);
    session_test::ScriptedDevice dev;
    session_test::SessionRig rig(dev);
    ASSERT_TRUE(rig.Open());
    SessionTransferHost host(rig.session, rig.state, rig.meter, rig.messages, rig.host,
                             rig.dialog);
    rig.host.uiShown = c.uiShown;
    rig.caps.indicators.SetCurrent16(static_cast<uint16_t>(c.indicators));
    host.ShowProgress();
    EXPECT_EQ(c.shown, rig.record().progressWindow != 0);
    EXPECT_EQ(c.shown, !rig.meterWindow.log.empty());
    host.CloseProgress();
    EXPECT_EQ(0u, rig.record().progressWindow);
  }
}

}  // namespace
}  // namespace qv
