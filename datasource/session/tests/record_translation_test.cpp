/*
 * Checks the arithmetic that turns a scan request into device parameters, from small helpers up to
 * the whole translation. The first tests pass hand-built records straight to the percent, fitting,
 * area and tone functions. The later ones share a fixture that opens a scripted device, set
 * capabilities or record fields and run the translation over them. Record, capabilities and state
 * live in the rig and are rewritten in place, so a second call within a test starts from what the
 * first one left. The flag for a shown user interface decides whether the resolution and frame
 * come from the record or from the capabilities.
 */
#include "record_translation.h"

#include <gtest/gtest.h>

#include <cstring>

#include "fix32.h"
#include "scan_error.h"
#include "session_fakes.h"

namespace qv {
namespace {

using session_test::FakeColor;
using session_test::ScriptedDevice;
using session_test::SessionRig;

// The record starts zeroed, so an empty list gives a count of 0. The list is copied in its own
// order without a bounds check and must fit the record's array.
ScanRecord RecordWithList(int level, std::initializer_list<uint32_t> list) {
  ScanRecord r{};
  r.commandLevel = level;
  int i = 0;
  for (uint32_t v : list) r.resolutionList[i++] = v;
  r.resolutionCount = i;
  return r;
}

const std::initializer_list<uint32_t> kLevel7 = {50,  72,  96,  150, 200,  240,  266,  300, 350,
                                                 360, 400, 600, 720, 800, 1200, 7200, 9600};

// ToPercent is a x 100 / b, here 254400 / 300 = 848, and answers 0 for a zero divisor. FromPercent
// is a x b / 100, so 1 at 50 % drops from 0.5 to 0.
TEST(PercentTest, TruncatesAndNeverDividesByZero) {
  EXPECT_EQ(ToPercent(2544, 300), 848);
  EXPECT_EQ(ToPercent(-7, 2), -350);
  EXPECT_EQ(ToPercent(5, 0), 0);
  EXPECT_EQ(FromPercent(600, 150), 900);
  EXPECT_EQ(FromPercent(1, 50), 0);
}

struct FitCase {
  int level;
  int32_t r, s, wantR, wantS;
};

// From level 3 the list only bounds the resolution: 333 at 75 % gives 249, which is no entry of
// the list but lies between 50 and 9600. Below level 3 the result has to be an entry, unless none
// comes close enough.
TEST(FitResolutionTest, FitsToTheDeviceList) {
  const FitCase cases[] = {
      // From command level 3: the effective resolution is kept within the
      // list's range, the scaling recomputed around it.
      {7, 500, 100, 500, 100},
      {7, 60, 50, 50, 60},      // 30 dpi effective: the lowest entry, 3000 / 50
      {7, 20, 100, 50, 50},     // 2000 / 50 = 40, raised to 50
      {7, 9600, 150, 9600, 150},
      {7, 9600, 300, 9600, 200},  // 300 % would be needed, at most 200
      {7, 333, 75, 249, 100},   // e = 249, (24975 + 124) / 249
      // Below command level 3: the best product over {300, 600, 1200}.
      {2, 400, 100, 300, 133},  // 39900 is 100 off; 600 x 67 is 200 off
      {2, 600, 100, 600, 100},
      {2, 1200, 100, 1200, 100},  // 600 x 200 ties: the scaling nearer 100 wins
      {2, 5000, 100, 5000, 100},  // nothing within 30000: unchanged
  };
  for (const FitCase& c : cases) {
    ScanRecord rec = c.level >= 3 ? RecordWithList(c.level, kLevel7)
                                  : RecordWithList(c.level, {300, 600, 1200});
    // The function changes both values in place, so it gets copies and the case keeps its inputs
    // for the failure text.
    int32_t r = c.r, s = c.s;
    ASSERT_TRUE(FitResolution(rec, &r, &s)) << c.level << " " << c.r << "@" << c.s;
    EXPECT_EQ(r, c.wantR) << c.level << " " << c.r << "@" << c.s;
    EXPECT_EQ(s, c.wantS) << c.level << " " << c.r << "@" << c.s;
  }
}

TEST(FitResolutionTest, RefusesAnUnusableListAndLeavesTheValues) {
  ScanRecord empty = RecordWithList(7, {});
  ScanRecord zeroFirst = RecordWithList(7, {0, 300, 600});
  ScanRecord zeroMiddle = RecordWithList(2, {300, 0, 1200});
  ScanRecord tooMany = RecordWithList(7, {300});
  tooMany.resolutionCount = 31;
  for (ScanRecord* rec : {&empty, &zeroFirst, &zeroMiddle, &tooMany}) {
    // Set anew for each record, so a value changed by one refusal can't show up in the next.
    int32_t r = 400, s = 100;
    EXPECT_FALSE(FitResolution(*rec, &r, &s));
    EXPECT_EQ(r, 400);
    EXPECT_EQ(s, 100);
  }
}

// A scaling of 100 % makes the effective resolution equal to the one passed in. Left at zero it
// would make the effective resolution 0, which the area computation refuses.
ScanRecord AreaRecord(int32_t xRes, int32_t yRes) {
  ScanRecord r{};
  r.xResolution = xRes;
  r.yResolution = yRes;
  r.xScale = r.yScale = 100;
  return r;
}

// The arguments are width, height, left and top in hundredths of an inch: 850 x 300 / 100 = 2550
// pixels, and a left edge of 100 becomes pixel 300.
TEST(ComputeDeviceAreaTest, PixelsAndLimits) {
  ScanRecord r = AreaRecord(300, 300);
  EXPECT_EQ(ComputeDeviceArea(r, 850, 1100, 100, 200), 0);
  // The unary plus hands the macro a temporary value. EXPECT_EQ takes its arguments by reference
  // and would otherwise bind to the record's field itself.
  EXPECT_EQ(+r.devicePixelWidth, 2550);
  EXPECT_EQ(+r.devicePixelLines, 3300);
  EXPECT_EQ(+r.devicePixelX, 300);
  EXPECT_EQ(+r.devicePixelY, 600);

  // 10915 hundredths at 300 dpi are exactly the widest scan.
  EXPECT_EQ(ComputeDeviceArea(r, 10915, 100, 0, 0), 0);
  EXPECT_EQ(+r.devicePixelWidth, 32745);
  EXPECT_EQ(ComputeDeviceArea(r, 10916, 100, 0, 0), kErrAreaForResolution);
  EXPECT_EQ(+r.devicePixelWidth, 32745);

  r = AreaRecord(300, 600);
  EXPECT_EQ(ComputeDeviceArea(r, 100, 10922, 0, 0), kErrAreaForResolution);  // 65532 lines
  // The record was new, with 0 lines, so the refused call wrote this number: the limit is stored
  // before the error is returned. Callers must go by the return code, not by the field.
  EXPECT_EQ(+r.devicePixelLines, 65528);

  // Offsets have the same limit of 65528 but an error code of their own: 10922 x 600 / 100 = 65532
  // is too far, and so is anything negative.
  r = AreaRecord(600, 600);
  EXPECT_EQ(ComputeDeviceArea(r, 100, 100, 10922, 0), kErrOffsetRange);  // x 65532
  EXPECT_EQ(ComputeDeviceArea(r, 100, 100, 0, 10922), kErrOffsetRange);
  EXPECT_EQ(+r.devicePixelY, 65528);
  EXPECT_EQ(ComputeDeviceArea(r, 100, 100, -5, 0), kErrOffsetRange);

  // A zero area still scans one pixel.
  EXPECT_EQ(ComputeDeviceArea(r, 0, 0, 0, 0), 0);
  EXPECT_EQ(+r.devicePixelWidth, 1);
  EXPECT_EQ(+r.devicePixelLines, 1);
}

TEST(ComputeDeviceAreaTest, OneHundredthHighScansTheMiddleLine) {
  ScanRecord r = AreaRecord(600, 600);
  ASSERT_EQ(ComputeDeviceArea(r, 100, 1, 0, 100), 0);
  // 6 lines from line 600: the one through the middle is 602.
  EXPECT_EQ(+r.devicePixelLines, 1);
  EXPECT_EQ(+r.devicePixelY, 602);

  // At 100 dpi one hundredth is a single line, which is its own middle, so the start stays at 100.
  r = AreaRecord(100, 100);
  ASSERT_EQ(ComputeDeviceArea(r, 100, 1, 0, 100), 0);
  EXPECT_EQ(+r.devicePixelLines, 1);
  EXPECT_EQ(+r.devicePixelY, 100);
}

TEST(ComputeDeviceAreaTest, ZeroEffectiveResolutionIsAnError) {
  // A zero resolution would turn the width into 0 pixels, which the zero area above shows is
  // scanned as one pixel, so it has to be caught before that.
  ScanRecord r = AreaRecord(1, 300);
  r.xScale = 50;  // 0.5 dpi truncates to 0
  EXPECT_EQ(ComputeDeviceArea(r, 850, 1100, 0, 0), kErrAreaForResolution);
}

TEST(ToneTablesTest, NeutralContrastBrightnessAndGamma) {
  uint8_t t[3][256];
  // The arguments after the flag are brightness, contrast and gamma in hundredths. With the flag
  // set all three are ignored and each entry maps to itself.
  BuildToneTables(true, 900, 900, 200, t);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(t[1][i], i);

  // Full contrast: h = 127, l = 1, a step between 127 and 128.
  BuildToneTables(false, 0, 1000, 100, t);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(t[2][i], i <= 127 ? 0 : 255) << i;

  // Brightness 500 adds 63 (500 x 127 / 1000); gamma 100 changes nothing.
  BuildToneTables(false, 500, 0, 100, t);
  // The sum is capped, not wrapped: 192 + 63 = 255, and the entries above it stay at 255.
  for (int i = 0; i < 256; ++i) ASSERT_EQ(t[0][i], i + 63 > 255 ? 255 : i + 63) << i;
  // Out of range counts as 0.
  BuildToneTables(false, 2000, -1001, 100, t);
  // A contrast of -1001 is just outside the range; -1000, in the next case, still takes effect.
  for (int i = 0; i < 256; ++i) ASSERT_EQ(t[0][i], i);

  // Lowest contrast: (255 i + 32385) / 509.
  BuildToneTables(false, 0, -1000, 100, t);
  // Contrast results are truncated: 32385 / 509 = 63.6 gives 63, and 97410 / 509 = 191.4 gives
  // 191. The gamma curve below rounds instead.
  EXPECT_EQ(t[0][0], 63);
  EXPECT_EQ(t[0][255], 191);

  // Gamma 2.00: sqrt(i / 255) x 255, rounded; 64 gives 127.75.
  BuildToneTables(false, 0, 0, 200, t);
  EXPECT_EQ(t[0][0], 0);
  EXPECT_EQ(t[0][64], 128);
  EXPECT_EQ(t[0][255], 255);
  EXPECT_EQ(std::memcmp(t[0], t[1], 256), 0);
  EXPECT_EQ(std::memcmp(t[0], t[2], 256), 0);
}

// The translation needs an open device: the capability set is filled from it.
class TranslationTest : public ::testing::Test {
 protected:
  // Has to run first in a test, as the rig is null until then. The level is set before the rig
  // opens, and each call builds a new rig, so no record or capability survives from an earlier
  // one.
  void OpenAt(int level) {
    dev.commandLevel = level;
    rig.reset(new SessionRig(dev));
    ASSERT_TRUE(rig->Open());
  }
  // Returns 0 or an error code. Brightness and pixel flavour are set through the capabilities even
  // in tests that pass true.
  int ToRecord(bool shown) {
    return CapabilitiesToRecord(rig->record(), rig->caps, rig->state, shown, rig->color);
  }
  // Declared before the rig so that it is destroyed after it, since the rig is built on this
  // device.
  ScriptedDevice dev;
  std::unique_ptr<SessionRig> rig;
};

TEST_F(TranslationTest, ApplicationRgbRequest) {
  OpenAt(7);
  CapabilitySet& caps = rig->caps;
  caps.xResolution.SetCurrentWhole(300);
  caps.yResolution.SetCurrentWhole(150);
  caps.frame.Left = Fix32FromHundredths(100);
  caps.frame.Top = Fix32FromHundredths(50);
  caps.frame.Right = Fix32FromHundredths(2000);  // beyond the 850 of the glass
  caps.frame.Bottom = Fix32FromHundredths(450);
  ASSERT_EQ(ToRecord(false), 0);
  const ScanRecord& r = rig->record();
  EXPECT_EQ(+r.xResolution, 300);
  EXPECT_EQ(+r.yResolution, 150);
  EXPECT_EQ(+r.devicePixelWidth, 2550);  // 850 wide at 300 dpi
  EXPECT_EQ(+r.devicePixelLines, 600);   // 400 high at 150 dpi
  EXPECT_EQ(+r.devicePixelX, 300);
  // Each axis uses its own resolution: 50 x 150 / 100 = 75 lines, while the left edge of 100
  // became 300 pixels at 300 dpi.
  EXPECT_EQ(+r.devicePixelY, 75);
  // The requested width of 2000 - 100 = 1900 is cut to 850 and written back to the capability. The
  // left edge stays, so the right one becomes 100 + 850.
  EXPECT_EQ(Fix32ToHundredths(caps.frame.Right), 950);
  EXPECT_EQ(+r.frameWidth, 850);
  EXPECT_EQ(+r.frameHeight, 400);
  EXPECT_EQ(+r.frameLeft, 100);
  EXPECT_EQ(+r.frameTop, 50);
  EXPECT_EQ(+r.imageMode, 5);
  EXPECT_EQ(+r.mono, 0);
  EXPECT_EQ(+r.sharpness, 500);
  EXPECT_EQ(+r.threshold, -1);
  EXPECT_EQ(+r.gammaCode, 3);
  EXPECT_EQ(+r.userToneTablesValid, 1);
  EXPECT_EQ(+r.colorCoefficientsValid, 1);
  EXPECT_EQ(rig->color.model, 1);
  EXPECT_EQ(+r.feederMode, 0);
}

// Requests of an application (no user interface) over the whole glass,
// 850 x 1169 hundredths; the expected values worked out by hand.
struct Request {
  int level;
  uint16_t pixelType;
  uint16_t toneMode;  // 0x8005
  int32_t resolution, scaling, threshold;
  int code;
  // What the record must hold afterwards. threshold2 is the record's threshold: the requested
  // value for black and white, -1 for gray and colour.
  int32_t xRes, xScale, imageMode, mono, threshold2, gammaCode, width, lines;
};

TEST_F(TranslationTest, TableOfApplicationRequests) {
  // Sizes follow the effective resolution. 60 at 50 % is 30 dpi, so 850 x 30 / 100 = 255 pixels
  // and 1169 x 30 / 100 = 350.7, cut to 350 lines.
  const Request requests[] = {
      {7, TWPT_RGB, 0, 300, 100, 128, 0, 300, 100, 5, 0, -1, 3, 2550, 3507},
      // 150 at 200 % is 300 dpi effective: it becomes 300 at 100 %.
      {7, TWPT_GRAY, 0, 150, 200, 128, 0, 300, 100, 2, 1, -1, 3, 2550, 3507},
      {7, TWPT_BW, 0, 600, 50, 200, 0, 300, 100, 0, 1, 200, 3, 2550, 3507},
      {7, TWPT_GRAY, 2, 60, 50, 128, 0, 50, 60, 2, 1, -1, 4, 255, 350},
      // 9600 at 200 %: 19200 effective dpi, 163200 pixels wide.
      {7, TWPT_RGB, 0, 9600, 200, 128, kErrAreaForResolution, 9600, 200, 5, 0, -1, 3, 32745, 0},
      // Below level 3 the resolution comes from the list's current item.
      {2, TWPT_RGB, 0, 600, 100, 128, 0, 600, 100, 5, 0, -1, 3, 5100, 7014},
      // 300 at 150 % and 600 at 75 % both hit 45000: 75 is nearer 100.
      {2, TWPT_GRAY, 0, 300, 150, 128, 0, 600, 75, 2, 1, -1, 3, 3825, 5260},
  };
  for (const Request& q : requests) {
    OpenAt(q.level);
    CapabilitySet& caps = rig->caps;
    caps.pixelType.SelectCurrentByValue(q.pixelType);
    caps.toneTableMode.SelectCurrentByValue(q.toneMode);
    caps.threshold.SetCurrentWhole(q.threshold);
    caps.xResolution.SetCurrentWhole(q.resolution);
    caps.yResolution.SetCurrentWhole(q.resolution);
    // The resolution is set in both forms so that one loop serves both kinds of level.
    caps.xResolutionList.SelectCurrentByValue(static_cast<uint16_t>(q.resolution));
    caps.yResolutionList.SelectCurrentByValue(static_cast<uint16_t>(q.resolution));
    caps.xScaling.SetCurrentWhole(q.scaling);
    caps.yScaling.SetCurrentWhole(q.scaling);
    const ScanRecord& r = rig->record();
    const std::string row = std::to_string(q.level) + " " + std::to_string(q.resolution) + "@" +
                            std::to_string(q.scaling);
    // Not an ASSERT, so the record is checked for the refused row too: its width is held at 32745,
    // and its lines are still 0 because the width fails first.
    EXPECT_EQ(ToRecord(false), q.code) << row;
    EXPECT_EQ(+r.xResolution, q.xRes) << row;
    EXPECT_EQ(+r.xScale, q.xScale) << row;
    EXPECT_EQ(+r.yResolution, q.xRes) << row;
    EXPECT_EQ(+r.imageMode, q.imageMode) << row;
    EXPECT_EQ(+r.mono, q.mono) << row;
    EXPECT_EQ(+r.threshold, q.threshold2) << row;
    EXPECT_EQ(+r.gammaCode, q.gammaCode) << row;
    EXPECT_EQ(+r.devicePixelWidth, q.width) << row;
    EXPECT_EQ(+r.devicePixelLines, q.lines) << row;
  }
}

// A request of the user interface goes into the capabilities and comes
// back as the device parameters.
TEST_F(TranslationTest, UserInterfaceRequestRoundTrip) {
  OpenAt(7);
  ScanRecord& r = rig->record();
  r.pixelType = TWPT_GRAY;
  r.bitsPerSample = 8;
  r.xResolution = r.yResolution = 200;
  r.xScale = r.yScale = 150;
  r.frameLeft = 100;
  r.frameTop = 200;
  r.frameWidth = 400;
  r.frameHeight = 300;
  r.halftone = 3;
  r.devicePixelWidth = 1200;  // the user interface's own area
  r.devicePixelLines = 900;
  RecordToCapabilities(r, rig->caps, true);
  // The capabilities take the request as entered, 200 at 150 %. The fitting to 300 at 100 %
  // happens on the way back to the record.
  EXPECT_EQ(rig->caps.xScaling.CurrentWhole(), 150);
  EXPECT_EQ(Fix32ToHundredths(rig->caps.frame.Bottom), 500);
  ASSERT_EQ(ToRecord(true), 0);
  EXPECT_EQ(+r.xResolution, 300);  // 300 effective dpi
  EXPECT_EQ(+r.xScale, 100);
  EXPECT_EQ(+r.imageMode, 2);
  EXPECT_EQ(+r.mono, 1);
  EXPECT_EQ(+r.halftone, 3);
  // An application's request gets 500 here and a gamma code of 3, as in the test of the RGB
  // request.
  EXPECT_EQ(+r.sharpness, 0);
  EXPECT_EQ(+r.gammaCode, 4);
  // The frame and the device area are the user interface's.
  EXPECT_EQ(+r.frameWidth, 400);
  EXPECT_EQ(+r.devicePixelWidth, 1200);
  EXPECT_EQ(+r.devicePixelLines, 900);
}

TEST_F(TranslationTest, ApplicationBlackAndWhitePrescan) {
  OpenAt(7);
  CapabilitySet& caps = rig->caps;
  caps.pixelType.SelectCurrentByValue(TWPT_BW);
  caps.toneTableMode.SelectCurrentByValue(1);
  caps.threshold.SetCurrentWhole(128);
  // Set to show that it has no effect: added to the table it would make entry 10 come out as 73.
  caps.brightness.SetCurrentWhole(500);
  caps.halftones.SetCurrentIndex(8);
  ASSERT_EQ(ToRecord(false), 0);
  const ScanRecord& r = rig->record();
  // (128 / 255) ^ (5 / 9) x 255 = 173.9.
  EXPECT_EQ(+r.threshold, 173);
  EXPECT_EQ(+r.imageMode, 0);
  EXPECT_EQ(+r.mono, 1);
  EXPECT_EQ(+r.prescanPass, 1);
  EXPECT_EQ(+r.gammaCode, 4);
  EXPECT_EQ(+r.toneTables[0][10], 10);  // neutral despite the brightness
  EXPECT_EQ(+r.halftone, 8);
  EXPECT_EQ(+r.textEnhancement, 1);
  EXPECT_EQ(+r.autoAreaSegmentation, 0);
  EXPECT_EQ(+r.colorCoefficientsValid, 0);
}

TEST_F(TranslationTest, UserInterfaceResolutionKeptBelowLevel3) {
  OpenAt(2);
  ScanRecord& r = rig->record();
  // The axes are fitted separately: 400 is not in the list and becomes 300 at 133 %, while 600 is
  // an entry and stays.
  r.xResolution = 400;
  r.xScale = 100;
  r.yResolution = 600;
  r.yScale = 100;
  ASSERT_EQ(ToRecord(true), 0);
  EXPECT_EQ(+r.xResolution, 300);
  EXPECT_EQ(+r.xScale, 133);
  EXPECT_EQ(+r.yResolution, 600);
  EXPECT_EQ(+r.yScale, 100);
  EXPECT_EQ(+r.sharpness, 0);
  EXPECT_EQ(+r.gammaCode, 4);
}

TEST_F(TranslationTest, DescreeningAbove800EffectiveDpiFails) {
  OpenAt(7);
  ScanRecord& r = rig->record();
  r.descreening = 1;
  // The limit applies to the effective resolution, 600 x 150 / 100 = 900, not to the 600 itself.
  r.xResolution = r.yResolution = 600;
  r.xScale = r.yScale = 150;
  EXPECT_EQ(ToRecord(true), kErrDescreenResolution);
  // Both pairs are set again because a translation rewrites resolution and scaling in place.
  r.xResolution = r.yResolution = 400;
  r.xScale = r.yScale = 200;
  EXPECT_EQ(ToRecord(true), 0);  // exactly 800
}

TEST_F(TranslationTest, InversionFollowsThePixelFlavourAndKeepsTheBrightness) {
  OpenAt(7);
  ScanRecord& r = rig->record();
  rig->caps.brightness.SetCurrentWhole(300);
  rig->caps.pixelFlavor.SelectCurrentByValue(1);
  r.userToneTablesValid = 0;
  ASSERT_EQ(ToRecord(true), 0);
  EXPECT_EQ(+r.invert, 1);
  EXPECT_EQ(+r.brightness, 300);
  EXPECT_EQ(+r.gamma, 220);
  // Run on the same record, so the 1 left by the first call has to be overwritten, not just left
  // unset.
  rig->caps.pixelFlavor.SelectCurrentByValue(0);
  ASSERT_EQ(ToRecord(true), 0);
  EXPECT_EQ(+r.invert, 0);
}

TEST_F(TranslationTest, OutputSizesAndProfile) {
  OpenAt(7);
  ScanRecord& r = rig->record();
  // An output size in the state replaces the area computed from the frame. The forced size further
  // down takes precedence over both.
  rig->state.outputImageWidth = 640;
  rig->state.outputImageHeight = 480;
  ASSERT_EQ(ToRecord(false), 0);
  EXPECT_EQ(+r.devicePixelWidth, 640);
  EXPECT_EQ(+r.devicePixelLines, 480);

  r.forcedOutputWidth = 1000;
  r.forcedOutputLines = 2000;
  ASSERT_EQ(ToRecord(true), 0);
  EXPECT_EQ(+r.devicePixelWidth, 1000);
  EXPECT_EQ(+r.devicePixelLines, 2000);
  r.preview = 1;
  // A value that neither size would give, so the 640 below must have been written by this call.
  r.devicePixelWidth = 5;
  ASSERT_EQ(ToRecord(true), 0);
  EXPECT_EQ(+r.devicePixelWidth, 640);  // a preview ignores the forced size

  // The preview flag is still set: the forced size is not used then, but its range is checked all
  // the same.
  r.forcedOutputWidth = 65529;
  EXPECT_EQ(ToRecord(true), kErrAreaTooLarge);
  // Cleared so that the next call gets past the size check and reaches the missing profile.
  r.forcedOutputWidth = 0;

  r.colorMatching = 1;
  rig->color.profile = false;
  EXPECT_EQ(ToRecord(true), kErrSilent);
}

TEST_F(TranslationTest, UnusableResolutionListIsAnErrorNotADivision) {
  OpenAt(2);
  ScanRecord& r = rig->record();
  // Emptied after opening, as opening fills the list. The refused fit must surface as an error
  // code with the requested resolution untouched.
  r.resolutionCount = 0;
  r.xResolution = 400;
  EXPECT_EQ(ToRecord(true), kErrModelUnsupported);
  EXPECT_EQ(+r.xResolution, 400);
}

TEST_F(TranslationTest, RecordToCapabilitiesOnlyWhileShown) {
  OpenAt(7);
  ScanRecord& r = rig->record();
  CapabilitySet& caps = rig->caps;
  r.documentSource = 1;
  r.pixelType = TWPT_GRAY;
  r.brightness = 250;
  // The record has its own unit codes, 1 for pixels and 2 for centimetres. They differ from the
  // TWAIN constants, where centimetres are 1, so the value can't be copied straight across.
  r.units = 1;
  RecordToCapabilities(r, caps, false);
  EXPECT_FALSE(caps.autoFeed.IsTrue());
  EXPECT_EQ(caps.pixelType.CurrentItem16(), TWPT_RGB);

  RecordToCapabilities(r, caps, true);
  EXPECT_TRUE(caps.autoFeed.IsTrue());
  EXPECT_EQ(caps.pixelType.CurrentItem16(), TWPT_GRAY);
  EXPECT_EQ(caps.brightness.CurrentWhole(), 250);
  EXPECT_EQ(caps.units.CurrentItem16(), TWUN_PIXELS);

  r.pixelType = 3;  // what the simple dialog leaves after a scan
  r.halftone = 40;  // beyond the list
  r.units = 2;
  r.xResolution = 200;
  r.frameLeft = 10;
  r.frameWidth = 300;
  // Gives the capability a known index, so the check below can tell that 40 was ignored and not
  // limited to the last entry.
  caps.halftones.SetCurrentIndex(2);
  RecordToCapabilities(r, caps, true);
  EXPECT_EQ(caps.pixelType.CurrentItem16(), TWPT_GRAY);
  EXPECT_EQ(caps.halftones.CurrentIndex(), 2u);
  EXPECT_EQ(caps.units.CurrentItem16(), TWUN_CENTIMETERS);
  EXPECT_EQ(caps.xResolution.CurrentWhole(), 200);
  // The frame holds edges and the record a width, so the right edge is 10 + 300.
  EXPECT_EQ(Fix32ToHundredths(caps.frame.Right), 310);
}

}  // namespace
}  // namespace qv
