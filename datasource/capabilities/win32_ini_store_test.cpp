// The in-memory INI store answers as the profile API does for the same file.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ini_store.h"

namespace {

struct Entry {
  const char* key;
  const char* value;
};

// Each value exercises one rule: blanks, quotation marks, emptiness, a sign with trailing text, no
// number, and a length beyond the middle buffer size.
const Entry kEntries[] = {
    {"xResolution", "600"},  {"Gamma", "  180  "},       {"Name", "\"quoted value\""},
    {"Empty", ""},           {"Neg", "-42abc"},          {"Text", "abc"},
    {"Long", "0123456789abcdef"},
};

// Writes the same entries to a temporary file and to the fake, then compares every answer, so the
// expected values come from Windows itself.
TEST(Win32IniStore, AnswersLikeTheFake) {
  char dir[MAX_PATH];
  ASSERT_NE(GetTempPathA(sizeof dir, dir), 0u);
  std::string path = std::string(dir) + "qv_ini_store_test.ini";
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fprintf(f, "[Capability]\n");
  qv::FakeIniStore fake;
  for (const Entry& e : kEntries) {
    std::fprintf(f, "%s=%s\n", e.key, e.value);
    fake.Set("Capability", e.key, e.value);
  }
  // Closing flushes the buffered text, which must be on disk before the profile API reads the
  // file.
  std::fclose(f);
  qv::Win32IniStore real(path);

  const char* keys[] = {"xresolution", "Gamma", "Name", "Empty", "Neg", "Text", "Long", "Missing"};
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    EXPECT_EQ(fake.GetInt("Capability", key, 32767), real.GetInt("Capability", key, 32767));
    EXPECT_EQ(fake.GetInt("capability", key, -5), real.GetInt("capability", key, -5));
    // Size 1 leaves room for the zero alone, 8 cuts the 16-character value to 7, and 64 holds
    // every value whole.
    for (size_t size : {size_t(1), size_t(8), size_t(64)}) {
      char a[64] = "?", b[64] = "?";
      size_t na = fake.GetString("Capability", key, "dflt ", a, size);
      size_t nb = real.GetString("Capability", key, "dflt ", b, size);
      EXPECT_EQ(na, nb) << size;
      EXPECT_STREQ(a, b) << size;
    }
  }
  DeleteFileA(path.c_str());
}

}  // namespace
