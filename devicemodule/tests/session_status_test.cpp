// Status, warm-up, paper size, name and focus of an open session.
#include <gtest/gtest.h>

#include <cstring>

#include "scan_error.h"
#include "session_rig.h"

namespace qv::dm::test {
namespace {

// Exercises the calls that work on an open session, from status queries to focus. Each rig is
// opened against a healthy scanner first, since Open sends queries of its own; only then are
// conditions, faults or warm-up polls put into the emulator, where the next query meets them.
// Outcomes are read from return values, the record shared with the session, the error code, the
// fake host's counters and the emulator's log.
emu::EmulatorConfig FeederScanner() {
  emu::EmulatorConfig c;
  c.optionUnit = emu::OptionUnitKind::kFeeder;
  return c;
}

struct StatusCase {
  const char* name;
  bool copying, maintenance, notReady, feederCover, jam, outOfPaper;
  int unit0, unit1;  // GetOptionStatus(0) and (1)
};

// Unit 0 reports the feeder's cover, jam and empty state, in that order, while unit 1 ignores
// them: with a jam, no paper and not ready together, 0 gives kErrPaperJam and 1 gives
// kErrNotReady. Copying and the maintenance cover are reported for both units.
TEST(SessionStatus, OptionStatusPriority) {
  const StatusCase cases[] = {
      {"nothing", 0, 0, 0, 0, 0, 0, 0, 0},
      {"not ready", 0, 0, 1, 0, 0, 0, kErrNotReady, kErrNotReady},
      {"copying before not ready", 1, 0, 1, 0, 0, 0, kErrCopying, kErrCopying},
      {"copying before maintenance", 1, 1, 0, 0, 0, 0, kErrCopying, kErrCopying},
      {"maintenance before feeder", 0, 1, 0, 1, 1, 0, kErrMaintenanceCover, kErrMaintenanceCover},
      {"cover before jam", 0, 0, 0, 1, 1, 1, kErrOptionCover, 0},
      {"jam before paper", 0, 0, 1, 0, 1, 1, kErrPaperJam, kErrNotReady},
      {"out of paper", 0, 0, 0, 0, 0, 1, kErrFeederEmpty, 0},
  };
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(c.name);
    SessionRig rig(FeederScanner());
    ASSERT_EQ(rig.session.Open(), 1);
    emu::EmulatorConfig& cfg = rig.emu.MutableConfig();
    cfg.copying = c.copying;
    cfg.maintenanceCoverOpen = c.maintenance;
    cfg.notReady = c.notReady;
    cfg.feederCoverOpen = c.feederCover;
    rig.emu.SetJam(c.jam);
    if (c.outOfPaper) {
      ASSERT_EQ(rig.session.EnableOption(1), 1);  // no sheets in the feeder
    }
    int errorBefore = rig.session.GetError();
    EXPECT_EQ(rig.session.GetOptionStatus(0), c.unit0);
    EXPECT_EQ(rig.session.GetOptionStatus(1), c.unit1);
    EXPECT_EQ(rig.session.GetError(), errorBefore);  // not the session's error code
  }
}

TEST(SessionStatus, OptionStatusWithoutReplyIs7) {
  SessionRig rig(emu::EmulatorConfig{});
  ASSERT_EQ(rig.session.Open(), 1);
  rig.emu.MutableConfig().faults = {{emu::FaultKind::kNoReply, "FS F", -1}};
  EXPECT_EQ(rig.session.GetOptionStatus(0), kErrNoReply);
}

// One query comes first; while the lamp is warming, up to 60 polls follow, with a one-second sleep
// after each poll that still finds it warming. Three warming answers take 4 queries and 2 sleeps.
// With 60 the last poll succeeds after 59 sleeps; with 61 it does not, and the wait fails after
// 60.
struct WarmUpCase {
  int warmingPolls;
  int statusQueries;
  int sleeps;
  bool noticeShown;
  bool ok;
};

TEST(SessionWarmUp, PollsOnTheVirtualClock) {
  const WarmUpCase cases[] = {
      {0, 1, 0, false, true},
      {3, 4, 2, true, true},
      {60, 61, 59, true, true},
      {61, 61, 60, true, false},
  };
  for (const WarmUpCase& c : cases) {
    SCOPED_TRACE(c.warmingPolls);
    SessionRig rig(emu::EmulatorConfig{});
    ASSERT_EQ(rig.session.Open(), 1);
    rig.emu.StartWarmUp(c.warmingPolls);
    // Drops the status query that Open sent, so the count below holds the wait's queries alone.
    rig.emu.ClearLog();
    EXPECT_EQ(rig.session.WaitWarmUp(), c.ok);
    EXPECT_EQ(Count(rig.emu, "FS F"), c.statusQueries);
    EXPECT_EQ(rig.host.sleeps, c.sleeps);
    EXPECT_EQ(rig.host.sleptMs, uint64_t(c.sleeps) * 1000);
    std::vector<bool> notices;
    if (c.noticeShown) notices = {true, false};
    EXPECT_EQ(rig.host.notices, notices);
    // A lamp that never warms up leaves a code for the caller to show.
    EXPECT_EQ(rig.session.GetError(), c.ok ? 0 : kErrNotReady);
  }
}

TEST(SessionWarmUp, AProblemDuringTheWaitHidesTheNotice) {
  struct Case {
    const char* name;
    bool jamFromSecondQuery;
    bool noReplyOnSecond;
    int code;
  };
  const Case cases[] = {{"jam", true, false, kErrPaperJam}, {"no reply", false, true, kErrNoReply}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionRig rig(FeederScanner());
    ASSERT_EQ(rig.session.Open(), 1);
    // Ten warming answers keep the wait polling until the fault strikes; occurrences count from 0,
    // so 2 is the third query.
    rig.emu.StartWarmUp(10);
    // The open asked once; the wait's first query is the second, its first
    // poll the third.
    if (c.noReplyOnSecond) rig.emu.MutableConfig().faults = {{emu::FaultKind::kNoReply, "FS F", 2}};
    if (c.jamFromSecondQuery) rig.emu.MutableConfig().faults = {{emu::FaultKind::kJam, "FS F", 2}};
    EXPECT_FALSE(rig.session.WaitWarmUp());
    EXPECT_EQ(rig.session.GetError(), c.code);
    EXPECT_EQ(rig.host.notices, (std::vector<bool>{true, false}));
  }
}

// The feeder is not enabled here, yet its open cover ends the wait at the first query, before a
// notice is shown.
TEST(SessionWarmUp, FeederBitsCountWhateverTheOptionUnit) {
  SessionRig rig(FeederScanner());
  ASSERT_EQ(rig.session.Open(), 1);
  rig.emu.MutableConfig().feederCoverOpen = true;
  EXPECT_FALSE(rig.session.WaitWarmUp());
  EXPECT_EQ(rig.session.GetError(), kErrOptionCover);
  EXPECT_TRUE(rig.host.notices.empty());
}

// A side is maximum x resolution x scale / (base x 100): 3400 x 300 x 50 / (400 x 100) = 1275. A
// sheet in feeder mode 1 takes half of word 12 in place of the requested resolution: 400 / 2 =
// 200, and 3400 x 200 / 400 = 1700. A negative resolution gives 0 for its own side only.
TEST(SessionPaperSize, FlatbedAndFeeder) {
  emu::EmulatorConfig config = FeederScanner();
  config.baseResolution = 400;
  config.flatbedMaxWidth = 3400;
  config.flatbedMaxHeight = 4680;
  config.feederMaxWidth = 3400;
  config.feederMaxHeight = 5600;
  config.identityWord12 = 400;
  struct Case {
    const char* name;
    int flatbed;
    uint8_t feederMode;
    int xres, xscale, yres, yscale;
    int width, height;
  };
  const Case cases[] = {
      {"flatbed 300 dpi", 1, 0, 300, 100, 300, 100, 2550, 3510},
      {"flatbed, scaled", 1, 0, 300, 50, 200, 150, 1275, 3510},
      // 3400 x 9600 x 200 needs more than 32 bits.
      {"flatbed product above 32 bits", 1, 0, 9600, 200, 9600, 200, 163200, 224640},
      {"feeder mode 0 reads the flatbed", 0, 0, 300, 100, 300, 100, 2550, 3510},
      {"feeder sheet at half the offset-12 resolution", 0, 1, 300, 100, 300, 100, 1700, 2800},
      {"flatbed asked while feeding", 1, 1, 300, 100, 300, 100, 2550, 3510},
      {"negative resolution", 1, 0, -300, 100, 300, 100, 0, 3510},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionRig rig(config);
    ASSERT_EQ(rig.session.Open(), 1);
    // The session works on this same record: it takes resolution, scale and feeder mode from here
    // and writes the paper size back.
    ScanRecord& r = *rig.record;
    r.feederMode = c.feederMode;
    r.xResolution = c.xres;
    r.xScale = c.xscale;
    r.yResolution = c.yres;
    r.yScale = c.yscale;
    int w = -1, h = -1;
    EXPECT_EQ(rig.session.GetPaperSize(c.flatbed, &w, &h), 0);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    EXPECT_EQ(+r.paperWidth, c.width);
    EXPECT_EQ(+r.paperHeight, c.height);
  }
}

// GetPaperSize reads the identity anew, so a fault or a zero base appearing after a good open
// still matters. On failure it zeroes the record's width, seeded with 55, and leaves the caller's
// variables at -1.
TEST(SessionPaperSize, UnreadableOrZeroBaseIdentityGives7) {
  for (int zeroBase = 0; zeroBase < 2; ++zeroBase) {
    SessionRig rig(emu::EmulatorConfig{});
    ASSERT_EQ(rig.session.Open(), 1);
    rig.record->paperWidth = 55;
    rig.record->xResolution = rig.record->yResolution = 300;
    rig.record->xScale = rig.record->yScale = 100;
    if (zeroBase) rig.emu.MutableConfig().baseResolution = 0;
    else rig.emu.MutableConfig().faults = {{emu::FaultKind::kShortReply, "FS I", 1}};
    int w = -1, h = -1;
    EXPECT_EQ(rig.session.GetPaperSize(1, &w, &h), kErrNoReply);
    EXPECT_EQ(+rig.record->paperWidth, 0);
    EXPECT_EQ(w, -1);
  }
}

// The name is padded with blanks to 16 characters and ended with a zero, so a caller's buffer
// needs at least 17 bytes. The 0x55 at index 17 shows that the next byte is left alone.
TEST(SessionName, SixteenCharactersAndAZero) {
  emu::EmulatorConfig config;
  config.productName = "Quiral  4100";
  SessionRig rig(config);
  ASSERT_EQ(rig.session.Open(), 1);
  char name[20];
  std::memset(name, 0x55, sizeof name);
  EXPECT_EQ(rig.session.GetName(name), 1);
  EXPECT_EQ(std::string(name, 17), std::string("Quiral  4100    \0", 17));
  EXPECT_EQ(name[17], 0x55);
}

// Only the low byte of the focus comes back: 300 is 0x12C, so the result is 0x2C, or 44.
TEST(SessionFocus, LowByteAndNoTraffic) {
  SessionRig rig(emu::EmulatorConfig{});
  ASSERT_EQ(rig.session.Open(), 1);
  rig.emu.ClearLog();
  EXPECT_EQ(rig.session.SetFocus(1, 300), 44);
  EXPECT_EQ(rig.session.SetFocus(0, 0x134), 0x34);
  EXPECT_EQ(rig.session.SetFocus(0, -1), 0xFF);
  EXPECT_TRUE(rig.emu.Log().empty());
}

// The return value tells whether the scanner acknowledged, not whether the option is on: switching
// it off also returns 1, and a wrong acknowledgement of the parameter gives 0.
TEST(SessionOption, EnableSendsOneForAnyNonZero) {
  SessionRig rig(FeederScanner());
  ASSERT_EQ(rig.session.Open(), 1);
  EXPECT_EQ(rig.session.EnableOption(5), 1);
  EXPECT_TRUE(rig.emu.State().optionEnabled);
  EXPECT_EQ(rig.session.EnableOption(0), 1);
  EXPECT_FALSE(rig.emu.State().optionEnabled);
  rig.emu.MutableConfig().faults = {{emu::FaultKind::kWrongAck, "ESC e param", -1}};
  EXPECT_EQ(rig.session.EnableOption(1), 0);
}

}  // namespace
}  // namespace qv::dm::test
