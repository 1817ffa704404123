#include "color_coefficients.h"

#include <cstdio>
#include <cstring>

namespace qv {

const int kDeviceOrder[9] = {4, 1, 7, 3, 0, 6, 5, 2, 8};

namespace {

struct ModelRow {
  const char* name;
  int8_t coefficients[9];
};

const ModelRow kModelRows[] = {
    {"DUMMY", {32, 0, 0, 0, 32, 0, 0, 0, 32}},
    {"POMBLE", {35, -1, -2, -3, 36, -1, 0, -15, 47}},
    {"ZARVIKO", {35, -1, -2, -3, 36, -1, 0, -15, 47}},
    {"QUENDIL", {37, -2, -3, -4, 41, -5, 2, -18, 48}},
    {"TESSIRA", {36, -2, -2, -3, 36, -1, 0, -10, 43}},
    {"MULBERT", {38, -4, -2, -2, 33, 1, 1, -13, 44}},
    {"VORLAN", {37, -2, -3, -2, 34, 0, 0, -12, 44}},
    {"OLD", {36, -2, -2, -1, 37, -4, -1, -11, 44}},
};

const char kSection[] = "ColorProfile";
// A key's value when it is missing: no coefficient can be read as this.
const int kMissing = -32768;

// [ColorProfile] "Coeff<k>" as a coefficient in 1/32 units, or def. The
// section is read both ways it may have been written: as the signed
// coefficient (-127 .. 127) and as the device's coded byte (0x80 .. 0xFF for
// the negative ones). Anything else is ignored.
int ReadCoefficient(IniStore& ini, int k, int def) {
  char key[8];
  std::snprintf(key, sizeof key, "Coeff%d", k);
  const int v = ini.GetInt(kSection, key, kMissing);
  if (v >= -127 && v <= 127) return v;
  if (v >= 0x80 && v <= 0xFF) return DecodeCoefficient(static_cast<uint8_t>(v));
  return def;
}

}  // namespace

const int8_t* ModelCoefficients(const char* modelCodeName) {
  if (modelCodeName != nullptr)
    for (const ModelRow& row : kModelRows)
      // The record's field holds at most eight characters, not always a zero.
      if (std::strncmp(row.name, modelCodeName, 8) == 0) return row.coefficients;
  return kModelRows[0].coefficients;
}

uint8_t EncodeCoefficient(int v) {
  if (v >= 0) return static_cast<uint8_t>(v < 127 ? v : 127);
  const int m = v > -127 ? -v : 127;
  return static_cast<uint8_t>(0x80 | m);
}

int DecodeCoefficient(uint8_t byte) {
  return byte & 0x80 ? -(byte & 0x7F) : byte;
}

void LoadDeviceCoefficients(IniStore& ini, const char* modelCodeName, uint8_t out[9]) {
  const int8_t* row = ModelCoefficients(modelCodeName);
  for (int i = 0; i < 9; ++i) {
    const int k = kDeviceOrder[i];
    out[i] = EncodeCoefficient(ReadCoefficient(ini, k, row[k]));
  }
}

void NeutralDeviceCoefficients(uint8_t out[9]) {
  const int8_t* row = kModelRows[0].coefficients;
  for (int i = 0; i < 9; ++i) out[i] = EncodeCoefficient(row[kDeviceOrder[i]]);
}

void LoadColorMatrix(IniStore& ini, const char* modelCodeName, float out[9]) {
  const int8_t* row = ModelCoefficients(modelCodeName);
  for (int i = 0; i < 9; ++i) out[i] = static_cast<float>(ReadCoefficient(ini, i, row[i])) / 32.0f;
}

void LoadInitialColorValues(IniStore& ini, ScanRecord& record) {
  LoadDeviceCoefficients(ini, record.modelCodeName, record.colorCoefficients);
  LoadColorMatrix(ini, record.modelCodeName, record.colorMatrix);
}

}  // namespace qv
