// Opening the session: identity at every command level, option units, model
// names, and bad identities from the scanner.
#include <gtest/gtest.h>

#include <cstring>

#include "scan_error.h"
#include "session_rig.h"

namespace qv::dm::test {
namespace {

// Checks what opening a session leaves in the record, the error code and the command traffic. Each
// test joins emulator, link, fake host and a zeroed record through SessionRig, shapes the scanner
// or the link beforehand, calls Open and compares the outcome with expected values. Tables build a
// new rig per row, so no row inherits the record, port state or log of the one before.
struct LevelCase {
  const char* level;
  int opens;
  int commandLevel;
  int halftones;
  int calibrations;
  bool statusQueried;
};

// The level's digit is not always the number stored: B3, B4 and B5 become 1, 2 and 3, while B6 to
// B8 keep 6 to 8. The other rows are refused and leave the number 0, though the level text is
// still stored.
TEST(SessionOpen, IdentityAtEveryCommandLevel) {
  const LevelCase cases[] = {
      {"B3", 1, 1, 4, 4, false}, {"B4", 1, 2, 8, 5, true},  {"B5", 1, 3, 9, 5, true},
      {"B6", 1, 6, 10, 6, true}, {"B7", 1, 7, 10, 6, true}, {"B8", 1, 8, 10, 6, true},
      {"C7", 0, 0, 0, 0, false}, {"B9", 0, 0, 0, 0, false}, {"B1", 0, 0, 0, 0, false},
      {"b7", 0, 0, 0, 0, false}, {"7B", 0, 0, 0, 0, false},
  };
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.level);
    emu::EmulatorConfig config;
    config.commandLevel = c.level;
    SessionRig rig(config);
    EXPECT_EQ(rig.session.Open(), c.opens);
    const ScanRecord& r = *rig.record;
    // Unary plus makes a promoted copy, so a byte field is compared and printed as a number and
    // gtest binds no reference to the field itself.
    EXPECT_EQ(+r.commandLevel, c.commandLevel);
    EXPECT_EQ(+r.commandLevelText[0], c.level[0]);
    EXPECT_EQ(+r.commandLevelText[1], c.level[1]);
    EXPECT_EQ(+r.commandLevelText[2], 0);
    EXPECT_EQ(Count(rig.emu, "FS F"), c.statusQueried ? 1 : 0);
    if (c.opens) {
      EXPECT_EQ(+r.halftoneCount, c.halftones);
      EXPECT_EQ(+r.builtInCalibrationCount, c.calibrations);
      EXPECT_EQ(rig.session.GetError(), 0);
      EXPECT_TRUE(rig.session.IsOpen());
    } else {
      EXPECT_EQ(rig.session.GetError(), kErrModelUnsupported);
      EXPECT_FALSE(rig.session.IsOpen());
    }
  }
}

// Pixel sizes become hundredths of an inch by size x 100 / base with the fraction dropped: 341 x
// 100 / 400 gives 85 and 4680 gives 1170. Of the resolutions, 600 is twice the 300 in word 8, and
// 801 halved and rounded down gives 400.
TEST(SessionOpen, ResolutionsAndAreasFromIdentity) {
  emu::EmulatorConfig config;
  config.baseResolution = 400;
  config.identityWord8 = 0x0001012C;   // low 16 bits 300
  config.identityWord12 = 0x00020321;  // low 16 bits 801
  config.flatbedMaxWidth = 341;        // 85.25 hundredths
  config.flatbedMaxHeight = 4680;
  SessionRig rig(config);
  ASSERT_EQ(rig.session.Open(), 1);
  const ScanRecord& r = *rig.record;
  EXPECT_EQ(+r.resolutionCount, 3);
  EXPECT_EQ(+r.resolutionList[0], 600u);
  EXPECT_EQ(+r.resolutionList[1], 400u);
  EXPECT_EQ(+r.resolutionList[2], 400u);
  EXPECT_EQ(+r.flatbedMaxWidth, 85);
  EXPECT_EQ(+r.flatbedMaxHeight, 1170);
  EXPECT_EQ(+r.sourceCount, 1);
  EXPECT_EQ(+r.optionUnit, 2);
  EXPECT_EQ(+r.optionMaxWidth, 0);
  EXPECT_EQ(+r.feederMode, 0);
  EXPECT_EQ(Commands(rig.emu), (std::vector<std::string>{"ESC @", "FS I", "FS F"}));
}

struct OptionCase {
  const char* name;
  const char* level;
  emu::OptionUnitKind unit;
  uint8_t feederFlags;
  int optionUnit, sourceCount, optionMaxWidth, optionMaxHeight;
  uint8_t adf, duplex;
};

// An option unit of 0 is the feeder, 1 the film adapter and 2 neither. The flags count only with a
// feeder: 0x20 sets adfPresent, 0x30 sets duplexPresent too, and 0x10 alone sets neither. Level B3
// sends no status query, so its feeder goes unnoticed.
TEST(SessionOpen, OptionUnits) {
  using K = emu::OptionUnitKind;
  // Feeder 3400 x 5600 and film 1200 x 1600 pixels at 400 dpi.
  const OptionCase cases[] = {
      {"none", "B7", K::kNone, 0x30, 2, 1, 0, 0, 0, 0},
      {"feeder", "B7", K::kFeeder, 0x20, 0, 2, 850, 1400, 1, 0},
      {"duplex feeder", "B7", K::kFeeder, 0x30, 0, 2, 850, 1400, 1, 1},
      {"duplex bit alone", "B7", K::kFeeder, 0x10, 0, 2, 850, 1400, 0, 0},
      {"film adapter", "B7", K::kFilmAdapter, 0x30, 1, 2, 300, 400, 0, 0},
      {"both: the feeder wins", "B7", K::kBoth, 0x20, 0, 2, 850, 1400, 1, 0},
      {"level 1 asks no status", "B3", K::kFeeder, 0x30, 2, 1, 0, 0, 0, 0},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.name);
    emu::EmulatorConfig config;
    config.commandLevel = c.level;
    config.optionUnit = c.unit;
    config.feederFlags = c.feederFlags;
    SessionRig rig(config);
    ASSERT_EQ(rig.session.Open(), 1);
    const ScanRecord& r = *rig.record;
    EXPECT_EQ(+r.optionUnit, c.optionUnit);
    EXPECT_EQ(+r.sourceCount, c.sourceCount);
    EXPECT_EQ(+r.optionMaxWidth, c.optionMaxWidth);
    EXPECT_EQ(+r.optionMaxHeight, c.optionMaxHeight);
    EXPECT_EQ(+r.adfPresent, c.adf);
    EXPECT_EQ(+r.duplexPresent, c.duplex);
    EXPECT_EQ(+r.flatbedMaxWidth, 850);
  }
}

// Matching is case-sensitive, and a product that is not recognised leaves the code name already in
// the record, here the seeded PRESET.
TEST(SessionOpen, ModelCodeNames) {
  const struct { const char* product; const char* code; } cases[] = {
      {"SCANNER NP-6300 ", "MULBERT"}, {"Tarvolence3400  ", "MULBERT"},
      {"Quiral Scan 4100", "VORLAN"},  {"QuiralScan4100  ", "VORLAN"},
      {"Quiral Scan 4200", "PRESET"},  {"quiral scan 4100", "PRESET"},
      {"QuiralScan4100", "VORLAN"},  // the emulator pads with blanks
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.product);
    emu::EmulatorConfig config;
    config.productName = c.product;
    SessionRig rig(config);
    std::memcpy(rig.record->modelCodeName, "PRESET", 7);
    ASSERT_EQ(rig.session.Open(), 1);
    EXPECT_STREQ(rig.record->modelCodeName, c.code);
    EXPECT_EQ(+rig.record->modelCodeName[7], 0);
  }
}

// In a fault the number after the command is the occurrence it strikes, counted from 0, with -1
// for each one. The first two reset rows need -1 so that the second attempt fails as well.
struct BadIdentityCase {
  const char* name;
  emu::Fault fault;
  uint32_t baseResolution;
  int code;
};

TEST(SessionOpen, BadRepliesFailWithACodeAndLeaveTheSessionClosed) {
  using F = emu::FaultKind;
  const BadIdentityCase cases[] = {
      // A reset is sent twice before the open gives up.
      {"no reset acknowledgement", {F::kNoReply, "ESC @", -1}, 400, kErrNoReply},
      {"wrong reset acknowledgement", {F::kWrongAck, "ESC @", -1}, 400, kErrNoReply},
      // The extra byte lands in front of the identity: its level is garbage.
      {"long reset acknowledgement", {F::kLongReply, "ESC @", 0}, 400, kErrModelUnsupported},
      {"no identity", {F::kNoReply, "FS I", 0}, 400, kErrNoReply},
      {"short identity", {F::kShortReply, "FS I", 0}, 400, kErrNoReply},
      {"garbage identity", {F::kGarbage, "FS I", 0, -1, 0xFF}, 400, kErrModelUnsupported},
      {"zero identity", {F::kGarbage, "FS I", 0, -1, 0x00}, 400, kErrModelUnsupported},
      {"no status", {F::kNoReply, "FS F", 0}, 400, kErrNoReply},
      {"short status", {F::kShortReply, "FS F", 0, -1, 0, 5}, 400, kErrNoReply},
      {"base resolution 0", {F::kNoReply, "none", 0}, 0, kErrNoReply},
  };
  // The row with base resolution 0 names a command that is not sent, so its fault stays idle and
  // the zero itself, which no size can be divided by, makes the open fail.
  for (const BadIdentityCase& c : cases) {
    SCOPED_TRACE(c.name);
    emu::EmulatorConfig config;
    config.baseResolution = c.baseResolution;
    config.faults = {c.fault};
    SessionRig rig(config);
    EXPECT_EQ(rig.session.Open(), 0);
    EXPECT_EQ(rig.session.GetError(), c.code);
    EXPECT_FALSE(rig.session.IsOpen());
    // Even an open that got a good identity and lost only the status reply leaves no flatbed width
    // behind.
    EXPECT_EQ(+rig.record->flatbedMaxWidth, 0);
    // The failed open left nothing unread (a long reply's rest included),
    // and a later open on a healthy scanner works on the same session.
    EXPECT_EQ(rig.emu.Pending(), 0u);
    rig.emu.MutableConfig().faults.clear();
    rig.emu.MutableConfig().baseResolution = 400;
    EXPECT_EQ(rig.session.Open(), 1);
  }
}

// The link's result 37 becomes kErrPrinting and 0 becomes kErrNotReady; the empty log shows that
// no command follows a failed port open.
TEST(SessionOpen, PortOpenFailures) {
  const struct { int linkResult; int code; } cases[] = {{37, kErrPrinting}, {0, kErrNotReady}};
  for (const auto& c : cases) {
    SessionRig rig(emu::EmulatorConfig{});
    rig.link.openResult = c.linkResult;
    EXPECT_EQ(rig.session.Open(), 0);
    EXPECT_EQ(rig.session.GetError(), c.code);
    EXPECT_TRUE(rig.emu.Log().empty());
  }
}

// A second Close does not reach the link again. The two identities counted at the end belong to
// the first and third Open.
TEST(SessionOpen, CloseClosesThePortOnceAndOpenAgainReidentifies) {
  SessionRig rig(emu::EmulatorConfig{});
  ASSERT_EQ(rig.session.Open(), 1);
  EXPECT_EQ(rig.session.Open(), 1);  // already open: no traffic
  EXPECT_EQ(rig.link.opens, 1);
  rig.session.Close();
  rig.session.Close();
  EXPECT_EQ(rig.link.closes, 1);
  EXPECT_EQ(rig.session.Open(), 1);
  EXPECT_EQ(Count(rig.emu, "FS I"), 2);
}

}  // namespace
}  // namespace qv::dm::test
