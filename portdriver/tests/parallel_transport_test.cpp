// The two parallel transports over fake QVBID32 and QVSCANIO libraries.
#include <gtest/gtest.h>

#include <cstring>

#include "bidi_transport.h"
#include "fakes.h"
#include "scan_error.h"
#include "scanio_transport.h"

namespace qv {
namespace {

// These have to agree with the fake loader's default folders and with the "QVDRVFB" given to each
// transport, since the fake finds libraries by exact path.
const char kBidiPath[] = "C:\\WINDOWS\\TWAIN_32\\QVDRVFB\\QVBID32.DLL";
const char kScanIoPath[] = "C:\\WINDOWS\\TWAIN_32\\QVDRVFB\\QVSCANIO.DLL";
const char kScanIoSystemPath[] = "C:\\WINDOWS\\SYSTEM\\QVSCANIO.DLL";

class ParallelTransport : public ::testing::Test {
 protected:
  // The loader is new for each test, but the device is a global and would keep the calls of the
  // test before.
  void SetUp() override { fake::ResetDevice(); }
  fake::ParallelDevice& device() { return fake::Device(); }
  fake::Loader loader;
};

std::string Descrip(PortTransport& t, uint16_t index, int* result) {
  char buf[kPortDescriptionSize];
  // The filler makes a description that was not written or not terminated show up in the
  // comparison. The buffer is read only when the result is nonzero.
  std::memset(buf, '#', sizeof buf);
  *result = t.GetPortDescrip(index, buf);
  return *result ? std::string(buf) : std::string();
}

TEST_F(ParallelTransport, DriverIdChoosesThePort) {
  loader.InstallBidi(kBidiPath);
  loader.InstallScanIo(kScanIoPath);
  // DriverID, Bidi port index, ScanIo port number
  struct Case {
    const char* id;
    uint16_t bidi, scanIo;
  } cases[] = {{"0", 0, 0}, {"1", 1, 1}, {"2", 2, 2}, {"3", 0, 3}, {"4", 0, 4},
               {"5", 0, 1}, {"7", 0, 1}, {"", 0, 1},  {"A", 0, 1}, {"2,0", 2, 2}};
  for (const Case& c : cases) {
    BidiTransport bidi(c.id, "QVDRVFB", loader);
    ScanIoTransport scanIo(c.id, "QVDRVFB", 0, loader);
    EXPECT_EQ(bidi.GetPort(), c.bidi) << c.id;
    EXPECT_EQ(scanIo.GetPort(), c.scanIo) << c.id;
    // The ID written back is the port in use, not the text passed in: "7" comes back as "0" and
    // "1".
    EXPECT_STREQ(bidi.GetDriverId(), std::string(1, char('0' + c.bidi)).c_str());
    EXPECT_STREQ(scanIo.GetDriverId(), std::string(1, char('0' + c.scanIo)).c_str());
  }
}

TEST_F(ParallelTransport, PortDescriptions) {
  BidiTransport bidi("0", "QVDRVFB", loader);
  ScanIoTransport scanIo("1", "QVDRVFB", 0, loader);
  const char* bidiNames[] = {"Port 3BC", "Port 378", "Port 278"};
  const char* scanIoNames[] = {"LPT0", "LPT1", "LPT2", "LPT3", "LPT4"};
  int r = 0;
  for (uint16_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Descrip(bidi, i, &r), bidiNames[i]);
    EXPECT_EQ(r, 1);
  }
  for (uint16_t i = 0; i < 5; ++i) {
    EXPECT_EQ(Descrip(scanIo, i, &r), scanIoNames[i]);
    EXPECT_EQ(r, 1);
  }
  // 3 is the first index past the Bidi list; 0xFFFF checks that a large index is refused as well.
  for (uint16_t i : {3, 4, 0xFFFF}) {
    Descrip(bidi, i, &r);
    EXPECT_EQ(r, 0) << i;
  }
  for (uint16_t i : {5, 0xFFFF}) {
    Descrip(scanIo, i, &r);
    EXPECT_EQ(r, 0) << i;
  }
}

TEST_F(ParallelTransport, SetPortKeepsToTheKnownPorts) {
  BidiTransport bidi("0", "QVDRVFB", loader);
  ScanIoTransport scanIo("1", "QVDRVFB", 0, loader);
  bidi.SetPort(2);
  scanIo.SetPort(4);
  EXPECT_STREQ(bidi.GetDriverId(), "2");
  EXPECT_STREQ(scanIo.GetDriverId(), "4");
  // An unknown port is ignored and the previous one kept. There is no fallback to a default here,
  // unlike in the constructor.
  bidi.SetPort(3);
  scanIo.SetPort(10);
  EXPECT_STREQ(bidi.GetDriverId(), "2");
  EXPECT_STREQ(scanIo.GetDriverId(), "4");
}

TEST_F(ParallelTransport, LibrariesComeFromFullPaths) {
  loader.InstallScanIo(kScanIoSystemPath);
  {
    // The inner block destroys both transports before live is checked, so their libraries must
    // have been freed by then.
    BidiTransport bidi("0", "QVDRVFB", loader);
    ScanIoTransport scanIo("1", "QVDRVFB", 0, loader);
    EXPECT_EQ(bidi.Open(), kErrPortLibrary);  // not in the driver folder
    EXPECT_EQ(scanIo.Open(), kScanOk);        // found in the system folder
  }
  // Bidi tries the driver folder only; ScanIo tries it first and then the system folder.
  const std::vector<std::string> expected = {kBidiPath, kScanIoPath, kScanIoSystemPath};
  EXPECT_EQ(loader.loadAttempts, expected);
  EXPECT_EQ(loader.live, 0);
}

TEST_F(ParallelTransport, MissingLibraryOrEntryPointGivesCode2) {
  struct Case {
    const char* missingBidi;
    const char* missingScanIo;
    bool installed;
  } cases[] = {{nullptr, nullptr, false}, {"BidiRead", "CloseSCAN", true},
               {"BidiOpen", "ReadSCAN", true}};
  for (const Case& c : cases) {
    // A loader per case keeps libraries installed for one case out of the next.
    fake::Loader l;
    if (c.installed) {
      l.InstallBidi(kBidiPath, c.missingBidi);
      l.InstallScanIo(kScanIoPath, c.missingScanIo);
      // Installed with the same gap in the system folder, so that the second place ScanIo looks
      // cannot rescue the open.
      l.InstallScanIo(kScanIoSystemPath, c.missingScanIo);
    }
    BidiTransport bidi("1", "QVDRVFB", l);
    ScanIoTransport scanIo("1", "QVDRVFB", 0, l);
    uint8_t b[2] = {};
    for (PortTransport* t : {static_cast<PortTransport*>(&bidi),
                             static_cast<PortTransport*>(&scanIo)}) {
      EXPECT_EQ(t->Open(), kErrPortLibrary);
      // After a failed load the transfers repeat the library error; kErrOpenDevice is kept for a
      // port that is merely not open.
      EXPECT_EQ(t->Read(b, 2), kErrPortLibrary);
      EXPECT_EQ(t->Write(b, 2), kErrPortLibrary);
      t->Close();
    }
    // A library that loads but lacks an entry point must be freed again.
    EXPECT_EQ(l.live, 0);
  }
  // BidiOpen is present when BidiRead is missing, yet it must not be called: all entry points are
  // checked before the first use.
  EXPECT_TRUE(device().bidiOpens.empty());
  EXPECT_TRUE(device().openNames.empty());
}

TEST_F(ParallelTransport, BidiOpensAgainAfterClose) {
  loader.InstallBidi(kBidiPath);
  BidiTransport bidi("1", "QVDRVFB", loader);
  EXPECT_EQ(bidi.Open(), kScanOk);
  bidi.Close();
  EXPECT_EQ(bidi.Open(), kScanOk);
  EXPECT_EQ(device().bidiOpens, (std::vector<uint16_t>{1, 1}));
}

TEST_F(ParallelTransport, BidiTransferResults) {
  loader.InstallBidi(kBidiPath);
  BidiTransport bidi("0", "QVDRVFB", loader);
  const uint8_t cmd[] = {0x1B, 0x40};
  uint8_t reply = 0;
  // The library is installed, so this is the error for a closed port and not kErrPortLibrary.
  EXPECT_EQ(bidi.Write(cmd, 2), kErrOpenDevice);  // not opened
  ASSERT_EQ(bidi.Open(), kScanOk);
  device().toRead = {0x06};
  EXPECT_EQ(bidi.Write(cmd, 2), kScanOk);
  EXPECT_EQ(bidi.Read(&reply, 1), kScanOk);
  EXPECT_EQ(reply, 0x06);
  EXPECT_EQ(device().written, (std::vector<uint8_t>{0x1B, 0x40}));
  // For this library 0 is failure; the fake's usual result is 1.
  device().bidiTransferResult = 0;
  EXPECT_EQ(bidi.Write(cmd, 2), kErrOpenDevice);
  EXPECT_EQ(bidi.Read(&reply, 1), kErrOpenDevice);
}

// Ports absent from results open successfully, so each case lists only those that fail or return
// something special.
struct ProbeCase {
  const char* name;
  std::map<std::string, int32_t> results;
  int expectedCode;
  std::vector<std::string> expectedNames;
};

TEST_F(ParallelTransport, ScanIoAutomaticProbe) {
  // A result of -1 means busy and ends the probe with kErrPrinting. Any other negative result
  // moves on to the next port, and zero or above opens. With LPT1 at -9 and LPT2 at -1, LPT3 is
  // never tried.
  const ProbeCase cases[] = {
      {"first port opens", {}, kScanOk, {"LPT1"}},
      {"LPT1 busy ends the probe",
       {{"LPT1", -1}}, kErrPrinting, {"LPT1"}},
      {"LPT4 after three failures",
       {{"LPT1", -9}, {"LPT2", -9}, {"LPT3", -9}}, kScanOk,
       {"LPT1", "LPT2", "LPT3", "LPT4"}},
      {"busy after a failure",
       {{"LPT1", -9}, {"LPT2", -1}}, kErrPrinting, {"LPT1", "LPT2"}},
      {"no port at all",
       {{"LPT1", -9}, {"LPT2", -3}, {"LPT3", -9}, {"LPT4", -2}}, kErrNoParallelDevice,
       {"LPT1", "LPT2", "LPT3", "LPT4"}},
      {"positive result opens", {{"LPT1", -9}, {"LPT2", 5}}, kScanOk, {"LPT1", "LPT2"}},
  };
  loader.InstallScanIo(kScanIoPath);
  for (const ProbeCase& c : cases) {
    fake::ResetDevice();
    device().openResults = c.results;
    ScanIoTransport t("0", "QVDRVFB", 1, loader);
    EXPECT_EQ(t.Open(), c.expectedCode) << c.name;
    EXPECT_EQ(device().openNames, c.expectedNames) << c.name;
    // The 1 given to the constructor must reach each open attempt as its mode.
    EXPECT_EQ(device().openModes, std::vector<int32_t>(c.expectedNames.size(), 1)) << c.name;
    // The port found is not written back: the ID stays "0", so the setting remains automatic.
    EXPECT_STREQ(t.GetDriverId(), "0") << c.name;
    EXPECT_EQ(t.GetPort(), 0) << c.name;
  }
}

TEST_F(ParallelTransport, ScanIoProbedPortIsReopenedDirectly) {
  loader.InstallScanIo(kScanIoPath);
  device().openResults = {{"LPT1", -9}, {"LPT2", -9}, {"LPT3", -9}};
  ScanIoTransport t("0", "QVDRVFB", 0, loader);
  ASSERT_EQ(t.Open(), kScanOk);
  t.Close();
  // Forgets the first probe, which tried all four names, so that only the second open is seen.
  device().openNames.clear();
  ASSERT_EQ(t.Open(), kScanOk);
  // LPT4 is remembered over Close, and the three failing ports are not tried again.
  EXPECT_EQ(device().openNames, (std::vector<std::string>{"LPT4"}));
}

TEST_F(ParallelTransport, ScanIoFixedPortOpenResults) {
  loader.InstallScanIo(kScanIoPath);
  const std::pair<int32_t, int> cases[] = {{0, kScanOk}, {3, kScanOk}, {-1, kErrPrinting},
                                           {-9, kErrNoParallelDevice}, {-2, kErrNoParallelDevice}};
  for (const auto& c : cases) {
    fake::ResetDevice();
    // LPT4 would open, but a fixed port must not go looking for another, so LPT3 is the only name
    // asked for.
    device().openResults = {{"LPT3", c.first}};
    ScanIoTransport t("3", "QVDRVFB", 0, loader);
    EXPECT_EQ(t.Open(), c.second) << c.first;
    EXPECT_EQ(device().openNames, (std::vector<std::string>{"LPT3"}));
  }
}

TEST_F(ParallelTransport, ScanIoTransfersUseTheHandleAndCheckTheCount) {
  loader.InstallScanIo(kScanIoPath);
  ScanIoTransport t("1", "QVDRVFB", 0, loader);
  uint8_t buf[4] = {};
  EXPECT_EQ(t.Read(buf, 4), kErrOpenDevice);  // not opened
  // Differs from the fake's default of 77, so the check below proves that the handle from the open
  // is the one passed on.
  device().handleGiven = 42;
  ASSERT_EQ(t.Open(), kScanOk);
  device().toRead = {1, 2, 3, 4};
  EXPECT_EQ(t.Read(buf, 4), kScanOk);
  EXPECT_EQ(buf[3], 4);
  EXPECT_EQ(t.Write(buf, 4), kScanOk);

  // The library reports success but a count of 3 for 4, so the transport has to compare the count
  // and not rely on the result alone.
  device().countShortBy = 1;  // success result, one byte short
  EXPECT_EQ(t.Read(buf, 4), kErrOpenDevice);
  EXPECT_EQ(t.Write(buf, 4), kErrOpenDevice);
  device().countShortBy = 0;
  device().transferResult = -1;
  EXPECT_EQ(t.Read(buf, 4), kErrOpenDevice);
  EXPECT_EQ(t.Write(buf, 4), kErrOpenDevice);
  t.Close();
  t.Close();
  // Six transfers reached the library: two good, two short and two failed. The read before Open
  // did not.
  EXPECT_EQ(device().transferHandles, std::vector<int32_t>(6, 42));
  // The second Close must not close the same handle again.
  EXPECT_EQ(device().closedHandles, (std::vector<int32_t>{42}));
}

TEST_F(ParallelTransport, ScanIoDestroyedOpenClosesItsHandle) {
  loader.InstallScanIo(kScanIoPath);
  {
    ScanIoTransport t("2", "QVDRVFB", 0, loader);
    ASSERT_EQ(t.Open(), kScanOk);
  }
  // Destroying an open transport closes its handle once and frees the library, without a call to
  // Close.
  EXPECT_EQ(device().closedHandles.size(), 1u);
  EXPECT_EQ(loader.live, 0);
}

}  // namespace
}  // namespace qv
