// The handshake primitives: the exact bytes on the wire and the result for
// every combination of first and second acknowledgement.
#include <gtest/gtest.h>

#include "emulator_link.h"
#include "protocol.h"
#include "session_rig.h"

namespace qv::dm::test {
namespace {

enum class Ack { kOk, kWrong, kNone };

struct Primitive {
  const char* name;
  const char* command;    // the emulator's name of the command
  bool twoAcks;
  std::vector<uint8_t> commandBytes;
  std::vector<uint8_t> parameterBytes;
};

std::vector<uint8_t> ToneTable() {
  std::vector<uint8_t> t(256);
  for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(255 - i);
  return t;
}

const uint8_t kCoefficients[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};

bool RunPrimitive(const std::string& name, Protocol* p) {
  static const std::vector<uint8_t> table = ToneTable();
  if (name == "ESC e 1") return p->SendEscWithByte('e', 1);
  if (name == "ESC e 0") return p->SendEscWithByte('e', 0);
  if (name == "ESC z G") return p->SendEscWithData('z', 'G', table.data(), 256);
  if (name == "ESC m") return p->SendEscWithData('m', 0xFF, kCoefficients, 9);
  if (name == "reset") return p->ResetScanner();
  if (name == "feed") return p->FeedSheet();
  if (name == "eject") return p->EjectSheet();
  return false;
}

std::vector<Primitive> Primitives() {
  std::vector<uint8_t> z = {'G'};
  std::vector<uint8_t> table = ToneTable();
  z.insert(z.end(), table.begin(), table.end());
  return {
      {"ESC e 1", "ESC e", true, {0x1B, 'e'}, {1}},
      {"ESC e 0", "ESC e", true, {0x1B, 'e'}, {0}},
      {"ESC z G", "ESC z", true, {0x1B, 'z'}, z},
      // A prefix of 0xFF sends the nine coefficient bytes alone.
      {"ESC m", "ESC m", true, {0x1B, 'm'}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"reset", "ESC @", false, {0x1B, '@'}, {}},
      {"feed", "EM", false, {0x19}, {}},
      {"eject", "FF", false, {0x0C}, {}},
  };
}

void AddFault(emu::EmulatorConfig* c, const std::string& command, Ack ack) {
  if (ack == Ack::kOk) return;
  emu::Fault f;
  f.kind = ack == Ack::kWrong ? emu::FaultKind::kWrongAck : emu::FaultKind::kNoReply;
  f.command = command;
  c->faults.push_back(f);
}

TEST(Protocol, BytesAndResultForEveryAcknowledgement) {
  const Ack acks[] = {Ack::kOk, Ack::kWrong, Ack::kNone};
  for (const Primitive& prim : Primitives()) {
    for (Ack first : acks) {
      for (Ack second : acks) {
        if (!prim.twoAcks && second != Ack::kOk) continue;
        SCOPED_TRACE(std::string(prim.name) + " first " + std::to_string(int(first)) +
                     " second " + std::to_string(int(second)));
        emu::EmulatorConfig c;
        c.optionUnit = emu::OptionUnitKind::kFeeder;
        c.feederSheets = 1;
        AddFault(&c, prim.command, first);
        AddFault(&c, std::string(prim.command) + " param", second);
        emu::Emulator e(c);
        EmulatorLink link(&e);
        Protocol p(&link);
        bool result = RunPrimitive(prim.name, &p);

        std::vector<uint8_t> expected = prim.commandBytes;
        if (first == Ack::kOk)
          expected.insert(expected.end(), prim.parameterBytes.begin(), prim.parameterBytes.end());
        bool ok = first == Ack::kOk && second == Ack::kOk;
        // A reset the scanner did not acknowledge is sent once more, and the
        // fault struck only the first.
        if (std::string(prim.command) == "ESC @" && first != Ack::kOk) {
          expected.insert(expected.end(), prim.commandBytes.begin(), prim.commandBytes.end());
          ok = true;
        }
        EXPECT_EQ(SentBytes(e), expected);
        EXPECT_EQ(result, ok);
      }
    }
  }
}

TEST(Protocol, ReadStatusSendsFsFAndReadsSixteenBytes) {
  emu::EmulatorConfig c;
  c.copying = true;
  emu::Emulator e(c);
  EmulatorLink link(&e);
  Protocol p(&link);
  uint8_t status[16] = {};
  ASSERT_TRUE(p.ReadStatus(status));
  EXPECT_EQ(SentBytes(e), (std::vector<uint8_t>{0x1C, 'F'}));
  EXPECT_EQ(status[0], 0x40);
  EXPECT_EQ(e.Pending(), 0u);

  c.faults = {{emu::FaultKind::kShortReply, "FS F", 0}};
  emu::Emulator shortReply(c);
  EmulatorLink shortLink(&shortReply);
  Protocol q(&shortLink);
  EXPECT_FALSE(q.ReadStatus(status));
}

TEST(Protocol, ResetGetsBackInStepWithAScannerAhead) {
  using F = emu::FaultKind;
  const struct {
    const char* name;
    std::vector<emu::Fault> faults;
    bool ok;
  } cases[] = {
      // A status reply two bytes too long: the reset's first read takes a
      // stray 0xEE, the drain takes the rest and the second reset lands.
      {"stray bytes ahead", {{F::kLongReply, "FS F", 0, -1, 0, 2}}, true},
      {"every reset refused", {{F::kWrongAck, "ESC @", -1}}, false},
      {"no reset ever answered", {{F::kNoReply, "ESC @", -1}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    emu::EmulatorConfig config;
    config.faults = c.faults;
    emu::Emulator e(config);
    EmulatorLink link(&e);
    Protocol p(&link);
    uint8_t status[16];
    ASSERT_TRUE(p.ReadStatus(status));
    EXPECT_EQ(p.ResetScanner(), c.ok);
    EXPECT_EQ(Count(e, "ESC @"), 2);
    EXPECT_EQ(e.Pending(), 0u);
    if (!c.ok) continue;
    // In step: the next command reads its own reply.
    ASSERT_TRUE(p.ReadStatus(status));
    EXPECT_EQ(status[0], 0);
    EXPECT_EQ(e.Pending(), 0u);
  }
}

// A byte left over from a reply that was one byte too long stands in front
// of the next acknowledgement: the acknowledgement behind it counts, so the
// scanner, which took the command, and the host stay at the same step.
TEST(Protocol, AcknowledgementBehindAStrayByteCounts) {
  emu::EmulatorConfig c;
  c.faults = {{emu::FaultKind::kLongReply, "ESC e param", 0}};
  emu::Emulator e(c);
  EmulatorLink link(&e);
  Protocol p(&link);
  ASSERT_TRUE(p.SendEscWithByte('e', 1));
  const uint8_t table[256] = {};
  EXPECT_TRUE(p.SendEscWithData('z', 'R', table, sizeof table));
  EXPECT_TRUE(e.State().toneTablesSent[0]);
  EXPECT_EQ(e.Pending(), 0u);
  // Two wrong bytes are no acknowledgement.
  c.faults = {{emu::FaultKind::kLongReply, "ESC e param", 0, -1, 0, 2}};
  emu::Emulator twice(c);
  EmulatorLink twiceLink(&twice);
  Protocol q(&twiceLink);
  ASSERT_TRUE(q.SendEscWithByte('e', 1));
  EXPECT_FALSE(q.SendEscWithData('z', 'R', table, sizeof table));
}

TEST(Protocol, FailedCommandWriteEndsResetWithoutRead) {
  emu::Emulator e(emu::EmulatorConfig{});
  EmulatorLink link(&e);
  link.failWrites = true;
  Protocol p(&link);
  EXPECT_FALSE(p.ResetScanner());
  EXPECT_FALSE(p.EjectSheet());
  EXPECT_TRUE(e.Log().empty());
}

}  // namespace
}  // namespace qv::dm::test
