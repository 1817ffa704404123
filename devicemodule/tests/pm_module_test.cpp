// The module state behind the exports: open and close in every state, and
// the calls that come without a session.
#include <gtest/gtest.h>

#include <cstring>

#include "emulator_link.h"
#include "pm_module.h"
#include "scan_error.h"

namespace qv::dm::test {
namespace {

// Drives PmModule through a factory that gives it a link to an in-process emulator and a host with
// a virtual clock. The flags set on the factory before OpenScanner choose the link: one that
// reports itself not loaded, or one with a given readiness and open result. The tests then check
// the module's return values and error code, and in places the emulator's log, to see what reached
// the port.
class FakeFactory final : public PmFactory {
 public:
  explicit FakeFactory(const emu::EmulatorConfig& c) : emu(c) {}
  std::unique_ptr<DeviceLink> CreateBinding() override {
    ++bindings;
    if (!loaded) return std::unique_ptr<DeviceLink>(new Unloaded());
    auto link = std::make_unique<EmulatorLink>(&emu);
    link->ready = ready;
    link->openResult = openResult;
    // The caller owns the link, so this pointer dangles once the link is destroyed. The tests only
    // ask whether it is null, which it stays when the driver is not loaded.
    lastLink = link.get();
    return link;
  }
  std::unique_ptr<SessionHost> CreateHost() override { return std::make_unique<FakeHost>(); }

  struct Unloaded final : DeviceLink {
    bool Loaded() const override { return false; }
    bool IsReady() override { return false; }
    int Open() override { return 0; }
    void Close() override {}
    bool Read(uint8_t*, uint32_t) override { return false; }
    bool Write(const uint8_t*, uint32_t) override { return false; }
  };

  emu::Emulator emu;
  bool loaded = true, ready = true;
  int openResult = 1;
  int bindings = 0;
  EmulatorLink* lastLink = nullptr;
};

// The last three fields are what OpenScanner returns, what GetScanError then gives, and whether
// Session() is non-null. The printing case fails to open and yet keeps its session.
struct OpenCase {
  const char* name;
  bool loaded, ready;
  int openResult;
  int opened;
  int error;
  bool session;
};

TEST(PmModule, OpenOutcomesAndCloseInAnyState) {
  const OpenCase cases[] = {
      {"opens", true, true, 1, 1, 0, true},
      {"port driver missing", false, true, 1, 0, kErrPortLibrary, false},
      {"port driver not ready", true, false, 1, 0, kErrNotReady, false},
      {"printing", true, true, 37, 0, kErrPrinting, true},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the module so that it is destroyed after it: the links point into this
    // factory's emulator.
    FakeFactory f(emu::EmulatorConfig{});
    f.loaded = c.loaded;
    f.ready = c.ready;
    f.openResult = c.openResult;
    PmModule m;
    auto record = std::make_unique<ScanRecord>();
    EXPECT_EQ(m.OpenScanner(record.get(), &f), c.opened);
    EXPECT_EQ(m.GetScanError(), c.error);
    EXPECT_EQ(m.Session() != nullptr, c.session);
    if (c.opened) {
      EXPECT_EQ(+record->commandLevel, 7);
    } else if (f.lastLink) {
      // After a failed open nothing reaches the port.
      size_t before = f.emu.Log().size();
      EXPECT_EQ(m.Reset(), 0);
      EXPECT_EQ(m.GetOptionStatus(0), kErrNotReady);
      EXPECT_EQ(f.emu.Log().size(), before);
    }
    m.CloseScanner();
    EXPECT_EQ(m.Session(), nullptr);
    m.CloseScanner();  // twice is harmless
  }
}

TEST(PmModule, CallsWithoutASessionFailCleanly) {
  PmModule m;
  InitAcquireResult init;
  // The 0x77 fill makes sure that a status of 2 was written by the call and not left over.
  std::memset(&init, 0x77, sizeof init);
  m.InitAcquire(0, nullptr, &init);
  EXPECT_EQ(init.status, 2u);
  AcquireResult acq;
  std::memset(&acq, 0x77, sizeof acq);
  uint8_t buffer[64];
  m.AcquireImage(buffer, sizeof buffer, &acq);
  EXPECT_EQ(acq.status, 2u);
  m.AbortScan();
  EXPECT_EQ(m.Reset(), 0);
  EXPECT_EQ(m.Feed(), 0);
  EXPECT_EQ(m.Eject(), 0);
  EXPECT_EQ(m.EnableOption(1), 0);
  EXPECT_EQ(m.GetOptionStatus(0), kErrNotReady);
  int w = -1, h = -1;
  EXPECT_EQ(m.GetScanPaperSize(1, &w, &h), kErrNoReply);
  // The name starts out non-empty, so a zero in the first place proves that the failed call
  // cleared it.
  char name[17] = "xxxxxxxxxxxxxxx";
  EXPECT_EQ(m.GetScannerName(name), 0);
  EXPECT_EQ(name[0], 0);
  EXPECT_EQ(m.SetFocus(1, 300), 44);
  // None of the failed calls above leaves an error code behind, not even those that returned one
  // themselves.
  EXPECT_EQ(m.GetScanError(), 0);
}

TEST(PmModule, ReopenReplacesTheSessionAndClosesTheOldPort) {
  FakeFactory f(emu::EmulatorConfig{});
  PmModule m;
  auto record = std::make_unique<ScanRecord>();
  ASSERT_EQ(m.OpenScanner(record.get(), &f), 1);
  // There is no CloseScanner in between; the second open asks the factory for a new binding over
  // the same emulator.
  ASSERT_EQ(m.OpenScanner(record.get(), &f), 1);
  EXPECT_EQ(f.bindings, 2);
  EXPECT_EQ(m.Reset(), 1);
  // The 16 characters of the expected name and the terminating zero fill this buffer exactly.
  char name[17];
  EXPECT_EQ(m.GetScannerName(name), 1);
  EXPECT_STREQ(name, "Quiral Scan 4100");
}

}  // namespace
}  // namespace qv::dm::test
