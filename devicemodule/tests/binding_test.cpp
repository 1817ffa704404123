// The port-driver binding over fake DD entry points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm_driver_binding.h"

namespace qv::dm::test {
namespace {

// Runs CommDriverBinding against plain functions that stand in for the port driver's entry points.
// Each fake adds its name, some with an argument, to the call list of the FakeDd that g_dd points
// to; the open, ready, read and write fakes return results a test sets there. The fixture points
// g_dd at its own record before a test body runs, so a test can compare the whole call order as
// one list of strings. A counter raised by the release callback shows when the binding lets the
// library go.
struct FakeDd {
  std::vector<std::string> calls;
  int openResult = 0;
  int isReadyResult = 0;
  int ioResult = 0;
  RegistryRoot root = nullptr;
  std::string key, section, folder;
  int useLock = -1, openMode = -1;
};
// The entry points take no context argument, so the fakes reach the running test's record through
// this global. It is null outside a test, and a fake called then would dereference null.
FakeDd* g_dd = nullptr;

int QV_STDCALL FakeInit(RegistryRoot root, const char* key, const char* section, int useLock,
                        const char* folder, int openMode) {
  g_dd->calls.push_back("init");
  g_dd->root = root;
  g_dd->key = key;
  g_dd->section = section;
  g_dd->useLock = useLock;
  g_dd->folder = folder;
  g_dd->openMode = openMode;
  // The first test expects Loaded() to be true after this 99, so init's result does not decide
  // whether the binding counts as loaded.
  return 99;
}
void QV_STDCALL FakeExit() { g_dd->calls.push_back("exit"); }
int QV_STDCALL FakeOpen(int mode) {
  g_dd->calls.push_back("open " + std::to_string(mode));
  return g_dd->openResult;
}
int QV_STDCALL FakeClose(int) {
  g_dd->calls.push_back("close");
  return 0;
}
int QV_STDCALL FakeRead(void*, uint32_t n) {
  g_dd->calls.push_back("read " + std::to_string(n));
  return g_dd->ioResult;
}
int QV_STDCALL FakeWrite(const void*, uint32_t n) {
  g_dd->calls.push_back("write " + std::to_string(n));
  return g_dd->ioResult;
}
int QV_STDCALL FakeIsReady() {
  g_dd->calls.push_back("ready");
  return g_dd->isReadyResult;
}

DdEntryPoints AllEntries() {
  DdEntryPoints e;
  e.init = FakeInit;
  e.exit = FakeExit;
  e.open = FakeOpen;
  e.close = FakeClose;
  e.read = FakeRead;
  e.write = FakeWrite;
  e.isReady = FakeIsReady;
  return e;
}

class BindingTest : public ::testing::Test {
 protected:
  void SetUp() override { g_dd = &dd; }
  void TearDown() override { g_dd = nullptr; }
  FakeDd dd;
  int releases = 0;
  std::function<void()> Release() {
    // The callback captures the fixture, so a binding that holds it must not outlive the test
    // body.
    return [this] { ++releases; };
  }
};

TEST_F(BindingTest, InitialisesWithTheDriverSetKeyAndUnloadsInOrder) {
  {
    CommDriverBinding b(AllEntries(), Release());
    EXPECT_TRUE(b.Loaded());
    EXPECT_EQ(dd.calls, (std::vector<std::string>{"init"}));
    // The cast through int32_t sign-extends the root: where pointers have 64 bits the expected
    // value is 0xFFFFFFFF80000001, not 0x80000001.
    EXPECT_EQ(reinterpret_cast<intptr_t>(dd.root), intptr_t(int32_t(0x80000001u)));
    EXPECT_EQ(dd.key, "Software\\ORVEX\\ORVEX Quiral Scan FB");
    EXPECT_EQ(dd.section, "");
    EXPECT_EQ(dd.useLock, 1);
    EXPECT_EQ(dd.folder, "QVDRVFB");
    EXPECT_EQ(dd.openMode, 0);
    EXPECT_EQ(b.Open(), 1);
    EXPECT_EQ(b.Open(), 1);  // already open: DDOpen not called again
    EXPECT_EQ(releases, 0);
  }
  EXPECT_EQ(dd.calls, (std::vector<std::string>{"init", "open 0", "close", "exit"}));
  EXPECT_EQ(releases, 1);
}

TEST_F(BindingTest, OpenResults) {
  // Pairs of DDOpen's result and what Open() makes of it: 0 becomes 1, 37 passes through, and 30,
  // 17 and 1 become 0. A 1 from the driver is thus a failure, though a 1 from the binding is
  // success.
  const struct { int dd; int result; } cases[] = {{0, 1}, {37, 37}, {30, 0}, {17, 0}, {1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dd);
    dd.calls.clear();
    dd.openResult = c.dd;
    {
      CommDriverBinding b(AllEntries(), Release());
      EXPECT_EQ(b.Open(), c.result);
      b.Close();
    }
    // Close and unload call DDClose only for a port that was opened.
    bool opened = c.dd == 0;
    std::vector<std::string> expected = {"init", "open 0"};
    if (opened) expected.push_back("close");
    expected.push_back("exit");
    EXPECT_EQ(dd.calls, expected);
  }
}

TEST_F(BindingTest, ReadyReadAndWriteAreZeroResults) {
  CommDriverBinding b(AllEntries(), Release());
  uint8_t buf[4] = {};
  EXPECT_TRUE(b.IsReady());
  EXPECT_TRUE(b.Read(buf, 4));
  EXPECT_TRUE(b.Write(buf, 2));
  dd.isReadyResult = 22;
  dd.ioResult = 1;
  EXPECT_FALSE(b.IsReady());
  EXPECT_FALSE(b.Read(buf, 4));
  EXPECT_FALSE(b.Write(buf, 2));
}

TEST_F(BindingTest, IncompleteEntryPointsCallNothing) {
  DdEntryPoints partial = AllEntries();
  partial.isReady = nullptr;
  {
    CommDriverBinding b(partial, Release());
    EXPECT_EQ(releases, 1);  // the library is let go at once
    EXPECT_FALSE(b.Loaded());
    EXPECT_FALSE(b.IsReady());
    EXPECT_EQ(b.Open(), 0);
    uint8_t buf[2];
    EXPECT_FALSE(b.Read(buf, 2));
    EXPECT_FALSE(b.Write(buf, 2));
    b.Close();
  }
  EXPECT_TRUE(dd.calls.empty());
  // Destroying the binding must not release the library a second time.
  EXPECT_EQ(releases, 1);
  // An empty callback must be left uncalled, since calling an empty std::function throws.
  CommDriverBinding none(DdEntryPoints{}, nullptr);
  EXPECT_FALSE(none.Loaded());
}

}  // namespace
}  // namespace qv::dm::test
