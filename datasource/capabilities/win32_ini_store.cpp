/*
 * Forwards both reads to the Windows profile API for the file at path_.
 */
#include <windows.h>

#include "ini_store.h"

namespace qv {

size_t Win32IniStore::GetString(const char* section, const char* key, const char* def,
                                char* buf, size_t size) {
  if (buf == nullptr || size == 0) return 0;
  // The API takes a 32-bit size, so a larger size_t is capped instead of losing its high bits.
  DWORD n = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(size);
  return GetPrivateProfileStringA(section, key, def ? def : "", buf, n, path_.c_str());
}

int Win32IniStore::GetInt(const char* section, const char* key, int def) {
  return static_cast<int>(GetPrivateProfileIntA(section, key, def, path_.c_str()));
}

}  // namespace qv
