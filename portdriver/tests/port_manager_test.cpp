// The port manager behind the DD exports: transport choice through DDInit,
// DDSelect and DDOpen, the port lock between processes (two managers on one
// set of named semaphores), the rebuild rules, DDSetPort and DDSave.
#include <gtest/gtest.h>

#include <cstring>

#include "fakes.h"
#include "port_manager.h"
#include "scan_error.h"

namespace qv {
namespace {

const char kFolder[] = "C:\\WINDOWS\\TWAIN_32\\QVDRVFB\\";

class Manager : public ::testing::Test, protected fake::Platform {
 protected:
  Manager() {
    fake::ResetDevice();
    loader.InstallBidi(std::string(kFolder) + "QVBID32.DLL");
    loader.InstallScanIo(std::string(kFolder) + "QVSCANIO.DLL");
    os.Set(2, 5, 0);  // Windows 2000
  }
  std::unique_ptr<PortManager> Make(int openMode = 0) {
    std::unique_ptr<PortManager> m(new PortManager(env));
    m->Init(nullptr, "QV.INI", "Port", 1, "QVDRVFB", openMode);
    return m;
  }
  void Store(int driverType, const char* driverId = "", const char* portDscp = "LPT1") {
    values().ints["DriverType"] = driverType;
    values().text["DriverID"] = driverId;
    values().text["PortDscp"] = portDscp;
  }
  fake::StoreValues& values() { return stores.At(nullptr, "QV.INI", "Port"); }
  std::string Descrip(PortManager& m, uint16_t index) {
    char buf[kPortDescriptionSize] = {};
    return m.GetPortDescrip(index, buf) ? buf : "-";
  }
  fake::ParallelDevice& device() { return fake::Device(); }

};

// The platform of each OsType: {platform, major, minor}.
const uint32_t kVersionOf[5][3] = {{2, 4, 0}, {0, 3, 11}, {1, 4, 0}, {1, 4, 10}, {2, 5, 0}};

TEST_F(Manager, TransportChosenByDDInit) {
  // What index 0 describes for each OsType (rows) and DriverType (columns):
  // B = QVBID32 transport, S = QVSCANIO transport, - = nothing listed (no
  // transport, or a SCSI, Still Image or USB transport that finds nothing
  // here: no ASPI manager, no class devices, no Still Image devices).
  const char* kTable[5] = {"-----", "-----", "-B--S", "-B--S", "-B--S"};
  // What DDOpen answers: 17 no transport, 1 NT class device missing, 18 no
  // ASPI manager, 0 USB placeholder, 7 no Still Image device chosen.
  const int kOpen[5][5] = {{1, 17, 17, 17, 17},
                           {17, 17, 17, 17, 17},
                           {18, 0, 17, 0, 0},
                           {7, 0, 17, 7, 0},
                           {7, 0, 17, 7, 0}};
  for (int osType = 0; osType < 5; ++osType) {
    for (int type = 0; type < 5; ++type) {
      os.Set(kVersionOf[osType][0], kVersionOf[osType][1], kVersionOf[osType][2]);
      Store(type, "", "QV_TABLE");
      auto m = Make();
      char cell = kTable[osType][type];
      std::string d = Descrip(*m, 0);
      EXPECT_EQ(d, cell == 'B' ? "Port 3BC" : cell == 'S' ? "LPT0" : "-") << osType << type;
      EXPECT_EQ(m->GetOpsys(), osType);
      EXPECT_EQ(m->GetDriver(), type);
      EXPECT_EQ(m->Open(0), kOpen[osType][type]) << osType << type;
      m->Close();
    }
  }
}

TEST_F(Manager, DDSelectRebuildsOnlyAfterDriverChanged) {
  Store(4, "3");
  auto m = Make();
  EXPECT_EQ(m->GetPort(), 3);
  // Without DDDriverChanged the transport stays, only the type changes.
  m->Select(1, 0);
  EXPECT_EQ(m->GetDriver(), 1);
  EXPECT_EQ(Descrip(*m, 4), "LPT4");
  m->DriverChanged();
  m->Select(1, 0);
  EXPECT_EQ(Descrip(*m, 0), "Port 3BC");
  EXPECT_EQ(Descrip(*m, 3), "-");
  // The stored DriverID belonged to type 4: the new transport starts on "2".
  EXPECT_EQ(m->GetPort(), 2);
  m->DriverChanged();
  m->Select(4, 0);
  EXPECT_EQ(m->GetPort(), 3);  // stored type again: stored DriverID
  m->DriverChanged();
  m->Select(0, 0);  // Still Image on 2000, no device there
  EXPECT_EQ(Descrip(*m, 0), "-");
  EXPECT_EQ(m->Open(0), kErrNoReply);
}

TEST_F(Manager, DDSelectTakesOnlyKnownTypes) {
  Store(1, "1");
  auto m = Make();
  for (int bad : {-1, 5, 9}) {
    m->Select(bad, 0);
    EXPECT_EQ(m->GetDriver(), 2) << bad;
  }
  m->Save();
  EXPECT_EQ(values().ints["DriverType"], 2);
}

TEST_F(Manager, DDOpenRebuildsAfterDriverChanged) {
  Store(1, "1");
  auto m = Make();
  ASSERT_EQ(m->Open(0), kScanOk);
  EXPECT_EQ(m->Open(0), kScanOk);  // open already: no second BidiOpen
  EXPECT_EQ(device().bidiOpens.size(), 1u);
  m->DriverChanged();
  ASSERT_EQ(m->Open(0), kScanOk);  // closed, rebuilt, opened anew
  EXPECT_EQ(device().bidiOpens.size(), 2u);
  EXPECT_EQ(loader.live, 1);
}

TEST_F(Manager, DDOpenRebuildsForTheSelectedType) {
  os.Set(1, 4, 10);  // Windows 98
  Store(1, "1");
  auto m = Make();
  m->Select(4, 0);  // the QVBID32 transport stays until DDDriverChanged
  EXPECT_EQ(Descrip(*m, 0), "Port 3BC");
  m->DriverChanged();
  ASSERT_EQ(m->Open(0), kScanOk);
  EXPECT_EQ(Descrip(*m, 0), "LPT0");
  EXPECT_TRUE(device().bidiOpens.empty());
  // The stored DriverID belonged to type 1: the new transport starts on LPT1.
  EXPECT_EQ(device().openNames, (std::vector<std::string>{"LPT1"}));
  // The lock was not in use at DDInit and is not taken now.
  EXPECT_TRUE(locks.waits.empty());
}

TEST_F(Manager, OpenModeReachesTheScanIoLibrary) {
  Store(4, "1");
  auto m = Make(1);
  ASSERT_EQ(m->Open(0), kScanOk);
  m->Close();
  m->DriverChanged();
  ASSERT_EQ(m->Open(0), kScanOk);  // rebuilt by DDOpen with its own mode
  EXPECT_EQ(device().openModes, (std::vector<int32_t>{1, 0}));
}

TEST_F(Manager, SecondProcessWaitsForThePortLock) {
  Store(4, "1", "LPT1");
  auto first = Make();
  auto second = Make();
  ASSERT_EQ(first->Open(0), kScanOk);
  EXPECT_EQ(locks.Count("LPT1"), 0);
  uint64_t before = clock.now;
  EXPECT_EQ(second->Open(0), kErrPortLockTimeout);
  EXPECT_EQ(second->GetError(), kErrPortLockTimeout);
  EXPECT_EQ(locks.waits.back(), 20000u);
  EXPECT_EQ(clock.now - before, 20000u + 50u);
  EXPECT_EQ(device().openNames.size(), 1u);  // the second never reached the library
  first->Close();
  EXPECT_EQ(locks.Count("LPT1"), 1);
  EXPECT_EQ(second->Open(0), kScanOk);
  second->Close();
  EXPECT_EQ(locks.Count("LPT1"), 1);
  EXPECT_EQ(locks.OpenHandles(), 0u);
}

TEST_F(Manager, LockWaitFollowsTheCurrentDriverType) {
  Store(4, "1", "LPT1");
  auto first = Make();
  auto second = Make();
  ASSERT_EQ(first->Open(0), kScanOk);
  second->DriverChanged();
  second->Select(1, 0);
  EXPECT_EQ(second->Open(0), kErrPortLockTimeout);
  EXPECT_EQ(locks.waits.back(), 2000u);
}

TEST_F(Manager, NoLockUnlessScanIoAtInit) {
  Store(1, "1", "LPT1");
  auto first = Make();
  auto second = Make();
  EXPECT_EQ(first->Open(0), kScanOk);
  EXPECT_EQ(second->Open(0), kScanOk);
  EXPECT_TRUE(locks.waits.empty());
}

TEST_F(Manager, MissingPortDscpNamesTheLockNoPortDscp) {
  Store(4, "1");
  values().text.erase("PortDscp");
  auto m = Make();
  ASSERT_EQ(m->Open(0), kScanOk);
  EXPECT_EQ(locks.Count("NO_PORTDSCP"), 0);
  m->Close();
  EXPECT_EQ(locks.Count("NO_PORTDSCP"), 1);
}

TEST_F(Manager, OpenFailuresLeaveTheLockFree) {
  struct Case {
    const char* name;
    int selectType;  // -1: none
    bool library;
    int expected;
  } cases[] = {
      {"DriverType 2", 2, true, kErrNoScanner},
      {"no library", -1, false, kErrPortLibrary},
  };
  for (const Case& c : cases) {
    fake::Loader bare;
    env.loader = c.library ? &loader : &bare;
    Store(4, "1", c.name);
    auto m = Make();
    if (c.selectType >= 0) m->Select(c.selectType, 0);
    EXPECT_EQ(m->Open(0), c.expected) << c.name;
    EXPECT_EQ(locks.Count(c.name), 1) << c.name;
    EXPECT_EQ(locks.OpenHandles(), 0u) << c.name;
    m.reset();
  }
}

TEST_F(Manager, LockThatCannotBeCreatedRefusesTheOpen) {
  Store(4, "1");
  auto m = Make();
  locks.failCreate = true;
  EXPECT_EQ(m->Open(0), kErrPortLockTimeout);
  EXPECT_TRUE(device().openNames.empty());
  locks.failCreate = false;
  EXPECT_EQ(m->Open(0), kScanOk);
}

TEST_F(Manager, OpenOnOpenPortAnswersSuccessNotTheLastTransferCode) {
  Store(4, "1");
  auto m = Make();
  ASSERT_EQ(m->Open(0), kScanOk);
  device().transferResult = -1;
  uint8_t b = 0;
  EXPECT_EQ(m->Read(&b, 1), kErrOpenDevice);
  EXPECT_EQ(m->GetError(), kErrOpenDevice);
  EXPECT_EQ(m->Open(0), kScanOk);
  EXPECT_EQ(m->GetError(), kScanOk);
  EXPECT_EQ(device().openNames.size(), 1u);
  EXPECT_EQ(locks.waits.size(), 1u);
}

TEST_F(Manager, CloseAfterSelectNoneStillClosesTheTransport) {
  Store(4, "1");
  auto m = Make();
  ASSERT_EQ(m->Open(0), kScanOk);
  m->Select(2, 0);
  m->Close();
  EXPECT_EQ(device().closedHandles.size(), 1u);
  EXPECT_EQ(locks.Count("LPT1"), 1);
  m->Close();
  EXPECT_EQ(device().closedHandles.size(), 1u);
}

TEST_F(Manager, DestroyedManagerClosesThePortAndFreesTheLibrary) {
  Store(4, "1");
  auto m = Make();
  ASSERT_EQ(m->Open(0), kScanOk);
  m.reset();
  EXPECT_EQ(device().closedHandles.size(), 1u);
  EXPECT_EQ(locks.Count("LPT1"), 1);
  EXPECT_EQ(loader.live, 0);
}

TEST_F(Manager, TransfersReachTheTransport) {
  Store(4, "2");
  auto m = Make();
  ASSERT_EQ(m->Open(0), kScanOk);
  const uint8_t reset[] = {0x1B, 0x40};
  uint8_t ack = 0;
  device().toRead = {0x06};
  EXPECT_EQ(m->Write(reset, 2), kScanOk);
  EXPECT_EQ(m->Read(&ack, 1), kScanOk);
  EXPECT_EQ(ack, 0x06);
  EXPECT_EQ(device().written, (std::vector<uint8_t>{0x1B, 0x40}));
  EXPECT_EQ(device().openNames, (std::vector<std::string>{"LPT2"}));
  EXPECT_EQ(m->IsReady(), kScanOk);
  EXPECT_EQ(m->Read(nullptr, 4), kErrOpenDevice);
  EXPECT_EQ(m->Write(nullptr, 4), kErrOpenDevice);
}

TEST_F(Manager, WithoutTransportEveryCallAnswersNoScanner) {
  os.Set(2, 4, 0);  // NT 4 has no parallel transport
  Store(1, "1", "Port 378");
  auto m = Make();
  uint8_t b[2] = {};
  EXPECT_EQ(m->IsReady(), kErrNoScanner);
  EXPECT_EQ(m->Read(b, 2), kErrNoScanner);
  EXPECT_EQ(m->Write(b, 2), kErrNoScanner);
  EXPECT_EQ(m->GetError(), kErrNoScanner);
  EXPECT_EQ(m->GetPort(), 0);
  EXPECT_EQ(Descrip(*m, 0), "-");
  EXPECT_EQ(m->GetDevice(), nullptr);
  m->SetPort(1, "Port 278");
  m->Save();
  EXPECT_EQ(values().text["DriverID"], "");
  EXPECT_EQ(m->Open(0), kErrNoScanner);
  m->Close();
}

TEST_F(Manager, CallsBeforeDDInitFindNoTransport) {
  PortManager m(env);
  uint8_t b = 0;
  EXPECT_EQ(m.Open(0), kErrNoScanner);
  EXPECT_EQ(m.Read(&b, 1), kErrNoScanner);
  m.Select(4, 0);
  EXPECT_EQ(m.Open(0), kErrNoScanner);
  m.Save();
  EXPECT_TRUE(loader.loadAttempts.empty());
  EXPECT_EQ(stores.opens, 0);
}

TEST_F(Manager, SetPortAndSave) {
  Store(4, "3", "LPT3");
  auto m = Make();
  m->SetPort(2, "LPT2");
  EXPECT_EQ(m->GetPort(), 2);
  m->Save();
  EXPECT_EQ(values().text["PortDscp"], "LPT2");
  EXPECT_EQ(values().ints["DriverType"], 4);
  EXPECT_EQ(values().text["DriverID"], "2");
  // The choice made in memory survives a later DDInit.
  Store(1, "0", "Port 3BC");
  m->Init(nullptr, "QV.INI", "Port", 1, "QVDRVFB", 0);
  EXPECT_EQ(m->GetDriver(), 4);
  EXPECT_EQ(m->GetPort(), 2);
}

TEST_F(Manager, SaveWritesWhatTheTypeCalls) {
  struct Case {
    int stored, selected;
    const char* id;
    bool portDscpWritten;  // only with the lock in use
  } cases[] = {{4, 4, "1", true}, {4, 2, "0", true}, {1, 1, "2", false}, {1, 2, "0", false}};
  for (const Case& c : cases) {
    Store(c.stored, "", "OLD");
    auto m = Make();
    m->Select(c.selected, 0);
    m->SetPort(c.stored == 4 ? 1 : 2, "NEW");
    values().text.clear();
    m->Save();
    EXPECT_EQ(values().ints["DriverType"], c.selected);
    EXPECT_EQ(values().text["DriverID"], c.id);
    EXPECT_EQ(values().text.count("PortDscp"), c.portDscpWritten ? 1u : 0u);
  }
}

TEST_F(Manager, SaveWhileHoldingThePortDoesNotWaitOnItsOwnLock) {
  Store(4, "1", "LPT1");
  auto m = Make();
  ASSERT_EQ(m->Open(0), kScanOk);
  uint64_t before = clock.now;
  m->SetPort(3, "LPT3");
  m->Save();
  EXPECT_EQ(clock.now, before);
  EXPECT_EQ(locks.waits.size(), 1u);
  EXPECT_EQ(values().text["PortDscp"], "LPT3");
  EXPECT_EQ(values().text["DriverID"], "3");
  m->Close();
  EXPECT_EQ(locks.Count("LPT1"), 1);  // the lock taken at open is given back
}

TEST_F(Manager, SetPortCutsTheDescription) {
  Store(4, "1");
  auto m = Make();
  std::string longName(100, 'p');
  m->SetPort(1, longName.c_str());
  m->Save();
  EXPECT_EQ(values().text["PortDscp"], std::string(39, 'p'));
  m->SetPort(1, nullptr);
  m->Save();
  EXPECT_EQ(values().text["PortDscp"], "");
}

TEST_F(Manager, NullSettingsStringsReadDefaults) {
  PortManager m(env);
  m.Init(nullptr, nullptr, nullptr, 1, nullptr, 0);
  EXPECT_EQ(m.GetDriver(), 0);
  EXPECT_EQ(m.Open(0), kErrNoReply);  // Still Image, nothing chosen
}

}  // namespace
}  // namespace qv
