// The user interface's INI file through the private-profile API.
#pragma once

#include <windows.h>

#include <string>

#include "profile_store.h"

namespace qv {

class Win32ProfileStore : public ProfileStore {
 public:
  explicit Win32ProfileStore(std::string path) : path_(std::move(path)) {}
  size_t GetString(const char* section, const char* key, const char* def, char* buf,
                   size_t size) override {
    if (size == 0) return 0;
    return GetPrivateProfileStringA(section, key, def ? def : "", buf,
                                    static_cast<DWORD>(size), path_.c_str());
  }
  bool WriteString(const char* section, const char* key, const char* value) override {
    return WritePrivateProfileStringA(section, key, value, path_.c_str()) != FALSE;
  }

 private:
  std::string path_;
};

// The Windows folder without a trailing backslash.
std::string WindowsFolder();

}  // namespace qv
