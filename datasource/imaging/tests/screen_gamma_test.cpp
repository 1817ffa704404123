/*
 * Checks that a gamma is recovered from a screen calibration file below the Windows directory,
 * with 1.0 as the result when the file is absent, too short or holds an unknown level. Most cases
 * build the file in memory and hand it over through a fake opener. The last test runs the stdio
 * opener on a real temporary file.
 */
#include "screen_gamma.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const char kWindows[] = "C:\\WINDOWS";
const char kPath[] = "C:\\WINDOWS\\twain\\calibrat\\screen.cal";

// A calibration file as the screen calibration writes it: names, the gamma
// curve three times, the identity matrix (835 bytes).
std::vector<uint8_t> CalibrationFile(double gamma) {
  // The two name fields take 16 + 33 = 49 bytes, so the curves start at offset 49 and the file is
  // 49 + 768 + 18 = 835 bytes long.
  std::vector<uint8_t> f(16 + 33, 0);
  std::memcpy(f.data(), "SCREEN", 6);
  std::memcpy(f.data() + 16, "Screen", 6);
  for (int curve = 0; curve < 3; ++curve)
    for (int i = 0; i < 256; ++i)
      f.push_back(static_cast<uint8_t>(std::floor(255.0 * std::pow(i / 255.0, 1.0 / gamma) + 0.5)));
  // Stored low byte first: 100 becomes the bytes 100, 0.
  const int16_t matrix[9] = {100, 0, 0, 0, 100, 0, 0, 0, 100};
  for (int16_t m : matrix) {
    f.push_back(static_cast<uint8_t>(m & 0xFF));
    f.push_back(static_cast<uint8_t>(m >> 8));
  }
  return f;
}

// The 21 positions are gamma 1.0 to 3.0 in steps of 0.1.
TEST(ScreenGamma, EveryCalibrationPositionReadsBack) {
  for (int position = 0; position <= 20; ++position) {
    qv::FakeFileOpener files;
    files.Put(kPath, CalibrationFile(1.0 + 0.1 * position));
    EXPECT_NEAR(qv::ScreenGamma(files, kWindows), 1.0 + 0.1 * position, 1e-5) << position;
  }
}

TEST(ScreenGamma, BlueMidGreyDecides) {
  struct Case {
    int blue128;
    float expected;
  };
  // 150 is position 3; 152 is no position's level.
  const Case cases[] = {{150, 1.3f}, {152, 1.0f}, {203, 3.0f}, {0, 1.0f}};
  for (const Case& c : cases) {
    std::vector<uint8_t> f = CalibrationFile(2.2);
    // Byte 689 is level 128 of the third curve. The rest of the file stays at gamma 2.2, so a
    // result of 1.3 can only come from this byte.
    f[49 + 2 * 256 + 128] = static_cast<uint8_t>(c.blue128);
    qv::FakeFileOpener files;
    files.Put(kPath, f);
    EXPECT_NEAR(qv::ScreenGamma(files, kWindows), c.expected, 1e-5) << c.blue128;
  }
}

TEST(ScreenGamma, MissingOrShortFileGivesOne) {
  qv::FakeFileOpener none;
  EXPECT_FLOAT_EQ(qv::ScreenGamma(none, kWindows), 1.0f);
  // The opener records the path even though the open fails, which pins down how the path is built.
  ASSERT_EQ(none.opened().size(), 1u);
  EXPECT_EQ(none.opened()[0], kPath);

  // The blue curve one byte short; and a file that ends in its names.
  std::vector<uint8_t> shortCurve = CalibrationFile(1.3);
  // At 816 bytes the deciding byte 689 is still present, yet the result must be 1.0: the whole
  // blue curve has to be readable.
  shortCurve.resize(49 + 3 * 256 - 1);
  std::vector<uint8_t> namesOnly = CalibrationFile(1.3);
  namesOnly.resize(40);
  for (const auto& bytes : {shortCurve, namesOnly}) {
    qv::FakeFileOpener files;
    files.Put(kPath, bytes);
    EXPECT_FLOAT_EQ(qv::ScreenGamma(files, kWindows), 1.0f) << bytes.size();
  }
  // Exactly the three curves without the matrix is enough.
  std::vector<uint8_t> noMatrix = CalibrationFile(1.3);
  noMatrix.resize(49 + 3 * 256);
  qv::FakeFileOpener files;
  files.Put(kPath, noMatrix);
  EXPECT_NEAR(qv::ScreenGamma(files, kWindows), 1.3f, 1e-5);
}

}  // namespace

namespace {

TEST(StdioFileOpener, SeeksAndReadsARealFile) {
  const std::string path = testing::TempDir() + "qv_stdio_file_test.bin";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
  std::fwrite(bytes, 1, sizeof bytes, f);
  std::fclose(f);

  qv::StdioFileOpener files;
  EXPECT_EQ(files.OpenForReading(path + ".missing"), nullptr);
  std::unique_ptr<qv::InputFile> file = files.OpenForReading(path);
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(file->Seek(4));
  uint8_t buf[4] = {};
  EXPECT_EQ(file->Read(buf, sizeof buf), 2u);  // short at the end
  EXPECT_EQ(buf[0], 5);
  EXPECT_EQ(buf[1], 6);
  // Releases the file before it is removed, since Windows may refuse to delete a file that is
  // still open.
  file.reset();
  std::remove(path.c_str());
}

}  // namespace
