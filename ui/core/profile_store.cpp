/*
 * Reads and writes numbers as text over the two string calls, so a store supplies only GetString
 * and WriteString; the in-memory store answers them from one map whose key joins section and key
 * name, folded to lower case.
 */
#include "profile_store.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

namespace qv {

int ProfileStore::GetInt(const char* section, const char* key, int def) {
  char buf[64];
  // With an empty default, a missing key and an empty value both give length 0, so both end in
  // def.
  if (GetString(section, key, "", buf, sizeof buf) == 0) return def;
  const char* p = buf;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  long long v = 0;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + (*p++ - '0');
    if (v > 0xFFFFFFFFLL) v = 0xFFFFFFFFLL;  // saturate instead of overflowing
  }
  // The profile API answers an unsigned integer; its bits are the caller's int.
  unsigned long long u = static_cast<unsigned long long>(negative ? -v : v);
  // For "-1" v is 1 and u holds all ones, whose low 32 bits come back as -1.
  return static_cast<int>(static_cast<unsigned int>(u));
}

bool ProfileStore::WriteInt(const char* section, const char* key, int value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", value);
  return WriteString(section, key, buf);
}

std::string FakeProfileStore::Key(const std::string& section, const std::string& key) {
  // The line break keeps section "ab" with key "c" apart from "a" with "bc".
  std::string k = section + "\n" + key;
  // tolower takes only unsigned char values or EOF, hence the inner cast.
  for (char& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return k;
}

size_t FakeProfileStore::GetString(const char* section, const char* key, const char* def,
                                   char* buf, size_t size) {
  // Without this, size - 1 would wrap to a huge count.
  if (size == 0) return 0;
  auto it = values_.find(Key(section, key));
  const std::string v = it != values_.end() ? it->second : std::string(def ? def : "");
  size_t n = v.size() < size - 1 ? v.size() : size - 1;
  std::memcpy(buf, v.data(), n);
  buf[n] = 0;
  return n;
}

bool FakeProfileStore::WriteString(const char* section, const char* key, const char* value) {
  if (failWrites) return false;
  if (!value)
    values_.erase(Key(section, key));
  else
    values_[Key(section, key)] = value;
  return true;
}

bool FakeProfileStore::Has(const std::string& section, const std::string& key) const {
  return values_.count(Key(section, key)) != 0;
}

std::string FakeProfileStore::Value(const std::string& section, const std::string& key) const {
  auto it = values_.find(Key(section, key));
  return it == values_.end() ? std::string() : it->second;
}

}  // namespace qv
