/*
 * Chooses a model's ICC profile, checks that its file is present and sorts Windows versions into
 * classes. ChooseProfile leaves the file name in the record and CheckProfile reads it back from
 * there, so the choice has to come first. A folder from ProfileFolder can be joined to the name
 * directly because it ends in a backslash.
 */
#include "icc_profile.h"

#include <cstring>

#include "dd_interface.h"

namespace qv {
namespace {

struct ProfileRow {
  const char* model;
  const char* reflective;
  const char* transparency;
};

const ProfileRow kProfiles[] = {
    {"MULBERT", "NP6300r.icm", "NP6300t.icm"},
    {"TESSIRA", "NP5200r.icm", "NP5200t.icm"},
    {"VORLAN", "QS4100r.icm", "QS4100t.icm"},
};
const char kDefaultProfile[] = "NP6300r.icm";

// The message's pieces (strings 171, 172 and 173 of the source).
const char kMissing1[] = "The ICM profile \"";
const char kMissing2[] = "\" could not be found.\nIt will need to be placed in the \"";
const char kMissing3[] = "\" folder for ICM to be able to use it.";

}  // namespace

// A null or unlisted model keeps the reflective default, even when the film adapter is selected.
char* ChooseProfile(ScanRecord& record, const char* modelCodeName) {
  const char* name = kDefaultProfile;
  if (modelCodeName != nullptr)
    for (const ProfileRow& row : kProfiles)
      if (std::strncmp(row.model, modelCodeName, sizeof record.modelCodeName) == 0) {
        const bool film = record.documentSource >= 1 && record.optionUnit == 1;
        name = film ? row.transparency : row.reflective;
      }
  // Clearing the field and copying at most one byte less than its size keeps the last byte zero,
  // so the name is terminated whatever its length.
  std::memset(record.iccProfileName, 0, sizeof record.iccProfileName);
  std::strncpy(record.iccProfileName, name, sizeof record.iccProfileName - 1);
  return record.iccProfileName;
}

std::string ProfileFolder(const std::string& windowsFolder) {
  return windowsFolder + "\\system\\color\\";
}

std::string ProfileMissingText(const std::string& profileName, const std::string& profileFolder) {
  return kMissing1 + profileName + kMissing2 + profileFolder + kMissing3;
}

int CheckProfile(const ScanRecord& record, const std::string& profileFolder,
                 ProfileCheckHost& host) {
  // The length is bounded by the field, so a name without a zero byte is not read past its end.
  const std::string name(record.iccProfileName,
                         strnlen(record.iccProfileName, sizeof record.iccProfileName));
  if (!name.empty() && host.FileExists(profileFolder + name)) return 1;
  host.ShowError(ProfileMissingText(name, profileFolder));
  return 0;
}

// Version 4.10 gives kOsWin98 and 4.0 gives kOsWin95; on NT, major 4 gives kOsNt4 and 5 or more
// gives kOsWin2000.
int OsTypeFromVersion(bool versionKnown, uint32_t platformId, uint32_t major, uint32_t minor) {
  if (!versionKnown) return kOsWin95;
  switch (platformId) {
    case kPlatformWin32s: return kOsWin32s;
    case kPlatformWindows: return minor == 10 ? kOsWin98 : kOsWin95;
    case kPlatformNt: return major < 5 ? kOsNt4 : kOsWin2000;
    default: return kOsWin95;
  }
}

}  // namespace qv
