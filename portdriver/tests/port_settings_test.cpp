// Where the port settings live, how they read with defaults and limits, and
// how registry value data decodes.
#include <gtest/gtest.h>

#include "fakes.h"
#include "port_settings.h"

namespace qv {
namespace {

TEST(StoreKind, ChosenFromRootAndKey) {
  // Any non-null root would do here, as the cases differ only in whether the root is null; the
  // value is never opened as a key.
  RegistryRoot hkcu = reinterpret_cast<RegistryRoot>(uintptr_t(0x80000001));
  // A root outranks the key, so "win.ini" under a root is still a registry store. Without a root
  // only the all-lower and all-upper spellings select WIN.INI; mixed case or a leading path makes
  // it a private file.
  struct Case {
    RegistryRoot root;
    const char* key;
    StoreKind expected;
  } cases[] = {
      {hkcu, "Software\\X", StoreKind::kRegistry},
      {hkcu, "win.ini", StoreKind::kRegistry},
      {nullptr, "win.ini", StoreKind::kWinIni},
      {nullptr, "WIN.INI", StoreKind::kWinIni},
      {nullptr, "Win.ini", StoreKind::kPrivateIni},
      {nullptr, "C:\\qv\\win.ini", StoreKind::kPrivateIni},
      {nullptr, "QVMONI.INI", StoreKind::kPrivateIni},
  };
  for (const Case& c : cases) {
    SettingsLocation l;
    l.root = c.root;
    l.key = c.key;
    EXPECT_EQ(ChooseStoreKind(l), c.expected) << c.key;
  }
}

class SettingsReader : public ::testing::Test {
 protected:
  PortSettings Read(int os) {
    auto store = stores.Open(location);
    PortSettings s;
    ReadPortSettings(*store, os, &s);
    return s;
  }
  fake::StoreValues& values() { return stores.At(nullptr, "QV.INI", "Port"); }
  fake::Stores stores;
  // Must name the same root, key and section as values(), or Read would open a different store
  // from the one a test filled.
  SettingsLocation location{nullptr, "QV.INI", "Port"};
};

TEST_F(SettingsReader, EmptyStoreGivesDefaults) {
  // Windows 98 is used because the Still Image values are read there, so the 1 and the empty
  // scanner name come from the reader's defaults.
  PortSettings s = Read(kOsWin98);
  EXPECT_EQ(s.driverType, 0);
  EXPECT_EQ(s.settingsType, 0);
  EXPECT_EQ(s.driverId, "");
  EXPECT_EQ(s.primaryInterface, 1);
  EXPECT_EQ(s.selectedScanner, "");
  EXPECT_EQ(s.portDscp, "NO_PORTDSCP");
}

// A stored -1, 5 or 7 becomes 2 in both type fields, while a missing value reads as 0, as the
// empty store shows.
TEST_F(SettingsReader, DriverTypeOutsideRangeReadsAsNoneSelected) {
  const int cases[][2] = {{-1, 2}, {5, 2}, {7, 2}, {4, 4}, {1, 1}};
  for (const auto& c : cases) {
    values().ints["DriverType"] = c[0];
    PortSettings s = Read(kOsWin95);
    EXPECT_EQ(s.driverType, c[1]) << c[0];
    EXPECT_EQ(s.settingsType, c[1]) << c[0];
  }
}

TEST_F(SettingsReader, TextsAreCutToTheirFields) {
  std::string longText(300, 'x');
  values().text["DriverID"] = longText;
  values().text["SelectedScanner"] = longText;
  values().text["PortDscp"] = longText;
  PortSettings s = Read(kOsWin2000);
  EXPECT_EQ(s.driverId, std::string(32, 'x'));
  EXPECT_EQ(s.selectedScanner, std::string(32, 'x'));
  EXPECT_EQ(s.portDscp, std::string(39, 'x'));
}

TEST_F(SettingsReader, StillImageValuesOnlyOn98And2000) {
  values().ints["PrimaryInterface"] = 3;
  values().text["SelectedScanner"] = "Scanner A";
  values().text["PortDscp"] = "LPT1";
  for (int os : {kOsNt4, kOsWin95, kOsWin98, kOsWin2000}) {
    auto store = stores.Open(location);
    PortSettings s;
    // -5 is neither the default 1 nor the stored 3, so a skipped read can be told from one that
    // fell back to its default.
    s.primaryInterface = -5;  // untouched where not read
    ReadPortSettings(*store, os, &s);
    bool read = os == kOsWin98 || os == kOsWin2000;
    EXPECT_EQ(s.primaryInterface, read ? 3 : -5) << os;
    EXPECT_EQ(s.selectedScanner, read ? "Scanner A" : "") << os;
    EXPECT_EQ(s.portDscp, "LPT1");
  }
}

TEST(RegistryData, TextEndsAtItsZeroOrItsLength) {
  const uint8_t withZero[] = {'L', 'P', 'T', '1', 0, 'x'};
  // No terminator follows the 2, so decoding has to stop at the given length.
  const uint8_t withoutZero[] = {'L', 'P', 'T', '2'};
  EXPECT_EQ(DecodeRegistryText(withZero, sizeof withZero), "LPT1");
  EXPECT_EQ(DecodeRegistryText(withoutZero, sizeof withoutZero), "LPT2");
  EXPECT_EQ(DecodeRegistryText(withoutZero, 0), "");
}

// The third argument is the fallback. Bytes are little-endian and absent high ones count as zero,
// so {01, 02} gives 0x0201. Nine bytes still decode from their first four; ten give the fallback.
TEST(RegistryData, IntegerIsFirstFourBytesOfShortData) {
  const uint8_t dword[] = {0x04, 0, 0, 0};
  const uint8_t big[] = {0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF};
  const uint8_t two[] = {0x01, 0x02};
  const uint8_t nine[9] = {0x03};
  const uint8_t ten[10] = {0x03};
  EXPECT_EQ(DecodeRegistryInt(dword, 4, 9), 4);
  EXPECT_EQ(DecodeRegistryInt(big, 6, 9), 0x12345678);
  EXPECT_EQ(DecodeRegistryInt(two, 2, 9), 0x0201);
  EXPECT_EQ(DecodeRegistryInt(nine, 9, 9), 3);
  EXPECT_EQ(DecodeRegistryInt(ten, 10, 9), 9);
  const uint8_t minusOne[] = {0xFF, 0xFF, 0xFF, 0xFF};
  // The fallback is 0 here, so -1 can only come from the data, with its sign kept.
  EXPECT_EQ(DecodeRegistryInt(minusOne, 4, 0), -1);
}

}  // namespace
}  // namespace qv
