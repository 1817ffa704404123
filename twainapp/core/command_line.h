// qvscan's command line: an optional source name and a sequence of commands
// run in one session, in order.
//
//   qvscan [-s NAME] [COMMAND...]
//     list                       the sources the source manager finds
//     identity                   the open source's identity
//     get|current|default CAP    MSG_GET / MSG_GETCURRENT / MSG_GETDEFAULT
//     set CAP TYPE VALUE         MSG_SET with a one-value container
//     reset CAP                  MSG_RESET
//     enable                     enable without the user interface, wait for
//                                the transfer-ready message, disable again
//     close | open               close the source / open it again
// Without commands the sources are listed. CAP is a number (0x0101 or 257).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvscan {

enum class CommandKind { kList, kIdentity, kGet, kGetCurrent, kGetDefault, kSet, kReset,
                         kEnable, kClose, kOpen };

struct Command {
  CommandKind kind;
  uint16_t cap = 0;
  uint16_t itemType = 0;         // kSet
  std::vector<uint8_t> container;  // kSet: the one-value container
};

struct Options {
  std::string sourceName;  // empty: the first source
  std::vector<Command> commands;
};

// False with a message in *error when the line is not understood.
bool ParseCommandLine(const std::vector<std::string>& args, Options* options, std::string* error);

// Whether the commands need an open source (all but list).
bool NeedsSource(const Options& options);

}  // namespace qvscan
