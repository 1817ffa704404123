// The emulator's configuration file: key=value lines over the defaults, and
// the document image (binary PGM or PPM) that it can scan instead of its
// test pattern.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "emulator.h"

namespace qv::emu {
namespace {

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

bool ParseUnsigned(const std::string& v, uint32_t* out) {
  if (v.empty()) return false;
  char* end = nullptr;
  unsigned long long x = std::strtoull(v.c_str(), &end, 0);
  if (*end != '\0' || x > 0xFFFFFFFFull || v[0] == '-') return false;
  *out = static_cast<uint32_t>(x);
  return true;
}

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
  if (i < rest.size()) {
    if (rest[i] == "*") f->occurrence = -1;
    else if (!ParseInt(rest[i], &f->occurrence)) return false;
    ++i;
  }
  if (i < rest.size() && !ParseUnsigned(rest[i++], &f->value)) return false;
  f->amount = f->value ? f->value : 1;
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
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    if (Trim(line).empty()) continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) {
      if (error) *error = path + ":" + std::to_string(number) + ": no '='";
      return false;
    }
    std::string key = Trim(line.substr(0, eq));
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
    else if (key == "fault") {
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
  *out = c;
  return true;
}

// Binary PGM (P5) or PPM (P6) with a maximum value of 255. Anything else
// leaves the emulator on its test pattern.
void Emulator::LoadImageFile() {
  std::ifstream in(config_.imageFile, std::ios::binary);
  if (!in) return;
  std::string magic;
  in >> magic;
  int channels = magic == "P5" ? 1 : magic == "P6" ? 3 : 0;
  if (!channels) return;
  auto next = [&](uint32_t* v) {
    in >> std::ws;
    while (in.peek() == '#') {
      std::string comment;
      std::getline(in, comment);
      in >> std::ws;
    }
    long long x = -1;
    in >> x;
    if (!in || x < 0 || x > 65535) return false;
    *v = static_cast<uint32_t>(x);
    return true;
  };
  uint32_t w, h, maxval;
  if (!next(&w) || !next(&h) || !next(&maxval) || maxval != 255 || w == 0 || h == 0) return;
  in.get();  // the one whitespace byte after the header
  // The header sizes the buffer: keep a document to 64 megapixels.
  if (uint64_t(w) * h > (uint64_t(1) << 26)) return;
  std::vector<uint8_t> data(size_t(w) * h * channels);
  in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (static_cast<size_t>(in.gcount()) != data.size()) return;
  fileWidth_ = w;
  fileHeight_ = h;
  fileChannels_ = channels;
  fileData_ = std::move(data);
}

}  // namespace qv::emu
