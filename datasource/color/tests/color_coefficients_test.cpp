#include "color_coefficients.h"

#include <gtest/gtest.h>

#include <vector>

#include "ini_store.h"

namespace {

TEST(ColorCoefficients, ByteCoding) {
  struct Case {
    int value;
    uint8_t byte;
  } cases[] = {{0, 0x00},    {1, 0x01},    {36, 0x24},    {127, 0x7F},  {128, 0x7F},
               {500, 0x7F},  {-1, 0x81},   {-15, 0x8F},   {-127, 0xFF}, {-128, 0xFF},
               {-160, 0xFF}};
  for (const Case& c : cases) EXPECT_EQ(qv::EncodeCoefficient(c.value), c.byte) << c.value;
}

TEST(ColorCoefficients, ByteDecoding) {
  struct Case {
    uint8_t byte;
    int value;
  } cases[] = {{0x00, 0}, {0x20, 32}, {0x7F, 127}, {0x81, -1}, {0x8A, -10}, {0xFF, -127},
               // Minus zero: no magnitude, whatever the sign bit says.
               {0x80, 0}};
  for (const Case& c : cases) EXPECT_EQ(qv::DecodeCoefficient(c.byte), c.value) << int(c.byte);
}

// TESSIRA's row 36, -2, -2, -3, 36, -1, 0, -10, 43 taken in the device order
// 4, 1, 7, 3, 0, 6, 5, 2, 8 and coded by hand.
const std::vector<uint8_t> kTessiraBytes = {0x24, 0x82, 0x8A, 0x83, 0x24, 0x00, 0x81, 0x82, 0x2B};
const std::vector<uint8_t> kNeutralBytes = {32, 0, 0, 0, 32, 0, 0, 0, 32};

std::vector<uint8_t> DeviceBytes(qv::IniStore& ini, const char* model) {
  uint8_t out[9];
  qv::LoadDeviceCoefficients(ini, model, out);
  return std::vector<uint8_t>(out, out + 9);
}

TEST(ColorCoefficients, DeviceBytesOfModels) {
  qv::FakeIniStore ini;
  EXPECT_EQ(DeviceBytes(ini, "TESSIRA"), kTessiraBytes);
  // Unknown, empty, differently cased or no name: the neutral matrix.
  for (const char* name : {"", "NOSUCH", "tessira", "TESSIRAX"})
    EXPECT_EQ(DeviceBytes(ini, name), kNeutralBytes) << name;
  EXPECT_EQ(DeviceBytes(ini, nullptr), kNeutralBytes);
  uint8_t neutral[9];
  qv::NeutralDeviceCoefficients(neutral);
  EXPECT_EQ(std::vector<uint8_t>(neutral, neutral + 9), kNeutralBytes);
}

TEST(ColorCoefficients, ModelNameFieldWithoutZero) {
  // A record's eight-character field filled to the end names no model.
  const char field[9] = "POMBLEXX";
  EXPECT_EQ(qv::ModelCoefficients(field)[0], 32);
  const char pomble[8] = {'P', 'O', 'M', 'B', 'L', 'E', 0, 0};
  EXPECT_EQ(qv::ModelCoefficients(pomble)[0], 35);
}

TEST(ColorCoefficients, IniOverridesNaturalIndex) {
  // Coeff7 is natural coefficient 7, which device byte 2 carries.
  struct Case {
    const char* value;
    uint8_t byte2;
  } cases[] = {
      {"-20", 0x94},  // a signed coefficient
      {"148", 0x94},  // the same as a coded byte
      {"5", 0x05},    {"0", 0x00},
      {"128", 0x00},  // coded minus zero
      {"300", 0x8A},  // neither: the table's -10
      {"-128", 0x8A}, {"x", 0x00},  // not a number reads as 0, as the profile API does
  };
  for (const Case& c : cases) {
    qv::FakeIniStore ini;
    ini.Set("ColorProfile", "Coeff7", c.value);
    std::vector<uint8_t> expected = kTessiraBytes;
    expected[2] = c.byte2;
    EXPECT_EQ(DeviceBytes(ini, "TESSIRA"), expected) << c.value;
  }
}

TEST(ColorCoefficients, ColorMatrix) {
  qv::FakeIniStore ini;
  float m[9];
  qv::LoadColorMatrix(ini, "QUENDIL", m);
  const float quendil[9] = {37 / 32.f, -2 / 32.f, -3 / 32.f, -4 / 32.f, 41 / 32.f,
                            -5 / 32.f, 2 / 32.f,  -18 / 32.f, 48 / 32.f};
  for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(m[i], quendil[i]) << i;

  // Coeff0 is the first entry of the matrix here (natural order).
  ini.Set("ColorProfile", "Coeff0", "-5");
  ini.Set("ColorProfile", "Coeff8", "130");  // coded -2
  qv::LoadColorMatrix(ini, "QUENDIL", m);
  EXPECT_FLOAT_EQ(m[0], -0.15625f);
  EXPECT_FLOAT_EQ(m[8], -0.0625f);
  EXPECT_FLOAT_EQ(m[4], 41 / 32.f);
}

}  // namespace
