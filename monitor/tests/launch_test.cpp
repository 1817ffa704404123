// The command line of a start, the keystrokes of a compatible application
// and the OS code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line_split.h"
#include "launch.h"

namespace qv::mon {
namespace {

TEST(CommandLine, AnAwareApplicationGetsTheMonitorScannerAndSource) {
  EXPECT_EQ(AppLaunchCommandLine("E:\\Any\\tandrel.exe", true, "Quiral Scan 4100", "QVNDRV"),
            "\"E:\\Any\\tandrel.exe\" -l ORVEX Scanner Monitor -m Quiral Scan 4100 "
            "-t QVNDRV -s 1");
  // The product name as the scanner pads it, blanks and all.
  EXPECT_EQ(AppLaunchCommandLine("E:\\Any\\tandrel.exe", true, "QuiralScan4100  ",
                                 "ORVEX Quiral Scan FB"),
            "\"E:\\Any\\tandrel.exe\" -l ORVEX Scanner Monitor -m QuiralScan4100   "
            "-t ORVEX Quiral Scan FB -s 1");
}

// Values the application could not read back up to its next option are
// quoted: empty ones, and those with a quote, a control character or a
// blank before a "-".
TEST(CommandLine, OnlyValuesTheFormCannotCarryAreQuoted) {
  const struct {
    const char* value;
    const char* written;
  } cases[] = {
      {"Quiral Scan 4100", "Quiral Scan 4100"},
      {"Scan-Pro 2", "Scan-Pro 2"},
      {"", "\"\""},
      {"x -s 2", "\"x -s 2\""},
      {"-s 2", "\"-s 2\""},
      {"Quiral \"Source\"", "\"Quiral \\\"Source\\\"\""},
      {"with\ttab", "\"with\ttab\""},
  };
  for (const auto& c : cases) EXPECT_EQ(OptionValue(c.value), c.written) << c.value;
}

TEST(CommandLine, AnyOtherApplicationGetsOnlyItsPath) {
  EXPECT_EQ(AppLaunchCommandLine("C:\\Program Files\\Paint\\paint.exe", false, "x", "y"),
            "\"C:\\Program Files\\Paint\\paint.exe\"");
}

// Values from outside cannot add options of their own: the application
// reads back exactly the four options with the values meant, whatever the
// values hold.
TEST(CommandLine, ValuesFromOutsideAddNoOptions) {
  struct Case {
    std::string product, source;
  } cases[] = {
      {"Quiral Scan 4100", "x\" -s 2 -l \"other"},
      {"Quiral Scan 4100", "x -s 2"},
      {"A\\\"B", "trailing\\"},
      {"\"", "\\\\\""},
      {"", "with\ttab"},
      {"-x", "-"},
      {"QuiralScan4100  ", " ORVEX"},
  };
  for (const Case& c : cases) {
    std::string line = AppLaunchCommandLine("C:\\App\\a.exe", true, c.product, c.source);
    std::vector<std::string> values;
    ASSERT_TRUE(test::ReadAwareOptions(line, &values)) << line;
    EXPECT_EQ(values, (std::vector<std::string>{"ORVEX Scanner Monitor", c.product, c.source, "1"}))
        << line;
    // The program name as the C runtime reads it, the last argument "1".
    std::vector<std::string> argv = test::ParseCommandLine(line);
    ASSERT_GE(argv.size(), 9u) << line;
    EXPECT_EQ(argv[0], "C:\\App\\a.exe");
    EXPECT_EQ(argv.back(), "1");
  }
}

TEST(CommandLine, OnlyAbsolutePathsWithoutQuotesAreStarted) {
  struct Case {
    const char* path;
    bool ok;
  } cases[] = {{"C:\\a.exe", true},
               {"c:/tools/a.exe", true},
               {"\\\\server\\share\\a.exe", true},
               {"a.exe", false},
               {"tools\\a.exe", false},
               {"C:a.exe", false},
               {"", false},
               {"C:\\a\" -evil \"b.exe", false},
               {"C:\\a\nb.exe", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(LaunchablePath(c.path), c.ok) << c.path;
    EXPECT_EQ(AppLaunchCommandLine(c.path, false, "", "").empty(), !c.ok) << c.path;
  }
}

TEST(KeySequence, TokensUpToTheLastSemicolon) {
  const KeyMessage altF = {0x0106, 'F', 0x20460001};
  const KeyMessage down = {0x0100, 0x28, 0x00280001};
  const KeyMessage ret = {0x0100, 0x0D, 0x000D0001};
  struct Case {
    const char* sequence;
    std::vector<KeyMessage> posted;
  } cases[] = {
      {"ALT+F,DON,RET;", {altF, down, ret}},
      {"ALT+F,RET", {}},
      {"ALT+F;RET", {altF}},
      {"", {}},
      {";", {}},
      {"XYZ,RET;", {ret}},
      {"ALT,RET;", {ret}},               // no fifth character
      {"ALT+FFFFF,RET;", {ret}},         // nine characters before the separator
      {"12ALT+F,RET;", {{0x0106, 'T', 0x20540001}, ret}},  // the token's own fifth character
      {"RET;DON;", {ret, down}},
      {"DOWN,RETURN;", {ret}},
      // A token ends at the next comma while there is one, at a semicolon
      // only after the last comma.
      {"RET;DON,RET;", {down, ret}},
      {"RET;DON;RET,;", {}},  // eleven characters before the comma
  };
  for (const Case& c : cases) {
    std::vector<KeyMessage> got = KeySequenceMessages(c.sequence);
    ASSERT_EQ(got.size(), c.posted.size()) << c.sequence;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].message, c.posted[i].message) << c.sequence << " #" << i;
      EXPECT_EQ(got[i].wParam, c.posted[i].wParam) << c.sequence << " #" << i;
      EXPECT_EQ(got[i].lParam, c.posted[i].lParam) << c.sequence << " #" << i;
    }
  }
}

TEST(OsCode, FromTheVersionRecord) {
  struct Case {
    bool queried;
    uint32_t platform, major, minor;
    int code;
  } cases[] = {
      {true, 2, 3, 51, 0}, {true, 2, 4, 0, 1}, {true, 1, 4, 0, 2}, {true, 1, 4, 90, 2},
      {true, 1, 4, 10, 4}, {true, 2, 5, 0, 5}, {true, 2, 6, 1, 3}, {true, 2, 10, 0, 3},
      {false, 2, 5, 0, 3}, {true, 0, 3, 10, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OsCodeFrom(c.queried, c.platform, c.major, c.minor), c.code)
        << c.platform << " " << c.major << "." << c.minor;
}

}  // namespace
}  // namespace qv::mon
