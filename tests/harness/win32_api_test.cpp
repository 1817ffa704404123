// The private-profile and registry calls behave under Wine as the driver
// relies on them: written values read back, missing ones give the default.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// GetTempFileNameA with a unique number of 0 picks an unused name and creates an empty file under
// it, so the path already exists on disk when it is returned and the caller has to delete it.
std::string TempIniPath() {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  char path[MAX_PATH];
  GetTempFileNameA(dir, "qvi", 0, path);
  return path;
}

TEST(Win32Api, PrivateProfileWritesAndReadsBack) {
  std::string ini = TempIniPath();
  ASSERT_TRUE(WritePrivateProfileStringA("Settings", "Automatic Preview", "1", ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("Other Settings", "Radius", "12", ini.c_str()));
  char buf[64] = {};
  // The default "x" differs from the stored "1", so a failed lookup cannot pass as a successful
  // read; the -1 below serves the same end for the integer call.
  GetPrivateProfileStringA("Settings", "Automatic Preview", "x", buf, sizeof buf, ini.c_str());
  EXPECT_STREQ(buf, "1");
  EXPECT_EQ(GetPrivateProfileIntA("Other Settings", "Radius", -1, ini.c_str()), 12u);
  EXPECT_EQ(GetPrivateProfileIntA("Other Settings", "Missing", 7, ini.c_str()), 7u);
  DeleteFileA(ini.c_str());
}

// The values are written through one handle, which is closed, and read through a second one opened
// with read access only.
TEST(Win32Api, RegistryValueRoundTrips) {
  const char* key = "Software\\QvHarnessTest";
  HKEY h;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &h, nullptr),
            ERROR_SUCCESS);
  const char value[] = "LPT1";
  // sizeof counts the terminating zero, so five bytes are stored for "LPT1".
  ASSERT_EQ(RegSetValueExA(h, "PortDscp", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                           sizeof value),
            ERROR_SUCCESS);
  DWORD dword = 4;
  ASSERT_EQ(RegSetValueExA(h, "DriverType", 0, REG_DWORD, reinterpret_cast<BYTE*>(&dword),
                           sizeof dword),
            ERROR_SUCCESS);
  RegCloseKey(h);

  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &h), ERROR_SUCCESS);
  char got[32] = {};
  DWORD size = sizeof got, type = 0;
  ASSERT_EQ(RegQueryValueExA(h, "PortDscp", nullptr, &type, reinterpret_cast<BYTE*>(got),
                             &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD{REG_SZ});
  EXPECT_STREQ(got, "LPT1");
  DWORD gotDword = 0;
  // The query call overwrites size with the number of bytes it returned, so it must be set to the
  // buffer's capacity again before the next query.
  size = sizeof gotDword;
  ASSERT_EQ(RegQueryValueExA(h, "DriverType", nullptr, &type,
                             reinterpret_cast<BYTE*>(&gotDword), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(gotDword, 4u);
  RegCloseKey(h);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, key), ERROR_SUCCESS);
}

}  // namespace
