/*
 * Checks which buttons DecidePreviewButtons enables for a given image type, command level, set of
 * sliders and preview state. No window is needed: a test takes its inputs from Defaults(), where
 * the sliders sit at their reset values, changes a few of them and reads the returned flags.
 * Because the starting point is neutral, a flag that flips can be traced to the inputs the test
 * changed.
 */
#include "preview_buttons.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

PreviewButtonInputs Defaults() {
  PreviewButtonInputs in;
  in.commandLevel = 3;
  in.previewExists = true;
  const int reset[14] = {0, 100, 245, 8, 110, 0, 0, 100, 0, 0, 0, 0, 0, 0};
  // Current and reset values start equal, so a test can turn Reset on by changing a current entry
  // alone.
  for (int i = 0; i < 14; ++i) in.sliderCurrent[i] = in.sliderReset[i] = reset[i];
  return in;
}

ImageTypeTraits Type(int pixelType, int bits, int halftone, int bw) {
  ImageTypeTraits t;
  t.pixelType = pixelType;
  t.bitsPerPixel = bits;
  t.halftoneCode = halftone;
  t.bwOption = bw;
  return t;
}

TEST(PreviewButtons, ColourTypeAtDefaults) {
  PreviewButtonInputs in = Defaults();
  in.imageType = Type(2, 24, 0, 2);
  const PreviewButtonState s = DecidePreviewButtons(in);
  EXPECT_TRUE(s.tools);
  EXPECT_TRUE(s.tone);
  EXPECT_TRUE(s.autoExposure);
  EXPECT_TRUE(s.color);
  EXPECT_FALSE(s.reset);
  EXPECT_TRUE(s.autoLocate);
  EXPECT_TRUE(s.settings);
  EXPECT_FALSE(s.textEnhancement);
}

TEST(PreviewButtons, ThresholdTypeResetFollowsTheThresholdOnly) {
  PreviewButtonInputs in = Defaults();
  in.imageType = Type(0, 1, 0, 2);
  in.sliderCurrent[0] = 5;  // exposure changed: does not count
  in.toneCurveIndex = 2;
  EXPECT_FALSE(DecidePreviewButtons(in).reset);
  in.sliderCurrent[4] = 111;
  EXPECT_TRUE(DecidePreviewButtons(in).reset);
  // Without a halftone a 1-bit type has no tone correction.
  EXPECT_FALSE(DecidePreviewButtons(in).tone);
  EXPECT_FALSE(DecidePreviewButtons(in).color);
}

TEST(PreviewButtons, MultiLevelResetSeesSlidersCurveAndGreyBalance) {
  struct Case {
    const char* what;
    int slider, value;
    int curve;
    float grey;
    bool want;
  } cases[] = {{"defaults", 0, 0, 0, 0.0f, false},
               {"threshold only", 4, 90, 0, 0.0f, false},
               {"gamma", 1, 120, 0, 0.0f, true},
               {"entry 11", 11, 1, 0, 0.0f, true},
               {"entry 12 does not count", 12, 1, 0, 0.0f, false},
               {"tone curve", 0, 0, 1, 0.0f, true},
               {"grey balance", 0, 0, 0, 0.5f, true}};
  for (const Case& c : cases) {
    PreviewButtonInputs in = Defaults();
    in.imageType = Type(0, 1, 4, 2);  // 1 bit through a dither: multi-level
    // A value of 0 in the table means leave the slider at its reset value, so the tone curve row
    // moves no slider; a case cannot ask for a slider to be set to 0.
    in.sliderCurrent[c.slider] = c.value ? c.value : in.sliderReset[c.slider];
    in.toneCurveIndex = c.curve;
    in.greyBalanceLevels[2] = c.grey;
    EXPECT_EQ(DecidePreviewButtons(in).reset, c.want) << c.what;
  }
}

TEST(PreviewButtons, TextEnhancementLevelAndColourMatching) {
  PreviewButtonInputs in = Defaults();
  in.imageType = Type(0, 1, 0, 0);
  // The threshold moves from 110 to 50, a change that enables Reset when bwOption is 2; with
  // bwOption 0 Reset has to stay off.
  in.sliderCurrent[4] = 50;
  PreviewButtonState s = DecidePreviewButtons(in);
  EXPECT_TRUE(s.textEnhancement);
  EXPECT_FALSE(s.tools);
  EXPECT_FALSE(s.reset);
  EXPECT_FALSE(s.autoExposure);

  in = Defaults();
  in.imageType = Type(1, 8, 0, 2);
  in.commandLevel = 1;
  s = DecidePreviewButtons(in);
  EXPECT_FALSE(s.tone);
  EXPECT_FALSE(s.autoExposure);
  EXPECT_TRUE(s.tools);

  in = Defaults();
  in.imageType = Type(2, 24, 0, 2);
  // Slider 1 leaves its reset value of 100, so Reset being off below is due to colour matching and
  // not to untouched sliders.
  in.sliderCurrent[1] = 150;
  in.colorMatchingActive = true;
  s = DecidePreviewButtons(in);
  EXPECT_FALSE(s.tools || s.tone || s.autoExposure || s.color || s.reset);
  EXPECT_TRUE(s.autoLocate && s.settings);

  // With matching off again, the missing preview alone has to disable everything, including the
  // two buttons that matching left on.
  in.colorMatchingActive = false;
  in.previewExists = false;
  s = DecidePreviewButtons(in);
  EXPECT_FALSE(s.tools || s.tone || s.autoExposure || s.color || s.reset || s.autoLocate ||
               s.settings);
}

}  // namespace
}  // namespace qv
