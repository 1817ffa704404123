// The request arithmetic against values worked out by hand.
#include "scan_request.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace qv {
namespace {

// Checks the scan request arithmetic first through pure helpers, then through the functions that
// write a request into a ScanRecord. The helper tests walk tables of inputs and expected results
// chosen at rounding edges, limits and switch-over points. The FinalRequest fixture builds a
// usable record and input; its tests change a few fields, run a writer and read the record back.
// Some tests run the writer repeatedly on one record, so later checks also see what earlier calls
// left there. Record fields are read with a unary plus, which hands the macros a promoted copy
// instead of a reference to the field and prints bytes as numbers.
TEST(DeviceGeometry, FramesInDevicePixels) {
  struct Case {
    int32_t resolution, scale, left, top, width, height;
    DeviceFrame expected;
  } cases[] = {
      {300, 100, 0, 0, 850, 1100, {2550, 3300, 0, 0}},
      {100, 100, 33, 0, 100, 100, {100, 100, 33, 0}},
      // 150 x 35 / 100 = 52.5 rounds up; 150 x 101 / 100 = 151.5 truncates.
      {150, 100, 35, 35, 101, 101, {151, 151, 53, 53}},
      // Effective resolution truncate(75 x 1.5) = 112.
      {75, 150, 10, 0, 100, 1000, {112, 1120, 11, 0}},
  };
  for (const Case& c : cases) {
    // Scale enters through the effective resolution, which is truncated before the frame is
    // computed. In the last case 75 x 150 / 100 becomes 112, so 1000 hundredths of an inch give
    // 1120 lines, not the 1125 that 112.5 would give.
    const int32_t e = EffectiveResolution(c.resolution, c.scale);
    const DeviceFrame f = DeviceFrameOf(e, e, c.left, c.top, c.width, c.height);
    EXPECT_EQ(f.width, c.expected.width) << c.resolution << " " << c.scale;
    EXPECT_EQ(f.lines, c.expected.lines);
    EXPECT_EQ(f.x, c.expected.x);
    EXPECT_EQ(f.y, c.expected.y);
  }
  EXPECT_EQ(EffectiveResolution(75, 150), 112);
}

TEST(Percent, TruncatesAndRefusesZeroDivisor) {
  // 333 x 150 / 100 is 499.5, so rounding to nearest would fail here.
  EXPECT_EQ(PercentOf(333, 150), 499u);
  EXPECT_EQ(PercentRatio(1, 3), 33u);
  EXPECT_EQ(PercentRatio(5, 0), 0u);
}

// Expected bytes hold a sign in bit 7 and a magnitude in the low seven bits. A positive element is
// scaled by 32 and gets 0.5 added before truncation: 1 gives 32.5, stored as 32.
TEST(ColourCoefficients, DeviceCodingAndOrder) {
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  struct Case {
    float m[9];
    int32_t saturation;
    uint8_t expected[9];
  } cases[] = {
      {{1, 0, 0, 0, 1, 0, 0, 0, 1}, 0, {32, 0, 0, 0, 32, 0, 0, 0, 32}},
      // Diagonal q = 53.83, off-diagonal -11.17 (128 + 11).
      {{1, 0, 0, 0, 1, 0, 0, 0, 1}, 100, {53, 139, 139, 139, 53, 139, 139, 139, 53}},
      // Element 1 = 0.5 gives q 16.5 at byte 1; element 3 = -0.25 gives -8.5,
      // coded 136, at byte 3.
      {{1, 0.5f, 0, -0.25f, 1, 0, 0, 0, 1}, 0, {32, 16, 0, 136, 32, 0, 0, 0, 32}},
      // Diagonal 160.5 is cut to 127 and k = 16 goes onto its row's
      // off-diagonal 0.5.
      {{5, 0, 0, 0, 5, 0, 0, 0, 5}, 0, {127, 16, 16, 16, 127, 16, 16, 16, 127}},
  };
  for (const Case& c : cases) {
    uint8_t out[9];
    ComputeColourCoefficients(c.m, c.saturation, out);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(out[i], c.expected[i]) << "byte " << i;
  }
  uint8_t id[9];
  IdentityColourCoefficients(id);
  uint8_t fromMatrix[9];
  ComputeColourCoefficients(identity, 0, fromMatrix);
  // The fixed identity bytes must equal the computed ones at saturation 0.
  EXPECT_EQ(std::memcmp(id, fromMatrix, 9), 0);
}

TEST(Sliders, ThresholdAndBrightness) {
  // The threshold curve keeps both ends, 0 and 255, but lifts the middle.
  EXPECT_EQ(ThresholdFromSlider(128), 173);
  EXPECT_EQ(ThresholdFromSlider(0), 0);
  EXPECT_EQ(ThresholdFromSlider(255), 255);
  EXPECT_EQ(BrightnessFromExposure(-3), -1000);
  // 1000 / 3 is truncated for one step, yet three steps must reach exactly 1000, so a fixed 333
  // per step would fail.
  EXPECT_EQ(BrightnessFromExposure(1), 333);
  EXPECT_EQ(BrightnessFromExposure(3), 1000);
}

// The widths sit on both sides of the switches at 800 and 1000. The large flag makes no difference
// at 799, while at 800 it selects the first template's L variant instead of the second template.
TEST(MainDialog, TemplateForScreen) {
  struct Case {
    int32_t width;
    bool large;
    const char* name;
  } cases[] = {
      {799, true, "SCANBROOVA1"},   {799, false, "SCANBROOVA1"}, {800, false, "SCANBROOVA2"},
      {800, true, "SCANBROOVA1L"},  {1000, false, "SCANBROOVA2"}, {1001, false, "SCANBROOVA3"},
      {1001, true, "SCANBROOVA3L"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::string(AdvancedTemplateFor(c.width, c.large)), c.name) << c.width;
}

TEST(MainDialog, DocumentSourceEntries) {
  struct Case {
    int32_t unit, level;
    int n;
    int ids[3];
  } cases[] = {
      {2, 6, 1, {240}},           {0, 3, 2, {240, 241}},
      {1, 3, 2, {240, 243}},      {1, 6, 3, {240, 243, 244}},
  };
  for (const Case& c : cases) {
    int ids[3] = {};
    // A wrong count stops the test before the loop relies on it to index the ids.
    ASSERT_EQ(DocumentSourceStrings(c.unit, c.level, ids), c.n);
    for (int i = 0; i < c.n; ++i) EXPECT_EQ(ids[i], c.ids[i]);
  }
}

// The baseline is a level 6 record with option unit 2 and an 850 x 1100 frame at 300 dpi. Input
// fields not set here keep the defaults of FinalRequestInput, which the colour test relies on.
class FinalRequest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Zeroing must come before the assignments below, which it would wipe.
    std::memset(&rec, 0, sizeof rec);
    rec.commandLevel = 6;
    rec.optionUnit = 2;
    const float id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(rec.colorMatrix, id, sizeof id);
    in.resolution = 300;
    in.scale = 100;
    in.frameWidth = 850;
    in.frameHeight = 1100;
    // The offset of 10 per channel makes swapped tables visible: entry 100 is 50, 60 or 70. The
    // largest value is 20 + 127 = 147, so the byte does not overflow.
    for (int c = 0; c < 3; ++c)
      for (int i = 0; i < 256; ++i) in.tables[c][i] = static_cast<uint8_t>(c * 10 + i / 2);
  }
  ScanRecord rec;
  FinalRequestInput in;
};

TEST_F(FinalRequest, ColourScanTablesAndCoefficients) {
  ASSERT_TRUE(WriteFinalRequestFields(in, &rec));
  EXPECT_EQ(+rec.pixelType, 2);
  EXPECT_EQ(+rec.bitsPerSample, 8);
  EXPECT_EQ(+rec.devicePixelWidth, 2550);
  EXPECT_EQ(+rec.devicePixelLines, 3300);
  EXPECT_EQ(+rec.threshold, -1);
  // Red, green, blue working tables land as blue, green, red.
  EXPECT_EQ(+rec.toneTables[kToneBlue][100], 20 + 50);
  EXPECT_EQ(+rec.toneTables[kToneGreen][100], 10 + 50);
  EXPECT_EQ(+rec.toneTables[kToneRed][100], 0 + 50);
  EXPECT_EQ(+rec.userToneTablesValid, 1);
  EXPECT_EQ(+rec.colorCoefficientsValid, 1);
  EXPECT_EQ(+rec.colorCoefficients[0], 32);
  EXPECT_EQ(+rec.textEnhancement, 0);  // B/W option 2 ("None")
}

TEST_F(FinalRequest, BlackAndWhiteThresholdIdentityAndInvert) {
  in.pixelType = 0;
  in.bitsPerPixel = 1;
  in.thresholdSlider = 128;
  in.invert = true;
  in.bwOption = 0;
  ASSERT_TRUE(WriteFinalRequestFields(in, &rec));
  EXPECT_EQ(+rec.threshold, 173);
  EXPECT_EQ(+rec.bitsPerSample, 1);
  EXPECT_EQ(+rec.toneTables[kToneRed][0], 255);
  // The input tables are replaced by an inverted identity: 255 - 200 = 55. Inverting the fixture's
  // blue entry, 120, would give 135.
  EXPECT_EQ(+rec.toneTables[kToneBlue][200], 55);
  EXPECT_EQ(+rec.colorCoefficientsValid, 0);
  EXPECT_EQ(+rec.textEnhancement, 1);
  EXPECT_EQ(+rec.bwOption, 0);
  // With a halftone the threshold is off and the computed tables stay.
  in.halftoneCode = 3;
  // Inversion goes off so that entry 100 shows the input table's own 50.
  in.invert = false;
  ASSERT_TRUE(WriteFinalRequestFields(in, &rec));
  EXPECT_EQ(+rec.threshold, -1);
  EXPECT_EQ(+rec.toneTables[kToneRed][100], 50);
}

TEST_F(FinalRequest, LevelOneBrightnessAndOutputDevice) {
  rec.commandLevel = 1;
  rec.builtInCalibrationCount = 3;
  // 7 differs from both indexes tried below, so an untouched field can be told from a written one.
  rec.outputDeviceIndex = 7;
  in.exposureSlider = -3;
  in.outputDeviceIndex = 3;  // not below the count: the field is left
  ASSERT_TRUE(WriteFinalRequestFields(in, &rec));
  EXPECT_EQ(+rec.brightness, -1000);
  EXPECT_EQ(+rec.outputDeviceIndex, 7);
  EXPECT_EQ(+rec.userToneTablesValid, 0);
  // 2 is the highest index below the count of 3.
  in.outputDeviceIndex = 2;
  ASSERT_TRUE(WriteFinalRequestFields(in, &rec));
  EXPECT_EQ(+rec.outputDeviceIndex, 2);
}

TEST_F(FinalRequest, FeederAndEmptyArea) {
  rec.optionUnit = 0;
  in.docSource = 1;
  in.bwOption = 1;
  ASSERT_TRUE(WriteFinalRequestFields(in, &rec));
  EXPECT_TRUE(IsFeederSource(rec, 1));
  // Feeder scans force the option to 0; the input keeps its 1, which the flatbed call below
  // writes.
  EXPECT_EQ(+rec.bwOption, 0);
  in.docSource = 0;
  ASSERT_TRUE(WriteFinalRequestFields(in, &rec));
  EXPECT_EQ(+rec.bwOption, 1);
  in.frameWidth = 0;
  EXPECT_FALSE(WriteFinalRequestFields(in, &rec));
  // The width is restored so that the zero resolution alone causes the next refusal.
  in.frameWidth = 850;
  in.resolution = 0;
  EXPECT_FALSE(WriteFinalRequestFields(in, &rec));
}

TEST_F(FinalRequest, FinishClearsReservedAndSetsFilm) {
  rec.optionUnit = 1;
  in.docSource = 1;
  // The nonzero fill shows where clearing stops: bytes 0 to 7 become 0 and byte 8 keeps its value.
  std::memset(rec.reserved5B0, 0xAB, sizeof rec.reserved5B0);
  rec.xScale = 0;
  FinishFinalRequest(in, &rec);
  EXPECT_EQ(+rec.negativeFilm, 1);
  EXPECT_EQ(+rec.xScale, 100);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(+rec.reserved5B0[i], 0);
  EXPECT_EQ(+rec.reserved5B0[8], 0xAB);
}

TEST(PreviewRequest, GeometryFromRecordAndIdentity) {
  ScanRecord rec;
  std::memset(&rec, 0, sizeof rec);
  rec.commandLevel = 2;
  rec.xResolution = rec.yResolution = 75;
  rec.xScale = rec.yScale = 150;
  rec.frameWidth = 850;
  rec.frameHeight = 1100;
  rec.frameLeft = 10;
  // A leftover value that the preview's identity table must replace with 5.
  rec.toneTables[1][5] = 99;
  ASSERT_TRUE(WritePreviewRequestFields(0, true, false, &rec));
  EXPECT_EQ(+rec.pixelType, 2);
  EXPECT_EQ(+rec.preview, 1);
  EXPECT_EQ(+rec.draftMode, 1);
  EXPECT_EQ(+rec.devicePixelWidth, 952);   // 850 x 112 / 100
  EXPECT_EQ(+rec.devicePixelLines, 1232);  // 1100 x 112 / 100
  EXPECT_EQ(+rec.devicePixelX, 11);        // 11.2 + 0.5
  EXPECT_EQ(+rec.toneTables[1][5], 5);
  EXPECT_EQ(+rec.colorCoefficients[4], 32);
  rec.frameHeight = 0;
  EXPECT_FALSE(WritePreviewRequestFields(0, true, false, &rec));
}

}  // namespace
}  // namespace qv
