/*
 * Checks how the calibration list is put together and how a level is read from a calibration file.
 * A fake file opener serves files built by CalFile, so no disk is touched. Built-in entries come
 * first in the table and extra files follow in listed order; levels are then looked up by display
 * name through that table.
 */
#include "calibration_table.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qv {
namespace {

const std::string kFolder = "C:\\WINDOWS\\TWAIN\\CALIBRAT";

// The display name starts at offset 16 and the 256-byte blocks at 49. Byte 128 of block b holds
// level + b, so a result tells which block was read: 148 gives 148, 149 and 150.
std::vector<uint8_t> CalFile(const char* name, int blocks, uint8_t level) {
  std::vector<uint8_t> f(49 + 256 * blocks, 0);
  std::memcpy(&f[16], name, std::strlen(name));
  for (int b = 0; b < blocks; ++b) f[49 + 256 * b + 128] = static_cast<uint8_t>(level + b);
  return f;
}

TEST(CalibrationTable, BuiltInsAndExtraFiles) {
  FakeFileOpener files;
  files.Put(kFolder + "\\MYPRINT.cal", CalFile("My Printer", 3, 100));
  files.Put(kFolder + "\\screen.cal", CalFile("Lower Screen", 3, 100));
  const std::vector<std::string> listed = {"SCREEN.cal", "MYPRINT.cal", "screen.cal",
                                           "MISSING.cal", "ABCDEFGHIJKLMN.cal"};
  // Counting gets no file opener and cannot notice that MISSING.cal is absent, so 10 exceeds the 8
  // entries built below.
  EXPECT_EQ(CountCalibrations(3, 6, listed), 6 + 4);
  EXPECT_EQ(CountCalibrations(1, 6, listed), 6);
  const std::vector<CalibrationEntry> t =
      BuildCalibrationTable(3, 6, kCalibrationDisplayNames, listed, kFolder, files);
  ASSERT_EQ(t.size(), 8u);  // the missing file and the long base name are left out
  EXPECT_STREQ(t[1].displayName, "Screen");
  EXPECT_STREQ(t[1].baseName, "SCREEN");
  EXPECT_STREQ(t[5].baseName, "LASER");
  EXPECT_STREQ(t[6].displayName, "My Printer");
  EXPECT_STREQ(t[6].baseName, "MYPRINT");
  EXPECT_STREQ(t[7].baseName, "screen");  // case-sensitive: not the built-in
  EXPECT_EQ(FindCalibration(t, "My Printer"), 6);
  // Index 0 is also a real entry, so the result alone does not tell an unknown name from the first
  // one.
  EXPECT_EQ(FindCalibration(t, "Nobody"), 0);
}

TEST(CalibrationTable, BelowLevelTwoOrFewBuiltIns) {
  FakeFileOpener files;
  const std::vector<std::string> none;
  std::vector<CalibrationEntry> t =
      BuildCalibrationTable(1, 4, kCalibrationDisplayNames, {"X.cal"}, kFolder, files);
  ASSERT_EQ(t.size(), 4u);
  EXPECT_STREQ(t[3].displayName, "Thermal Printer");
  EXPECT_STREQ(t[3].baseName, "");  // display names only
  // A built-in count beyond the six entries is limited.
  t = BuildCalibrationTable(3, 40, kCalibrationDisplayNames, none, kFolder, files);
  EXPECT_EQ(t.size(), 6u);
  t = BuildCalibrationTable(3, -2, kCalibrationDisplayNames, none, kFolder, files);
  EXPECT_EQ(t.size(), 0u);
}

TEST(CalibrationLevel, ByteOneTwentyEightOfEachCompleteBlock) {
  FakeFileOpener files;
  const std::vector<CalibrationEntry> t =
      BuildCalibrationTable(3, 6, kCalibrationDisplayNames, {}, kFolder, files);
  // 99 is no expected result, so the 0 below proves that a failed read writes the level too.
  uint8_t level = 99;
  // Missing file: failure, level 0.
  EXPECT_EQ(ReadCalibrationLevel(t, "Screen", kFolder, files, &level), 1);
  EXPECT_EQ(level, 0);
  files.Put(kFolder + "\\SCREEN.cal", CalFile("", 3, 148));
  EXPECT_EQ(ReadCalibrationLevel(t, "Screen", kFolder, files, &level), 0);
  EXPECT_EQ(level, 150);  // the third (blue) block
  // Two complete blocks: failure, the second block's byte kept.
  files.Put(kFolder + "\\SCREEN.cal", CalFile("", 2, 148));
  EXPECT_EQ(ReadCalibrationLevel(t, "Screen", kFolder, files, &level), 1);
  EXPECT_EQ(level, 149);
  // An unknown name reads the first entry's file.
  files.Put(kFolder + "\\GENERAL.cal", CalFile("", 3, 10));
  EXPECT_EQ(ReadCalibrationLevel(t, "Nobody", kFolder, files, &level), 0);
  EXPECT_EQ(level, 12);
  // An empty table has no first entry to fall back on, so the read fails.
  EXPECT_EQ(ReadCalibrationLevel({}, "Screen", kFolder, files, &level), 1);
}

}  // namespace
}  // namespace qv
