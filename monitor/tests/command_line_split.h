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

}  // namespace qv::mon::test
