// The C runtime's reading of a command line, for the tests that check the
// command lines the monitor builds.
#pragma once

#include <string>
#include <vector>

namespace qv::mon::test {

// The C runtime's reading of a command line, written out plainly: the
// program name up to its closing quote, then arguments where 2n
// backslashes before a quote give n and toggle quoting, 2n+1 give n and a
// literal quote.
inline std::vector<std::string> ParseCommandLine(const std::string& line) {
  std::vector<std::string> argv;
  size_t i = 0;
  std::string program;
  if (i < line.size() && line[i] == '"') {
    for (++i; i < line.size() && line[i] != '"'; ++i) program += line[i];
    if (i < line.size()) ++i;
  } else {
    for (; i < line.size() && line[i] != ' ' && line[i] != '\t'; ++i) program += line[i];
  }
  argv.push_back(program);
  while (true) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string arg;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      size_t n = 0;
      while (i < line.size() && line[i] == '\\') ++n, ++i;
      if (i < line.size() && line[i] == '"') {
        arg.append(n / 2, '\\');
        if (n % 2) {
          arg += '"';
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        arg.append(n, '\\');
        if (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) arg += line[i++];
      }
    }
    argv.push_back(arg);
  }
  return argv;
}

// How an aware application reads the options after the quoted program
// name: " -l ", " -m ", " -t " and " -s " in this order, each followed by its
// value; a plain value runs to the blank before the next "-", a value in
// quotes follows the C runtime's rules for one argument. False when the line
// does not have that form.
inline bool ReadAwareOptions(const std::string& line, std::vector<std::string>* values) {
  values->clear();
  if (line.empty() || line[0] != '"') return false;
  size_t pos = line.find('"', 1);
  if (pos == std::string::npos) return false;
  ++pos;
  for (const char* option : {" -l ", " -m ", " -t ", " -s "}) {
    const std::string marker = option;
    if (line.compare(pos, marker.size(), marker) != 0) return false;
    pos += marker.size();
    std::string value;
    if (pos < line.size() && line[pos] == '"') {
      ++pos;
      bool closed = false;
      while (pos < line.size() && !closed) {
        size_t n = 0;
        while (pos < line.size() && line[pos] == '\\') ++n, ++pos;
        if (pos < line.size() && line[pos] == '"') {
          value.append(n / 2, '\\');
          if (n % 2) value += '"';
          else closed = true;
          ++pos;
        } else {
          value.append(n, '\\');
          if (pos < line.size()) value += line[pos++];
        }
      }
      if (!closed) return false;
    } else {
      size_t end = line.find(" -", pos);
      if (end == std::string::npos) end = line.size();
      value = line.substr(pos, end - pos);
      pos = end;
    }
    values->push_back(value);
  }
  return pos == line.size();
}

}  // namespace qv::mon::test
