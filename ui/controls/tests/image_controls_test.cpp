/*
 * Checks the slider logic of the image dialogs as plain functions on values. The table tests fill
 * a fresh SliderTable through InitSliderTable for a command level, change a current value or apply
 * a rule, then read the result back. The scroll, format and exposure conversion tests need no
 * table and run literal inputs against results that include limits and rounding.
 */
#include "image_controls.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Level 1 narrows entry 0 to -3..3 and enables it alone; level 4 differs from 2 and 7 by switching
// off entries 6, 8 and 9. A flag left out of a row would count as 0.
TEST(SliderTable, RangesAndEnabledByCommandLevel) {
  struct Case {
    int level;
    int expMin, expMax;
    int enabled[kImageSliderCount];
  };
  const Case cases[] = {
      {1, -3, 3, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {2, -10, 20, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 0}},
      {4, -10, 20, {1, 1, 1, 1, 1, 1, 0, 1, 0, 0, 0, 0, 1, 0}},
      {7, -10, 20, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    SliderTable t;
    InitSliderTable(&t, c.level);
    EXPECT_EQ(t.e[0].minimum, c.expMin) << c.level;
    EXPECT_EQ(t.e[0].maximum, c.expMax) << c.level;
    for (int i = 0; i < kImageSliderCount; ++i) EXPECT_EQ(t.e[i].enabled, c.enabled[i]) << c.level << " entry " << i;
  }
}

TEST(SliderTable, StartValuesIdsAndSteps) {
  SliderTable t;
  InitSliderTable(&t, 3);
  const int ids[kImageSliderCount] = {200, 210, 220, 230, 250, 260, 270, 600, 414, 414, 0, 0, 240, 0};
  const int resets[kImageSliderCount] = {0, 100, 245, 8, 110, 0, 0, 100, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < kImageSliderCount; ++i) {
    EXPECT_EQ(t.e[i].controlId, ids[i]) << i;
    EXPECT_EQ(t.e[i].current, resets[i]) << i;
    EXPECT_EQ(t.e[i].previous, resets[i]) << i;
  }
  // Entry 7 starts outside its own 5..25 range.
  EXPECT_EQ(t.e[7].minimum, 5);
  EXPECT_EQ(t.e[7].maximum, 25);
  EXPECT_EQ(t.e[1].lineStep, 17);
  EXPECT_EQ(t.e[1].pageStep, 34);
  EXPECT_EQ(t.e[12].pageStep, 1);
  EXPECT_EQ(SliderForControl(t, 220), 2);
  // Entries 8 and 9 share id 414, and the lookup gives the lower index. Entries 10, 11 and 13 hold
  // id 0, yet looking up 0 must find none of them.
  EXPECT_EQ(SliderForControl(t, 414), 8);
  EXPECT_EQ(SliderForControl(t, 0), -1);
  EXPECT_EQ(SliderForControl(t, 241), -1);
}

TEST(ScrollStep, EveryCode) {
  struct Case {
    int code, thumb, pos, expected;
  };
  // Range 50..500, line 17, page 34.
  const Case cases[] = {
      {kScrollLineUp, 0, 100, 83},     {kScrollLineUp, 0, 60, 50},
      {kScrollPageUp, 0, 70, 50},      {kScrollLineDown, 0, 100, 117},
      {kScrollLineDown, 0, 490, 500},  {kScrollPageDown, 0, 480, 500},
      {kScrollTop, 0, 300, 50},        {kScrollBottom, 0, 300, 500},
      {kScrollThumbTrack, 222, 300, 222}, {kScrollThumbPosition, -7, 300, 50},
      {kScrollEnd, 222, 300, 300},     {9, 222, 300, 300},
  };
  // Results are limited to the range: 60 - 17 = 43 becomes 50, and 480 + 34 = 514 becomes 500.
  // kScrollEnd and the unknown code 9 keep position 300 and ignore the thumb value 222.
  for (const Case& c : cases)
    EXPECT_EQ(ScrollStep(c.code, c.thumb, c.pos, 50, 500, 17, 34), c.expected) << c.code;
}

TEST(FormatSliderValue, SignedAndTenths) {
  char buf[16];
  FormatSliderValue(201, -7, buf, sizeof buf);
  EXPECT_STREQ(buf, "-7");
  FormatSliderValue(776, 15, buf, sizeof buf);
  EXPECT_STREQ(buf, " 1.5");
  // -5 / 10 is 0 in integer arithmetic and loses its sign, so the minus has to come from the value
  // itself.
  FormatSliderValue(776, -5, buf, sizeof buf);
  EXPECT_STREQ(buf, "-0.5");
}

TEST(ExposureHighlight, ConversionBothWaysWithLimits) {
  struct Case {
    float exposure;
    int highlight;  // expected from the exposure
  };
  // 255 x 2^(-0.05772 - E): 1.5 -> 86.62, 0 -> 244.99, -1 -> 490.0 (limited),
  // 2 -> 61.25, 3 -> 30.6 limited to 61.
  const Case toHighlight[] = {{1.5f, 87}, {0.0f, 245}, {-1.0f, 490}, {2.0f, 61}, {3.0f, 61},
                              {-2.0f, 490}};
  for (const Case& c : toHighlight) {
    ExposureLevels l;
    l.exposure = c.exposure;
    ConvertExposureHighlight(&l, kExposureToHighlight);
    EXPECT_EQ(l.highlight, c.highlight) << c.exposure;
  }
  struct Back {
    int highlight;
    float exposure;
  };
  // -0.05772 - log2(H / 255): 128 -> 0.9366, 61 -> 2.0 (limited), 490 -> -1.0 (limited).
  const Back toExposure[] = {{128, 0.93663f}, {61, 2.0f}, {490, -1.0f}, {600, -1.0f}};
  for (const Back& b : toExposure) {
    ExposureLevels l;
    l.highlight = b.highlight;
    ConvertExposureHighlight(&l, kHighlightToExposure);
    EXPECT_NEAR(l.exposure, b.exposure, 1e-4) << b.highlight;
  }
  ExposureLevels l;
  l.exposure = 1.0f;
  l.highlight = 100;
  // Direction 1 converts nothing, so both fields must stay. The pair does not match, so a
  // conversion would show: highlight near 122 or exposure near 1.29.
  ConvertExposureHighlight(&l, 1);
  EXPECT_EQ(l.highlight, 100);
  EXPECT_EQ(l.exposure, 1.0f);
}

TEST(ExposureHighlight, LinkedSliders) {
  SliderTable t;
  InitSliderTable(&t, 3);
  // Slider 0 counts in tenths, so 15 is exposure 1.5. The index passed names the source, which
  // keeps its value.
  t.e[0].current = 15;
  LinkExposureSliders(&t, 0);
  EXPECT_EQ(t.e[2].current, 87);
  EXPECT_EQ(t.e[0].current, 15);

  t.e[2].current = 245;
  LinkExposureSliders(&t, 2);
  EXPECT_EQ(t.e[0].current, 0);  // -0.0000039 truncates toward zero
  t.e[2].current = 61;
  LinkExposureSliders(&t, 2);
  EXPECT_EQ(t.e[0].current, 20);
  t.e[2].current = 490;
  LinkExposureSliders(&t, 2);
  EXPECT_EQ(t.e[0].current, -10);
  // 87 is what exposure 15 gave above, but the way back yields 14.937 tenths, cut to 14, so a
  // round trip can lose a step.
  t.e[2].current = 87;  // exposure 1.4937
  LinkExposureSliders(&t, 2);
  EXPECT_EQ(t.e[0].current, 14);
}

TEST(ToolsEnableRules, ByImageTypeAndLevel) {
  struct Case {
    int bits, bw, level;
    int e0, e123, e4, e12;
  };
  const Case cases[] = {
      {24, 2, 3, 1, 1, 0, 1}, {8, 2, 1, 1, 0, 0, 0}, {1, 0, 3, 0, 0, 1, 0},
      {1, 1, 3, 1, 1, 0, 1},  {1, 0, 1, 1, 0, 0, 0}, {1, 2, 2, 1, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SliderTable t;
    InitSliderTable(&t, c.level);
    // The rules run after InitSliderTable because they override its flags: level 2 enables entry
    // 4, and the 1/2/2 row expects it off. Among these rows, only 1 bit with bw 0 at level 3 swaps
    // entries 0 to 3 and 12 for entry 4.
    ApplyToolsEnableRules(&t, c.bits, c.bw, c.level);
    EXPECT_EQ(t.e[0].enabled, c.e0) << c.bits << "/" << c.bw << "/" << c.level;
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(t.e[i].enabled, c.e123) << c.bits << "/" << c.bw << "/" << c.level;
    EXPECT_EQ(t.e[4].enabled, c.e4) << c.bits << "/" << c.bw << "/" << c.level;
    EXPECT_EQ(t.e[12].enabled, c.e12) << c.bits << "/" << c.bw << "/" << c.level;
  }
}

TEST(TypedSliderValue, NumbersAreLimitedNonNumbersBeep) {
  SliderTable t;
  InitSliderTable(&t, 3);
  // Gamma 50..500, current 100.
  TypedSliderResult r = TypedToolsValue(t.e[1], true, 600);
  EXPECT_FALSE(r.beep);
  EXPECT_TRUE(r.changed);
  EXPECT_EQ(r.value, 500);
  EXPECT_EQ(r.shown, 500);
  // The 500 returned above was not stored in the table: current is still 100, so typing 100 counts
  // as no change.
  r = TypedToolsValue(t.e[1], true, 100);
  EXPECT_FALSE(r.changed);
  // Not a number: 0 lies outside 50..500, so the edit shows the value in force.
  r = TypedToolsValue(t.e[1], false, 0);
  EXPECT_TRUE(r.beep);
  EXPECT_FALSE(r.changed);
  EXPECT_EQ(r.value, 100);
  EXPECT_EQ(r.shown, 100);
  // Exposure -10..20 holds 0: the edit shows 0 while the value stays 7.
  t.e[0].current = 7;
  r = TypedToolsValue(t.e[0], false, 0);
  EXPECT_TRUE(r.beep);
  EXPECT_EQ(r.value, 7);
  EXPECT_EQ(r.shown, 0);
  // The Color Adjustment dialog always puts the value in force back.
  t.e[6].current = -40;
  r = TypedColorValue(t.e[6], false, 0);
  EXPECT_TRUE(r.beep);
  EXPECT_EQ(r.shown, -40);
  r = TypedColorValue(t.e[6], true, -300);
  EXPECT_EQ(r.value, -100);
  EXPECT_TRUE(r.changed);
}

}  // namespace
}  // namespace qv
