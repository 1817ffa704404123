/*
 * Runs the colour values loaded at opening and ModelColorSetup against an in-memory INI store and
 * a fake file system. The setup writes coefficients and profile name into the record, which the
 * tests then inspect.
 */
#include "color_setup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace {

struct Host : qv::ProfileCheckHost {
  std::set<std::string> files;
  int shown = 0;
  bool FileExists(const std::string& path) override { return files.count(path) != 0; }
  void ShowError(const std::string&) override { ++shown; }
};

TEST(ColorSetup, OpenValuesOfTessira) {
  qv::FakeIniStore ini;
  qv::ScanRecord r{};
  std::strcpy(r.modelCodeName, "TESSIRA");
  qv::LoadInitialColorValues(ini, r);
  const uint8_t bytes[9] = {0x24, 0x82, 0x8A, 0x83, 0x24, 0x00, 0x81, 0x82, 0x2B};
  EXPECT_EQ(std::memcmp(r.colorCoefficients, bytes, 9), 0);
  EXPECT_FLOAT_EQ(r.colorMatrix[0], 1.125f);
  // Natural coefficient 7 of TESSIRA is -10, and -10 / 32 = -0.3125.
  EXPECT_FLOAT_EQ(r.colorMatrix[7], -0.3125f);
}

TEST(ColorSetup, CoefficientsAndProfile) {
  qv::FakeIniStore ini;
  Host host;
  qv::ModelColorSetup setup(ini, host, "W\\system\\color\\");
  qv::ScanRecord r{};
  std::strcpy(r.modelCodeName, "VORLAN");
  setup.NeutralCoefficients(r);
  const uint8_t neutral[9] = {32, 0, 0, 0, 32, 0, 0, 0, 32};
  EXPECT_EQ(std::memcmp(r.colorCoefficients, neutral, 9), 0);
  setup.ModelCoefficients(r);
  EXPECT_EQ(r.colorCoefficients[0], 34);  // VORLAN's natural 4

  // Source 1 with option unit 1 selects the transparency profile, hence the t in the expected file
  // name.
  r.documentSource = 1;
  r.optionUnit = 1;
  EXPECT_FALSE(setup.ProfileAvailable(r));
  EXPECT_STREQ(r.iccProfileName, "QS4100t.icm");
  EXPECT_EQ(host.shown, 1);
  // With the file present the second check succeeds and shows no further message, so the count
  // stays 1.
  host.files.insert("W\\system\\color\\QS4100t.icm");
  EXPECT_TRUE(setup.ProfileAvailable(r));
  EXPECT_EQ(host.shown, 1);
}

}  // namespace
