#include "preview_chain.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv {
namespace {

// Image controls at their defaults: the exposure step composes identity
// tables with the maps (master first), as the real step does.
struct FakeSteps : PreviewToneSteps {
  void EvaluateToneCurve(const ToneCurveRecord& record, uint8_t maps[4][256]) override {
    ++curveCalls;
    for (int c = 0; c < 4; ++c)
      for (int v = 0; v < 256; ++v) maps[c][v] = static_cast<uint8_t>(v);
    // values[0] != 0 asks for a master curve that halves.
    if (record.values[0] != 0)
      for (int v = 0; v < 256; ++v) maps[3][v] = static_cast<uint8_t>(v / 2);
  }
  void BuildExposureTables(const ExposureToneInputs& in, const uint8_t maps[4][256],
                           uint8_t tables[3][256]) override {
    lastExposure = in.exposure;
    lastGamma = in.gamma;
    for (int c = 0; c < 3; ++c)
      for (int v = 0; v < 256; ++v) tables[c][v] = maps[c][maps[3][v]];
  }
  void ApplyCalibration(PreviewChainState*) override { ++calibrationCalls; }
  void RefreshColourSwatch() override { ++swatchCalls; }
  int curveCalls = 0, calibrationCalls = 0, swatchCalls = 0;
  float lastExposure = 0, lastGamma = 0;
};

struct ChainFixture : ::testing::Test {
  void SetUp() override {
    record = ScanRecord{};
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) record.colorMatrix[i] = identity[i];
    in.record = &record;
    in.currentToneCurve = &curve;
    in.sliders[1] = 100;
    in.sliders[2] = 245;
    in.sliders[3] = 8;
    in.sliders[4] = 110;
  }
  // One colour pixel and its padding.
  std::vector<uint8_t> Pixel(uint8_t b, uint8_t g, uint8_t r) { return {b, g, r, 0x77}; }
  ScanRecord record;
  ToneCurveRecord curve;
  PreviewChainInputs in;
  PreviewChainState state;
  FakeSteps steps;
};

TEST_F(ChainFixture, DefaultsLeaveTheColourPreviewUnchangedAndSetAllFlags) {
  std::vector<uint8_t> px = Pixel(10, 120, 250);
  ProcessPreviewPixels(&state, &steps, in, px.data(), 1, 1);
  EXPECT_EQ(px, Pixel(10, 120, 250));
  EXPECT_EQ(state.exposureFlag, 1);
  EXPECT_EQ(state.toneCurveFlag, 1);
  EXPECT_EQ(state.curveMapsFlag, 1);
  EXPECT_EQ(steps.swatchCalls, 1);
  EXPECT_EQ(steps.calibrationCalls, 0);
  EXPECT_FLOAT_EQ(steps.lastGamma, 1.0f);
}

TEST_F(ChainFixture, ExposureAndGammaReachTheStepScaled) {
  in.sliders[0] = 15;
  in.sliders[1] = 250;
  std::vector<uint8_t> px = Pixel(1, 2, 3);
  ProcessPreviewPixels(&state, &steps, in, px.data(), 1, 1);
  EXPECT_FLOAT_EQ(steps.lastExposure, 1.5f);
  EXPECT_FLOAT_EQ(steps.lastGamma, 2.5f);
}

TEST_F(ChainFixture, InversionOnlyForReflectiveSources) {
  state.invertFlag = 1;
  for (int source : {0, 1, 2, 3}) {
    in.docSource = source;
    std::vector<uint8_t> px = Pixel(10, 120, 250);
    ProcessPreviewPixels(&state, &steps, in, px.data(), 1, 1);
    EXPECT_EQ(px, source < 2 ? Pixel(245, 135, 5) : Pixel(10, 120, 250)) << source;
  }
}

TEST_F(ChainFixture, ColourMatrixSkippedOnlyWithZeroSaturationUnderColourMatching) {
  // A scanner matrix that would swap red and blue: its effect shows whether
  // the matrix ran.
  const float swap[9] = {0, 0, 1, 0, 1, 0, 1, 0, 0};
  for (int i = 0; i < 9; ++i) record.colorMatrix[i] = swap[i];
  struct Case {
    int saturation;
    bool colourMatching;
    bool matrixRuns;
  } cases[] = {{0, true, false}, {0, false, true}, {20, true, true}};
  for (const Case& c : cases) {
    in.sliders[6] = c.saturation;
    in.colorMatchingActive = c.colourMatching;
    std::vector<uint8_t> px = Pixel(100, 100, 200);
    ProcessPreviewPixels(&state, &steps, in, px.data(), 1, 1);
    if (c.matrixRuns)
      EXPECT_NE(px[0], 100) << c.saturation << c.colourMatching;
    else
      EXPECT_EQ(px, Pixel(100, 100, 200));
  }
  // Saturation 0, matching off, swap matrix: D = reversed C = C; the matrix
  // is 50 x the swap, so blue and red change places.
  in.sliders[6] = 0;
  in.colorMatchingActive = false;
  std::vector<uint8_t> px = Pixel(100, 150, 200);
  ProcessPreviewPixels(&state, &steps, in, px.data(), 1, 1);
  EXPECT_EQ(px, Pixel(200, 150, 100));
}

TEST_F(ChainFixture, CalibrationRunsWhenItsFlagIsSet) {
  in.calibrationFlag = true;
  std::vector<uint8_t> px = Pixel(1, 2, 3);
  ProcessPreviewPixels(&state, &steps, in, px.data(), 1, 1);
  EXPECT_EQ(steps.calibrationCalls, 1);
}

TEST_F(ChainFixture, NegativeFilmPassesTheMasterMapThroughThePostFitCurve) {
  // The post-fit spline runs through (8, 8) .. (245, 245) from the built-in
  // points; its value at 245 is 245 and at 8 is 8 whatever the master map.
  // With a halving master map M, the new master is M[P[v]]: at 245 it is
  // 245 / 2 = 122; at 64 the spline gives 83, so 41.
  FakeProfileStore ini;
  in.ini = &ini;
  curve.values[0] = 1;
  in.optionUnit = 1;
  in.docSource = 1;
  BuildToneCurveMaps(&state, &steps, in, &curve);
  EXPECT_EQ(state.toneCurveMaps[3][245], 122);
  EXPECT_EQ(state.toneCurveMaps[3][64], 41);
  EXPECT_EQ(state.toneCurveMaps[3][8], 4);
  // Positive film keeps the plain master map.
  in.docSource = 2;
  BuildToneCurveMaps(&state, &steps, in, &curve);
  EXPECT_EQ(state.toneCurveMaps[3][64], 32);
}

TEST_F(ChainFixture, SharpeningOnlyForTypesThatAreNotBlackAndWhite) {
  record.unsharpMask = 1;
  record.unsharpRadius = 5;
  record.unsharpStrength = 100;
  // A 4 x 4 image with one bright pixel in the middle.
  const int row = 12;
  auto image = [&] {
    std::vector<uint8_t> px(row * 4, 50);
    for (int c = 0; c < 3; ++c) px[1 * row + 3 * 1 + c] = 200;
    return px;
  };
  std::vector<uint8_t> px = image();
  ProcessPreviewPixels(&state, &steps, in, px.data(), 4, 4);
  EXPECT_NE(px, image());
  in.bwImageType = true;
  px = image();
  ProcessPreviewPixels(&state, &steps, in, px.data(), 4, 4);
  EXPECT_EQ(px, image());
}

TEST_F(ChainFixture, BlackWhiteThresholdSkipsCurvesAndCalibrationButInverts) {
  in.bwImageType = true;
  in.calibrationFlag = true;
  in.sliders[4] = 128;  // offset -45: grey above 173 is white
  // Two pixels: grey 200 and grey 100, as one 1-bit row.
  std::vector<uint8_t> px = {200, 200, 200, 100, 100, 100, 0x55, 0x55};
  BlackWhitePreviewPixels(&state, &steps, in, px.data(), 2, 1);
  EXPECT_EQ(px[0], 0xBF);  // white, black, then the six unused bits set
  EXPECT_EQ(steps.curveCalls, 0);
  EXPECT_EQ(steps.calibrationCalls, 0);
  EXPECT_EQ(state.toneCurveFlag, 0);
  // Inverted, for any document source.
  state.invertFlag = 1;
  in.docSource = 2;
  // 200 becomes 55, black; 20 becomes 235, white.
  px = {200, 200, 200, 20, 20, 20, 0x55, 0x55};
  BlackWhitePreviewPixels(&state, &steps, in, px.data(), 2, 1);
  EXPECT_EQ(px[0], 0x7F);
}

TEST_F(ChainFixture, BlackWhiteHalftoneBuildsTheTablesAndCalibrates) {
  in.bwImageType = true;
  in.calibrationFlag = true;
  in.imageType.halftoneCode = 4;
  std::vector<uint8_t> px = {0, 0, 0, 0};
  BlackWhitePreviewPixels(&state, &steps, in, px.data(), 1, 1);
  EXPECT_EQ(steps.curveCalls, 1);
  EXPECT_EQ(steps.calibrationCalls, 1);
  EXPECT_EQ(px[0], 0x7F);  // grey 0 under threshold 248: black
}

}  // namespace
}  // namespace qv
