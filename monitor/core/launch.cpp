#include "launch.h"

namespace qv::mon {

int OsCodeFrom(bool queried, uint32_t platformId, uint32_t major, uint32_t minor) {
  if (!queried) return 3;
  const uint32_t kWindows9x = 1, kWindowsNt = 2;
  if (platformId == kWindowsNt) {
    if (major == 3) return 0;
    if (major == 4) return 1;
    if (major == 5) return 5;
  } else if (platformId == kWindows9x) {
    return minor == 10 ? 4 : 2;
  }
  return 3;
}

bool LaunchablePath(const std::string& path) {
  for (char c : path)
    if (c == '"' || static_cast<unsigned char>(c) < 0x20) return false;
  bool drive = path.size() > 3 && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') &&
               path[1] == ':' && (path[2] == '\\' || path[2] == '/');
  bool unc = path.size() > 2 && path[0] == '\\' && path[1] == '\\';
  return drive || unc;
}

std::string QuoteArgument(const std::string& value) {
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : value) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      out.append(2 * backslashes + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  // Backslashes before the closing quote are doubled so that they stay
  // backslashes and the quote still closes the argument.
  out.append(2 * backslashes, '\\');
  out += '"';
  return out;
}

std::string OptionValue(const std::string& value) {
  // Plain unless the application would read it as ending early or as an
  // option of its own.
  bool plain = !value.empty() && value[0] != '-' && value.find(" -") == std::string::npos;
  for (char c : value)
    if (c == '"' || static_cast<unsigned char>(c) < 0x20) plain = false;
  return plain ? value : QuoteArgument(value);
}

std::string AppLaunchCommandLine(const std::string& path, bool aware,
                                 const std::string& productName, const std::string& sourceName) {
  if (!LaunchablePath(path)) return std::string();
  // The program name is parsed up to the next quote, without escapes.
  std::string line = "\"" + path + "\"";
  if (aware) {
    line += " -l " + OptionValue("ORVEX Scanner Monitor");
    line += " -m " + OptionValue(productName);
    line += " -t " + OptionValue(sourceName);
    line += " -s 1";
  }
  return line;
}

std::vector<KeyMessage> KeySequenceMessages(const std::string& sequence) {
  std::vector<KeyMessage> out;
  size_t pos = 0;
  // Tokens while the rest holds a semicolon; a token ends at the next
  // comma, or at the next semicolon once no comma is left.
  while (sequence.find(';', pos) != std::string::npos) {
    size_t sep = sequence.find(',', pos);
    if (sep == std::string::npos) sep = sequence.find(';', pos);
    std::string token = sequence.substr(pos, sep - pos);
    pos = sep + 1;
    if (token.size() > kMaxTokenChars) continue;
    if (token.find("ALT") != std::string::npos) {
      if (token.size() < 5) continue;
      uint32_t c = static_cast<unsigned char>(token[4]);
      out.push_back({kWmSysChar, c, c << 16 | 0x20000001u});
    } else if (token.find("DON") != std::string::npos) {
      out.push_back({kWmKeyDown, kVkDown, 0x00280001u});
    } else if (token.find("RET") != std::string::npos) {
      out.push_back({kWmKeyDown, kVkReturn, 0x000D0001u});
    }
  }
  return out;
}

}  // namespace qv::mon
