/*
 * Checks qv::AutoToneTables end to end: a small bitmap and a request go in, three 256-entry tables
 * come out, and these are compared with the same formulas worked in double precision. The fixture
 * supplies fakes for global memory, INI settings and files, stores packed bitmaps as memory
 * handles and builds the requests. Successful runs are held against ReferenceEntry, fed with
 * analysis values worked out for each image. Refused runs must return 0, change no table entry and
 * leave no block locked. All runs share the one tables_ buffer, so a test that compares two runs
 * copies the first result aside.
 */
#include "auto_tone_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ini_store.h"
#include "test_support.h"

namespace {

using qv_test::Dib;

// The tone-table formulas in double precision: the entry of level i of
// channel c before any post-fit curve.
struct Inputs {
  double slopeInv[3] = {1, 1, 1}, offset[3] = {0, 0, 0}, balance[3] = {0, 0, 0};
  double gamma = 1.0;
  int h = 245, s = 8, strength = 0;
};

int ReferenceEntry(const Inputs& in, int c, int i) {
  // log2(0) is minus infinity, so level 0 is set to its limit directly: 0 for a rising curve, 255
  // for a falling one.
  if (i == 0) return in.slopeInv[c] < 0 ? 255 : 0;
  const double g = in.gamma;
  // With slope 1 and no offset the exponent at level h becomes -0.057717, and 255 * 2^-0.057717 is
  // about 245, so the highlight lands near 245 whatever the gamma.
  const double bh = -0.057717 - std::log2(in.h / 255.0) / g;
  const double cc = in.s == 0 ? 0.0 : 0.5 + 255.0 * std::pow(2.0, std::log2(in.s / 255.0) / g + bh);
  const double e = 237.0 / (245.0 - cc), f = 8.0 - cc * e;
  const double hc = in.offset[c] - in.strength * in.balance[c] * 0.01;
  double y = e * (0.5 + 255.0 * std::pow(2.0, (std::log2(i / 255.0) / in.slopeInv[c] + hc) / g + bh)) + f;
  y = std::fmin(std::fmax(y, 0.0), 255.0);
  // Adding 0.45 before truncating rounds up only from a fraction of 0.55: 10.5 gives 10 and 10.6
  // gives 11.
  return static_cast<int>(y + 0.45);
}

// The record's tables are blue, green, red.
const int kRecordTableOfChannel[3] = {2, 1, 0};

// Within 1 everywhere (single against double precision), and exact but for
// the few entries that lie next to a rounding boundary.
void ExpectTables(const uint8_t tables[3][256], const Inputs& in) {
  int inexact = 0;
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i) {
      const int ref = ReferenceEntry(in, c, i);
      // A failed ASSERT leaves only this helper, not the calling test, which goes on with its next
      // statement.
      ASSERT_NEAR(tables[kRecordTableOfChannel[c]][i], ref, 1)
          << "channel " << c << " level " << i;
      inexact += tables[kRecordTableOfChannel[c]][i] != ref;
    }
  EXPECT_LE(inexact, 4);
}

// The value is whole + frac / 65536, so Fix(1, 19661) is 1.3 and Fix(1, 32768) is 1.5.
TW_FIX32 Fix(int whole, int frac) {
  TW_FIX32 f;
  f.Whole = static_cast<TW_INT16>(whole);
  f.Frac = static_cast<TW_UINT16>(frac);
  return f;
}

class AutoToneTablesTest : public testing::Test {
 protected:
  void SetUp() override {
    sources_.memory = &memory_;
    sources_.ini = &ini_;
    sources_.files = &files_;
    sources_.windowsFolder = "C:\\WINDOWS";
    // A known fill lets a test see whether a refused run touched the tables.
    std::memset(tables_, 0x5A, sizeof tables_);
  }

  TW_HANDLE Store(const std::vector<uint8_t>& bytes) {
    const qv::MemHandle h = memory_.Alloc(bytes.size());
    std::memcpy(memory_.Lock(h), bytes.data(), bytes.size());
    // Unlocked again so that the count starts at 0 and AllLocksReleased sees only locks the tested
    // code left behind.
    memory_.Unlock(h);
    handles_.push_back(h);
    return reinterpret_cast<TW_HANDLE>(h);
  }

  qv::AutoToneRequest Request(TW_HANDLE image, int mode, int displayBasis, TW_FIX32 screen,
                              int strength, int left = 0, int top = 0, int right = 1000,
                              int bottom = 1000) {
    qv::AutoToneRequest r;
    r.image = image;
    r.left = static_cast<TW_INT16>(left);
    r.top = static_cast<TW_INT16>(top);
    r.right = static_cast<TW_INT16>(right);
    r.bottom = static_cast<TW_INT16>(bottom);
    r.mode = static_cast<TW_INT16>(mode);
    r.displayBasis = static_cast<TW_INT16>(displayBasis);
    r.screenGamma = screen;
    r.strength = static_cast<TW_INT16>(strength);
    return r;
  }

  int Run(const qv::AutoToneRequest* r) { return qv::AutoToneTables(r, sources_, tables_); }

  bool AllLocksReleased() const {
    for (qv::MemHandle h : handles_)
      if (memory_.LockCount(h) != 0) return false;
    return true;
  }

  // Shadow 10, green median 76, highlight 220 with red 240 and blue 200.
  static Dib BalancedImage() {
    Dib dib(2, 2, {76, 76, 76});
    dib.Set(0, 0, {10, 10, 10});
    dib.Set(1, 1, {240, 220, 200});
    return dib;
  }
  static Inputs BalancedInputs(double screen, int strength) {
    Inputs in;
    in.h = 220;
    in.s = 10;
    in.gamma = (1.0 / 0.544) * screen / 1.8;  // worked out in the analysis tests
    // Green is the reference and keeps 0; red gets 3.3219 * ln(240/220) = 0.289 and blue -0.317.
    // At strength 50 half of that is subtracted, so red shifts by -0.145 and blue by +0.158 before
    // the gamma.
    in.balance[0] = 3.321928095 * std::log(240.0 / 220.0);
    in.balance[2] = 3.321928095 * std::log(200.0 / 220.0);
    in.strength = strength;
    return in;
  }

  qv::FakeGlobalMemory memory_;
  qv::FakeIniStore ini_;
  qv::FakeFileOpener files_;
  qv::AutoToneSources sources_;
  std::vector<qv::MemHandle> handles_;
  uint8_t tables_[3][256];
};

TEST_F(AutoToneTablesTest, PositiveWithBalanceInTheRecordsOrder) {
  const qv::AutoToneRequest r =
      Request(Store(BalancedImage().Packed()), 0, 1, Fix(1, 19661), 50);
  ASSERT_EQ(Run(&r), 1);
  ExpectTables(tables_, BalancedInputs(1.0 + 19661 / 65536.0, 50));
  EXPECT_EQ(tables_[0][0], 0);
  EXPECT_TRUE(AllLocksReleased());
  // Red is pulled down and blue up against green.
  EXPECT_LT(tables_[2][128], tables_[1][128]);
  EXPECT_GT(tables_[0][128], tables_[1][128]);
}

TEST_F(AutoToneTablesTest, NegativeInvertsAndPassesThroughThePostFitCurve) {
  ini_.Set("FIT2", "POSTFIT2POINT2", "170");
  Dib dib(2, 1, {40, 40, 40});
  dib.Set(1, 0, {120, 120, 120});
  const qv::AutoToneRequest r = Request(Store(dib.Packed()), 1, 0, Fix(1, 0), 100);
  ASSERT_EQ(Run(&r), 1);

  Inputs in;
  const double t = std::log2(120.0 / 255.0), b = std::log2(40.0 / 255.0);
  // The line falls: level 120 maps to -4.672 and level 40 to -0.017 on the log2 scale. The slope
  // is -4.655 / log2(3), about -2.94, so brighter film levels come out darker.
  const double slope = (-4.672 + 0.017) / (t - b);
  for (int c = 0; c < 3; ++c) {
    in.slopeInv[c] = 1.0 / slope;
    in.offset[c] = -4.672 - slope * t;
  }
  in.gamma = 2.0;
  const std::vector<double> x = {8, 64, 128, 192, 245}, y = {8, 83, 170, 207, 245};
  auto curve = [&](int level) {
    // The callers pass ref - 1 and ref + 1, which can reach -1 and 256 at the ends.
    level = level < 0 ? 0 : level > 255 ? 255 : level;
    const double v = qv_test::NaturalSpline(x, y, level);
    return static_cast<int>(std::fmin(std::fmax(v, 0.0), 255.0) + 0.5);
  };
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(tables_[c][0], curve(255));  // 255 before the curve: inverted
    for (int i = 0; i < 256; ++i) {
      const int ref = ReferenceEntry(in, c, i);
      // One level of rounding before the curve may move the result by the
      // curve's step there.
      const int lo = std::min(curve(ref - 1), curve(ref + 1));
      const int hi = std::max(curve(ref - 1), curve(ref + 1));
      ASSERT_GE(tables_[c][i], lo) << "level " << i;
      ASSERT_LE(tables_[c][i], hi) << "level " << i;
      if (i > 0) {
        ASSERT_LE(tables_[c][i], tables_[c][i - 1]);
      }
    }
  }
}

TEST_F(AutoToneTablesTest, ClampsStrengthGammaAndHighlight) {
  const TW_HANDLE image = Store(BalancedImage().Packed());
  // Strength 150 acts as 100.
  uint8_t at100[3][256];
  const qv::AutoToneRequest r100 = Request(image, 0, 1, Fix(1, 0), 100);
  ASSERT_EQ(Run(&r100), 1);
  std::memcpy(at100, tables_, sizeof at100);
  const qv::AutoToneRequest r150 = Request(image, 0, 1, Fix(1, 0), 150);
  ASSERT_EQ(Run(&r150), 1);
  EXPECT_EQ(std::memcmp(at100, tables_, sizeof at100), 0);
  ExpectTables(tables_, BalancedInputs(1.0, 100));

  // Screen gamma 9 makes the gamma 9.19, used as 5.0.
  const qv::AutoToneRequest steep = Request(image, 0, 1, Fix(9, 0), 0);
  ASSERT_EQ(Run(&steep), 1);
  Inputs five = BalancedInputs(9.0, 0);
  five.gamma = 5.0;
  ExpectTables(tables_, five);

  // An empty region: highlight 25 is used as 61, shadow 0, gamma 2.
  const qv::AutoToneRequest empty = Request(image, 2, 0, Fix(1, 0), 0, 1, 1, 0, 0);
  ASSERT_EQ(Run(&empty), 1);
  Inputs low;
  low.h = 61;
  low.s = 0;
  low.gamma = 2.0;
  ExpectTables(tables_, low);
}

TEST_F(AutoToneTablesTest, ZeroScreenGammaComesFromTheCalibrationFile) {
  // Blue curve entry 128 = 161: position 5, gamma 1.5.
  std::vector<uint8_t> cal(835, 0);
  // The third curve starts at 49 + 2 * 256 = 561, so its entry 128 is byte 689; 161 is 255 *
  // (128/255)^(1/1.5) rounded.
  cal[49 + 2 * 256 + 128] = 161;
  files_.Put("C:\\WINDOWS\\twain\\calibrat\\screen.cal", cal);
  const TW_HANDLE image = Store(BalancedImage().Packed());
  const qv::AutoToneRequest fromFile = Request(image, 0, 0, Fix(0, 0), 30);
  ASSERT_EQ(Run(&fromFile), 1);
  uint8_t saved[3][256];
  std::memcpy(saved, tables_, sizeof saved);
  const qv::AutoToneRequest given = Request(image, 0, 0, Fix(1, 32768), 30);
  ASSERT_EQ(Run(&given), 1);
  EXPECT_EQ(std::memcmp(saved, tables_, sizeof saved), 0);
  // Still one opened file after both runs: a gamma given in the request needs no calibration file.
  ASSERT_EQ(files_.opened().size(), 1u);
}

TEST_F(AutoToneTablesTest, RefusesAndLeavesTheTables) {
  const std::vector<uint8_t> good = BalancedImage().Packed();
  std::vector<uint8_t> grey = BalancedImage().Packed(8);
  std::vector<uint8_t> truncated = good;
  // Two pixels take 6 bytes, padded to 8, so the bitmap needs 40 + 16 = 56 bytes and only 51
  // remain.
  truncated.resize(40 + 8 + 3);  // the header promises two rows of 8 bytes
  std::vector<uint8_t> topDown = good;
  Dib::Put32(topDown, 8, static_cast<uint32_t>(-2));
  std::vector<uint8_t> noWidth = good;
  Dib::Put32(noWidth, 4, 0);
  std::vector<uint8_t> hugeWidth = good;  // three times it overflows an int
  // Wrapped to 32 bits the product is 0x5A5A5A59, still positive, so a sign check on it would not
  // catch this width.
  Dib::Put32(hugeWidth, 4, 0x73737373);
  std::vector<uint8_t> headerOnly(good.begin(), good.begin() + 30);
  struct Case {
    const char* what;
    TW_HANDLE image;
    int mode;
  };
  // 0x777 can never match, as the fake's handles start at 0x1000. The two mode cases use a good
  // image, so only the mode can cause the refusal.
  const Case cases[] = {
      {"no image", nullptr, 0},
      {"a handle never allocated", reinterpret_cast<TW_HANDLE>(uintptr_t{0x777}), 0},
      {"8 bits per pixel", Store(grey), 0},
      {"rows beyond the block", Store(truncated), 0},
      {"top-down", Store(topDown), 0},
      {"no width", Store(noWidth), 0},
      {"a width near the int limit", Store(hugeWidth), 0},
      {"shorter than its header", Store(headerOnly), 0},
      {"mode 3", Store(good), 3},
      {"mode -1", Store(good), -1},
  };
  uint8_t before[3][256];
  std::memcpy(before, tables_, sizeof before);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const qv::AutoToneRequest r = Request(c.image, c.mode, 0, Fix(1, 0), 0);
    EXPECT_EQ(Run(&r), 0);
    EXPECT_EQ(std::memcmp(before, tables_, sizeof before), 0);
  }
  EXPECT_EQ(Run(nullptr), 0);
  // Refusals found after the block was locked must unlock it as well.
  EXPECT_TRUE(AllLocksReleased());
}

}  // namespace
