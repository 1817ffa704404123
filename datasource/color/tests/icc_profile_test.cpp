/*
 * Tests how a profile is chosen, located and reported missing, and how system versions map to a
 * class. The scan record carries the profile name: the choice writes it there, and the check joins
 * it to the folder and asks the host about that path. A fake host replaces disk and message box,
 * so no installed profile is needed.
 */
#include "icc_profile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// In the VORLAN rows the t profile needs optionUnit 1 and a non-zero documentSource: 1, 1 gives
// QS4100t.icm, 1, 2 gives QS4100r.icm. POMBLE gets NP6300r.icm even with 1, 1.
TEST(IccProfile, ChoiceByModelAndLightPath) {
  struct Case {
    const char* model;
    int32_t documentSource, optionUnit;
    const char* profile;
  } cases[] = {
      {"VORLAN", 1, 1, "QS4100t.icm"},  {"VORLAN", 2, 1, "QS4100t.icm"},
      {"VORLAN", 0, 1, "QS4100r.icm"},  {"VORLAN", 1, 0, "QS4100r.icm"},  // feeder
      {"VORLAN", 1, 2, "QS4100r.icm"},  {"MULBERT", 1, 1, "NP6300t.icm"},
      {"TESSIRA", 0, 2, "NP5200r.icm"}, {"TESSIRA", 1, 1, "NP5200t.icm"},
      {"POMBLE", 1, 1, "NP6300r.icm"},  {"", 0, 2, "NP6300r.icm"},
  };
  for (const Case& c : cases) {
    qv::ScanRecord r{};
    // Non-zero filler makes the string comparison fail unless the choice writes its own
    // terminator.
    std::memset(r.iccProfileName, 'x', sizeof r.iccProfileName);
    r.documentSource = c.documentSource;
    r.optionUnit = c.optionUnit;
    char* answer = qv::ChooseProfile(r, c.model);
    EXPECT_EQ(answer, r.iccProfileName);
    EXPECT_STREQ(r.iccProfileName, c.profile) << c.model;
  }
  qv::ScanRecord r{};
  EXPECT_STREQ(qv::ChooseProfile(r, nullptr), "NP6300r.icm");
}

struct FakeHost : qv::ProfileCheckHost {
  std::set<std::string> files;
  std::vector<std::string> shown;
  // Paths match exactly, including case and backslashes.
  bool FileExists(const std::string& path) override { return files.count(path) != 0; }
  void ShowError(const std::string& text) override { shown.push_back(text); }
};

TEST(IccProfile, FolderAndCheck) {
  const std::string folder = qv::ProfileFolder("C:\\WINDOWS");
  EXPECT_EQ(folder, "C:\\WINDOWS\\system\\color\\");

  FakeHost host;
  host.files.insert("C:\\WINDOWS\\system\\color\\QS4100t.icm");
  qv::ScanRecord r{};
  std::strcpy(r.iccProfileName, "QS4100t.icm");
  EXPECT_EQ(qv::CheckProfile(r, folder, host), 1);
  EXPECT_TRUE(host.shown.empty());

  std::strcpy(r.iccProfileName, "NP5200r.icm");
  EXPECT_EQ(qv::CheckProfile(r, folder, host), 0);
  // Stops the test here if nothing was shown, before shown[0] is read.
  ASSERT_EQ(host.shown.size(), 1u);
  EXPECT_EQ(host.shown[0],
            "The ICM profile \"NP5200r.icm\" could not be found.\n"
            "It will need to be placed in the \"C:\\WINDOWS\\system\\color\\\" folder for ICM "
            "to be able to use it.");
}

TEST(IccProfile, NameFilledToTheEndIsBounded) {
  FakeHost host;
  qv::ScanRecord r{};
  std::memset(r.iccProfileName, 'A', sizeof r.iccProfileName);
  // The path matches only if reading stops after the field's 16 bytes.
  host.files.insert("F\\" + std::string(16, 'A'));
  EXPECT_EQ(qv::CheckProfile(r, "F\\", host), 1);
  qv::ScanRecord empty{};
  // With the bare folder registered, simply joining an empty name would find it.
  host.files.insert("F\\");
  EXPECT_EQ(qv::CheckProfile(empty, "F\\", host), 0);  // no name: never the folder itself
}

// An unknown version gives 2 whatever its numbers; on platform 2, 4.0 gives 0 and 5.0 gives 4.
TEST(IccProfile, OsType) {
  struct Case {
    bool known;
    uint32_t platform, major, minor;
    int os;
  } cases[] = {
      {false, 2, 5, 0, 2}, {true, 0, 3, 10, 1}, {true, 1, 4, 10, 3}, {true, 1, 4, 0, 2},
      {true, 1, 4, 90, 2}, {true, 2, 4, 0, 0},  {true, 2, 3, 51, 0}, {true, 2, 5, 0, 4},
      {true, 2, 10, 0, 4}, {true, 3, 5, 0, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(qv::OsTypeFromVersion(c.known, c.platform, c.major, c.minor), c.os)
        << c.platform << " " << c.major << "." << c.minor;
}

}  // namespace
