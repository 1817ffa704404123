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
//     scan                       acquire (without the user interface unless
//                                --ui is given) and
//                                write each image as a BMP file
// Options of scan (anywhere on the line):
//     --xfer native|memory|file  the transfer mechanism (native)
//     --pixel bw|gray|rgb        the pixel type (rgb)
//     --dpi N                    the resolution in dots per inch (the source's)
//     --frame L,T,R,B            the frame in inches (the source's)
//     --pages N                  images to acquire, 1..1000 (1)
//     --out FILE                 the image file (scan.bmp); pages after the
//                                first get -2, -3, ... before the extension
//     --ui                       enable with the source's user interface
//                                (ShowUI): the scan starts when Scan is
//                                pressed in its dialog
// Without commands the sources are listed. CAP is a number (0x0101 or 257).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvscan {

enum class CommandKind { kList, kIdentity, kGet, kGetCurrent, kGetDefault, kSet, kReset,
                         kEnable, kClose, kOpen, kScan };

enum class Transfer { kNative, kMemory, kFile };
enum class Pixel { kBw = 0, kGray = 1, kRgb = 2 };

struct ScanOptions {
  Transfer transfer = Transfer::kNative;
  Pixel pixel = Pixel::kRgb;
  double dpi = 0;           // 0: the source's
  bool hasFrame = false;
  double frame[4] = {0, 0, 0, 0};  // left, top, right, bottom in inches
  int pages = 1;
  std::string output = "scan.bmp";
  bool showUi = false;
};

// The file of page n (1 = the first).
std::string PageFileName(const std::string& output, int page);

struct Command {
  CommandKind kind;
  uint16_t cap = 0;
  uint16_t itemType = 0;         // kSet
  std::vector<uint8_t> container;  // kSet: the one-value container
};

struct Options {
  std::string sourceName;  // empty: the first source
  std::vector<Command> commands;
  ScanOptions scan;
};

// False with a message in *error when the line is not understood.
bool ParseCommandLine(const std::vector<std::string>& args, Options* options, std::string* error);

// Whether the commands need an open source (all but list).
bool NeedsSource(const Options& options);

}  // namespace qvscan
