// The scan-line converters on hand-made lines, each written into a row
// with guard bytes around it.
#include <gtest/gtest.h>

#include <vector>

#include "line_converters.h"

namespace qv::dm::test {
namespace {

// Feeds short hand-made scan lines to the black-and-white, grey and colour converters and compares
// the finished row byte by byte. The output goes into a GuardedRow, whose buffer starts out full
// of this guard value, so GuardsIntact can tell when a converter has written outside its row.
constexpr uint8_t kGuard = 0xA5;

// A row of `size` bytes with guard bytes on both sides.
struct GuardedRow {
  // Eight guard bytes stand on each side: a size of 5 gives 21 bytes, with the row at indexes 8 to
  // 12.
  explicit GuardedRow(size_t size) : bytes(size + 16, kGuard), size(size) {}
  uint8_t* row() { return bytes.data() + 8; }
  std::vector<uint8_t> Row() const { return {bytes.begin() + 8, bytes.begin() + 8 + size}; }
  bool GuardsIntact(size_t written) const {
    for (size_t i = 0; i < bytes.size(); ++i)
      if ((i < 8 || i >= 8 + written) && bytes[i] != kGuard) return false;
    return true;
  }
  std::vector<uint8_t> bytes;
  size_t size;
};

TEST(LineConverters, BlackWhiteInvertAndPad) {
  const uint8_t line[3] = {0x00, 0xFF, 0x0F};
  GuardedRow r(5);
  // The pad of 9 comes on top of the 3 line bytes and fills two more. Both repeat the last
  // converted byte: 0x0F inverts to 0xF0, so the row ends in three 0xF0.
  ConvertBlackWhite(line, 3, r.row(), 9, true);
  EXPECT_EQ(r.Row(), (std::vector<uint8_t>{0xFF, 0x00, 0xF0, 0xF0, 0xF0}));
  EXPECT_TRUE(r.GuardsIntact(5));

  GuardedRow plain(3);
  ConvertBlackWhite(line, 3, plain.row(), 0, false);
  EXPECT_EQ(plain.Row(), (std::vector<uint8_t>{0x00, 0xFF, 0x0F}));
  EXPECT_TRUE(plain.GuardsIntact(3));
}

TEST(LineConverters, BlackWhite1001PixelsUse126Bytes) {
  std::vector<uint8_t> line(126);
  for (size_t i = 0; i < line.size(); ++i) line[i] = static_cast<uint8_t>(i * 7);
  GuardedRow r(126);
  ConvertBlackWhite(line.data(), 126, r.row(), 0, false);
  EXPECT_EQ(r.Row(), line);
  EXPECT_TRUE(r.GuardsIntact(126));
}

TEST(LineConverters, PreviewGreyTable) {
  const uint8_t in[] = {0, 10, 11, 21, 22, 252, 253, 254, 255};
  // Doubling the 22 multiples of 10 from 10 to 220 puts the output 22 behind the input, so 252
  // gives 230. The last step skips 233, and 255 gives 234.
  const uint8_t out[] = {0, 10, 10, 20, 20, 230, 231, 232, 234};
  GuardedRow r(9);
  ConvertGrey(in, 9, r.row(), 0, true);
  EXPECT_EQ(r.Row(), std::vector<uint8_t>(out, out + 9));
  // Every multiple of 10 from 10 to 220 occurs twice.
  for (int m = 10; m <= 220; m += 10) {
    int n = 0;
    for (int k = 0; k < 256; ++k) n += PreviewGrey(uint8_t(k)) == m;
    EXPECT_EQ(n, 2) << m;
  }
}

TEST(LineConverters, GreyPadRepeatsThe96thPixel) {
  std::vector<uint8_t> line(100);
  // Each value is its pixel's position counted from 1, so a pad of 96 names the pixel it came
  // from.
  for (int i = 0; i < 100; ++i) line[i] = static_cast<uint8_t>(i + 1);
  GuardedRow r(100);
  ConvertGrey(line.data(), 100, r.row(), 4, false);
  std::vector<uint8_t> expected(line.begin(), line.begin() + 96);
  expected.insert(expected.end(), 4, 96);
  EXPECT_EQ(r.Row(), expected);
  EXPECT_TRUE(r.GuardsIntact(100));
}

TEST(LineConverters, ColourCopiesAndRepeatsTheLastPixel) {
  const uint8_t line[] = {1, 2, 3, 4, 5, 6, 99, 99, 99};
  GuardedRow r(12);
  // Here the width of 4 includes the pad of 2: two pixels are copied, then 4, 5, 6 is repeated
  // twice. The 99s must not reach the row.
  ConvertColour(line, 4, r.row(), 2);
  EXPECT_EQ(r.Row(), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 4, 5, 6, 4, 5, 6}));
  EXPECT_TRUE(r.GuardsIntact(12));
}

}  // namespace
}  // namespace qv::dm::test
