// The SCSI transports over a fake ASPI manager and fake NT class devices:
// the commands they build, request handling, listing the maker's devices,
// retries and short transfers.
#include <gtest/gtest.h>

#include <cstring>

#include "aspi_transport.h"
#include "fakes.h"
#include "nt_scsi_transport.h"
#include "scan_error.h"
#include "scsi_common.h"

namespace qv {
namespace {

// An id holds a target from 0 to 7, then optionally a comma and a bus. A target of 0 or above 7,
// or a comma without a valid bus after it, voids the whole id, so "0,1" and "3,x" both become
// "0,0". A separator other than a comma ends the text after the target, so "4;1" keeps target 4
// with bus 0.
TEST(ScsiCommon, DriverIdNamesTargetAndBus) {
  struct Case {
    const char* id;
    uint16_t target, bus;
    const char* written;
  } cases[] = {
      {"2,1", 2, 1, "2,1"}, {"7,3", 7, 3, "7,3"}, {"5", 5, 0, "5,0"}, {"0,1", 0, 0, "0,0"},
      {"9", 0, 0, "0,0"},   {"8,0", 0, 0, "0,0"}, {"", 0, 0, "0,0"},  {"3,", 0, 0, "0,0"},
      {"3,x", 0, 0, "0,0"}, {"3,4", 0, 0, "0,0"},  // bus 4 is beyond the four NT buses
      {"4;1", 4, 0, "4,0"},
  };
  for (const Case& c : cases) {
    // The 4 is the number of buses, so bus 3 is the highest accepted.
    ScsiAddress a = ParseScsiDriverId(c.id, 4);
    EXPECT_EQ(a.target, c.target) << c.id;
    EXPECT_EQ(a.bus, c.bus) << c.id;
    EXPECT_EQ(FormatScsiDriverId(a), c.written) << c.id;
  }
}

// SEND and RECEIVE carry the byte count high byte first in bytes 3 and 4: 0x1234 becomes 0x12,
// 0x34. Byte 2, the top of the 24-bit field, stays 0, which limits a transfer to 0xFFFF bytes.
// INQUIRY has its reply length in byte 4.
TEST(ScsiCommon, CommandBlocks) {
  uint8_t cdb[6];
  BuildTransferCdb(kScsiSend, 0x1234, cdb);
  EXPECT_EQ(std::vector<uint8_t>(cdb, cdb + 6), (std::vector<uint8_t>{0x0A, 0, 0, 0x12, 0x34, 0}));
  BuildTransferCdb(kScsiReceive, 0xFFFF, cdb);
  EXPECT_EQ(std::vector<uint8_t>(cdb, cdb + 6), (std::vector<uint8_t>{0x08, 0, 0, 0xFF, 0xFF, 0}));
  BuildInquiryCdb(36, cdb);
  EXPECT_EQ(std::vector<uint8_t>(cdb, cdb + 6), (std::vector<uint8_t>{0x12, 0, 0, 0, 36, 0}));
}

// The text is the 8-byte vendor and 16-byte product fields, bytes 8 to 31 of the reply. The XYZ
// lies from byte 32 on and is left out, and a reply of 31 bytes is one short of holding the text.
TEST(ScsiCommon, MakersInquiryText) {
  std::vector<uint8_t> r(36, 0);
  std::memcpy(&r[8], "ORVEX   Quiral Scan 4100XYZ", 27);
  EXPECT_EQ(MakersInquiryText(r.data(), r.size()), "ORVEX   Quiral Scan 4100");
  EXPECT_EQ(MakersInquiryText(r.data(), 31), "");  // too short a reply
  // A zero inside the fields ends the text early: byte 20 is character 12, which leaves the vendor
  // field and "Quir".
  r[20] = 0;
  EXPECT_EQ(MakersInquiryText(r.data(), r.size()), "ORVEX   Quir");
  std::memcpy(&r[8], "ORVEL", 5);
  EXPECT_EQ(MakersInquiryText(r.data(), r.size()), "");
  char d[kPortDescriptionSize];
  FormatScsiPortDescription(2, "ORVEX   Quiral Scan 4100", d);
  EXPECT_STREQ(d, "ID 2 - ORVEX   Quiral Scan 4100");
}

class Aspi : public ::testing::Test {
 protected:
  // The fake manager is shared by all tests, so each starts by resetting it. The reset also drops
  // its link to the events, so the link is set again here and after each later reset. Platform 1,
  // version 4.0 is Windows 95.
  Aspi() {
    fake::ResetAspi();
    fake::Aspi().events = &events;
    win95.Set(1, 4, 0);
  }
  // Pass install as false when the manager must stay absent, or when the test has already put its
  // own variant into the loader.
  std::unique_ptr<AspiTransport> Make(const char* id, bool install = true) {
    if (install) fake::InstallAspi(loader);
    return std::unique_ptr<AspiTransport>(
        new AspiTransport(id, win95.version, loader, events, clock));
  }
  // Naming a unit creates it, so a bare call such as Unit(0, 2) attaches a device with default
  // answers. The host adapter comes first here, whereas a driver id puts the target first.
  fake::ScsiUnit& Unit(int ha, int target) { return fake::Aspi().units[{ha, target}]; }
  // A dash stands for a refused index, which keeps it apart from an empty description.
  std::string Descrip(PortTransport& t, uint16_t i) {
    char buf[kPortDescriptionSize] = {};
    return t.GetPortDescrip(i, buf) ? buf : "-";
  }

  fake::Loader loader;
  fake::Events events;
  fake::VirtualClock clock;
  fake::Os win95;
};

TEST_F(Aspi, OpenResults) {
  {
    auto t = Make("2,0", /*install=*/false);
    EXPECT_EQ(t->Open(), kErrAspiMissing);
    // Without the manager every request fails at once.
    EXPECT_EQ(t->IsReady(), kErrNotReady);
  }
  EXPECT_EQ(loader.live, 0);
  {
    fake::InstallAspi(loader, /*withSupportInfo=*/false);
    // Installing again here would replace the manager that lacks its support information entry.
    auto t = Make("2,0", false);
    EXPECT_EQ(t->Open(), kErrAspiBad);
  }
  fake::Aspi().supportStatus = 4;
  EXPECT_EQ(Make("2,0")->Open(), kErrAspiBad);
  fake::Aspi().supportStatus = 1;
  EXPECT_EQ(Make("2,0")->Open(), kScanOk);
  // Only the system folder's manager is loaded, by its full path.
  for (const std::string& p : loader.loadAttempts) EXPECT_EQ(p, "C:\\WINDOWS\\SYSTEM\\WNASPI32.DLL");
}

TEST_F(Aspi, WriteAndReadCarryTheBytes) {
  // Adapter 1, target 2 is the device that the id "2,1" names.
  fake::ScsiUnit& u = Unit(1, 2);
  u.toRead = {0x06, 0xAA, 0xBB};
  auto t = Make("2,1");
  ASSERT_EQ(t->Open(), kScanOk);
  const uint8_t reset[] = {0x1B, 0x40};
  EXPECT_EQ(t->Write(reset, 2), kScanOk);
  uint8_t ack = 0;
  // On Windows 95 this asks for exactly one byte, so 0xAA and 0xBB stay pending for the three-byte
  // read below.
  EXPECT_EQ(t->Read(&ack, 1), kScanOk);
  EXPECT_EQ(ack, 0x06);
  EXPECT_EQ(u.written, (std::vector<uint8_t>{0x1B, 0x40}));
  ASSERT_EQ(u.cdbs.size(), 2u);
  EXPECT_EQ(u.cdbs[0], (std::vector<uint8_t>{0x0A, 0, 0, 0, 2, 0}));
  EXPECT_EQ(u.cdbs[1], (std::vector<uint8_t>{0x08, 0, 0, 0, 1, 0}));
  // Direction from the command, completion by event; the event was waited
  // for (the fake manager answers pending) and closed.
  EXPECT_EQ(u.flags[0], kSrbEventNotify);
  EXPECT_EQ(events.waits, 2);
  EXPECT_EQ(events.waitsUnsignalled, 0);
  EXPECT_TRUE(events.live.empty());
  // Two bytes pending, three asked for: the request fails.
  uint8_t three[3];
  EXPECT_EQ(t->Read(three, 3), kErrOpenDevice);
  EXPECT_EQ(t->GetDriverId(), std::string("2,1"));
}

// Target 0 means that no device is chosen, even with bus 1 in the id. Each call is refused before
// a request reaches the manager.
TEST_F(Aspi, NoTargetChosen) {
  auto t = Make("0,1");
  uint8_t b = 0;
  EXPECT_EQ(t->Read(&b, 1), kErrOpenDevice);
  EXPECT_EQ(t->Write(&b, 1), kErrOpenDevice);
  EXPECT_EQ(t->IsReady(), kErrNotReady);
  EXPECT_EQ(fake::Aspi().requests, 0);
}

// Completion is signalled through an event, so without one the request is not sent at all.
TEST_F(Aspi, EventCannotBeCreated) {
  Unit(0, 2);
  auto t = Make("2");
  events.failCreate = true;
  uint8_t b = 0;
  EXPECT_EQ(t->Write(&b, 1), kErrOpenDevice);
  EXPECT_EQ(fake::Aspi().requests, 0);
}

// Of the systems tried, Windows 9x from version 4 is asked for one byte and the others for two.
// The caller's buffer has room for one, so the second byte must not be copied out.
TEST_F(Aspi, ReadOfOneByteAsksForTwoOnNtAndOld9x) {
  struct Case {
    uint32_t platform, major;
    uint8_t asked;
  } cases[] = {{1, 4, 1}, {1, 3, 2}, {2, 4, 2}, {2, 5, 2}};
  for (const Case& c : cases) {
    fake::ResetAspi();
    fake::Aspi().events = &events;
    fake::ScsiUnit& u = Unit(0, 3);
    // Two bytes are pending because a request that is not filled completely fails.
    u.toRead = {0x06, 0x00};
    fake::Os os;
    os.Set(c.platform, c.major, 0);
    fake::InstallAspi(loader);
    AspiTransport t("3", os.version, loader, events, clock);
    uint8_t b = 0;
    EXPECT_EQ(t.Read(&b, 1), kScanOk);
    EXPECT_EQ(b, 0x06);
    EXPECT_EQ(u.cdbs.back()[4], c.asked) << c.platform << c.major;
    EXPECT_EQ(u.bufLens.back(), c.asked);
  }
}

// The pause grows by 200 ms with each failed try and also follows the last one: 200 * (1 + 2 + ...
// + 11) = 13200. With two failures the third try succeeds after 200 + 400 = 600.
TEST_F(Aspi, WriteRetriesElevenTimesWithGrowingPauses) {
  Unit(0, 2).failingSends = 100;
  auto t = Make("2");
  uint8_t b = 0;
  EXPECT_EQ(t->Write(&b, 1), kErrOpenDevice);
  EXPECT_EQ(Unit(0, 2).cdbs.size(), 11u);
  EXPECT_EQ(clock.now, 13200u);  // 200 + 400 + ... + 2200
  clock.now = 0;
  Unit(0, 2).failingSends = 2;
  EXPECT_EQ(t->Write(&b, 1), kScanOk);
  EXPECT_EQ(clock.now, 600u);
}

// 0x10000 is the first size that the two count bytes cannot hold; cut to 16 bits it would ask for
// nothing. It is refused before any command goes out.
TEST_F(Aspi, TransfersBeyond16BitsAreRefused) {
  Unit(0, 2);
  auto t = Make("2");
  std::vector<uint8_t> big(0x10000);
  EXPECT_EQ(t->Write(big.data(), uint32_t(big.size())), kErrOpenDevice);
  EXPECT_EQ(t->Read(big.data(), uint32_t(big.size())), kErrOpenDevice);
  EXPECT_TRUE(Unit(0, 2).cdbs.empty());
}

// The first number is how many tests fail before the unit is ready. Five failures still leave the
// sixth try to succeed; six use up all tries.
TEST_F(Aspi, IsReadyTriesSixTimes) {
  const std::pair<int, int> cases[] = {{0, kScanOk}, {5, kScanOk}, {6, kErrNotReady}};
  for (const auto& c : cases) {
    fake::ResetAspi();
    fake::Aspi().events = &events;
    Unit(0, 4).notReadyTests = c.first;
    auto t = Make("4");
    EXPECT_EQ(t->IsReady(), c.second) << c.first;
    EXPECT_EQ(Unit(0, 4).cdbs.size(), size_t(std::min(c.first + 1, 6)));
    EXPECT_EQ(Unit(0, 4).cdbs[0], (std::vector<uint8_t>{0, 0, 0, 0, 0, 0}));
  }
}

// The list runs by adapter and then by target, so target 5 on adapter 0 comes before target 2 on
// adapter 1. The device type is checked before INQUIRY is sent, the vendor after it.
TEST_F(Aspi, ListsTheMakersProcessorDevices) {
  fake::Aspi().hostAdapters = 2;
  Unit(0, 5).product = "Quiral Scan 4200";
  Unit(1, 2);
  Unit(0, 3).vendor = "OTHER";
  Unit(1, 4).deviceType = 6;  // a scanner-class device, not listed
  Unit(0, 0);                 // target 0 is not asked
  auto t = Make("");
  EXPECT_EQ(Descrip(*t, 0), "ID 5 - ORVEX   Quiral Scan 4200");
  EXPECT_EQ(Descrip(*t, 1), "ID 2 - ORVEX   Quiral Scan 4100");
  EXPECT_EQ(Descrip(*t, 2), "-");
  // The unit of the other vendor answers too, so three pauses are counted for two listed devices.
  EXPECT_EQ(clock.now, 3u * 150);  // after each answered INQUIRY
  EXPECT_TRUE(Unit(1, 4).cdbs.empty());
  EXPECT_TRUE(Unit(0, 0).cdbs.empty());
  // 32 bytes reach exactly to the end of the product field.
  EXPECT_EQ(Unit(0, 5).cdbs[0], (std::vector<uint8_t>{0x12, 0, 0, 0, 32, 0}));
  EXPECT_EQ(Unit(0, 5).flags[0], kSrbDirIn | kSrbEventNotify);
  EXPECT_EQ(t->GetPort(), 0);
  t->SetPort(1);
  EXPECT_EQ(t->GetPort(), 1);
  EXPECT_STREQ(t->GetDriverId(), "2,1");
  // Index 2 is past the two entries. The target becomes 0, which counts as no device, so the Open
  // below has to choose one.
  t->SetPort(2);
  EXPECT_STREQ(t->GetDriverId(), "0,1");
  // Open chooses the first listed device when none is current.
  EXPECT_EQ(t->Open(), kScanOk);
  EXPECT_STREQ(t->GetDriverId(), "5,0");
}

// Eight devices compete for seven places. Adapter 0 fills indexes 0 to 3 and adapter 1 fills 4 to
// 6, so target 4 on adapter 1 is left out.
TEST_F(Aspi, AtMostSevenListed) {
  fake::Aspi().hostAdapters = 2;
  for (int target = 1; target <= 4; ++target) {
    Unit(0, target);
    Unit(1, target);
  }
  auto t = Make("");
  EXPECT_EQ(Descrip(*t, 6), "-");  // the list is built by index 0 only
  EXPECT_EQ(Descrip(*t, 0), "ID 1 - ORVEX   Quiral Scan 4100");
  EXPECT_EQ(Descrip(*t, 6), "ID 3 - ORVEX   Quiral Scan 4100");
  EXPECT_EQ(Descrip(*t, 7), "-");
}

class NtScsi : public ::testing::Test {
 protected:
  // Makes the device file ScannerN exist at the given bus and target; the entry is returned so
  // that a test can alter its behaviour.
  fake::ScsiDevices::Entry& At(int n, int path, int target) {
    auto& e = devices.scanners[n];
    e.pathId = uint8_t(path);
    e.targetId = uint8_t(target);
    return e;
  }
  std::string Descrip(PortTransport& t, uint16_t i) {
    char buf[kPortDescriptionSize] = {};
    return t.GetPortDescrip(i, buf) ? buf : "-";
  }
  fake::ScsiDevices devices;
};

// Listing order follows the address and not the device file number: target 2 on Scanner1 comes
// before target 5 on Scanner0.
TEST_F(NtScsi, ListsTheMakersScannersByAddress) {
  At(0, 0, 5);
  At(1, 0, 2).unit.product = "Quiral Scan 4200";
  At(2, 1, 3).unit.vendor = "OTHERCO";
  At(3, 4, 1);             // bus beyond the map
  At(4, 0, 5);             // same address again: the first device keeps it
  NtScsiTransport t("", devices);
  // The constructor tries Scanner0 to Scanner7 and closes each file that it opened.
  EXPECT_EQ(devices.OpenHandles(), 0u);
  EXPECT_EQ(devices.opened.size(), 8u);
  EXPECT_EQ(devices.opened[7], "\\\\.\\Scanner7");
  EXPECT_EQ(Descrip(t, 0), "ID 2 - ORVEX   Quiral Scan 4200");
  EXPECT_EQ(Descrip(t, 1), "ID 5 - ORVEX   Quiral Scan 4100");
  EXPECT_EQ(Descrip(t, 2), "-");
  // The address was already taken, so no INQUIRY was sent.
  EXPECT_EQ(devices.scanners[4].unit.cdbs.size(), 0u);
  EXPECT_EQ(devices.scanners[0].unit.cdbs[0], (std::vector<uint8_t>{0x12, 0, 0, 0, 36, 0}));
  t.SetPort(1);
  EXPECT_STREQ(t.GetDriverId(), "5,0");
  EXPECT_EQ(t.GetPort(), 1);
  // Cleared so that the next check sees just the file opened by Open, which must lead from address
  // 5,0 back to Scanner0.
  devices.opened.clear();
  EXPECT_EQ(t.Open(), kScanOk);
  EXPECT_EQ(devices.opened, (std::vector<std::string>{"\\\\.\\Scanner0"}));
  t.Close();
  EXPECT_EQ(devices.OpenHandles(), 0u);
}

// Skipped devices leave no gap, so the third scanner gets index 0.
TEST_F(NtScsi, ShortOrFailedInquiryIsSkipped) {
  At(0, 0, 2).inquiryReported = 20;  // the reply ends inside the product text
  At(1, 0, 3).failInquiry = true;
  At(2, 0, 4);
  NtScsiTransport t("", devices);
  EXPECT_EQ(Descrip(t, 0), "ID 4 - ORVEX   Quiral Scan 4100");
  EXPECT_EQ(Descrip(t, 1), "-");
}

TEST_F(NtScsi, OpenNeedsAScannerAtTheAddress) {
  At(0, 1, 2);
  EXPECT_EQ(NtScsiTransport("2,1", devices).Open(), kScanOk);
  // Cleared so that the count below starts with the second transport's constructor.
  devices.opened.clear();
  EXPECT_EQ(NtScsiTransport("3,1", devices).Open(), kErrOpenDevice);
  // No device file was tried for an empty slot, beyond the constructor's.
  EXPECT_EQ(devices.opened.size(), 8u);
}

TEST_F(NtScsi, TransfersMoveEveryByteOrFail) {
  auto& e = At(0, 0, 2);
  NtScsiTransport t("2", devices);
  uint8_t b[4] = {};
  EXPECT_EQ(t.Read(b, 1), kErrOpenDevice);  // closed
  ASSERT_EQ(t.Open(), kScanOk);
  e.unit.toRead = {0x06, 0x00};
  EXPECT_EQ(t.Read(b, 1), kScanOk);
  EXPECT_EQ(b[0], 0x06);
  EXPECT_EQ(devices.readLengths.back(), 2u);  // at least two bytes asked for
  // Asked for two, none came: a failure, not a reply.
  EXPECT_EQ(t.Read(b, 1), kErrOpenDevice);
  e.unit.toRead = {1};
  EXPECT_EQ(t.Read(b, 2), kErrOpenDevice);
  e.unit.toRead = {1, 2, 3, 4};
  EXPECT_EQ(t.Read(b, 4), kScanOk);
  EXPECT_EQ(t.Write(b, 4), kScanOk);
  // One byte fewer is moved than asked for. The log ends with 1, 2, 3 once, so the failed write
  // was not repeated.
  e.shortBy = 1;
  EXPECT_EQ(t.Write(b, 4), kErrOpenDevice);
  EXPECT_EQ(e.unit.written, (std::vector<uint8_t>{1, 2, 3, 4, 1, 2, 3}));
}

}  // namespace
}  // namespace qv
