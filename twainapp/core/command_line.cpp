/*
 * Turns the argument list into an Options value: commands in the order given, and scan settings
 * gathered apart from them. ParseCommandLine walks the words once, consuming each with its
 * operands, and leaves the checking of values to small parsers that refuse trailing text. A set
 * command's container is built here, so a bad value is reported before the caller has any commands
 * to run. PageFileName and NeedsSource answer later questions about the parsed result.
 */
#include "command_line.h"

#include <cerrno>
#include <cstdlib>

#include "container_text.h"

namespace qvscan {

namespace {

bool ParseCap(const std::string& text, uint16_t* cap) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  // Base 0 takes the prefix into account: "0x0101" and "257" both give 257, while a leading zero
  // alone means octal, so "0101" gives 65. strtoul accepts a minus sign and negates the result,
  // hence the separate test for one.
  unsigned long v = std::strtoul(text.c_str(), &end, 0);
  if (errno != 0 || *end != '\0' || v > 0xFFFF || text[0] == '-') return false;
  *cap = static_cast<uint16_t>(v);
  return true;
}

struct Word {
  const char* name;
  CommandKind kind;
  int operands;  // after the command word
};

const Word kWords[] = {
    {"list", CommandKind::kList, 0},          {"identity", CommandKind::kIdentity, 0},
    {"get", CommandKind::kGet, 1},            {"current", CommandKind::kGetCurrent, 1},
    {"default", CommandKind::kGetDefault, 1}, {"set", CommandKind::kSet, 3},
    {"reset", CommandKind::kReset, 1},        {"enable", CommandKind::kEnable, 0},
    {"close", CommandKind::kClose, 0},        {"open", CommandKind::kOpen, 0},
    {"scan", CommandKind::kScan, 0},
};

bool ParseNumber(const std::string& text, double lo, double hi, double* out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // Written as a negated range test so that "nan", which strtod accepts and which fails every
  // comparison, is refused too.
  if (errno != 0 || *end != '\0' || !(v >= lo && v <= hi)) return false;
  *out = v;
  return true;
}

bool ParseFrame(const std::string& text, double out[4]) {
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    const size_t comma = text.find(',', start);
    // The first three numbers must be followed by a comma and the fourth must not be, so "0,0,8.5"
    // and "0,0,8.5,11,1" both fail.
    if ((i < 3) != (comma != std::string::npos)) return false;
    const std::string part = text.substr(start, i < 3 ? comma - start : std::string::npos);
    if (!ParseNumber(part, 0, 100, &out[i])) return false;
    start = comma + 1;
  }
  // The right edge must lie beyond the left and the bottom beyond the top, so an empty or reversed
  // frame is refused. The numbers may already be stored in out by then.
  return out[2] > out[0] && out[3] > out[1];
}

// A scan option and its value; false with *error for a bad value.
bool ParseScanOption(const std::string& name, const std::string& value, ScanOptions* scan,
                     std::string* error) {
  bool ok = true;
  if (name == "--xfer") {
    ok = value == "native" || value == "memory" || value == "file";
    // A word that is not known falls through to the last choice here, and likewise for the pixel
    // type below; ok is what makes the caller reject it.
    scan->transfer = value == "memory" ? Transfer::kMemory
                     : value == "file" ? Transfer::kFile : Transfer::kNative;
  } else if (name == "--pixel") {
    ok = value == "bw" || value == "gray" || value == "rgb";
    scan->pixel = value == "bw" ? Pixel::kBw : value == "gray" ? Pixel::kGray : Pixel::kRgb;
  } else if (name == "--dpi") {
    ok = ParseNumber(value, 1, 32767, &scan->dpi);
  } else if (name == "--frame") {
    ok = scan->hasFrame = ParseFrame(value, scan->frame);
  } else if (name == "--pages") {
    double pages = 0;
    // The comparison refuses fractions such as 2.5. It runs only after the range check, so the
    // conversion to int stays within 1 to 1000.
    ok = ParseNumber(value, 1, 1000, &pages) && pages == static_cast<int>(pages);
    scan->pages = static_cast<int>(pages);
  } else if (name == "--out") {
    ok = !value.empty();
    scan->output = value;
  }
  if (!ok) *error = "\"" + value + "\" is not a value of " + name;
  return ok;
}

bool IsScanOption(const std::string& word) {
  return word == "--xfer" || word == "--pixel" || word == "--dpi" || word == "--frame" ||
         word == "--pages" || word == "--out";
}

}  // namespace

// *options is reset first, but may be partly filled when this returns false. An option given twice
// keeps its last value.
bool ParseCommandLine(const std::vector<std::string>& args, Options* options, std::string* error) {
  *options = Options{};
  size_t i = 0;
  while (i < args.size()) {
    const std::string& word = args[i];
    if (word == "-s" || word == "--source") {
      if (i + 1 >= args.size()) {
        *error = word + " needs a source name";
        return false;
      }
      options->sourceName = args[i + 1];
      i += 2;
      continue;
    }
    if (word == "--ui") {
      options->scan.showUi = true;
      ++i;
      continue;
    }
    if (IsScanOption(word)) {
      if (i + 1 >= args.size()) {
        *error = word + " needs a value";
        return false;
      }
      if (!ParseScanOption(word, args[i + 1], &options->scan, error)) return false;
      i += 2;
      continue;
    }
    const Word* w = nullptr;
    for (const Word& candidate : kWords) {
      if (word == candidate.name) w = &candidate;
    }
    if (!w) {
      *error = "unknown command \"" + word + "\"";
      return false;
    }
    // i is below args.size() here, so the subtraction cannot wrap. Operands are taken by position
    // whatever they look like, which lets "set 0x0101 int16 -1" pass a negative value.
    if (args.size() - i - 1 < static_cast<size_t>(w->operands)) {
      *error = word + " needs " + std::to_string(w->operands) + " operand(s)";
      return false;
    }
    Command c;
    c.kind = w->kind;
    if (w->operands >= 1 && !ParseCap(args[i + 1], &c.cap)) {
      *error = "\"" + args[i + 1] + "\" is not a capability number";
      return false;
    }
    if (w->kind == CommandKind::kSet) {
      if (!ItemTypeFromName(args[i + 2], &c.itemType)) {
        *error = "unknown item type \"" + args[i + 2] + "\"";
        return false;
      }
      if (!BuildOneValue(c.itemType, args[i + 3], &c.container)) {
        *error = "\"" + args[i + 3] + "\" is not a " + args[i + 2] + " value";
        return false;
      }
    }
    options->commands.push_back(c);
    // Steps over the command word and its operands: after "get 0x0101" at 0, the next word read is
    // at 2.
    i += 1 + w->operands;
  }
  // Options alone do not count as a command, so a line with only "--dpi 300" still lists the
  // sources.
  if (options->commands.empty()) {
    Command list;
    list.kind = CommandKind::kList;
    options->commands.push_back(list);
  }
  return true;
}

std::string PageFileName(const std::string& output, int page) {
  if (page <= 1) return output;
  const size_t slash = output.find_last_of("/\\");
  const size_t dot = output.find_last_of('.');
  // A dot before the last slash belongs to a folder: page 2 of "out.d/scan" becomes
  // "out.d/scan-2", while "scan.bmp" becomes "scan-2.bmp".
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const std::string suffix = "-" + std::to_string(page);
  if (!hasExtension) return output + suffix;
  return output.substr(0, dot) + suffix + output.substr(dot);
}

bool NeedsSource(const Options& options) {
  for (const Command& c : options.commands) {
    if (c.kind != CommandKind::kList) return true;
  }
  return false;
}

}  // namespace qvscan
