// The scan resolution and filter parameters of de-screening, from the
// built-in table and from INI rows, and the unsharp settings.
#include <gtest/gtest.h>

#include <string>

#include "descreen_table.h"
#include "ini_store.h"

namespace qv {
namespace {

// The requests come in pairs on both sides of a row's limit: 180 still belongs to the 300 dpi row,
// 181 already to the 360 dpi one. A request above 800 has no row and gets 0, which stands for a
// refusal.
TEST(DescreenResolution, BuiltInTableScansAtTheRowsInputResolution) {
  FakeIniStore ini;
  const struct {
    int32_t requested, scan;
  } cases[] = {{75, 300},  {180, 300}, {181, 360}, {300, 360}, {301, 360}, {350, 360},
               {351, 410}, {400, 410}, {401, 600}, {500, 600}, {600, 660}, {660, 660},
               {661, 800}, {800, 800}, {801, 0},   {1200, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(DescreenInputResolution(ini, c.requested), c.scan) << c.requested;
}

TEST(DescreenResolution, IniRowsReplaceTheTable) {
  const struct {
    const char* maxCnt;
    const char* out0;
    const char* in0;
    int32_t requested, scan;
  } cases[] = {
      {"1", "300", "400", 300, 400},  // the row's own scan resolution
      {"1", "300", "250", 300, 360},  // below the request: the table's row
      {"1", "300", "400", 350, 0},    // no INI row covers it: refused
      {"1", "900", "850", 900, 0},    // below the request, no table row either
      {"1", "900", "950", 900, 950},
      {"0", "300", "400", 300, 360},  // MaxCnt 0: the table
      {"-3", "300", "400", 300, 360},
  };
  for (const auto& c : cases) {
    // A new store for each case, so that no key of the previous row is left to answer for this
    // one.
    FakeIniStore ini;
    ini.Set("MAXCNT", "MaxCnt", c.maxCnt);
    ini.Set("ID0", "OutResolution", c.out0);
    ini.Set("ID0", "InResolution", c.in0);
    EXPECT_EQ(DescreenInputResolution(ini, c.requested), c.scan)
        << c.maxCnt << " " << c.out0 << "/" << c.in0 << " at " << c.requested;
  }
}

// The first row whose OutResolution is not below the request wins: 150 falls under 200 and scans
// at 300, 201 moves on to the row of 400. 401 is past both rows and is refused, although the
// built-in table would scan it at 600.
TEST(DescreenResolution, SecondIniRowCoversLargerRequests) {
  FakeIniStore ini;
  ini.Set("MAXCNT", "MaxCnt", "2");
  ini.Set("ID0", "OutResolution", "200");
  ini.Set("ID0", "InResolution", "300");
  // The section name is in lower case here and in capitals elsewhere; both must be found as the
  // second row.
  ini.Set("id1", "OutResolution", "400");
  ini.Set("id1", "InResolution", "500");
  EXPECT_EQ(DescreenInputResolution(ini, 150), 300);
  EXPECT_EQ(DescreenInputResolution(ini, 201), 500);
  EXPECT_EQ(DescreenInputResolution(ini, 401), 0);
}

TEST(DescreenParameterLookup, BuiltInRows) {
  FakeIniStore ini;
  const struct {
    int32_t requested;
    uint32_t sm;
    int32_t strength;
    uint32_t radius;
    int32_t clipping;
  } cases[] = {{180, 8, 100, 10, 10}, {300, 8, 100, 10, 10}, {350, 12, 100, 10, 10},
               {400, 12, 100, 10, 10}, {600, 12, 0, 0, 0},   {800, 12, 0, 0, 0}};
  for (const auto& c : cases) {
    const DescreenParameters p = LookupDescreenParameters(ini, c.requested);
    // The limit belongs to the whole table, not to the row chosen, so it is 800 even for a request
    // of 180.
    EXPECT_EQ(p.maxOutputResolution, 800);
    EXPECT_EQ(p.smoothing.radius, c.sm) << c.requested;
    EXPECT_EQ(p.sharpening.strength, c.strength) << c.requested;
    EXPECT_EQ(p.sharpening.radius, c.radius) << c.requested;
    EXPECT_EQ(p.sharpening.clipping, c.clipping) << c.requested;
  }
}

TEST(DescreenParameterLookup, IniRowsAndMissingKeys) {
  FakeIniStore ini;
  ini.Set("MAXCNT", "MaxCnt", "2");
  ini.Set("ID0", "OutResolution", "250");
  ini.Set("ID0", "SmRadius", "0");
  ini.Set("ID0", "ShRadius", "9");
  ini.Set("ID0", "ShStrength", "150");
  ini.Set("ID0", "ShClipping", "4");
  ini.Set("ID1", "OutResolution", "500");  // its filter keys are missing
  DescreenParameters p = LookupDescreenParameters(ini, 200);
  // Request 200 is served by ID0, but the limit comes from ID1, the last row.
  EXPECT_EQ(p.maxOutputResolution, 500);
  EXPECT_EQ(p.smoothing.radius, 0u);
  EXPECT_EQ(p.sharpening.radius, 9u);
  EXPECT_EQ(p.sharpening.strength, 150);
  EXPECT_EQ(p.sharpening.clipping, 4);
  p = LookupDescreenParameters(ini, 400);
  // A missing key reads as -1, which becomes the largest value in the unsigned radius. It is not
  // 0, so the filter counts as switched on.
  EXPECT_EQ(p.smoothing.radius, static_cast<uint32_t>(-1));
  EXPECT_EQ(p.sharpening.strength, -1);
  // Beyond every INI row: the built-in table and its limit.
  p = LookupDescreenParameters(ini, 600);
  // DescreenInputResolution answers 0 for a request beyond the INI rows, while this lookup falls
  // back to the built-in table.
  EXPECT_EQ(p.maxOutputResolution, 800);
  EXPECT_EQ(p.smoothing.radius, 12u);
}

TEST(UnsharpSettings, DefaultsAndIniValues) {
  FakeIniStore ini;
  FilterParams p = ReadUnsharpParameters(ini);
  EXPECT_EQ(p.radius, 8u);
  EXPECT_EQ(p.strength, 200);
  EXPECT_EQ(p.clipping, 3);
  ini.Set("Other Settings", "Radius", "12");
  ini.Set("Other Settings", "Strength", "90");
  // A stored 0 is a value of its own and must not be replaced by the default of 3.
  ini.Set("Other Settings", "Clipping", "0");
  p = ReadUnsharpParameters(ini);
  EXPECT_EQ(p.radius, 12u);
  EXPECT_EQ(p.strength, 90);
  EXPECT_EQ(p.clipping, 0);
}

}  // namespace
}  // namespace qv
