// An INI file's text as a fuzzer gives it, cut into its entries the way the
// profile functions read a file: "[section]" lines open a section, "key=value"
// lines add an entry (blanks around the key and value dropped), other lines
// are ignored. The stores of the drivers' fakes are filled from these.
#pragma once

#include <string>
#include <vector>

namespace qv::fuzz {

struct IniEntry {
  std::string section, key, value;
};

inline std::string Trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

inline std::vector<IniEntry> ParseIniText(const std::string& text) {
  std::vector<IniEntry> entries;
  std::string section;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = Trimmed(text.substr(start, end - start));
    start = end + 1;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
    } else if (const size_t eq = line.find('='); eq != std::string::npos && eq > 0) {
      entries.push_back({section, Trimmed(line.substr(0, eq)), Trimmed(line.substr(eq + 1))});
    }
  }
  return entries;
}

}  // namespace qv::fuzz
