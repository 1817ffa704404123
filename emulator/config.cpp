// The emulator's configuration file: key=value lines over the defaults.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "emulator.h"

namespace qv::emu {
namespace {

// Turns a text file of key=value lines into an emulator configuration. The loader strips comments,
// splits each line at its first '=', trims the parts and hands the value to the parser for that
// key's type; fault lines have a small grammar of their own. Values gather in a local copy of the
// defaults, and the caller's object is written only after the whole file and its image have
// passed. The first bad line ends the load with a message naming path and line.
std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// Base 0 lets strtoull take decimal, 0x hex and leading-zero octal, so 010 is 8. It would also
// wrap a minus sign into a large number, hence the test of the first character, which relies on
// callers passing text without leading blanks. A number too large even for strtoull comes back as
// its maximum and fails the 32-bit check.
bool ParseUnsigned(const std::string& v, uint32_t* out) {
  if (v.empty()) return false;
  char* end = nullptr;
  unsigned long long x = std::strtoull(v.c_str(), &end, 0);
  if (*end != '\0' || x > 0xFFFFFFFFull || v[0] == '-') return false;
  *out = static_cast<uint32_t>(x);
  return true;
}

// Takes 0 to 1000000, so a negative count cannot come from a file.
bool ParseInt(const std::string& v, int* out) {
  uint32_t x;
  if (!ParseUnsigned(v, &x) || x > 1000000) return false;
  *out = static_cast<int>(x);
  return true;
}

bool ParseBool(const std::string& v, bool* out) {
  if (v == "1" || v == "true" || v == "yes") *out = true;
  else if (v == "0" || v == "false" || v == "no") *out = false;
  else return false;
  return true;
}

// The form is kind, command, then optionally an occurrence and a value. For "short ESC e param *
// 5" the command becomes "ESC e param", the occurrence -1, and value and amount both 5.
bool ParseFault(const std::string& v, Fault* f) {
  std::istringstream in(v);
  std::string kind, a, b;
  in >> kind;
  static const struct { const char* name; FaultKind kind; } kKinds[] = {
      {"wrongack", FaultKind::kWrongAck}, {"noreply", FaultKind::kNoReply},
      {"short", FaultKind::kShortReply},  {"long", FaultKind::kLongReply},
      {"badblock", FaultKind::kBadBlockSize}, {"errorbyte", FaultKind::kErrorByte},
      {"jam", FaultKind::kJam},           {"garbage", FaultKind::kGarbage},
      {"notready", FaultKind::kNotReady}};
  bool known = false;
  for (const auto& k : kKinds)
    if (kind == k.name) {
      f->kind = k.kind;
      known = true;
    }
  if (!known) return false;
  // The command may be two words ("FS G"); the occurrence follows it.
  std::string word;
  std::vector<std::string> rest;
  while (in >> word) rest.push_back(word);
  size_t i = 0;
  if (i < rest.size() && (rest[i] == "ESC" || rest[i] == "FS") && i + 1 < rest.size()) {
    f->command = rest[i] + " " + rest[i + 1];
    i += 2;
    if (i < rest.size() && rest[i] == "param") {
      f->command += " param";
      ++i;
    }
  } else if (i < rest.size()) {
    f->command = rest[i++];
  } else {
    return false;
  }
  // These words are positional: a value can be given only after an occurrence. An occurrence left
  // out keeps the one Fault starts with.
  if (i < rest.size()) {
    if (rest[i] == "*") f->occurrence = -1;
    else if (!ParseInt(rest[i], &f->occurrence)) return false;
    ++i;
  }
  if (i < rest.size() && !ParseUnsigned(rest[i++], &f->value)) return false;
  // A value of 0 still gives an amount of 1.
  f->amount = f->value ? f->value : 1;
  // Words left over make the whole line invalid.
  return i == rest.size();
}

}  // namespace

EmulatorConfig DefaultEmulatorConfig() { return EmulatorConfig(); }

bool LoadEmulatorConfig(const std::string& path, EmulatorConfig* out, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    if (error) *error = "cannot open " + path;
    return false;
  }
  EmulatorConfig c = DefaultEmulatorConfig();
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // The cut comes before the split, so no value, product name and image path included, can
    // contain '#'.
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    if (Trim(line).empty()) continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) {
      if (error) *error = path + ":" + std::to_string(number) + ": no '='";
      return false;
    }
    std::string key = Trim(line.substr(0, eq));
    // The product name is taken from raw to keep its trailing blanks, so a carriage return has to
    // be removed separately; the other keys use the trimmed v.
    std::string raw = line.substr(eq + 1);
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    std::string v = Trim(raw);
    bool ok = true;
    if (key == "commandLevel") { c.commandLevel = v; }
    else if (key == "productName") c.productName = raw.substr(std::min(raw.size(), raw.find_first_not_of(" \t")));  // trailing blanks kept
    else if (key == "baseResolution") ok = ParseUnsigned(v, &c.baseResolution);
    else if (key == "identityWord8") ok = ParseUnsigned(v, &c.identityWord8);
    else if (key == "identityWord12") ok = ParseUnsigned(v, &c.identityWord12);
    else if (key == "flatbedMaxWidth") ok = ParseUnsigned(v, &c.flatbedMaxWidth);
    else if (key == "flatbedMaxHeight") ok = ParseUnsigned(v, &c.flatbedMaxHeight);
    else if (key == "feederMaxWidth") ok = ParseUnsigned(v, &c.feederMaxWidth);
    else if (key == "feederMaxHeight") ok = ParseUnsigned(v, &c.feederMaxHeight);
    else if (key == "filmMaxWidth") ok = ParseUnsigned(v, &c.filmMaxWidth);
    else if (key == "filmMaxHeight") ok = ParseUnsigned(v, &c.filmMaxHeight);
    else if (key == "optionUnit") {
      if (v == "none") c.optionUnit = OptionUnitKind::kNone;
      else if (v == "feeder") c.optionUnit = OptionUnitKind::kFeeder;
      else if (v == "film") c.optionUnit = OptionUnitKind::kFilmAdapter;
      else if (v == "both") c.optionUnit = OptionUnitKind::kBoth;
      else ok = false;
    } else if (key == "feederFlags") {
      // Parsed at full width first, so 0x130 is refused instead of being cut to 0x30.
      uint32_t x;
      ok = ParseUnsigned(v, &x) && x <= 0xFF;
      if (ok) c.feederFlags = static_cast<uint8_t>(x);
    }
    else if (key == "feederSheets") ok = ParseInt(v, &c.feederSheets);
    else if (key == "pushButton") ok = ParseBool(v, &c.pushButton);
    else if (key == "buttonPresses") ok = ParseInt(v, &c.buttonPresses);
    else if (key == "warmUpPolls") ok = ParseInt(v, &c.warmUpPolls);
    else if (key == "copying") ok = ParseBool(v, &c.copying);
    else if (key == "printing") ok = ParseBool(v, &c.printing);
    else if (key == "notReady") ok = ParseBool(v, &c.notReady);
    else if (key == "maintenanceCoverOpen") ok = ParseBool(v, &c.maintenanceCoverOpen);
    else if (key == "feederCoverOpen") ok = ParseBool(v, &c.feederCoverOpen);
    else if (key == "imageFile") c.imageFile = v;
    else if (key == "imageResolution")
      ok = ParseUnsigned(v, &c.imageResolution) && c.imageResolution <= kMaxDocumentResolution;
    else if (key == "fault") {
      // Fault lines add up in file order, whereas repeating another key replaces its earlier
      // value.
      Fault f;
      ok = ParseFault(v, &f);
      if (ok) c.faults.push_back(f);
    } else {
      if (error) *error = path + ":" + std::to_string(number) + ": unknown key " + key;
      return false;
    }
    if (!ok) {
      if (error) *error = path + ":" + std::to_string(number) + ": bad value for " + key;
      return false;
    }
  }
  // A document that cannot be scanned is named now, not replaced by the
  // test pattern at the first scan.
  if (!c.imageFile.empty() && !Document::Check(c.imageFile, error)) return false;
  *out = c;
  return true;
}

}  // namespace qv::emu
