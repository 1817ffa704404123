// The private-profile INI file of the user interface, read and written, behind
// a seam: the Win32 side wraps the profile API, the tests use the in-memory
// store below, which answers as that API does. Section and key names compare
// without regard to case.
#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace qv {

class ProfileStore {
 public:
  virtual ~ProfileStore() = default;
  // As GetPrivateProfileString: the value, or def when the key is missing,
  // into buf (at most size - 1 characters and a zero); the characters copied.
  virtual size_t GetString(const char* section, const char* key, const char* def, char* buf,
                           size_t size) = 0;
  // As WritePrivateProfileString; a null value removes the key. False when
  // the file could not be written.
  virtual bool WriteString(const char* section, const char* key, const char* value) = 0;

  // As GetPrivateProfileInt: def when the key is missing or empty, else the
  // leading decimal number (optional blanks and sign), 0 when there is none.
  int GetInt(const char* section, const char* key, int def);
  bool WriteInt(const char* section, const char* key, int value);
};

class FakeProfileStore : public ProfileStore {
 public:
  size_t GetString(const char* section, const char* key, const char* def, char* buf,
                   size_t size) override;
  bool WriteString(const char* section, const char* key, const char* value) override;
  bool Has(const std::string& section, const std::string& key) const;
  std::string Value(const std::string& section, const std::string& key) const;
  bool failWrites = false;

 private:
  static std::string Key(const std::string& section, const std::string& key);
  std::map<std::string, std::string> values_;
};

}  // namespace qv
