/*
 * Answers two questions about a requested output resolution: at which resolution to scan, and with
 * which smoothing and sharpening settings to filter the scan. Both lookups take the first row
 * whose output resolution reaches the request, from the INI rows when the file counts at least
 * one, otherwise from the built-in table. The unsharp-mask settings are read on their own. Nothing
 * is kept between calls, so the INI store is read anew each time.
 */
#include "descreen_table.h"

#include <cstdio>
#include <cstdlib>

namespace qv {

// Rows must ascend in output resolution: a search stops at the first row that covers the request,
// and the last row gives the table's maximum. A request of 200 passes the 180 row and takes the
// 300 row, scanned at 360.
const DescreenRow kDescreenTable[kDescreenTableRows] = {
    {180, 300, 8, 100, 10, 10},  {300, 360, 8, 100, 10, 10}, {350, 360, 12, 100, 10, 10},
    {400, 410, 12, 100, 10, 10}, {500, 600, 12, 0, 0, 0},    {660, 660, 12, 0, 0, 0},
    {800, 800, 12, 0, 0, 0},
};

namespace {

const char kMaxCntSection[] = "MAXCNT";
const char kMaxCntKey[] = "MaxCnt";

void RowSection(int row, char* name, size_t size) { std::snprintf(name, size, "ID%d", row); }

const DescreenRow* TableRowFor(int32_t requested) {
  for (const DescreenRow& row : kDescreenTable)
    if (requested <= row.outResolution) return &row;
  return nullptr;
}

// The parameter lookup reads its keys as text of at most five characters and
// converts them as decimal numbers.
int32_t ReadTextNumber(IniStore& ini, const char* section, const char* key) {
  char text[6] = {};
  // An absent count reads as -1, which sends the lookup to the built-in table.
  ini.GetString(section, key, "-1", text, sizeof text);
  return static_cast<int32_t>(std::strtol(text, nullptr, 10));
}

int RowCount(int32_t count) { return count > kMaxIniDescreenRows ? kMaxIniDescreenRows : count; }

}  // namespace

int32_t DescreenInputResolution(IniStore& ini, int32_t requested) {
  const DescreenRow* tableRow = TableRowFor(requested);
  int32_t chosen = 0;
  const int count = RowCount(ini.GetInt(kMaxCntSection, kMaxCntKey, 0));
  if (count >= 1) {
    // If INI rows exist but none covers the request, the result stays 0; unlike
    // LookupDescreenParameters, this does not turn to the built-in table.
    for (int i = 0; i < count && chosen == 0; ++i) {
      char section[16];
      RowSection(i, section, sizeof section);
      if (requested > ini.GetInt(section, "OutResolution", 0)) continue;
      const int32_t in = ini.GetInt(section, "InResolution", 0);
      // For a request of 250, an INI row with output 300 and input 200 would scan too low, so the
      // built-in 300 row supplies 360 instead.
      chosen = requested <= in ? in : tableRow ? tableRow->inResolution : in;
      // A row covering the request with a scan resolution below it: the
      // table's row, or no scan resolution when the table has none either.
      if (chosen < requested) chosen = 0;
      break;
    }
  } else if (tableRow) {
    chosen = tableRow->inResolution;
  }
  return chosen > 0 && chosen >= requested ? chosen : 0;
}

DescreenParameters LookupDescreenParameters(IniStore& ini, int32_t requested) {
  DescreenParameters p;
  const int count = RowCount(ReadTextNumber(ini, kMaxCntSection, kMaxCntKey));
  if (count >= 1) {
    char section[16];
    // The last row counted stands for the highest resolution, so INI rows must ascend as well.
    RowSection(count - 1, section, sizeof section);
    p.maxOutputResolution = ReadTextNumber(ini, section, "OutResolution");
    for (int i = 0; i < count; ++i) {
      RowSection(i, section, sizeof section);
      if (ReadTextNumber(ini, section, "OutResolution") < requested) continue;
      p.smoothing.radius = static_cast<uint32_t>(ReadTextNumber(ini, section, "SmRadius"));
      p.sharpening.radius = static_cast<uint32_t>(ReadTextNumber(ini, section, "ShRadius"));
      p.sharpening.strength = ReadTextNumber(ini, section, "ShStrength");
      p.sharpening.clipping = ReadTextNumber(ini, section, "ShClipping");
      return p;
    }
  }
  // Reached without INI rows or when none covers the request; the maximum read from the INI is
  // then replaced. Above 800 no row matches and the filter fields keep their defaults.
  p.maxOutputResolution = kDescreenTable[kDescreenTableRows - 1].outResolution;
  if (const DescreenRow* row = TableRowFor(requested)) {
    p.smoothing.radius = static_cast<uint32_t>(row->smRadius);
    p.sharpening.radius = static_cast<uint32_t>(row->shRadius);
    p.sharpening.strength = row->shStrength;
    p.sharpening.clipping = row->shClipping;
  }
  return p;
}

FilterParams ReadUnsharpParameters(IniStore& ini) {
  FilterParams p;
  p.radius = static_cast<uint32_t>(ini.GetInt("Other Settings", "Radius", 8));
  p.strength = ini.GetInt("Other Settings", "Strength", 200);
  p.clipping = ini.GetInt("Other Settings", "Clipping", 3);
  return p;
}

}  // namespace qv
