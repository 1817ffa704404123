// Colour matching of bands on Windows: the Windows 98 path through the
// outside library's stand-in (which records what it receives), the system
// path through image colour management, and the profile check on the real
// file system.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dd_interface.h"
#include "row_operations.h"
#include "win32_color_match.h"

namespace {

std::string ExeFolder() {
  char path[MAX_PATH] = {0};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s(path);
  return s.substr(0, s.find_last_of("\\/") + 1);
}

std::string TempPath(const char* name) {
  char dir[MAX_PATH] = {0};
  GetTempPathA(MAX_PATH, dir);
  return std::string(dir) + name;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  uint8_t buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  std::fclose(f);
  return bytes;
}

uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// A bottom-up DIB band of 3 pixels by 2 rows (12 bytes a row, 3 of padding)
// in blue, green, red: pixel (x, y) is blue 10 + x, green 100 + y, red
// 200 + x + y.
std::vector<uint8_t> DibBand() {
  std::vector<uint8_t> b(24, 0xEE);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      uint8_t* p = &b[y * 12 + x * 3];
      p[0] = static_cast<uint8_t>(10 + x);
      p[1] = static_cast<uint8_t>(100 + y);
      p[2] = static_cast<uint8_t>(200 + x + y);
    }
  return b;
}

qv::ScanRecord Record(const char* profile) {
  qv::ScanRecord r{};
  std::strcpy(r.modelCodeName, "TESSIRA");
  std::strcpy(r.iccProfileName, profile);
  return r;
}

class Windows98Path : public ::testing::Test {
 protected:
  void SetUp() override {
    record_ = TempPath("qv_icm_record.bin");
    DeleteFileA(record_.c_str());
    SetEnvironmentVariableA("QV_ICM_RECORD", record_.c_str());
    SetEnvironmentVariableA("QV_ICM_RESULT", nullptr);
  }
  void TearDown() override {
    SetEnvironmentVariableA("QV_ICM_RECORD", nullptr);
    SetEnvironmentVariableA("QV_ICM_RESULT", nullptr);
    DeleteFileA(record_.c_str());
  }
  std::string record_;
};

TEST_F(Windows98Path, LibraryOnlyByFullPath) {
  qv::IcmLibrary lib;
  EXPECT_FALSE(lib.Load("ICMRT20A.DLL"));
  EXPECT_FALSE(lib.Load(".\\ICMRT20A.DLL"));
  EXPECT_EQ(lib.entry(), nullptr);
  EXPECT_TRUE(lib.Load(ExeFolder() + "ICMRT20A.DLL"));
  EXPECT_NE(lib.entry(), nullptr);
  EXPECT_FALSE(lib.Load(ExeFolder() + "NOSUCH.DLL"));
  const std::string def = qv::IcmLibrary::DefaultPath();
  EXPECT_GT(def.size(), 14u);
  EXPECT_EQ(def.substr(1, 2), ":\\");
  EXPECT_EQ(def.substr(def.size() - 13), "\\ICMRT20A.DLL");
}

TEST_F(Windows98Path, BandReachesLibraryAsRedGreenBlue) {
  qv::IcmLibrary lib;
  ASSERT_TRUE(lib.Load(ExeFolder() + "ICMRT20A.DLL"));
  const qv::ScanRecord r = Record("NP5200r.icm");
  qv::Win32ColorMatcher matcher(qv::kOsWin98, lib.entry(), r, "C:\\unused\\");
  std::vector<uint8_t> band = DibBand();
  // The transfers' pass over a DIB band: swapped to red, green, blue around
  // the match.
  ASSERT_TRUE(qv::ColorMatchPass(matcher, band.data(), 12, 2, true));
  EXPECT_EQ(band, DibBand());  // the stand-in changes nothing; the order is restored

  const std::vector<uint8_t> rec = ReadAll(record_);
  ASSERT_EQ(rec.size(), 4u + 4 + 4 + 32 + 40 + 4 + 24);
  EXPECT_EQ(std::memcmp(rec.data(), "ICM2", 4), 0);
  EXPECT_EQ(U32(&rec[4]), 0x10003u);
  EXPECT_EQ(U32(&rec[8]), 0u);
  EXPECT_STREQ(reinterpret_cast<const char*>(&rec[12]), "NP5200r.icm");
  const uint8_t* h = &rec[44];
  EXPECT_EQ(U32(h), 40u);
  EXPECT_EQ(U32(h + 8), 2u);  // rows of the chunk, bottom-up
  EXPECT_EQ(h[12] | h[13] << 8, 1);
  EXPECT_EQ(h[14] | h[15] << 8, 24);
  EXPECT_EQ(U32(h + 16), 0u);
  EXPECT_EQ(U32(h + 20), 24u);  // 2 rows of 12 bytes
  // biWidth covers the row exactly (12 / 3 = 4; the last "pixel" is padding).
  EXPECT_EQ(U32(h + 4), 4u);
  ASSERT_EQ(U32(&rec[84]), 24u);
  const uint8_t* px = &rec[88];
  // Pixel (0, 0) red, green, blue; pixel (2, 1) at row 1.
  EXPECT_EQ(px[0], 200);
  EXPECT_EQ(px[1], 100);
  EXPECT_EQ(px[2], 10);
  EXPECT_EQ(px[12 + 6], 203);
  EXPECT_EQ(px[12 + 7], 101);
  EXPECT_EQ(px[12 + 8], 12);
}

TEST_F(Windows98Path, FailuresOfTheLibrary) {
  const qv::ScanRecord r = Record("NP5200r.icm");
  std::vector<uint8_t> band = DibBand();
  qv::Win32ColorMatcher unbound(qv::kOsWin98, nullptr, r, "C:\\unused\\");
  EXPECT_FALSE(qv::ColorMatchPass(unbound, band.data(), 12, 2, true));
  EXPECT_EQ(band, DibBand());

  qv::IcmLibrary lib;
  ASSERT_TRUE(lib.Load(ExeFolder() + "ICMRT20A.DLL"));
  qv::Win32ColorMatcher matcher(qv::kOsWin98, lib.entry(), r, "C:\\unused\\");
  SetEnvironmentVariableA("QV_ICM_RESULT", "5");
  EXPECT_FALSE(qv::ColorMatchPass(matcher, band.data(), 12, 2, true));
  // Rows whose length is no DIB row's are refused before the library.
  DeleteFileA(record_.c_str());
  SetEnvironmentVariableA("QV_ICM_RESULT", nullptr);
  EXPECT_FALSE(matcher.Match(band.data(), 10, 2));
  EXPECT_TRUE(ReadAll(record_).empty());
}

// What the system path's matching routine was handed.
struct SystemCall {
  int calls = 0;
  std::vector<uint8_t> pixels;
  LONG width = 0, height = 0;
  std::string profile;
} g_system;

int RecordingSystemMatch(HDC dc, BITMAPINFOHEADER* h, void* pixels, const char* profile) {
  ++g_system.calls;
  g_system.width = h->biWidth;
  g_system.height = h->biHeight;
  g_system.profile = profile;
  const uint8_t* p = static_cast<const uint8_t*>(pixels);
  g_system.pixels.assign(p, p + h->biSizeImage);
  return dc != nullptr;
}

TEST(SystemPath, GdiReceivesBlueGreenRed) {
  g_system = SystemCall();
  const qv::ScanRecord r = Record("QS4100t.icm");
  qv::Win32ColorMatcher matcher(qv::kOsWin2000, nullptr, r, "C:\\WINDOWS\\system\\color\\",
                                RecordingSystemMatch);
  std::vector<uint8_t> band = DibBand();
  ASSERT_TRUE(qv::ColorMatchPass(matcher, band.data(), 12, 2, true));
  EXPECT_EQ(band, DibBand());
  ASSERT_EQ(g_system.calls, 1);
  // A 24-bit DIB is blue, green, red to the system: the band goes in as the
  // DIB had it, not crossed.
  EXPECT_EQ(g_system.pixels, DibBand());
  EXPECT_EQ(g_system.width, 4);
  EXPECT_EQ(g_system.height, 2);
  EXPECT_EQ(g_system.profile, "C:\\WINDOWS\\system\\color\\QS4100t.icm");

  // Memory strips arrive red, green, blue and reach the system swapped.
  g_system = SystemCall();
  std::vector<uint8_t> strip = DibBand();
  ASSERT_TRUE(qv::ColorMatchPass(matcher, strip.data(), 12, 2, false));
  EXPECT_EQ(strip, DibBand());
  ASSERT_EQ(g_system.pixels.size(), 24u);
  EXPECT_EQ(g_system.pixels[0], 200);
  EXPECT_EQ(g_system.pixels[2], 10);
}

// Whether this system creates colour spaces (Wine's gdi32 does not).
bool SystemCreatesColorSpaces(const char* profile) {
  LOGCOLORSPACEA lcs;
  std::memset(&lcs, 0, sizeof lcs);
  lcs.lcsSignature = 0x50534F43;
  lcs.lcsVersion = 0x400;
  lcs.lcsSize = sizeof lcs;
  lcs.lcsCSType = LCS_CALIBRATED_RGB;
  lcs.lcsIntent = LCS_GM_BUSINESS;
  std::memcpy(lcs.lcsFilename, profile, strnlen(profile, MAX_PATH - 1));
  HCOLORSPACE cs = CreateColorSpaceA(&lcs);
  if (cs) DeleteColorSpace(cs);
  return cs != nullptr;
}

TEST(SystemPath, ImageColourManagementRuns) {
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  char profile[MAX_PATH] = {0};
  DWORD size = MAX_PATH;
  const bool screenProfile = GetICMProfileA(screen, &size, profile) && profile[0];
  const bool works = screenProfile && SystemCreatesColorSpaces(profile);
  BITMAPINFOHEADER h;
  std::memset(&h, 0, sizeof h);
  h.biSize = sizeof h;
  h.biWidth = 3;
  h.biHeight = 2;
  h.biPlanes = 1;
  h.biBitCount = 24;
  h.biSizeImage = 24;
  std::vector<uint8_t> band = DibBand();
  const std::vector<uint8_t> before = DibBand();
  // The scanner's profile here is the screen's own: matching changes
  // (nearly) nothing and every pixel comes back in place. Without a screen
  // profile or colour spaces the match fails and leaves the band alone.
  const int result = qv::GdiColorMatch(screen, &h, band.data(), profile);
  std::printf("screen profile \"%s\", colour spaces %s, result %d\n", profile,
              works ? "created" : "not created", result);
  if (works) {
    EXPECT_EQ(result, 2);
    for (int y = 0; y < 2; ++y)
      for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(band[y * 12 + i], before[y * 12 + i], 2) << y << " " << i;
  } else {
    EXPECT_EQ(result, 0);
    EXPECT_EQ(band, before);
  }
  // No scanner profile path that fits a colour space: refused.
  const std::string longPath(MAX_PATH, 'a');
  EXPECT_EQ(qv::GdiColorMatch(screen, &h, band.data(), longPath.c_str()), 0);
  ReleaseDC(nullptr, screen);
}

// The real file system, the message captured instead of shown.
struct CapturingHost : qv::Win32ProfileCheckHost {
  CapturingHost() : qv::Win32ProfileCheckHost(nullptr) {}
  std::vector<std::string> shown;
  void ShowError(const std::string& text) override { shown.push_back(text); }
};

TEST(ProfileCheck, PresentAndMissing) {
  const std::string folder = TempPath("qv_color_profiles\\");
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string present = folder + "NP6300r.icm";
  FILE* f = std::fopen(present.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("profile", f);
  std::fclose(f);
  CreateDirectoryA((folder + "NP6300t.icm").c_str(), nullptr);  // a folder is no profile

  CapturingHost host;
  EXPECT_EQ(qv::CheckProfile(Record("NP6300r.icm"), folder, host), 1);
  EXPECT_TRUE(host.shown.empty());
  EXPECT_EQ(qv::CheckProfile(Record("NP6300t.icm"), folder, host), 0);
  EXPECT_EQ(qv::CheckProfile(Record("QS4100r.icm"), folder, host), 0);
  ASSERT_EQ(host.shown.size(), 2u);
  EXPECT_EQ(host.shown[1], "The ICM profile \"QS4100r.icm\" could not be found.\n"
                           "It will need to be placed in the \"" +
                               folder + "\" folder for ICM to be able to use it.");

  RemoveDirectoryA((folder + "NP6300t.icm").c_str());
  DeleteFileA(present.c_str());
  RemoveDirectoryA(folder.c_str());
}

TEST(OsTypeOfThisSystem, BindsTheLibraryOnlyOnWindows98) {
  const int os = qv::CurrentOsType();
  EXPECT_GE(os, 0);
  EXPECT_LE(os, 4);
  qv::ColorMatchBinding binding;
  EXPECT_EQ(binding.osType(), os);
  if (os != qv::kOsWin98) {
    EXPECT_EQ(binding.entry(), nullptr);
  }
}

}  // namespace
