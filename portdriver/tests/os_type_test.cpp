// The operating-system classes and the transport each (OsType, DriverType)
// names.
#include <gtest/gtest.h>

#include "os_type.h"

namespace qv {
namespace {

// When known is false the numbers must be ignored; the last row would otherwise be Windows 2000.
struct VersionCase {
  bool known;
  uint32_t platform, major, minor;
  OsType expected;
};

TEST(OsType, FromVersion) {
  // On platform 2 the major number decides, with the split at 5. On platform 1 the minor decides:
  // 10 alone gives Windows 98, while 0 and 90 both give 95.
  const VersionCase cases[] = {
      {true, 2, 4, 0, kOsNt4},       {true, 2, 3, 51, kOsNt4},
      {true, 2, 5, 0, kOsWin2000},   {true, 2, 6, 1, kOsWin2000},
      {true, 2, 10, 0, kOsWin2000},  {true, 0, 3, 11, kOsWin32s},
      {true, 1, 4, 0, kOsWin95},     {true, 1, 4, 10, kOsWin98},
      {true, 1, 4, 90, kOsWin95},    // Windows Me is not taken for 98
      {true, 3, 5, 0, kOsWin95},     // unknown platform
      {false, 2, 5, 0, kOsWin95},    // the query failed
  };
  for (const VersionCase& c : cases) {
    OsVersion v;
    v.known = c.known;
    v.platform = c.platform;
    v.major = c.major;
    v.minor = c.minor;
    EXPECT_EQ(OsTypeFromVersion(v), c.expected)
        << c.known << " " << c.platform << " " << c.major << "." << c.minor;
  }
}

TEST(TransportChoice, EveryOsAndDriverType) {
  using K = TransportKind;
  const K N = K::kNone;
  // rows: OsType 0..4; columns: DriverType 0..4; as DDInit creates them.
  const K table[5][5] = {
      {K::kNtScsi, N, N, N, N},
      {N, N, N, N, N},
      {K::kAspi, K::kBidi, N, K::kUsb, K::kScanIo},
      {K::kSti, K::kBidi, K::kSti, K::kSti, K::kScanIo},
      {K::kSti, K::kBidi, K::kSti, K::kSti, K::kScanIo},
  };
  for (int os = 0; os < 5; ++os) {
    for (int type = 0; type < 5; ++type) {
      EXPECT_EQ(ChooseTransport(os, type, true), table[os][type]) << os << "," << type;
      // With false as the third argument USB is no longer offered and gives kNone; every other
      // cell must stay the same.
      K rebuilt = ChooseTransport(os, type, false);
      EXPECT_EQ(rebuilt, table[os][type] == K::kUsb ? N : table[os][type]) << os << "," << type;
    }
  }
  // An OS or driver type beyond the table gives kNone, even when the other value is valid.
  EXPECT_EQ(ChooseTransport(7, 1, true), N);
  EXPECT_EQ(ChooseTransport(3, 9, true), N);
}

TEST(DriverType, OutOfRangeMeansNoneSelected) {
  // Pairs of input and expected result. Negative values and those above 4 become 2, which stands
  // for no selection, while 0, 1, 3 and 4 pass unchanged.
  const int cases[][2] = {{-1, 2}, {0, 0}, {1, 1}, {3, 3}, {4, 4}, {5, 2}, {7, 2},
                          {0x7FFFFFFF, 2}};
  for (const auto& c : cases) EXPECT_EQ(NormalizeDriverType(c[0]), c[1]) << c[0];
}

}  // namespace
}  // namespace qv
