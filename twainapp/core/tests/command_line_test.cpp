/*
 * Checks that ParseCommandLine turns arguments into an ordered list of commands, with capability
 * ids and containers already converted, or refuses them with a message. NeedsSource is then asked
 * whether the result calls for an open source. The tests work on Options alone, without a session.
 */
#include "command_line.h"

#include <gtest/gtest.h>

#include "twain_protocol.h"

namespace qvscan {
namespace {

TEST(CommandLineTest, ParsesASessionOfCommands) {
  Options o;
  std::string error;
  ASSERT_TRUE(ParseCommandLine({"-s", "ORVEX Quiral Scan FB", "identity", "get", "0x0101",
                                "set", "257", "uint16", "1", "current", "0x101", "reset",
                                "257", "enable", "close", "open", "default", "4354"},
                               &o, &error))
      << error;
  EXPECT_EQ("ORVEX Quiral Scan FB", o.sourceName);
  ASSERT_EQ(9u, o.commands.size());
  EXPECT_EQ(CommandKind::kIdentity, o.commands[0].kind);
  EXPECT_EQ(CommandKind::kGet, o.commands[1].kind);
  // Ids may be hex or decimal: 257 is 0x0101, and 4354 further on is 0x1102.
  EXPECT_EQ(0x0101, o.commands[1].cap);
  EXPECT_EQ(CommandKind::kSet, o.commands[2].kind);
  EXPECT_EQ(0x0101, o.commands[2].cap);
  EXPECT_EQ(TWTY_UINT16, o.commands[2].itemType);
  // The value is packed while parsing: type 4, then 1 in four little-endian bytes.
  EXPECT_EQ((std::vector<uint8_t>{4, 0, 1, 0, 0, 0}), o.commands[2].container);
  EXPECT_EQ(CommandKind::kGetCurrent, o.commands[3].kind);
  EXPECT_EQ(CommandKind::kReset, o.commands[4].kind);
  EXPECT_EQ(CommandKind::kEnable, o.commands[5].kind);
  EXPECT_EQ(CommandKind::kClose, o.commands[6].kind);
  EXPECT_EQ(CommandKind::kOpen, o.commands[7].kind);
  EXPECT_EQ(CommandKind::kGetDefault, o.commands[8].kind);
  EXPECT_EQ(0x1102, o.commands[8].cap);
  EXPECT_TRUE(NeedsSource(o));
}

TEST(CommandLineTest, NoCommandsMeansList) {
  Options o;
  std::string error;
  ASSERT_TRUE(ParseCommandLine({}, &o, &error));
  // An empty line still yields one command, so a loop over the commands needs no special case.
  ASSERT_EQ(1u, o.commands.size());
  EXPECT_EQ(CommandKind::kList, o.commands[0].kind);
  EXPECT_FALSE(NeedsSource(o));
}

TEST(CommandLineTest, RefusesWhatItCannotRun) {
  const std::vector<std::vector<std::string>> bad = {
      {"frobnicate"},
      {"get"},
      {"get", "0x10000"},
      {"get", "-1"},
      {"get", "pixeltype"},
      {"set", "0x0101", "uint16"},
      {"set", "0x0101", "word", "1"},
      {"set", "0x0101", "uint16", "70000"},
      {"-s"},
  };
  // 0x10000 is one past the largest 16-bit id, and 70000 is over the 65535 of a uint16. Options
  // and error are new for each case, so no message carries over.
  for (const auto& args : bad) {
    Options o;
    std::string error;
    EXPECT_FALSE(ParseCommandLine(args, &o, &error)) << args[0];
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace qvscan
