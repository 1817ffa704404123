// The output-device calibration table: the built-in devices and the *.cal
// files of the calibration folder, and the screen-calibration level read
// from a device's calibration file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screen_gamma.h"

namespace qv {

struct CalibrationEntry {
  char displayName[40] = {};  // up to 39 characters
  char baseName[14] = {};     // up to 13 characters
};

constexpr int kBuiltInCalibrations = 6;

// The built-in base names, GENERAL .. LASER, and their display names (string
// ids 140 .. 145 of the library).
extern const char* const kCalibrationBaseNames[kBuiltInCalibrations];
extern const char* const kCalibrationDisplayNames[kBuiltInCalibrations];
constexpr int kCalibrationNameStringId = 140;

// The scanner's built-in count limited to the table's six entries.
int UsableBuiltInCount(int32_t builtInCount);

// The count before the files are read: below level 2 the built-in count,
// else the built-in count plus the files whose base name (the file name
// without its last four characters) is not a built-in one (case-sensitive).
int CountCalibrations(int32_t commandLevel, int32_t builtInCount,
                      const std::vector<std::string>& calFiles);

// The table. displayNames: the six display names as the string table gives
// them. calFiles: the *.cal file names of folder (the Windows folder and the
// calibration folder) in directory order. A listed file's display name is
// the 32 bytes at offset 16; a file that does not open or seek, or whose
// base name is longer than 13 characters, is left out.
std::vector<CalibrationEntry> BuildCalibrationTable(int32_t commandLevel, int32_t builtInCount,
                                                    const char* const displayNames[],
                                                    const std::vector<std::string>& calFiles,
                                                    const std::string& folder, FileOpener& files);

// The index of the entry with that display name, 0 when none.
int FindCalibration(const std::vector<CalibrationEntry>& table, const char* displayName);

// The calibration level of the named entry's file (folder\base.cal): byte 128
// of each complete 256-byte block from offset 49, the last one read wins.
// level starts at 0. Answers 0 when all three blocks were read, else 1.
int ReadCalibrationLevel(const std::vector<CalibrationEntry>& table, const char* displayName,
                         const std::string& folder, FileOpener& files, uint8_t* level);

}  // namespace qv
