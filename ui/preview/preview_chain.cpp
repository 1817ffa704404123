/*
 * Runs the preview's pixels through the tone and colour steps in a fixed order. The curve maps
 * come first, because the exposure step composes them into the working tables; calibration and
 * inversion then change those tables, and only after that do the pixels pass through them. Colour
 * previews go on to the matrix and the unsharp mask, black-and-white ones to the halftone.
 * PreviewChainState carries the tables and flags from step to step.
 */
#include "preview_chain.h"

#include "halftone.h"
#include "profile_ini_store.h"
#include "post_fit_curve.h"

namespace qv {
namespace {

constexpr int32_t kFilmAdapter = 1;
constexpr int32_t kNegativeFilm = 1;

void BuildExposureStep(PreviewChainState* state, PreviewToneSteps* steps,
                       const PreviewChainInputs& in) {
  ExposureToneInputs e;
  e.gains = in.gains;
  e.offsets = in.offsets;
  e.balances = in.balances;
  // The sliders hold whole numbers: 15 on slider 0 becomes an exposure of 1.5, and 180 on slider 1
  // a gamma of 1.8. Slider 4 is not used here; the halftone takes it as its threshold.
  e.exposure = static_cast<float>(in.sliders[0]) * 0.1f;
  e.gamma = static_cast<float>(in.sliders[1]) * 0.01f;
  e.highlight = static_cast<int16_t>(in.sliders[2]);
  e.shadow = static_cast<int16_t>(in.sliders[3]);
  e.greyBalanceIntensity = static_cast<int16_t>(in.sliders[5]);
  steps->BuildExposureTables(e, state->toneCurveMaps, state->workingToneTables);
}

}  // namespace

void BuildToneCurveMaps(PreviewChainState* state, PreviewToneSteps* steps,
                        const PreviewChainInputs& in, const ToneCurveRecord* record) {
  if (record != nullptr)
    steps->EvaluateToneCurve(*record, state->toneCurveMaps);
  else
    SetIdentityTables(state->toneCurveMaps, 4);
  if (in.optionUnit == kFilmAdapter && in.docSource == kNegativeFilm && in.ini != nullptr) {
    ProfileIniStore ini(in.ini);
    PostFitPoint points[kPostFitPointCount];
    ReadPostFitPoints(ini, points);
    uint8_t curve[256];
    if (BuildPostFitCurve(points, curve)) {
      uint8_t* master = state->toneCurveMaps[3];
      uint8_t mapped[256];
      // The result is built in a second array, because writing master in place would let later
      // levels read entries already replaced: with curve[10] = 5, level 10 needs the old
      // master[5].
      for (int v = 0; v < 256; ++v) mapped[v] = master[curve[v]];
      for (int v = 0; v < 256; ++v) master[v] = mapped[v];
    }
  }
  state->curveMapsFlag = 1;
}

void BuildPreviewToneTables(PreviewChainState* state, PreviewToneSteps* steps,
                            const PreviewChainInputs& in) {
  state->curveMapsFlag = state->toneCurveFlag = state->exposureFlag = 0;
  SetExposureFlag(state);
  SetToneCurveFlag(state);
  BuildToneCurveMaps(state, steps, in, in.currentToneCurve);
  BuildExposureStep(state, steps, in);
  if (in.calibrationFlag) steps->ApplyCalibration(state);
  // Inversion comes last so that it turns the finished tables, calibration included: an entry of
  // 30 becomes 225.
  if (state->invertFlag && in.docSource < 2) InvertToneTables(state->workingToneTables);
}

void ProcessPreviewPixels(PreviewChainState* state, PreviewToneSteps* steps,
                          const PreviewChainInputs& in, uint8_t* pixels, int32_t width,
                          int32_t height) {
  BuildPreviewToneTables(state, steps, in);
  if (state->exposureFlag || state->toneCurveFlag || state->curveMapsFlag || in.calibrationFlag ||
      state->invertFlag) {
    ApplyToneTables(pixels, width, height, state->workingToneTables);
    steps->RefreshColourSwatch();
  }
  ApplySaturationAndColourMatrix(state, in, pixels, width, height);
  if (in.record != nullptr && in.record->unsharpMask && !in.bwImageType)
    SharpenPreview(pixels, width, height, in.record->unsharpStrength, in.record->unsharpRadius,
                   in.record->unsharpClipping);
}

void ApplySaturationAndColourMatrix(PreviewChainState* state, const PreviewChainInputs& in,
                                    uint8_t* pixels, int32_t width, int32_t height) {
  const int32_t saturation = in.sliders[6];
  // Returning here leaves previewColourMatrix as well as the pixels untouched, so the matrix may
  // still hold the values of an earlier call.
  if (saturation == 0 && in.colorMatchingActive) return;
  SetSaturationMatrix(saturation, state->previewColourMatrix);
  if (in.record != nullptr) CombineColourMatrix(in.record->colorMatrix, state->previewColourMatrix);
  ApplyColourMatrix(pixels, width, height, state->previewColourMatrix);
}

void BlackWhitePreviewPixels(PreviewChainState* state, PreviewToneSteps* steps,
                             const PreviewChainInputs& in, uint8_t* pixels, int32_t width,
                             int32_t height) {
  // With halftone code 0 the tone steps below may be skipped; the tables must then still map each
  // level to itself, ready for a possible inversion.
  SetIdentityTables(state->workingToneTables, 3);
  const int32_t code = in.imageType.halftoneCode;
  // The threshold preview shows the plain threshold, without calibration.
  const bool calibration = code != 0 && in.calibrationFlag;
  // Both flags are cleared so that the test before ApplyToneTables does not react to what an
  // earlier drawing left set.
  state->curveMapsFlag = 0;
  state->toneCurveFlag = 0;
  if (code != 0 || (in.docSource >= 1 && in.optionUnit == kFilmAdapter)) {
    SetToneCurveFlag(state);
    BuildToneCurveMaps(state, steps, in, in.currentToneCurve);
    BuildExposureStep(state, steps, in);
  }
  if (calibration) steps->ApplyCalibration(state);
  if (state->invertFlag) InvertToneTables(state->workingToneTables);
  if (state->toneCurveFlag || state->curveMapsFlag || calibration || state->invertFlag)
    ApplyToneTables(pixels, width, height, state->workingToneTables);
  HalftonePreview(pixels, width, height, code, in.sliders[4], in.imageType.dropout);
}

}  // namespace qv
