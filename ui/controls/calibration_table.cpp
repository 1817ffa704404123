/*
 * Lists output-device calibrations, built-in ones first and then those found as files, and reads a
 * single level byte from the file of a chosen one. BuildCalibrationTable produces the table that
 * the lookups work on. ReadCalibrationLevel finds an entry by display name through FindCalibration
 * and forms the file path from its base name, so both names of an entry must belong together.
 */
#include "calibration_table.h"

#include <cstring>

namespace qv {

const char* const kCalibrationBaseNames[kBuiltInCalibrations] = {
    "GENERAL", "SCREEN", "IMPACT", "THERMAL", "INKJET", "LASER"};
const char* const kCalibrationDisplayNames[kBuiltInCalibrations] = {
    "General", "Screen", "Impact Dot Printer", "Thermal Printer", "Inkjet Printer",
    "Laser Printer"};

namespace {

bool IsBuiltInBase(const std::string& base) {
  for (const char* b : kCalibrationBaseNames)
    if (base == b) return true;
  return false;
}

// The file name without its last four characters (".cal"); false for a name
// too short to have them.
bool BaseNameOf(const std::string& file, std::string* base) {
  // Only the length is tested, not the extension itself: "MYDEV.cal" gives "MYDEV".
  if (file.size() <= 4) return false;
  *base = file.substr(0, file.size() - 4);
  return true;
}

// A null source counts as empty. The last byte is set by hand because strncpy leaves no terminator
// when the source fills the space.
void CopyName(char* dst, size_t size, const char* src) {
  std::strncpy(dst, src ? src : "", size - 1);
  dst[size - 1] = 0;
}

std::string CalPath(const std::string& folder, const char* base) {
  return folder + "\\" + base + ".cal";
}

}  // namespace

int UsableBuiltInCount(int32_t n) {
  return n < 0 ? 0 : (n > kBuiltInCalibrations ? kBuiltInCalibrations : n);
}

// An upper bound for the table's size, since files that fail to open or have long names are
// counted here but dropped later. With six built-ins, A.cal, B.cal and LASER.cal give 8.
int CountCalibrations(int32_t level, int32_t builtInCount, const std::vector<std::string>& files) {
  const int n = UsableBuiltInCount(builtInCount);
  if (level < 2) return n;
  int extra = 0;
  std::string base;
  for (const std::string& f : files)
    if (BaseNameOf(f, &base) && !IsBuiltInBase(base)) ++extra;
  return n + extra;
}

std::vector<CalibrationEntry> BuildCalibrationTable(int32_t level, int32_t builtInCount,
                                                    const char* const displayNames[],
                                                    const std::vector<std::string>& calFiles,
                                                    const std::string& folder, FileOpener& files) {
  const int n = UsableBuiltInCount(builtInCount);
  const int count = CountCalibrations(level, builtInCount, calFiles);
  std::vector<CalibrationEntry> table(n);
  for (int i = 0; i < n; ++i) CopyName(table[i].displayName, 40, displayNames[i]);
  if (level < 2 || count < n) return table;  // display names only
  for (int i = 0; i < n; ++i) CopyName(table[i].baseName, 14, kCalibrationBaseNames[i]);
  std::string base;
  for (const std::string& f : calFiles) {
    // The field has room for 13 characters and a terminator; a shortened base name would later
    // lead to a different file path.
    if (!BaseNameOf(f, &base) || IsBuiltInBase(base) || base.size() > 13) continue;
    std::unique_ptr<InputFile> in = files.OpenForReading(CalPath(folder, base.c_str()));
    if (!in || !in->Seek(16)) continue;
    CalibrationEntry e;
    char name[33] = {};
    const size_t got = in->Read(name, 32);
    // A short read ends the name where the data ends, and a full one at index 32, the spare byte
    // of the array.
    name[got < 32 ? got : 32] = 0;
    CopyName(e.displayName, 40, name);
    CopyName(e.baseName, 14, base.c_str());
    table.push_back(e);
  }
  return table;
}

int FindCalibration(const std::vector<CalibrationEntry>& table, const char* name) {
  for (size_t i = 0; i < table.size(); ++i)
    if (std::strcmp(table[i].displayName, name ? name : "") == 0) return static_cast<int>(i);
  // An unknown or null name falls back to the first entry, so callers cannot tell it from a real
  // match there.
  return 0;
}

int ReadCalibrationLevel(const std::vector<CalibrationEntry>& table, const char* name,
                         const std::string& folder, FileOpener& files, uint8_t* level) {
  *level = 0;
  // Needed before the indexing below, as FindCalibration answers 0 for an empty table too.
  if (table.empty()) return 1;
  const CalibrationEntry& e = table[FindCalibration(table, name)];
  std::unique_ptr<InputFile> in = files.OpenForReading(CalPath(folder, e.baseName));
  if (!in || !in->Seek(49)) return 1;
  uint8_t block[256];
  for (int i = 0; i < 3; ++i) {
    // The bytes taken lie at file offsets 177, 433 and 689. A file that ends after the first block
    // gives 1, yet level keeps the byte from offset 177.
    if (in->Read(block, sizeof block) != sizeof block) return 1;
    *level = block[128];
  }
  return 0;
}

}  // namespace qv
