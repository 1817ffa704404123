// The Still Image transport over a fake Still Image service, and the USB
// placeholder of Windows 95.
#include <gtest/gtest.h>

#include "fakes.h"
#include "scan_error.h"
#include "sti_transport.h"
#include "usb_transport.h"

namespace qv {
namespace {

class Sti : public ::testing::Test {
 protected:
  // A device named after its description, e.g. "\\.\StiDevice:<description>".
  void Add(const std::string& vendor, const std::string& description, uint32_t config = 1) {
    fake::StillImageFake::Device d;
    // The number is the device's position in the list, so the first Add gives Sti0. The launch
    // device case relies on this.
    d.info.internalName = fake::Wide("\\\\.\\Sti" + std::to_string(sti.devices.size()));
    d.info.hardwareConfiguration = config;
    d.info.vendor = vendor;
    d.info.description = description;
    sti.devices.push_back(d);
  }
  // The constructor already lists the devices and makes its choice, so devices, supported names
  // and failures meant to affect these must be set up before this call.
  std::unique_ptr<StiTransport> Make(int primary = 1, const std::string& selected = "") {
    return std::unique_ptr<StiTransport>(new StiTransport(primary, selected, "Software\\QV", sti));
  }
  std::string Descrip(PortTransport& t, uint16_t i) {
    char buf[kPortDescriptionSize] = {};
    return t.GetPortDescrip(i, buf) ? buf : "-";
  }
  fake::StillImageFake sti;
};

// Names are split without trimming, so a blank after a comma stays part of the name. A name is cut
// to 32 characters, and names after the 32nd are dropped: of 0 to 39, the last kept is 31.
TEST(SupportedModels, SplitAtCommasAsWritten) {
  EXPECT_EQ(SplitSupportedModels("A,B"), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(SplitSupportedModels("A, B"), (std::vector<std::string>{"A", " B"}));
  EXPECT_TRUE(SplitSupportedModels("").empty());
  std::string longName(40, 'x');
  EXPECT_EQ(SplitSupportedModels(longName), (std::vector<std::string>{std::string(32, 'x')}));
  std::string many;
  for (int i = 0; i < 40; ++i) many += std::to_string(i) + ",";
  auto names = SplitSupportedModels(many);
  ASSERT_EQ(names.size(), 32u);
  EXPECT_EQ(names[31], "31");
}

// The index counts the maker's devices alone, so the other vendor's scanner leaves no gap. Index
// 0xFFFF asks for the current device instead of a position in the list.
TEST_F(Sti, ListsTheMakersDevices) {
  Add("ORVEX", "Quiral Scan FB 1");
  Add("OTHERCO", "Other Scanner");
  Add("ORVEX", "Quiral Scan FB 2");
  sti.supported = "Quiral Scan FB 2";
  auto t = Make();
  EXPECT_EQ(Descrip(*t, 0), "Quiral Scan FB 1");
  EXPECT_EQ(Descrip(*t, 1), "Quiral Scan FB 2");
  EXPECT_EQ(Descrip(*t, 2), "-");
  EXPECT_EQ(Descrip(*t, 0xFFFF), "Quiral Scan FB 2");
  EXPECT_STREQ(t->GetDriverId(), "Quiral Scan FB 2");
  EXPECT_EQ(sti.supportedKeys, (std::vector<std::string>{"Software\\QV"}));
  t->SetPort(0);
  EXPECT_STREQ(t->GetDriverId(), "Quiral Scan FB 1");
  t->SetPort(2);  // beyond the list: no change
  EXPECT_STREQ(t->GetDriverId(), "Quiral Scan FB 1");
  // Status-mode probes were all released.
  EXPECT_EQ(sti.liveDevices, 0);
}

// The launching device comes first, then the selected one if its interface fits, then the last
// listed device whose name is among the supported ones. A primary value of 1 accepts any
// interface; other values must equal the device's configuration. With primary 2, B (configuration
// 4) is passed over and the supported name A decides.
TEST_F(Sti, ChoiceOfDevice) {
  struct Case {
    const char* name;
    int primary;
    const char* selected;
    const char* launch;  // internal name of the launching device, or ""
    const char* supported;
    const char* chosen;  // "" = none
  } cases[] = {
      {"selected, any interface", 1, "B", "", "", "B"},
      {"selected, same interface", 4, "B", "", "", "B"},
      {"selected, other interface: supported list decides", 2, "B", "", "A", "A"},
      {"launch device wins over the selected one", 1, "B", "\\\\.\\Sti0", "", "A"},
      {"supported name with a leading blank", 1, "", "", "X, A", ""},
      {"supported, last matching wins", 1, "", "", "A,B", "B"},
      {"supported, the list's last device wins whatever the names' order", 1, "", "", "B,A", "B"},
      {"nothing matches", 1, "Z", "", "Y", ""},
  };
  for (const Case& c : cases) {
    sti = fake::StillImageFake();
    Add("ORVEX", "A", 1);
    // B is Sti1 with configuration 4, which sets it apart from A in the interface cases.
    Add("ORVEX", "B", 4);
    sti.launchDevice = fake::Wide(c.launch);
    sti.supported = c.supported;
    auto t = Make(c.primary, c.selected);
    EXPECT_STREQ(t->GetDriverId(), c.chosen) << c.name;
    // Without a chosen device, Open fails with the no-reply code.
    EXPECT_EQ(t->Open(), *c.chosen ? kScanOk : kErrNoReply) << c.name;
  }
}

// A is both selected and supported, but the constructor's probe cannot create it, so neither route
// may choose it.
TEST_F(Sti, DeviceThatCannotBeCreatedIsNotChosen) {
  Add("ORVEX", "A");
  sti.devices[0].creatable = false;
  sti.supported = "A";
  EXPECT_STREQ(Make(1, "A")->GetDriverId(), "");
}

// Failing to connect and failing to list must look the same to the caller: no devices, no current
// device and a no-reply error from Open.
TEST_F(Sti, NoServiceOrNoList) {
  for (int which = 0; which < 2; ++which) {
    sti = fake::StillImageFake();
    Add("ORVEX", "A");
    sti.supported = "A";
    (which ? sti.listFails : sti.connectFails) = true;
    auto t = Make();
    EXPECT_EQ(t->Open(), kErrNoReply);
    EXPECT_EQ(Descrip(*t, 0), "-");
    EXPECT_EQ(Descrip(*t, 0xFFFF), "-");
  }
}

TEST_F(Sti, RawReadAndWrite) {
  Add("ORVEX", "A");
  sti.supported = "A";
  auto t = Make();
  uint8_t b[3] = {};
  // Before Open, reading and writing fail with different codes. A raw write that fails on an open
  // device gives the read code instead, as checked further down.
  EXPECT_EQ(t->Read(b, 1), kErrRead);
  EXPECT_EQ(t->Write(b, 1), kErrStiWrite);
  ASSERT_EQ(t->Open(), kScanOk);
  // The last creation is checked because the constructor's status-mode probes are recorded as
  // well.
  EXPECT_EQ(sti.creations.back(), std::make_pair(0, 2));  // data mode
  EXPECT_EQ(sti.locks, 1);
  EXPECT_EQ(sti.resets, 1);
  const uint8_t reset[] = {0x1B, 0x40};
  EXPECT_EQ(t->Write(reset, 2), kScanOk);
  EXPECT_EQ(sti.devices[0].written, (std::vector<uint8_t>{0x1B, 0x40}));
  sti.devices[0].toRead = {0x06};
  EXPECT_EQ(t->Read(b, 1), kScanOk);
  EXPECT_EQ(b[0], 0x06);
  // Fewer bytes than asked for is a failed read.
  sti.devices[0].toRead = {1, 2};
  EXPECT_EQ(t->Read(b, 3), kErrRead);
  sti.devices[0].failRaw = true;
  EXPECT_EQ(t->Write(reset, 2), kErrRead);
  t->Close();
  // Close undoes both steps of Open: it unlocks the device and releases it.
  EXPECT_EQ(sti.unlocks, 1);
  EXPECT_EQ(sti.liveDevices, 0);
  EXPECT_EQ(t->Read(b, 1), kErrRead);
  // Each Open creates the device afresh.
  sti.devices[0].failRaw = false;
  ASSERT_EQ(t->Open(), kScanOk);
  EXPECT_EQ(sti.liveDevices, 1);
  // Destroying the transport while it is open must release the device too, without a call to
  // Close.
  t.reset();
  EXPECT_EQ(sti.liveDevices, 0);
}

TEST_F(Sti, DataModeFailureGives7) {
  Add("ORVEX", "A");
  sti.supported = "A";
  auto t = Make();
  // Turned off after the constructor has probed and chosen A, so that the failure comes from
  // creating the device in data mode during Open.
  sti.devices[0].creatable = false;
  EXPECT_EQ(t->Open(), kErrNoReply);
}

// Every call reports success without moving data. Unlike the SCSI ids, the numbers are not checked
// against a range, so "9,9" stays as it is, while text that is not a number becomes 0.
TEST(Usb, PlaceholderMovesNothing) {
  struct Case {
    const char* id;
    const char* written;
  } cases[] = {{"3,1", "3,1"}, {"3", "3,0"}, {"", "0,0"}, {"x,y", "0,0"}, {"9,9", "9,9"}};
  for (const Case& c : cases) {
    UsbTransport t(c.id);
    EXPECT_STREQ(t.GetDriverId(), c.written) << c.id;
  }
  UsbTransport t("3,1");
  uint8_t b[2] = {0x55, 0x66};
  EXPECT_EQ(t.Open(), 0);
  EXPECT_EQ(t.IsReady(), 0);
  EXPECT_EQ(t.Write(b, 2), 0);
  EXPECT_EQ(t.Read(b, 2), 0);
  EXPECT_EQ(b[0], 0x55);  // nothing read into the buffer
  char d[kPortDescriptionSize];
  // Zero means that no port is described, so the buffer, which was never filled, is not looked at.
  EXPECT_EQ(t.GetPortDescrip(0, d), 0);
  t.SetPort(0);
  // The first number becomes 0 and the 1 after the comma remains.
  EXPECT_STREQ(t.GetDriverId(), "0,1");
  EXPECT_EQ(t.GetPort(), 0);
}

}  // namespace
}  // namespace qv
