/*
 * An in-memory map stands in for an INI file. Set and Remove edit it, and both reads go through
 * Find, which cleans a value only when it is read, so the map keeps the raw text. GetString and
 * GetInt then apply their own handling of missing keys, cut text and number parsing.
 */
#include <cctype>
#include <cstdint>
#include <cstring>

#include "ini_store.h"

namespace qv {
namespace {

std::string Lower(const std::string& s) {
  std::string r = s;
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// The line break keeps pairs such as "ab", "c" and "a", "bc" apart. A null name counts as an empty
// one.
std::string MapKey(const char* section, const char* key) {
  return Lower(section ? section : "") + '\n' + Lower(key ? key : "");
}

// The profile API answers a value without surrounding blanks and without one
// pair of enclosing quotation marks.
std::string Trimmed(const std::string& v) {
  size_t b = v.find_first_not_of(" \t");
  if (b == std::string::npos) return std::string();
  size_t e = v.find_last_not_of(" \t");
  std::string r = v.substr(b, e - b + 1);
  // The length test keeps a lone quotation mark, which would otherwise count as its own partner.
  if (r.size() >= 2 && (r.front() == '"' || r.front() == '\'') && r.back() == r.front()) {
    r = r.substr(1, r.size() - 2);
  }
  return r;
}

}  // namespace

void FakeIniStore::Set(const std::string& section, const std::string& key,
                       const std::string& value) {
  values_[MapKey(section.c_str(), key.c_str())] = value;
}

void FakeIniStore::Remove(const std::string& section, const std::string& key) {
  values_.erase(MapKey(section.c_str(), key.c_str()));
}

bool FakeIniStore::Find(const char* section, const char* key, std::string* value) const {
  auto it = values_.find(MapKey(section, key));
  if (it == values_.end()) return false;
  *value = Trimmed(it->second);
  return true;
}

size_t FakeIniStore::GetString(const char* section, const char* key, const char* def,
                               char* buf, size_t size) {
  if (buf == nullptr || size == 0) return 0;
  std::string v;
  if (!Find(section, key, &v)) {
    v = def ? def : "";
    size_t e = v.find_last_not_of(' ');  // trailing blanks of a default are dropped
    v.erase(e == std::string::npos ? 0 : e + 1);
  }
  // One place is kept for the zero: with size 8, a 12-character value is cut to 7.
  size_t n = v.size() < size - 1 ? v.size() : size - 1;
  std::memcpy(buf, v.data(), n);
  buf[n] = '\0';
  return n;
}

int FakeIniStore::GetInt(const char* section, const char* key, int def) {
  std::string v;
  // A key present but empty gives def, while text without leading digits falls through to 0.
  if (!Find(section, key, &v) || v.empty()) return def;
  size_t i = 0;
  bool negative = false;
  if (v[i] == '-' || v[i] == '+') negative = v[i++] == '-';
  uint32_t n = 0;  // wraps like the profile API's 32-bit result
  for (; i < v.size() && std::isdigit(static_cast<unsigned char>(v[i])); ++i) {
    n = n * 10u + static_cast<uint32_t>(v[i] - '0');
  }
  // Unsigned negation is defined for every n; "-42abc" stops at the letter with 42 and yields -42.
  if (negative) n = 0u - n;
  return static_cast<int>(static_cast<int32_t>(n));
}

}  // namespace qv
