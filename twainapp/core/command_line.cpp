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
};

}  // namespace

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
    const Word* w = nullptr;
    for (const Word& candidate : kWords) {
      if (word == candidate.name) w = &candidate;
    }
    if (!w) {
      *error = "unknown command \"" + word + "\"";
      return false;
    }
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
    i += 1 + w->operands;
  }
  if (options->commands.empty()) {
    Command list;
    list.kind = CommandKind::kList;
    options->commands.push_back(list);
  }
  return true;
}

bool NeedsSource(const Options& options) {
  for (const Command& c : options.commands) {
    if (c.kind != CommandKind::kList) return true;
  }
  return false;
}

}  // namespace qvscan
