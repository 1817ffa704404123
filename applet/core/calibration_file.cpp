/*
 * Converts a calibration record to and from its fixed-size byte image and builds the screen's own
 * record. ScreenCalibration fills a record from a gamma and a name, and EncodeCalibration turns
 * such a record into bytes; DecodeCalibration goes the other way. Both directions take their
 * positions from the same offset constants, and nothing here keeps state between calls.
 */
#include "calibration_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qv::cpl {
namespace {

// Clearing first pads the field with zeros, and the copy stops one byte early so that the last
// byte stays zero. The size must be at least 1, since size - 1 would wrap at 0.
void CopyName(char* field, size_t size, const std::string& text) {
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

}  // namespace

std::array<uint8_t, kCalFileSize> EncodeCalibration(const CalibrationFile& f) {
  std::array<uint8_t, kCalFileSize> b{};
  std::memcpy(&b[kCalBaseNameOffset], f.baseName, kCalBaseNameSize);
  std::memcpy(&b[kCalDisplayNameOffset], f.displayName, kCalDisplayNameSize);
  std::copy(f.red.begin(), f.red.end(), b.begin() + kCalRedOffset);
  std::copy(f.green.begin(), f.green.end(), b.begin() + kCalGreenOffset);
  std::copy(f.blue.begin(), f.blue.end(), b.begin() + kCalBlueOffset);
  for (size_t i = 0; i < kCalMatrixEntries; ++i) {
    // The unsigned copy keeps the bits of a negative entry: -2 becomes 0xFFFE and is written as FE
    // FF.
    const uint16_t v = static_cast<uint16_t>(f.matrix[i]);
    b[kCalMatrixOffset + 2 * i] = static_cast<uint8_t>(v & 0xFF);
    b[kCalMatrixOffset + 2 * i + 1] = static_cast<uint8_t>(v >> 8);
  }
  return b;
}

bool DecodeCalibration(const uint8_t* b, size_t size, CalibrationFile* out) {
  if (b == nullptr || size < kCalFileSize) return false;
  CalibrationFile f;
  std::memcpy(f.baseName, b + kCalBaseNameOffset, kCalBaseNameSize);
  f.baseName[kCalBaseNameSize - 1] = 0;
  std::memcpy(f.displayName, b + kCalDisplayNameOffset, kCalDisplayNameSize);
  f.displayName[kCalDisplayNameSize - 1] = 0;
  std::copy(b + kCalRedOffset, b + kCalRedOffset + kCalCurveSize, f.red.begin());
  std::copy(b + kCalGreenOffset, b + kCalGreenOffset + kCalCurveSize, f.green.begin());
  std::copy(b + kCalBlueOffset, b + kCalBlueOffset + kCalCurveSize, f.blue.begin());
  for (size_t i = 0; i < kCalMatrixEntries; ++i) {
    const uint16_t v = static_cast<uint16_t>(b[kCalMatrixOffset + 2 * i] |
                                             b[kCalMatrixOffset + 2 * i + 1] << 8);
    f.matrix[i] = static_cast<int16_t>(v);
  }
  *out = f;
  return true;
}

std::array<uint8_t, kCalCurveSize> GammaCurve(double gamma) {
  std::array<uint8_t, kCalCurveSize> curve{};
  for (size_t i = 0; i < kCalCurveSize; ++i) {
    // The negated test sends a NaN gamma to the identity as well.
    if (!(gamma > 0.0)) {
      curve[i] = static_cast<uint8_t>(i);
      continue;
    }
    // Adding 0.5 before the floor rounds to nearest: gamma 2.0 at i = 64 gives about 127.75,
    // stored as 128.
    const double v = std::floor(255.0 * std::pow(i / 255.0, 1.0 / gamma) + 0.5);
    curve[i] = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
  }
  return curve;
}

CalibrationFile ScreenCalibration(double gamma, const std::string& displayName) {
  CalibrationFile f;
  CopyName(f.baseName, kCalBaseNameSize, "SCREEN");
  CopyName(f.displayName, kCalDisplayNameSize, displayName);
  f.red = f.green = f.blue = GammaCurve(gamma);
  f.matrix = {100, 0, 0, 0, 100, 0, 0, 0, 100};
  return f;
}

}  // namespace qv::cpl
