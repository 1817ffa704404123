/*
 * A single in-memory store is filled with awkward values, then read as text through an 8-byte
 * buffer and as numbers, to pin down trimming, cutting and defaults.
 */
#include "ini_store.h"

#include <gtest/gtest.h>

namespace {

TEST(FakeIniStore, ProfileSemantics) {
  qv::FakeIniStore ini;
  ini.Set("Capability", "Gamma", "  180  ");
  ini.Set("Capability", "Name", "\"quoted value\"");
  ini.Set("Capability", "Empty", "");
  ini.Set("Capability", "Neg", "-42abc");
  ini.Set("Capability", "Text", "abc");
  char buf[8];
  // Section and key are spelled in another case than when stored, and the surrounding blanks are
  // not counted.
  EXPECT_EQ(ini.GetString("capability", "GAMMA", "x", buf, sizeof buf), 3u);
  EXPECT_STREQ(buf, "180");
  EXPECT_EQ(ini.GetString("Capability", "Name", "", buf, sizeof buf), 7u);  // cut to size - 1
  EXPECT_STREQ(buf, "quoted ");
  EXPECT_EQ(ini.GetString("Capability", "Missing", "dflt  ", buf, sizeof buf), 4u);
  EXPECT_STREQ(buf, "dflt");
  EXPECT_EQ(ini.GetString("Capability", "Missing", "x", buf, 0), 0u);

  EXPECT_EQ(ini.GetInt("Capability", "Gamma", 7), 180);
  EXPECT_EQ(ini.GetInt("Capability", "Missing", 32767), 32767);
  EXPECT_EQ(ini.GetInt("Capability", "Empty", 32767), 32767);
  EXPECT_EQ(ini.GetInt("Capability", "Neg", 0), -42);
  // The key exists, so text without a number gives 0 and not the default 9.
  EXPECT_EQ(ini.GetInt("Capability", "Text", 9), 0);
  EXPECT_EQ(ini.GetInt("Other", "Gamma", 5), 5);
}

}  // namespace
