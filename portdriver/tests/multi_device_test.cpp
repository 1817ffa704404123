// The multi-device mode: several SCSI scanners of one process, each with its
// settings, mapped onto the ports that the shared transport lists, each
// guarded by its device lock.
#include <gtest/gtest.h>

#include "fakes.h"
#include "port_manager.h"
#include "scan_error.h"

namespace qv {
namespace {

// Derives from Platform so that tests reach each fake by name; env already points at those fakes
// when the manager is built from it.
class Multi : public ::testing::Test, protected fake::Platform {
 protected:
  Multi() {
    fake::ResetAspi();
    // Must follow ResetAspi, which clears this pointer. Without it, requests would complete
    // directly and no event would be signalled.
    fake::Aspi().events = &events;
    fake::InstallAspi(loader);
    os.Set(1, 4, 0);  // Windows 95: ASPI
    manager.reset(new PortManager(env));
  }
  // Device i keeps its settings in the INI file "DEVi.INI".
  void Device(int i, int driverType, const char* portDscp, const char* driverId = "") {
    // The null root makes the section part of the key, so location and section must match the
    // records that Init fills in.
    auto& v = stores.At(nullptr, names[i], "Port");
    v.ints["DriverType"] = driverType;
    v.text["PortDscp"] = portDscp;
    v.text["DriverID"] = driverId;
  }
  // Fills all six records whatever the count, so that a test can pass more devices than the
  // manager uses.
  int Init(uint16_t count, int useLock = 1) {
    for (int i = 0; i < 6; ++i) {
      records[i].root = nullptr;
      records[i].key = names[i];
      records[i].section = "Port";
    }
    return manager->MultiInit(count, records, useLock);
  }

  const char* names[6] = {"DEV0.INI", "DEV1.INI", "DEV2.INI", "DEV3.INI", "DEV4.INI", "DEV5.INI"};
  MultiDeviceLocation records[6];
  std::unique_ptr<PortManager> manager;
};

TEST_F(Multi, DevicesMapToTheirTargetsWhateverTheListingOrder) {
  // Listed as target 5 (host adapter 0) before target 2 (host adapter 1).
  fake::Aspi().hostAdapters = 2;
  // The bare subscript is what adds the unit, with default vendor, product and device type.
  fake::Aspi().units[{0, 5}];
  fake::Aspi().units[{1, 2}].toRead = {0x06};
  Device(0, 0, "ID 2 - ORVEX   Quiral Scan 4100");
  Device(1, 0, "ID 5 - ORVEX   Quiral Scan 4100");
  Init(2);
  // Device 0 names target 2, which is listed second, hence port 1; device 1 names target 5, listed
  // first, hence port 0.
  EXPECT_EQ(manager->MultiPortIndex(0), 1);
  EXPECT_EQ(manager->MultiPortIndex(1), 0);
  // The first mapped device is current.
  char d[kPortDescriptionSize];
  ASSERT_EQ(manager->GetPortDescrip(1, d), 1);
  EXPECT_STREQ(d, "ID 2 - ORVEX   Quiral Scan 4100");

  ASSERT_EQ(manager->MultiOpen(0), kScanOk);
  const uint8_t reset[] = {0x1B, 0x40};
  EXPECT_EQ(manager->Write(reset, 2), kScanOk);
  uint8_t ack = 0;
  EXPECT_EQ(manager->Read(&ack, 1), kScanOk);
  EXPECT_EQ(ack, 0x06);
  EXPECT_EQ((fake::Aspi().units[{1, 2}].written), (std::vector<uint8_t>{0x1B, 0x40}));
  // The device lock is held while the device is open.
  EXPECT_EQ(locks.Count("ID 2 - ORVEX   Quiral Scan 4100"), 0);
  manager->MultiClose(0);
  EXPECT_EQ(locks.Count("ID 2 - ORVEX   Quiral Scan 4100"), 1);

  ASSERT_EQ(manager->MultiOpen(1), kScanOk);
  EXPECT_EQ(manager->Write(reset, 2), kScanOk);
  EXPECT_EQ((fake::Aspi().units[{0, 5}].written), (std::vector<uint8_t>{0x1B, 0x40}));
  manager->MultiClose(1);
  manager->MultiExit();
  // MultiExit has to give up every lock handle and the ASPI library, not just close the ports.
  EXPECT_EQ(locks.OpenHandles(), 0u);
  EXPECT_EQ(loader.live, 0);
}

TEST_F(Multi, UnmappedDevices) {
  fake::Aspi().units[{0, 2}];
  Device(0, 0, "ID 2 - x");
  Device(1, 0, "NO_PORTDSCP");
  Device(2, 2, "ID 2 - x");  // no scanner selected
  Device(3, 0, "ID");       // too short to name a target
  Device(4, 0, "ID 6 - x");  // nothing at target 6
  Init(5);
  // Device 0 is the control: it maps, so the others fail for their own settings and not for lack
  // of a port.
  EXPECT_EQ(manager->MultiPortIndex(0), 0);
  for (uint16_t i = 1; i < 5; ++i) {
    EXPECT_EQ(manager->MultiPortIndex(i), PortManager::kUnmapped) << i;
    EXPECT_EQ(manager->MultiOpen(i), kErrMultiDevice) << i;
  }
  EXPECT_EQ(manager->MultiOpen(9), kErrMultiDevice);  // no such device
  EXPECT_EQ(manager->GetError(), kErrMultiDevice);
}

TEST_F(Multi, OnlyFiveDevicesAreUsed) {
  fake::Aspi().units[{0, 2}];
  for (int i = 0; i < 6; ++i) Device(i, 0, "ID 2 - x");
  Init(6);
  // Devices may share a port: all five name target 2, the only one listed.
  EXPECT_EQ(manager->MultiPortIndex(4), 0);
  EXPECT_EQ(manager->MultiPortIndex(5), PortManager::kUnmapped);
  // Five opens for six records: the settings of the sixth are not even read.
  EXPECT_EQ(stores.opens, 5);
}

TEST_F(Multi, LockHeldByAnotherProcessTimesOut) {
  fake::Aspi().units[{0, 2}];
  Device(0, 0, "ID 2 - x");
  Init(1);
  // Another process holds the same description's lock.
  PortLocks::Handle other = locks.CreateOrOpen("ID 2 - x");
  ASSERT_EQ(locks.Wait(other, 0), PortLocks::kObtained);
  // Drops the other holder's wait, so the list below shows only what MultiOpen asked for.
  locks.waits.clear();
  clock.now = 0;
  EXPECT_EQ(manager->MultiOpen(0), kErrPortLockTimeout);
  EXPECT_EQ(locks.waits, (std::vector<uint32_t>{2000}));
  // The single wait accounts for 2000; the other 50 ms can only come from a sleep on the virtual
  // clock.
  EXPECT_EQ(clock.now, 2050u);
  locks.Release(other);
  EXPECT_EQ(manager->MultiOpen(0), kScanOk);
  manager->MultiClose(0);
  locks.Close(other);
}

TEST_F(Multi, WithoutTheLockNoSemaphoreIsTouched) {
  fake::Aspi().units[{0, 2}];
  Device(0, 0, "ID 2 - x");
  Init(1, /*useLock=*/0);
  // -1 means the semaphore was never created, which a count of 0 or 1 would not show.
  EXPECT_EQ(locks.Count("ID 2 - x"), -1);
  EXPECT_EQ(manager->MultiOpen(0), kScanOk);
}

TEST_F(Multi, OpenFailureGivesTheLockBack) {
  Device(0, 0, "ID 2 - x");
  fake::Aspi().units[{0, 2}];
  Init(1);
  // Changed only after Init, so the device is mapped and its lock can be taken before the open
  // fails.
  fake::Aspi().supportStatus = 4;  // the manager stops answering
  EXPECT_EQ(manager->MultiOpen(0), kErrAspiBad);
  EXPECT_EQ(locks.Count("ID 2 - x"), 1);
}

TEST_F(Multi, Windows98MapsNothing) {
  // Replaces the Windows 95 version set by the fixture; the unit and settings would map there.
  os.Set(1, 4, 10);
  Device(0, 0, "ID 2 - x");
  fake::Aspi().units[{0, 2}];
  Init(1);
  EXPECT_EQ(manager->MultiOpen(0), kErrMultiDevice);
  EXPECT_EQ(fake::Aspi().requests, 0);
}

TEST_F(Multi, NtSharesTheClassDriverTransport) {
  os.Set(2, 4, 0);
  // Scanner number 3 and target 4 differ on purpose: the ID in the settings has to match the
  // target, not the number in the device name.
  auto& e = scsi.scanners[3];
  e.pathId = 0;
  e.targetId = 4;
  e.unit.toRead = {0x06, 0x00};
  Device(0, 0, "ID 4 - x");
  Init(1);
  ASSERT_EQ(manager->MultiOpen(0), kScanOk);
  uint8_t ack = 0;
  EXPECT_EQ(manager->Read(&ack, 1), kScanOk);
  EXPECT_EQ(ack, 0x06);
  manager->MultiClose(0);
  EXPECT_EQ(scsi.OpenHandles(), 0u);
}

}  // namespace
}  // namespace qv
