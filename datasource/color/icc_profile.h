// The scanner's ICC profile for colour matching: which profile file a model
// and light path use, and whether the file is in the system's profile
// folder (with the user told when it is not). Also the operating-system
// class that decides how bands are matched.
#pragma once

#include <cstdint>
#include <string>

#include "scan_record.h"

namespace qv {

// The profile of the record's model (reflective, or the transparency one
// when the film adapter is the option unit and selected as source; a model
// without profiles uses "NP6300r.icm"), written into iccProfileName; answers
// that field.
char* ChooseProfile(ScanRecord& record, const char* modelCodeName);

// The folder of the system's colour profiles, with a trailing backslash.
std::string ProfileFolder(const std::string& windowsFolder);

// The text telling the user that a profile is missing from the folder.
std::string ProfileMissingText(const std::string& profileName, const std::string& profileFolder);

// What the profile check reaches outside: the file system and the user.
class ProfileCheckHost {
 public:
  virtual ~ProfileCheckHost() = default;
  virtual bool FileExists(const std::string& path) = 0;
  // An error message box captioned with the product name.
  virtual void ShowError(const std::string& text) = 0;
};

// 1 when the profile named by iccProfileName is in profileFolder; otherwise
// the missing-profile message is shown and 0 answered. An empty name is
// missing.
int CheckProfile(const ScanRecord& record, const std::string& profileFolder,
                 ProfileCheckHost& host);

// Operating-system classes (as the port driver computes them) from what
// GetVersionExA reports; versionKnown false when the call failed.
enum : uint32_t { kPlatformWin32s = 0, kPlatformWindows = 1, kPlatformNt = 2 };
int OsTypeFromVersion(bool versionKnown, uint32_t platformId, uint32_t major, uint32_t minor);

}  // namespace qv
