// Reading a private-profile INI file: the two reads the Windows profile API
// offers, behind a seam so that the portable code can be tested with an
// in-memory store. Section and key names compare without regard to case.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>

namespace qv {

class IniStore {
 public:
  virtual ~IniStore() = default;
  // As GetPrivateProfileString: copies the value, or def when the key is
  // missing, into buf (at most size - 1 characters and a zero) and answers
  // the number of characters copied. size 0 copies nothing and answers 0.
  virtual size_t GetString(const char* section, const char* key, const char* def,
                           char* buf, size_t size) = 0;
  // As GetPrivateProfileInt: def when the key is missing or empty; else the
  // leading decimal number of the value (optional blanks and sign), 0 when
  // the value does not start with a number.
  virtual int GetInt(const char* section, const char* key, int def) = 0;
};

// An INI file held in memory, with the same answers as the profile API.
class FakeIniStore : public IniStore {
 public:
  void Set(const std::string& section, const std::string& key, const std::string& value);
  void Remove(const std::string& section, const std::string& key);

  size_t GetString(const char* section, const char* key, const char* def, char* buf,
                   size_t size) override;
  int GetInt(const char* section, const char* key, int def) override;

 private:
  bool Find(const char* section, const char* key, std::string* value) const;
  std::map<std::string, std::string> values_;  // "section\nkey" in lower case
};

#if defined(_WIN32)
// The profile API over one INI file.
class Win32IniStore : public IniStore {
 public:
  explicit Win32IniStore(std::string path) : path_(std::move(path)) {}
  size_t GetString(const char* section, const char* key, const char* def, char* buf,
                   size_t size) override;
  int GetInt(const char* section, const char* key, int def) override;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};
#endif

}  // namespace qv
