// The data source's INI seam over the user interface's profile store, so that
// the exposure module compiled into the library reads the same QVSRCE.INI.
#pragma once

#include "ini_store.h"
#include "profile_store.h"

namespace qv {

class ProfileIniStore : public IniStore {
 public:
  explicit ProfileIniStore(ProfileStore* store) : store_(store) {}
  size_t GetString(const char* section, const char* key, const char* def, char* buf,
                   size_t size) override {
    if (size == 0) return 0;
    return store_->GetString(section, key, def, buf, size);
  }
  int GetInt(const char* section, const char* key, int def) override {
    return store_->GetInt(section, key, def);
  }

 private:
  ProfileStore* store_;
};

}  // namespace qv
