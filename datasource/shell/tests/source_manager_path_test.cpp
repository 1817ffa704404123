// The data source as an application reaches it: through the stand-in source
// manager TWAIN_32.DLL, which finds QVSRCE.DS in the driver folder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "driver_folder.h"
#include "test_install.h"

namespace qv {
namespace test {
namespace {

// Runs the data source through two routes: a fixture that opens the source manager and sends
// triplets to the source it finds by product name, and a direct call of the DLL's DS_Entry export.
// The fixture's tests run once per device stack, and the stack picks the device module installed
// in SetUp and the name and height expected back. Calls follow the TWAIN order: open the manager,
// open the source, negotiate, enable, disable, close the source, close the manager. The shared
// identity in the fixture carries the source's Id between those steps, and a nonzero Id tells
// TearDown that a source still has to be closed.
const char kProduct[] = "ORVEX Quiral Scan FB";

// The device stack behind the source and what it reports.
struct Stack {
  // Becomes the last part of the test's name, so it must be unique among the stacks and hold
  // nothing but letters, digits and underscores.
  const char* label;
  DeviceModule module;
  const char* scannerName;  // 16 characters
  int flatbedHeight;        // hundredths of an inch
};

const Stack kTestStack = {"TestDeviceModule", DeviceModule::kTest, "TEST FLATBED    ", 1169};
// The emulated scanner's defaults: 3400 x 4680 pixels at 400 dpi.
const Stack kEmulatedStack = {"EmulatedScanner", DeviceModule::kReal, "Quiral Scan 4100", 1170};

// Reads a TW_FIX32, a signed whole part followed by an unsigned fraction in 1/65536 units. The
// fraction is added even to a negative whole part, so -0.5 is stored as whole -1 and fraction
// 32768. Copying with memcpy allows any alignment, which matters because the values sit at offset
// 2 or 6 of a packed container.
double Fix32At(const uint8_t* p) {
  int16_t whole;
  uint16_t frac;
  std::memcpy(&whole, p, 2);
  std::memcpy(&frac, p + 2, 2);
  return whole + frac / 65536.0;
}

class SourceManagerPathTest : public ::testing::TestWithParam<Stack> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InstallDriverFolder(GetParam().module));
    ASSERT_TRUE(dsm.ok()) << "TWAIN_32.DLL is not the stand-in: " << dsm.path();
    HWND none = nullptr;
    ASSERT_EQ(TWRC_SUCCESS, dsm(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &none));
  }
  void TearDown() override {
    // The source goes before its manager. This also covers a test that an ASSERT ended early with
    // the source still open.
    if (source.Id) dsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source);
    HWND none = nullptr;
    dsm(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &none);
  }

  // Starts from a cleared identity so that no Id from an earlier opening is passed in; the product
  // name alone selects the source. The same structure is then the destination of each later Call.
  TW_UINT16 OpenSource() {
    source = TW_IDENTITY{};
    std::strcpy(source.ProductName, kProduct);
    return dsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source);
  }
  TW_UINT16 CloseSource() {
    TW_UINT16 rc = dsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source);
    // The Id is cleared only after success, so a refused close is tried again in TearDown.
    if (rc == TWRC_SUCCESS) source.Id = 0;
    return rc;
  }
  TW_UINT16 Call(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
    return dsm(&source, dg, dat, msg, data);
  }
  TW_UINT16 Status() { return dsm.SourceStatus(&source); }

  // Passes the thread's messages to the source until the source manager
  // hands over a source message; MSG_NULL when the queue runs dry first.
  TW_UINT16 NextSourceMessage() {
    MSG msg;
    // PeekMessageA doesn't wait, so a message counts only if it is already in the queue. Messages
    // that yield no source message are removed and dropped, not dispatched.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TW_EVENT event{&msg, MSG_NULL};
      // Both conditions are needed: the source can claim a window message as its own while having
      // nothing to tell the application, and then the loop goes on.
      if (Call(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event) == TWRC_DSEVENT &&
          event.TWMessage != MSG_NULL) {
        return event.TWMessage;
      }
    }
    return MSG_NULL;
  }

  SourceManager dsm;
  TW_IDENTITY source{};
};

// Walks the whole list with only the manager open; no source needs opening to be listed. Other
// products are skipped, and the continue still runs the MSG_GETNEXT step.
TEST_P(SourceManagerPathTest, SourceIsListedWithItsIdentity) {
  TW_IDENTITY id{};
  bool found = false;
  for (TW_UINT16 rc = dsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &id);
       rc == TWRC_SUCCESS; rc = dsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &id)) {
    if (std::strcmp(id.ProductName, kProduct) != 0) continue;
    found = true;
    EXPECT_STREQ("ORVEX", id.Manufacturer);
    EXPECT_STREQ("ORVEX Flatbed Scanner", id.ProductFamily);
    EXPECT_STREQ("1.00", id.Version.Info);
    // The unary plus yields a temporary value, because the assertion macros take references and
    // these fields belong to a packed structure.
    EXPECT_EQ(1, +id.Version.MajorNum);
    EXPECT_EQ(0, +id.Version.MinorNum);
    EXPECT_EQ(1, +id.ProtocolMajor);
    EXPECT_EQ(7, +id.ProtocolMinor);
    // DG_CONTROL (1) and DG_IMAGE (2) together give 3.
    EXPECT_EQ(3u, +id.SupportedGroups);
  }
  EXPECT_TRUE(found);
}

TEST_P(SourceManagerPathTest, OpenNegotiateEnableCloseAndOpenAgain) {
  ASSERT_EQ(TWRC_SUCCESS, OpenSource());
  EXPECT_NE(0u, +source.Id);
  TW_IDENTITY id{};
  ASSERT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_IDENTITY, MSG_GET, &id));
  EXPECT_EQ(+source.Id, +id.Id);
  EXPECT_STREQ(kProduct, id.ProductName);

  // The pixel types, from the capability set filled at open.
  TW_CAPABILITY cap{ICAP_PIXELTYPE, TWON_DONTCARE16, nullptr};
  ASSERT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &cap));
  ASSERT_EQ(TWON_ENUMERATION, +cap.ConType);
  {
    // The container is an unaligned TW_ENUMERATION: item type at 0, item count at 2, current index
    // at 6, default index at 10, items from 14. The application owns the handle after MSG_GET, so
    // each block here unlocks and frees it before cap is reused.
    const uint8_t* e = static_cast<const uint8_t*>(GlobalLock(cap.hContainer));
    ASSERT_NE(nullptr, e);
    TW_UINT16 type;
    TW_UINT32 count, current;
    std::memcpy(&type, e, 2);
    std::memcpy(&count, e + 2, 4);
    std::memcpy(&current, e + 6, 4);
    EXPECT_EQ(TWTY_UINT16, type);
    // Must stop the test on a mismatch, since the copy below takes exactly three 2-byte items, 6
    // bytes.
    ASSERT_EQ(3u, count);
    TW_UINT16 items[3];
    std::memcpy(items, e + 14, 6);
    EXPECT_EQ(0, items[0]);
    EXPECT_EQ(1, items[1]);
    EXPECT_EQ(2, items[2]);
    // This is an index into the items, not a pixel type; here items[2] is also 2, so both read the
    // same.
    EXPECT_EQ(2u, current);  // RGB
    GlobalUnlock(cap.hContainer);
    GlobalFree(cap.hContainer);
  }
  // The device module's name reaches the application.
  cap = TW_CAPABILITY{0x800C, TWON_DONTCARE16, nullptr};
  ASSERT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &cap));
  {
    const char* c = static_cast<const char*>(GlobalLock(cap.hContainer));
    ASSERT_NE(nullptr, c);
    // The text starts after the 2-byte item type, and 34 is the size of a TW_STR32, which bounds
    // the search for the terminator. Trailing blanks count: the test module's name must arrive
    // with its four padding spaces.
    EXPECT_EQ(std::string(GetParam().scannerName), std::string(c + 2, strnlen(c + 2, 34)));
    GlobalUnlock(cap.hContainer);
    GlobalFree(cap.hContainer);
  }
  // The scan area the device reported, and the fixed resolution list of a
  // level-7 scanner (50 to 9600 dpi).
  struct Length {
    TW_UINT16 cap;
    double inches;
  } lengths[] = {{ICAP_PHYSICALWIDTH, 8.5}, {ICAP_PHYSICALHEIGHT, GetParam().flatbedHeight / 100.0}};
  for (const Length& l : lengths) {
    cap = TW_CAPABILITY{l.cap, TWON_DONTCARE16, nullptr};
    ASSERT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &cap));
    const uint8_t* v = static_cast<const uint8_t*>(GlobalLock(cap.hContainer));
    ASSERT_NE(nullptr, v);
    // A fraction step is 1/65536, about 0.000015 inch, so 11.69 can't be held exactly; the
    // tolerance absorbs that but still tells 11.69 from 11.70.
    EXPECT_NEAR(l.inches, Fix32At(v + 2), 0.001) << l.cap;
    GlobalUnlock(cap.hContainer);
    GlobalFree(cap.hContainer);
  }
  cap = TW_CAPABILITY{ICAP_XRESOLUTION, TWON_DONTCARE16, nullptr};
  ASSERT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &cap));
  ASSERT_EQ(TWON_RANGE, +cap.ConType);
  {
    const uint8_t* r = static_cast<const uint8_t*>(GlobalLock(cap.hContainer));
    ASSERT_NE(nullptr, r);
    // A TW_RANGE has its minimum at offset 2 and its maximum at 6. Whole numbers are exact in this
    // format, so no tolerance is needed.
    EXPECT_EQ(50.0, Fix32At(r + 2));
    EXPECT_EQ(9600.0, Fix32At(r + 6));
    GlobalUnlock(cap.hContainer);
    GlobalFree(cap.hContainer);
  }

  // Enabled without the user interface the source is ready at once; the
  // source manager hands the application MSG_XFERREADY in its loop.
  TW_USERINTERFACE ui{FALSE, FALSE, nullptr};
  ASSERT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui));
  EXPECT_EQ(MSG_XFERREADY, NextSourceMessage());
  // Proves that readiness is announced once, and leaves the queue empty so that the later
  // MSG_CLOSEDSREQ can't be confused with a leftover.
  EXPECT_EQ(MSG_NULL, NextSourceMessage());
  // Enabling again is out of order.
  EXPECT_EQ(TWRC_FAILURE, Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui));
  EXPECT_EQ(TWCC_SEQERROR, Status());
  ASSERT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui));
  // The user closing the dialog (the UICloseScan export) reaches the
  // application as MSG_CLOSEDSREQ.
  HMODULE ds = GetModuleHandleA(DriverFile("QVSRCE.DS").c_str());
  ASSERT_NE(nullptr, ds);
  auto closeScan =
      reinterpret_cast<int(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(ds, "UICloseScan")));
  ASSERT_NE(nullptr, closeScan);
  closeScan();
  EXPECT_EQ(MSG_CLOSEDSREQ, NextSourceMessage());
  ASSERT_EQ(TWRC_SUCCESS, CloseSource());

  // Closed and opened again in the same process.
  ASSERT_EQ(TWRC_SUCCESS, OpenSource());
  cap = TW_CAPABILITY{ICAP_PIXELTYPE, TWON_DONTCARE16, nullptr};
  ASSERT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &cap));
  GlobalFree(cap.hContainer);
  ASSERT_EQ(TWRC_SUCCESS, CloseSource());
}

INSTANTIATE_TEST_SUITE_P(Stacks, SourceManagerPathTest,
#if defined(QV_REAL_STACK)
                         ::testing::Values(kTestStack, kEmulatedStack),
#else
                         ::testing::Values(kTestStack),
#endif
                         [](const ::testing::TestParamInfo<Stack>& info) {
                           return std::string(info.param.label);
                         });

// DS_Entry called directly with what a careless application might pass.
TEST(DirectEntryTest, BadInputFailsWithItsConditionCode) {
  ASSERT_TRUE(InstallDriverFolder(true));
  // The altered search path makes Windows look for the DLL's own dependencies in the driver folder
  // first, and it needs a full path.
  HMODULE ds = LoadLibraryExA(DriverFile("QVSRCE.DS").c_str(), nullptr,
                              LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(nullptr, ds);
  auto entry =
      reinterpret_cast<DSENTRYPROC>(reinterpret_cast<void*>(GetProcAddress(ds, "DS_Entry")));
  ASSERT_NE(nullptr, entry);
  TW_IDENTITY app{};
  app.Id = 5;
  auto status = [&]() {
    // Filled with 0xFFFF so that a status call that succeeds without writing the structure is
    // noticed.
    TW_STATUS s{0xFFFF, 0xFFFF};
    EXPECT_EQ(TWRC_SUCCESS, entry(&app, DG_CONTROL, DAT_STATUS, MSG_GET, &s));
    return s.ConditionCode;
  };
  EXPECT_EQ(TWCC_OPERATIONERROR, status());  // as loaded

  struct Case {
    const char* what;
    TW_IDENTITY* origin;
    TW_UINT32 dg;
    TW_UINT16 dat, msg;
    bool nullData;
    TW_UINT16 condition;
  } cases[] = {
      {"identity into null", &app, DG_CONTROL, DAT_IDENTITY, MSG_GET, true, TWCC_BADVALUE},
      {"open without origin", nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, false, TWCC_BADVALUE},
      {"open into null", &app, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, true, TWCC_BADVALUE},
      {"close before open", &app, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, true, TWCC_SEQERROR},
      {"enable before open", &app, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, false,
       TWCC_SEQERROR},
      {"disable before open", &app, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, false,
       TWCC_SEQERROR},
      {"capability before open", &app, DG_CONTROL, DAT_CAPABILITY, MSG_GET, false, TWCC_SEQERROR},
      {"memory setup before open", &app, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, false,
       TWCC_SEQERROR},
      {"unknown group", &app, 0x10, DAT_IDENTITY, MSG_GET, false, TWCC_BADPROTOCOL},
      {"unknown image DAT", &app, DG_IMAGE, 0x7777, MSG_GET, false, TWCC_BADPROTOCOL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A zeroed buffer large enough for whichever structure the triplet names. Every case fails, so
    // the source is still closed when the next one starts.
    uint8_t data[512] = {};
    EXPECT_EQ(TWRC_FAILURE, entry(c.origin, c.dg, c.dat, c.msg, c.nullData ? nullptr : data));
    EXPECT_EQ(c.condition, status());
  }

  // Opened, then the same careless calls in state 4.
  TW_IDENTITY id{};
  ASSERT_EQ(TWRC_SUCCESS, entry(&app, DG_CONTROL, DAT_IDENTITY, MSG_GET, &id));
  id.Id = 77;
  ASSERT_EQ(TWRC_SUCCESS, entry(&app, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &id));
  // The same triplet gave TWCC_SEQERROR before the open; now that the state is right, the null
  // pointer is what gets reported.
  EXPECT_EQ(TWRC_FAILURE, entry(&app, DG_CONTROL, DAT_CAPABILITY, MSG_GET, nullptr));
  EXPECT_EQ(TWCC_BADVALUE, status());
  EXPECT_EQ(TWRC_FAILURE, entry(&app, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, nullptr));
  EXPECT_EQ(TWCC_BADVALUE, status());
  EXPECT_EQ(TWRC_FAILURE, entry(&app, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &id));
  EXPECT_EQ(TWCC_SEQERROR, status());
  EXPECT_EQ(TWRC_FAILURE, entry(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GET, &id));
  // A second application, told apart by its Id of 6 against 5, may not close a source it didn't
  // open. It reads the status under its own identity.
  TW_IDENTITY other{};
  other.Id = 6;
  EXPECT_EQ(TWRC_FAILURE, entry(&other, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, nullptr));
  TW_STATUS s{};
  EXPECT_EQ(TWRC_SUCCESS, entry(&other, DG_CONTROL, DAT_STATUS, MSG_GET, &s));
  EXPECT_EQ(TWCC_MAXCONNECTIONS, +s.ConditionCode);
  // Succeeds only because the refused close above left the first application's connection open.
  // The DLL is unloaded after this, not before.
  ASSERT_EQ(TWRC_SUCCESS, entry(&app, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, nullptr));
  FreeLibrary(ds);
}

}  // namespace
}  // namespace test
}  // namespace qv
