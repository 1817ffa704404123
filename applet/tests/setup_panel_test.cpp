/*
 * Exercises the setup panel's core against a fake port driver, so neither a scanner nor a dialog
 * is needed. A test hands a FakePortDriver to a CommDriverBinding, keeps a raw pointer to steer
 * the fake's answers, and reads the calls made from a DdLog declared before the binding. The
 * checks run from opening and closing the port through the port list and its shortened
 * descriptions to the readiness test, whose status and option results the setup dialog shows.
 */
#include "setup_panel.h"

#include <gtest/gtest.h>

#include <cstring>

#include "fake_port_driver.h"

namespace qv::cpl {
namespace {

using test::DdLog;
using test::FakePortDriver;

// The binding takes over the driver, so the pointer returned through fake is good only while the
// binding lives. The log has to outlive the binding, because destroying the binding still records
// a close and an exit.
std::unique_ptr<CommDriverBinding> Bind(DdLog& log, FakePortDriver** fake,
                                        emu::EmulatorConfig config = emu::DefaultEmulatorConfig()) {
  auto driver = std::make_unique<FakePortDriver>(log, config);
  *fake = driver.get();
  return std::make_unique<CommDriverBinding>(std::move(driver));
}

TEST(SetupBinding, InitWithTheDriverSetKeyAndUnloadClosesTheOpenPort) {
  DdLog log;
  FakePortDriver* fake;
  {
    auto binding = Bind(log, &fake);
    EXPECT_EQ(log.inits, 1);
    // Going through int32_t sign-extends the value, so a 64-bit build compares with
    // 0xFFFFFFFF80000001, the way Windows widens its predefined registry keys.
    EXPECT_EQ(log.initRoot, reinterpret_cast<void*>(intptr_t(int32_t(0x80000001u))));
    EXPECT_EQ(log.initKey, "Software\\ORVEX\\ORVEX Quiral Scan FB");
    EXPECT_EQ(log.initSection, "");
    EXPECT_EQ(log.initUseLock, 1);
    EXPECT_EQ(log.initFolder, "QVDRVFB");
    EXPECT_EQ(log.initOpenMode, 0);
    EXPECT_EQ(binding->osType(), kOsWin2000);
    EXPECT_TRUE(binding->Open());
    EXPECT_TRUE(binding->Open());  // already open: no second DDOpen
    EXPECT_EQ(log.opens, 1);
    // 65536 bytes would be 0 in the port driver's 16-bit length.
    std::vector<uint8_t> big(65536);
    EXPECT_FALSE(binding->Read(big.data(), 65536));
    EXPECT_FALSE(binding->Write(big.data(), 65536));
    // Both oversized transfers were refused before reaching the driver: no read length was logged
    // and the scanner saw no command.
    EXPECT_TRUE(log.readLengths.empty());
    EXPECT_TRUE(fake->scanner().Log().empty());
  }
  // Destroying the binding closed the port that was left open and shut the driver down, once each
  // although Open was called twice.
  EXPECT_EQ(log.closes, 1);
  EXPECT_EQ(log.exits, 1);
}

// A null driver is a legal state for the binding. It reports kDriverNone, the calls tried here
// fail instead of dereferencing it, and the readiness test answers unavailable and asks for the
// option text to be cleared.
TEST(SetupBinding, WithoutPortDriverNothingOpens) {
  CommDriverBinding binding(nullptr);
  EXPECT_FALSE(binding.Loaded());
  EXPECT_EQ(binding.DriverType(), kDriverNone);
  EXPECT_FALSE(binding.Open());
  EXPECT_FALSE(binding.IsReady());
  uint8_t b[4];
  EXPECT_FALSE(binding.Read(b, 4));
  const TestResult r = RunReadinessTest(binding);
  EXPECT_EQ(r.status, kStrUnavailable);
  EXPECT_TRUE(r.clearOption);
  EXPECT_TRUE(BuildPortList(binding, kDriverBidi).empty());
}

TEST(SetupPanel, InterfaceTextAndPortList) {
  // The columns are the driver type, the string id expected (0 for no text) and whether ports are
  // listed. The two answers are independent: type 4 has a text but no ports, types 1, 3 and 7 the
  // reverse, and type 2 has neither.
  const int cases[][3] = {{0, kStrUsb, 1}, {1, 0, 1}, {2, 0, 0}, {3, 0, 1}, {4, kStrLpt, 0},
                          {7, 0, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(InterfaceString(c[0]), c[1]) << c[0];
    EXPECT_EQ(ListsPorts(c[0]), c[2] == 1) << c[0];
  }
}

// Pads or cuts the vendor to exactly 8 characters and the product to 16. With a one-digit target
// the vendor starts at offset 7 and the product at 15, so Inquiry(3, "ACME", "Flatbed") puts four
// blanks after ACME and nine after Flatbed.
std::string Inquiry(int target, const char* vendor8, const char* product16) {
  char text[64];
  std::snprintf(text, sizeof text, "ID %d - %-8.8s%-16.16s", target, vendor8, product16);
  return text;
}

TEST(SetupPanel, ScsiDescriptionsAreShortened) {
  struct Case {
    std::string in, out;
  };
  // The first seven characters are kept and followed by the model or by Unknown; a shorter text
  // such as "ID 7" is kept whole and still gets Unknown. "SCANNER GT9000" is padded to 16, and
  // dropping "SCANNER " leaves "GT9000" with its two pad blanks. The FX12345 text has an unpadded
  // vendor, so the model cannot be taken from a fixed offset. Port names and the empty text pass
  // unchanged.
  const Case cases[] = {
      {Inquiry(2, "ORVEX", "Solvarenti947ZL"), "ID 2 - Solvarenti947ZL"},
      {Inquiry(3, "ACME", "Flatbed"), "ID 3 - Unknown"},
      {Inquiry(1, "ORVEX", "SCANNER GT9000"), "ID 1 - GT9000  "},
      {"ID 4 - ORVEX SCANNER FX12345", "ID 4 - FX12345"},
      {Inquiry(5, "ORVEX", "RM-710ZL"), "ID 5 - RM-710ZL"},
      {Inquiry(6, "ORVEX", "Tarvolence515"), "ID 6 - Tarvolence515"},
      {Inquiry(0, "ORVEX", "Solvarenti920"), "ID 0 - Solvarenti920"},
      {"LPT1", "LPT1"},
      {"Port 378", "Port 378"},
      {"ID 7", "ID 7Unknown"},
      {"I", "IUnknown"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ShortenPortDescription(c.in.c_str()), c.out) << c.in;
  // Forty characters without a zero: only 39 are looked at.
  char full[40];
  std::memset(full, 'x', sizeof full);
  EXPECT_EQ(ShortenPortDescription(full), std::string(39, 'x'));
}

TEST(SetupPanel, PortListSelectsTheDriverTypesPortWhenNoneIsSet) {
  struct Case {
    int driverType, osType;
    uint16_t port;
    size_t listed;
    int selected;  // -1 = no DDSetPort
  };
  // With no port set, kDriverBidi picks index 2 ("Port 278") and kDriverScsi index 0. In the
  // fourth case only two ports are listed, so index 2 does not exist and nothing is set. In the
  // second a port is already set and must be left alone.
  const Case cases[] = {{kDriverBidi, kOsWin95, 0, 3, 2}, {kDriverBidi, kOsWin95, 1, 3, -1},
                        {kDriverScsi, kOsNt4, 0, 3, 0},   {kDriverBidi, kOsWin95, 0, 2, -1},
                        {kDriverScsi, kOsWin98, 0, 1, 0}};
  for (const Case& c : cases) {
    DdLog log;
    FakePortDriver* fake;
    // Built by hand rather than through Bind so that the fake's osType is in place before the
    // binding's constructor runs. The port and descriptions can follow, since BuildPortList is
    // called later.
    auto binding = [&] {
      auto driver = std::make_unique<FakePortDriver>(log);
      fake = driver.get();
      fake->osType = c.osType;
      return std::make_unique<CommDriverBinding>(std::move(driver));
    }();
    fake->port = c.port;
    fake->descriptions = {"Port 3BC", "Port 378", "Port 278"};
    fake->descriptions.resize(c.listed);
    const auto ports = BuildPortList(*binding, c.driverType);
    ASSERT_EQ(ports.size(), c.listed) << c.driverType;
    if (c.selected < 0) {
      EXPECT_TRUE(log.setPorts.empty());
    } else {
      ASSERT_EQ(log.setPorts.size(), 1u);
      EXPECT_EQ(log.setPorts[0].first, c.selected);
      EXPECT_EQ(log.setPorts[0].second, fake->descriptions[size_t(c.selected)]);
    }
    // On kOsWin98 the one entry comes from a single call with index 0xFFFF, not from a walk
    // through the indexes.
    if (c.osType == kOsWin98) {
      ASSERT_EQ(log.descriptionsAsked.size(), 1u);
      EXPECT_EQ(log.descriptionsAsked[0], 0xFFFF);
    }
  }
}

TEST(SetupPanel, PortListStopsAtTheTablesTwentySlots) {
  DdLog log;
  FakePortDriver* fake;
  auto binding = Bind(log, &fake);
  // The fake never runs out of descriptions, so only the list's own limit can end the loop. Twenty
  // questions show that there is no twenty-first call whose answer is thrown away.
  fake->endlessDescriptions = true;
  fake->port = 3;
  EXPECT_EQ(BuildPortList(*binding, kDriverBidi).size(), 20u);
  EXPECT_EQ(log.descriptionsAsked.size(), 20u);
}

emu::EmulatorConfig WithOption(emu::OptionUnitKind kind) {
  emu::EmulatorConfig c = emu::DefaultEmulatorConfig();
  c.optionUnit = kind;
  return c;
}

TEST(ReadinessTest, OptionUnitFromTheExtendedStatus) {
  struct Case {
    emu::OptionUnitKind kind;
    int option;
  };
  // With both units present the feeder is the one reported.
  const Case cases[] = {{emu::OptionUnitKind::kNone, kStrNone},
                        {emu::OptionUnitKind::kFeeder, kStrFeeder},
                        {emu::OptionUnitKind::kFilmAdapter, kStrFilmAdapter},
                        {emu::OptionUnitKind::kBoth, kStrFeeder}};
  for (const Case& c : cases) {
    DdLog log;
    FakePortDriver* fake;
    auto binding = Bind(log, &fake, WithOption(c.kind));
    const TestResult r = RunReadinessTest(*binding);
    EXPECT_EQ(r.status, kStrDeviceReady);
    EXPECT_EQ(r.option, c.option);
    EXPECT_FALSE(r.clearOption);
    EXPECT_FALSE(fake->IsOpen());
    // ESC f is the only command, its reply read as header and data.
    ASSERT_EQ(fake->scanner().Log().size(), 1u);
    EXPECT_EQ(fake->scanner().Log()[0].command, "ESC f");
    // Two reads: the 4-byte header, then the 42 data bytes whose length it carries.
    EXPECT_EQ(log.readLengths, (std::vector<uint32_t>{4, 42}));
  }
}

// The scanner is ready but its option unit is unknown. Option 0 with clearOption false tells the
// dialog to leave its text as it is, whereas kStrNone would state that no unit is fitted.
TEST(ReadinessTest, UnreadableExtendedStatusKeepsTheOptionText) {
  struct Case {
    const char* what;
    emu::FaultKind kind;
    uint32_t value;
  };
  const Case cases[] = {{"not STX", emu::FaultKind::kGarbage, 0x03},
                        {"no reply", emu::FaultKind::kNoReply, 0},
                        {"short", emu::FaultKind::kShortReply, 0}};
  for (const Case& c : cases) {
    // A feeder is configured so that a reply parsed in spite of the fault would show up as
    // kStrFeeder instead of 0.
    emu::EmulatorConfig config = WithOption(emu::OptionUnitKind::kFeeder);
    emu::Fault fault;
    fault.kind = c.kind;
    fault.command = "ESC f";
    fault.value = c.value;
    config.faults.push_back(fault);
    DdLog log;
    FakePortDriver* fake;
    auto binding = Bind(log, &fake, config);
    const TestResult r = RunReadinessTest(*binding);
    EXPECT_EQ(r.status, kStrDeviceReady) << c.what;
    EXPECT_EQ(r.option, 0) << c.what;
    EXPECT_FALSE(r.clearOption) << c.what;
    EXPECT_FALSE(fake->IsOpen()) << c.what;
  }
}

TEST(ReadinessTest, PortNotOpenOrScannerNotReadyIsUnavailable) {
  struct Case {
    int openCode, readyCode, opens, closes;
  };
  // 37 printing, 30 port lock time-out, 17 no scanner selected; 22 not ready.
  const Case cases[] = {{37, 0, 1, 0}, {30, 0, 1, 0}, {17, 0, 1, 0}, {0, 22, 1, 1}};
  for (const Case& c : cases) {
    DdLog log;
    FakePortDriver* fake;
    auto binding = Bind(log, &fake);
    fake->openCode = c.openCode;
    fake->readyCode = c.readyCode;
    const TestResult r = RunReadinessTest(*binding);
    EXPECT_EQ(r.status, kStrUnavailable) << c.openCode << " " << c.readyCode;
    EXPECT_TRUE(r.clearOption);
    EXPECT_EQ(log.opens, c.opens);
    EXPECT_EQ(log.closes, c.closes);
    EXPECT_TRUE(fake->scanner().Log().empty());
  }
}

// Builds a 4-byte header, 0x02, a zero byte and the length low byte first, followed by zeroed data
// with bit 7 set in the two chosen bytes. An index at or past the length sets nothing, which is
// what 999 is used for. Reply(300, 999, 6) has length bytes 0x2C 0x01 and 0x80 at offset 10.
std::vector<uint8_t> Reply(uint16_t length, size_t feederByte, size_t filmByte) {
  std::vector<uint8_t> r = {0x02, 0, uint8_t(length & 0xFF), uint8_t(length >> 8)};
  r.resize(4 + length, 0);
  if (feederByte < length) r[4 + feederByte] = 0x80;
  if (filmByte < length) r[4 + filmByte] = 0x80;
  return r;
}

TEST(ReadinessTest, RepliesOfUnusualLengths) {
  struct Case {
    const char* what;
    std::vector<uint8_t> reply;
    int option;
    std::vector<uint32_t> reads;
  };
  // The 300 bytes arrive as 76 + 76 + 76 + 72. The film flag sits in data byte 6 of the first
  // block, so the reads that drain the rest must not disturb it. A length of zero causes no second
  // read at all.
  const Case cases[] = {
      // More than the 76 data bytes the buffer holds: the rest is read and
      // dropped.
      {"300 bytes, film", Reply(300, 999, 6), kStrFilmAdapter, {4, 76, 76, 76, 72}},
      {"76 bytes", Reply(76, 1, 999), kStrFeeder, {4, 76}},
      // Too short to carry the film byte: it counts as clear.
      {"2 bytes", Reply(2, 999, 999), kStrNone, {4, 2}},
      {"no data", Reply(0, 999, 999), kStrNone, {4}},
  };
  for (const Case& c : cases) {
    DdLog log;
    FakePortDriver* fake;
    auto binding = Bind(log, &fake);
    fake->scripted = true;
    fake->script = c.reply;
    const TestResult r = RunReadinessTest(*binding);
    EXPECT_EQ(r.option, c.option) << c.what;
    EXPECT_EQ(log.readLengths, c.reads) << c.what;
  }
  // A reply that announces more than arrives fails: the text stays.
  DdLog log;
  FakePortDriver* fake;
  auto binding = Bind(log, &fake);
  fake->scripted = true;
  fake->script = Reply(50, 1, 6);
  // The header announces 50 data bytes but only 26 follow it. Both flag bytes, 1 and 6, are among
  // those that arrive, and still the incomplete reply must not be evaluated.
  fake->script.resize(30);
  EXPECT_EQ(RunReadinessTest(*binding).option, 0);
}

}  // namespace
}  // namespace qv::cpl
