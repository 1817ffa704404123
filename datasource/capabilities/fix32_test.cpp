/*
 * The tests pin the fixed-point conversions to exact bit patterns. Hundredths are checked in each
 * direction with separate tables, since the two directions round differently: one truncates the
 * fraction, the other rounds to nearest. Float and container-item conversions follow, with
 * negative and saturating values.
 */
#include "fix32.h"

#include <gtest/gtest.h>

namespace {

struct HundredthsCase {
  int32_t hundredths;
  int16_t whole;
  uint16_t frac;
};

// Frac = remainder x 65535 / 100, worked out by hand.
TEST(Fix32, FromHundredths) {
  // For -150 the division gives -1 and -50, which the floor step turns into -2 and 50; 50 x 65535
  // / 100 then truncates to 32767.
  const HundredthsCase cases[] = {
      {0, 0, 0},      {50, 0, 32767},  {220, 2, 13107},  {850, 8, 32767},
      {1170, 11, 45874}, {-150, -2, 32767}, {-1000, -10, 0},
  };
  for (const auto& c : cases) {
    TW_FIX32 f = qv::Fix32FromHundredths(c.hundredths);
    EXPECT_EQ(f.Whole, c.whole) << c.hundredths;
    EXPECT_EQ(f.Frac, c.frac) << c.hundredths;
  }
}

TEST(Fix32, ToHundredthsRoundsToNearest) {
  // The last two rows straddle the rounding limit: 32800 + 32767 just reaches 65535 and gives 1,
  // while 32700 + 32767 falls short and gives 0.
  const HundredthsCase cases[] = {
      {50, 0, 32767},    // (3276700 + 32767) / 65535 = 50.49
      {220, 2, 13107},   // 200 + 20.5 truncated
      {180, 1, 52429},   // 100 + 80.5 truncated
      {850, 8, 32768},
      {-150, -2, 32768},
      {1, 0, 328},       // 0.005 rounds up to a hundredth
      {0, 0, 327},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qv::Fix32ToHundredths({c.whole, c.frac}), c.hundredths)
        << c.whole << "," << c.frac;
  }
}

TEST(Fix32, FloatConversions) {
  TW_FIX32 f = qv::Fix32FromFloat(2.2f);  // 144179.2 + 0.5 -> 0x00023333
  EXPECT_EQ(f.Whole, 2);
  EXPECT_EQ(f.Frac, 0x3333);
  f = qv::Fix32FromFloat(-1.5f);  // -98304.5 truncated -> 0xFFFE8000
  EXPECT_EQ(f.Whole, -2);
  EXPECT_EQ(f.Frac, 0x8000);
  EXPECT_FLOAT_EQ(qv::Fix32ToFloat({1, 0x8000}), 1.5f);
  EXPECT_FLOAT_EQ(qv::Fix32ToFloat({-2, 0x8000}), -1.5f);
  f = qv::Fix32FromFloat(1e9f);  // saturates instead of overflowing
  EXPECT_EQ(f.Whole, 0x7FFF);
  EXPECT_EQ(f.Frac, 0xFFFF);
}

TEST(Fix32, ItemCarriesWholeInTheLowHalf) {
  // -1000 is 0xFC18 in 16 bits; its sign must not spill into the Frac half.
  EXPECT_EQ(qv::Fix32ToItem({-1000, 0}), 0x0000FC18u);
  EXPECT_EQ(qv::Fix32ToItem({2, 13107}), 0x33330002u);
  TW_FIX32 f = qv::Fix32FromItem(0x80000001u);
  EXPECT_EQ(f.Whole, 1);
  EXPECT_EQ(f.Frac, 0x8000);
}

}  // namespace
