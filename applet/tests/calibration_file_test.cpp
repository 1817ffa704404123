/*
 * Holds the calibration format to fixed byte positions, then checks that encoding and decoding
 * undo each other. The offsets are tested apart from the round trip because a field misplaced
 * alike in both directions would still come back intact. The decoder is also given a short length,
 * a null buffer and names that fill their fields.
 */
#include "calibration_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace qv::cpl {
namespace {

// Offsets and values worked out by hand: names at 0 and 16, the curves at
// 49, 305 and 561, the matrix at 817.
TEST(CalibrationFile, ScreenFileAtGamma22HasTheHandWorkedBytes) {
  const auto b = EncodeCalibration(ScreenCalibration(2.2, "Screen"));
  ASSERT_EQ(b.size(), 835u);
  EXPECT_EQ(std::memcmp(b.data(), "SCREEN\0\0\0\0\0\0\0\0\0\0", 16), 0);
  EXPECT_EQ(std::memcmp(b.data() + 16, "Screen", 7), 0);
  // The display name field runs from 16 to 48, 33 bytes, so all that follows the six letters must
  // be zero.
  for (size_t i = 22; i < 49; ++i) EXPECT_EQ(b[i], 0) << i;
  // 255 x (1/255)^(1/2.2) = 20.5; 255 x (64/255)^(1/2.2) = 136.0; 128: 186.4.
  for (size_t curve : {49u, 305u, 561u}) {
    EXPECT_EQ(b[curve + 0], 0);
    // Rounded to nearest: 20.5 here is 20.54 before shortening, and cutting off the fraction would
    // give 20.
    EXPECT_EQ(b[curve + 1], 21);
    EXPECT_EQ(b[curve + 64], 136);
    EXPECT_EQ(b[curve + 128], 186);
    EXPECT_EQ(b[curve + 255], 255);
  }
  // Nine 16-bit values, low byte first, with 100 on the diagonal; 817 + 18 gives the 835 bytes of
  // the file.
  const uint8_t matrix[18] = {100, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 100, 0};
  EXPECT_EQ(std::memcmp(b.data() + 817, matrix, 18), 0);
}

TEST(CalibrationFile, CurvesAtTheEndsOfTheSlider) {
  const auto identity = GammaCurve(1.0);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(identity[i], i);
  EXPECT_EQ(GammaCurve(3.0)[128], 203);  // 255 x 0.50196^(1/3) = 202.7
}

TEST(CalibrationFile, RoundTripKeepsEveryField) {
  CalibrationFile f;
  // Copied without the ending zero, so the string comparisons below need the rest of each field to
  // be zero already.
  std::memcpy(f.baseName, "PRINTER1", 8);
  std::memcpy(f.displayName, "Some printer", 12);
  for (int i = 0; i < 256; ++i) {
    // Three different curves, so that swapped colours show; the blue one wraps at 256, as in 37 x
    // 7 = 259, stored as 3.
    f.red[i] = uint8_t(i ^ 0x5A);
    f.green[i] = uint8_t(255 - i);
    f.blue[i] = uint8_t(i * 7);
  }
  f.matrix = {120, -10, -10, -2, 104, -2, 0, -300, 400};
  const auto b = EncodeCalibration(f);
  // -300 = 0xFED4, little-endian at 817 + 2 x 7.
  EXPECT_EQ(b[831], 0xD4);
  EXPECT_EQ(b[832], 0xFE);
  CalibrationFile back;
  ASSERT_TRUE(DecodeCalibration(b.data(), b.size(), &back));
  EXPECT_STREQ(back.baseName, "PRINTER1");
  EXPECT_STREQ(back.displayName, "Some printer");
  EXPECT_EQ(back.red, f.red);
  EXPECT_EQ(back.green, f.green);
  EXPECT_EQ(back.blue, f.blue);
  EXPECT_EQ(back.matrix, f.matrix);
}

TEST(CalibrationFile, ShortOrCorruptFiles) {
  std::vector<uint8_t> bytes(835, 'A');  // names without their zero
  CalibrationFile f;
  EXPECT_FALSE(DecodeCalibration(bytes.data(), 834, &f));
  EXPECT_FALSE(DecodeCalibration(nullptr, 835, &f));
  ASSERT_TRUE(DecodeCalibration(bytes.data(), bytes.size(), &f));
  // Decoding ends each name inside its own field: 16 bytes leave 15 characters, 33 leave 32.
  EXPECT_EQ(std::strlen(f.baseName), 15u);
  EXPECT_EQ(std::strlen(f.displayName), 32u);
  EXPECT_EQ(f.matrix[0], 0x4141);
}

TEST(CalibrationFile, LongDisplayNameIsCutToItsField) {
  const CalibrationFile f = ScreenCalibration(1.0, std::string(50, 'x'));
  const auto b = EncodeCalibration(f);
  EXPECT_EQ(b[16 + 31], 'x');
  EXPECT_EQ(b[16 + 32], 0);
  EXPECT_EQ(b[49], 0);  // the red curve starts where it should
}

}  // namespace
}  // namespace qv::cpl
