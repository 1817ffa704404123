// How a press reaches the chosen application: its command line, the
// keystrokes a compatible application is given, and the system class that
// decides how the monitor shows itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv::mon {

// OS code of the monitor: 0 NT 3.51, 1 NT 4.0, 2 Windows 95, 4 Windows 98,
// 5 Windows 2000, 3 anything else or a failed query.
int OsCodeFrom(bool queried, uint32_t platformId, uint32_t major, uint32_t minor);

// A path the monitor will start: absolute (drive or UNC) and free of quotes
// and control characters, so that it names one file whatever folder the
// monitor runs in and cannot end the quoted program name early.
bool LaunchablePath(const std::string& path);

// One argument in the form the C runtime's command-line parser reads back
// as exactly that string: quoted, with quotes and the backslashes before
// them escaped.
std::string QuoteArgument(const std::string& value);

// A value of the aware application's command line as it stands, which the
// application reads up to its next option; quoted (QuoteArgument) only when
// it could not be read back so: empty, holding a double quote or a control
// character, or holding a blank before a "-" that would start an option.
std::string OptionValue(const std::string& value);

// The command line of a start: the quoted path, and for an aware
// application " -l ", the monitor's name, " -m ", the product name, " -t ",
// the data source's name (each an OptionValue) and " -s 1". Empty when the
// path is not launchable.
std::string AppLaunchCommandLine(const std::string& path, bool aware,
                                 const std::string& productName, const std::string& sourceName);

// A window message to post to the compatible application.
struct KeyMessage {
  uint32_t message;
  uint32_t wParam;
  uint32_t lParam;
};
constexpr uint32_t kWmKeyDown = 0x0100;
constexpr uint32_t kWmSysChar = 0x0106;
constexpr uint32_t kVkReturn = 0x0D;
constexpr uint32_t kVkDown = 0x28;
// Longest token before its separator; a longer one posts nothing.
constexpr size_t kMaxTokenChars = 8;

// The messages a key sequence posts: tokens while the rest holds a ";",
// each ended by the next "," or, when no "," is left, by the next ";";
// without a ";" nothing.
std::vector<KeyMessage> KeySequenceMessages(const std::string& sequence);

}  // namespace qv::mon
