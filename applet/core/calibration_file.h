// CalibrationFile: the 835-byte format of the output-device calibration
// files (*.cal), SCREEN.CAL among them. Encoded and decoded field by field;
// the matrix is little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace qv::cpl {

constexpr size_t kCalBaseNameSize = 16;
constexpr size_t kCalDisplayNameSize = 33;
constexpr size_t kCalCurveSize = 256;
constexpr size_t kCalMatrixEntries = 9;

constexpr size_t kCalBaseNameOffset = 0;
constexpr size_t kCalDisplayNameOffset = 16;
constexpr size_t kCalRedOffset = 49;
constexpr size_t kCalGreenOffset = 305;
constexpr size_t kCalBlueOffset = 561;
constexpr size_t kCalMatrixOffset = 817;
constexpr size_t kCalFileSize = 835;

static_assert(kCalDisplayNameOffset == kCalBaseNameOffset + kCalBaseNameSize, "layout");
static_assert(kCalRedOffset == kCalDisplayNameOffset + kCalDisplayNameSize, "layout");
static_assert(kCalGreenOffset == kCalRedOffset + kCalCurveSize, "layout");
static_assert(kCalBlueOffset == kCalGreenOffset + kCalCurveSize, "layout");
static_assert(kCalMatrixOffset == kCalBlueOffset + kCalCurveSize, "layout");
static_assert(kCalFileSize == kCalMatrixOffset + 2 * kCalMatrixEntries, "layout");

struct CalibrationFile {
  char baseName[kCalBaseNameSize] = {};        // zero-padded
  char displayName[kCalDisplayNameSize] = {};  // zero-padded
  std::array<uint8_t, kCalCurveSize> red{}, green{}, blue{};
  std::array<int16_t, kCalMatrixEntries> matrix{};  // percent, row by row
};

// One field of the file: where it lies and how long it is, in the order the
// file is written.
struct CalField {
  size_t offset;
  size_t size;
};
constexpr CalField kCalFields[] = {
    {kCalBaseNameOffset, kCalBaseNameSize}, {kCalDisplayNameOffset, kCalDisplayNameSize},
    {kCalRedOffset, kCalCurveSize},         {kCalGreenOffset, kCalCurveSize},
    {kCalBlueOffset, kCalCurveSize},        {kCalMatrixOffset, 2 * kCalMatrixEntries}};

std::array<uint8_t, kCalFileSize> EncodeCalibration(const CalibrationFile& file);
// False when fewer than kCalFileSize bytes are given; the names are cut to
// their fields and always end in a zero.
bool DecodeCalibration(const uint8_t* bytes, size_t size, CalibrationFile* out);

// Entry i = floor(255 x (i / 255)^(1 / gamma) + 0.5); gamma <= 0 gives the
// identity.
std::array<uint8_t, kCalCurveSize> GammaCurve(double gamma);

// The screen's file: base name "SCREEN", the given display name (cut to 32
// characters), the gamma curve on all three channels, the identity matrix.
CalibrationFile ScreenCalibration(double gamma, const std::string& displayName);

}  // namespace qv::cpl
