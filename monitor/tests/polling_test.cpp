// The monitor's detection and button polling over an emulated scanner: the
// bytes on the wire, the sleeps, and the timer each outcome asks for.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "fakes.h"
#include "scanner_monitor.h"

namespace qv::mon::test {
namespace {

// One configured scanner, the emulated port behind it and the monitor under test. The monitor
// works on these same fakes, so a test can change the emulator or queue open codes between calls
// and then read back the sleeps, the bindings and the started applications.
struct Rig {
  Rig() : loader(emu::DefaultEmulatorConfig()) {
    ini.Set(kMonitorSection, "Number of Scanners", "1");
    ini.Set(kMonitorSection, "ScannerID 0", "ORVEX Quiral Scan FB");
    ini.Set(kMonitorSection, "Twain ds 0", "Quiral Source");
  }
  emu::EmulatorConfig& Scanner() { return loader.scanner.MutableConfig(); }
  // Builds the monitor on first use, not in the constructor, because building it already reads the
  // INI values and binds the port driver. A test that changes the configuration or the loader has
  // to do so before its first call here.
  ScannerMonitor& Monitor() {
    if (!monitor)
      monitor.reset(new ScannerMonitor(ini, apps, loader, clock,
                                       [this](int i) { started.push_back(i); }));
    return *monitor;
  }
  // The commands logged by the emulator since its log was last cleared, oldest first.
  std::vector<std::string> Commands() const {
    std::vector<std::string> out;
    for (const auto& e : loader.scanner.Log()) out.push_back(e.command);
    return out;
  }

  MemoryIni ini;
  FakeApps apps;
  FakeClock clock;
  FakeLoader loader;
  std::vector<int> started;
  // Declared last so that it is destroyed first, while the fakes it was given and the list its
  // callback fills still exist.
  std::unique_ptr<ScannerMonitor> monitor;
};

class Polling : public ::testing::Test, public Rig {};

TEST_F(Polling, BindsThePortDriverForTheFirstScannerWithTheLock) {
  // Construction alone binds; Start is not needed for it.
  Monitor();
  ASSERT_EQ(loader.inits.size(), 1u);
  EXPECT_EQ(loader.inits[0].key, "Software\\ORVEX\\ORVEX Quiral Scan FB");
  EXPECT_EQ(loader.inits[0].folder, "QvdrvFB");
  EXPECT_EQ(loader.inits[0].useLock, 1);
  EXPECT_EQ(loader.inits[0].openMode, 1);
  EXPECT_EQ(Monitor().LoadedCount(), 1);
}

TEST_F(Polling, DetectionFindsTheButtonAndProductName) {
  EXPECT_EQ(Monitor().Start(), (TimerRequest{kPollTimer, 1000}));
  EXPECT_EQ(Monitor().PresentCount(), 1);
  EXPECT_TRUE(Monitor().Scanner(0).present);
  EXPECT_EQ(Monitor().Scanner(0).productName, "Quiral Scan 4100");
  // The reset is followed by two extended status requests, and the two sleeps asserted below
  // belong to this detection as well.
  EXPECT_EQ(Commands(), (std::vector<std::string>{"ESC @", "ESC f", "ESC f"}));
  EXPECT_EQ(clock.sleeps, (std::vector<uint32_t>{100, 200}));
}

TEST_F(Polling, AProductNameOfSixteenCharactersIsKeptWhole) {
  // Sixteen characters fill the name field completely, so no blank or terminator marks its end and
  // the length has to come from the field itself.
  Scanner().productName = "ABCDEFGHIJKLMNOP";
  Monitor().Start();
  EXPECT_EQ(Monitor().Scanner(0).productName, "ABCDEFGHIJKLMNOP");
}

TEST_F(Polling, APressStartsTheApplicationAndPausesFourSeconds) {
  emu::EmulatorConfig config = emu::DefaultEmulatorConfig();
  config.buttonPresses = 1;
  // The whole emulator is replaced before Monitor() is first called, so detection already runs
  // against the scanner with one press waiting.
  loader.scanner = emu::Emulator(config);
  Monitor().Start();
  // Drops the 100 and 200 ms of the detection, which leaves only the pause of the poll to compare.
  clock.sleeps.clear();
  EXPECT_EQ(Monitor().OnTimer(kPollTimer), (TimerRequest{kPollTimer, 1000}));
  EXPECT_EQ(started, std::vector<int>{0});
  // The four seconds are slept inside OnTimer, and the timer asked for afterwards is still the
  // ordinary one second.
  EXPECT_EQ(clock.sleeps, std::vector<uint32_t>{4000});
  // The press was reported once: the next poll starts nothing and does not wait.
  clock.sleeps.clear();
  EXPECT_EQ(Monitor().OnTimer(kPollTimer), (TimerRequest{kPollTimer, 1000}));
  EXPECT_EQ(started, std::vector<int>{0});
  EXPECT_TRUE(clock.sleeps.empty());
  EXPECT_EQ(Commands().back(), "ESC !");
}

TEST_F(Polling, AFailedPollChoosesTheNextTimerByTheLastCode) {
  struct Case {
    int openCode;
    TimerRequest next;
  } cases[] = {
      {kErrPortLockTimeout, {kPollTimer, 8000}},
      {kErrNoParallelDevice, {kSearchTimer, 5000}},
      {kErrPortLibrary, {kSearchTimer, 5000}},
      {kErrPrinting, {kSearchTimer, 1000}},
      {kErrRead, {kPollTimer, 1000}},
  };
  Monitor().Start();
  for (const Case& c : cases) {
    // One code for one open: each poll uses up its own entry. All cases run on the same monitor,
    // and the poll timer is fired even after a case that asked for the search timer, so no case
    // may depend on the one before it.
    loader.openCodes = {c.openCode};
    EXPECT_EQ(Monitor().OnTimer(kPollTimer), c.next) << "code " << c.openCode;
  }
  EXPECT_TRUE(started.empty());
  // A failed poll leaves the binding in place and the scanner present.
  EXPECT_EQ(loader.exits, 0);
  EXPECT_TRUE(Monitor().Scanner(0).present);
}

TEST_F(Polling, NoReplyToTheButtonQueryPollsAgainInASecond) {
  // The fault is tied to the button query alone, so the reset and the status requests of Start
  // still get their replies.
  Scanner().faults.push_back({emu::FaultKind::kNoReply, "ESC !", -1});
  Monitor().Start();
  EXPECT_EQ(Monitor().OnTimer(kPollTimer), (TimerRequest{kPollTimer, 1000}));
  EXPECT_TRUE(started.empty());
}

TEST_F(Polling, APrintingScannerAtStartIsSoughtAgainInOneSecondThenFive) {
  // Start uses up the first code and the first search the second, so the second search opens
  // normally and finds the scanner.
  loader.openCodes = {kErrPrinting, kErrPrinting};
  EXPECT_EQ(Monitor().Start(), (TimerRequest{kSearchTimer, 1000}));
  EXPECT_EQ(Monitor().PresentCount(), 0);
  // The failed open released QVCOMX; the next search binds it again, with
  // 0 for the port lock (the port driver takes its lock by the port type).
  EXPECT_FALSE(Monitor().Bound());
  EXPECT_EQ(Monitor().OnTimer(kSearchTimer), (TimerRequest{kSearchTimer, 5000}));
  EXPECT_EQ(Monitor().OnTimer(kSearchTimer), (TimerRequest{kPollTimer, 1000}));
  // One binding from the constructor and one from each of the two searches; index 2 is therefore
  // the search that succeeded.
  ASSERT_EQ(loader.inits.size(), 3u);
  EXPECT_EQ(loader.inits[2].useLock, 0);
  EXPECT_EQ(loader.inits[2].key, "Software\\ORVEX\\ORVEX Quiral Scan FB");
}

TEST_F(Polling, NothingToPollSearchesEveryFiveSeconds) {
  struct Case {
    const char* what;
    std::function<void(Rig&)> arrange;
  } cases[] = {
      {"no push button", [](Rig& t) { t.Scanner().pushButton = false; }},
      {"no QVCOMX", [](Rig& t) { t.loader.missing = true; }},
      {"no reset reply", [](Rig& t) {
         t.Scanner().faults.push_back({emu::FaultKind::kNoReply, "ESC @", -1});
       }},
      {"no scanner configured", [](Rig& t) { t.ini.Set(kMonitorSection, "Number of Scanners", "0"); }},
  };
  for (const Case& c : cases) {
    // A fresh rig for each case, separate from the fixture's own, because a monitor keeps the
    // configuration and binding it was built with. The arrangement must come before the first
    // t.Monitor().
    Rig t;
    c.arrange(t);
    EXPECT_EQ(t.Monitor().Start(), (TimerRequest{kSearchTimer, 5000})) << c.what;
    // Even a poll timer that still fires leads back to the search when there is no scanner to
    // poll.
    EXPECT_EQ(t.Monitor().OnTimer(kPollTimer), (TimerRequest{kSearchTimer, 5000})) << c.what;
    EXPECT_TRUE(t.started.empty()) << c.what;
  }
}

TEST_F(Polling, WithoutQvcomxEveryOpenGivesCode2) {
  loader.missing = true;
  Monitor().Start();
  EXPECT_EQ(Monitor().LastCode(), kErrPortLibrary);
  EXPECT_EQ(Monitor().LastPortError(), kErrPortLibrary);
}

TEST_F(Polling, ShutdownResetsThePresentScannerAndReleasesQvcomx) {
  Monitor().Start();
  // Removes the commands of the detection, so that the log holds only what Shutdown sends.
  loader.scanner.ClearLog();
  Monitor().Shutdown();
  EXPECT_EQ(Commands(), std::vector<std::string>{"ESC @"});
  EXPECT_EQ(loader.exits, 1);
  EXPECT_FALSE(Monitor().Bound());
}

// A port whose replies are given byte by byte, for replies the emulator
// does not make.
class ScriptedDd : public DdApi {
 public:
  // The queue is borrowed from the loader, which has to outlive this port.
  explicit ScriptedDd(std::deque<uint8_t>* bytes) : bytes_(bytes) {}
  int Init(RegistryRoot, const char*, const char*, int, const char*, int) override { return 0; }
  void Exit() override {}
  int Open(int) override { return 0; }
  int Close(int) override { return 0; }
  int Read(void* buffer, uint32_t n) override {
    // A read gets all its bytes or none: a request for more than is queued fails and consumes
    // nothing. A monitor that asks for too much thus gets kErrRead instead of a partial buffer.
    if (bytes_->size() < n) return last_ = kErrRead;
    for (uint32_t i = 0; i < n; ++i) {
      static_cast<uint8_t*>(buffer)[i] = bytes_->front();
      bytes_->pop_front();
    }
    return last_ = 0;
  }
  // Commands are accepted and dropped. Replies come purely in queue order, so a test has to queue
  // them in the order in which the monitor asks.
  int Write(const void*, uint32_t) override { return last_ = 0; }
  int GetError() override { return last_; }

 private:
  std::deque<uint8_t>* bytes_;
  int last_ = 0;
};

class ScriptedLoader : public DdLoader {
 public:
  // Every port loaded shares the one queue, so a port bound later would go on where the former one
  // stopped reading.
  std::unique_ptr<DdApi> Load() override { return std::unique_ptr<DdApi>(new ScriptedDd(&bytes)); }
  std::deque<uint8_t> bytes;
};

// Queues a four-byte header and n data bytes, with the length low byte first: 300 is 0x012C and
// goes out as 0x2C, 0x01. The name takes data bytes 26 to 41, so n must be at least 42 and name
// must hold at least 16 characters.
void AppendExtendedStatus(std::deque<uint8_t>* out, uint16_t n, const char* name) {
  std::vector<uint8_t> data(n, 0x55);
  data[0] = 0x01;
  for (size_t i = 0; i < 16; ++i) data[26 + i] = static_cast<uint8_t>(name[i]);
  out->insert(out->end(), {0x02, 0x00, uint8_t(n & 0xFF), uint8_t(n >> 8)});
  out->insert(out->end(), data.begin(), data.end());
}

// A configured scanner over scripted replies, starting with the reset's ACK.
struct ScriptedRig {
  ScriptedRig() {
    ini.Set(kMonitorSection, "Number of Scanners", "1");
    loader.bytes.push_back(0x06);
  }
  // Gives a monitor whose callback points back into this rig, so the rig must stay in place and
  // outlive it.
  std::unique_ptr<ScannerMonitor> Make() {
    return std::unique_ptr<ScannerMonitor>(
        new ScannerMonitor(ini, apps, loader, clock, [this](int) { ++presses; }));
  }
  MemoryIni ini;
  FakeApps apps;
  FakeClock clock;
  ScriptedLoader loader;
  int presses = 0;
};

TEST(PollingLongReply, AnExtendedStatusLongerThanTheBufferIsReadWhole) {
  ScriptedRig rig;
  // Two extended status replies of 300 data bytes, then a button reply
  // reporting a press.
  AppendExtendedStatus(&rig.loader.bytes, 300, "Long Reply Model");
  AppendExtendedStatus(&rig.loader.bytes, 300, "Long Reply Model");
  rig.loader.bytes.insert(rig.loader.bytes.end(), {0x02, 0x00, 0x01, 0x00, 0x01});
  auto monitor = rig.Make();
  EXPECT_EQ(monitor->Start(), (TimerRequest{kPollTimer, 1000}));
  EXPECT_EQ(monitor->Scanner(0).productName, "Long Reply Model");
  // The port stayed in step: the button reply is read as one.
  monitor->OnTimer(kPollTimer);
  EXPECT_EQ(rig.presses, 1);
  // Nothing is left over: 1 byte of ACK, twice 4 + 300 bytes of status and 5 bytes of button
  // reply, 613 or so minus none, have all been read.
  EXPECT_TRUE(rig.loader.bytes.empty());
}

TEST(PollingLongReply, AButtonReplyWithoutStxIsNoPress) {
  ScriptedRig rig;
  // 42 data bytes are the shortest status that still holds the whole name.
  AppendExtendedStatus(&rig.loader.bytes, 42, "Short Reply Mode");
  AppendExtendedStatus(&rig.loader.bytes, 42, "Short Reply Mode");
  // Apart from the first byte this equals the reply that counts as a press in the test above, so
  // only the missing STX can make the difference.
  rig.loader.bytes.insert(rig.loader.bytes.end(), {0x15, 0x00, 0x01, 0x00, 0x01});
  auto monitor = rig.Make();
  monitor->Start();
  EXPECT_EQ(monitor->OnTimer(kPollTimer), (TimerRequest{kPollTimer, 1000}));
  EXPECT_EQ(rig.presses, 0);
}

}  // namespace
}  // namespace qv::mon::test
