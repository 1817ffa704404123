/*
 * Drives a DataSource through its Entry function, as a TWAIN application would, and checks return
 * codes, condition codes, states and the calls that reach the fakes. The first fixture runs the
 * source without a scanning part; later tests attach one that records what is routed to it.
 * Condition codes are read with a separate DAT_STATUS call after the triplet in question, and that
 * read itself changes what the next one answers, so the order of calls inside a test matters.
 * Table tests mostly build a fresh rig per row so that no state carries over.
 */
#include "data_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "fakes.h"

namespace qv {
namespace {

using namespace testing_fakes;

// Holds one rig and two application identities, with helpers that wrap the usual triplets. The
// helpers return the code instead of asserting success, so that tests can use them for refused
// calls too.
class DataSourceTest : public ::testing::Test {
 protected:
  // The ids 7 and 8 tell the owner of the session from a foreign application. The user interface
  // fake gets the source so that it can note the state during its activation.
  DataSourceTest() {
    app.Id = 7;
    std::strcpy(app.ProductName, "test application");
    other.Id = 8;
    ui.source = &ds;
  }

  // A null origin here stands for the test application, so a test that needs a really null origin
  // has to call ds.Entry directly.
  TW_UINT16 Call(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data,
                 TW_IDENTITY* origin = nullptr) {
    return ds.Entry(origin ? origin : &app, dg, dat, msg, data);
  }
  // DAT_STATUS as the test application; answers the condition code.
  TW_UINT16 Status(TW_IDENTITY* origin = nullptr) {
    // Both fields start with a filler, so a status call that wrote nothing would be noticed.
    // Reading resets an ordinary condition code to success, hence one call per expected failure.
    TW_STATUS s{0xEEEE, 0xEEEE};
    EXPECT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_STATUS, MSG_GET, &s, origin));
    // The unary plus hands over a promoted copy of the field; EXPECT_EQ takes its arguments by
    // reference, which a field of a packed structure may not allow.
    EXPECT_EQ(0, +s.Reserved);
    return s.ConditionCode;
  }
  // Plays the source manager's part: it fetches the source's identity, puts in the id 42 and sends
  // it back with the open. Only the result of the open is returned.
  TW_UINT16 Open() {
    TW_IDENTITY id{};
    EXPECT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_IDENTITY, MSG_GET, &id));
    id.Id = 42;  // assigned by the source manager
    return Call(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &id);
  }
  TW_UINT16 Enable(bool showUi) {
    TW_USERINTERFACE u{};
    u.ShowUI = showUi;
    // A made-up window handle, never used as a window; the dialog test checks that exactly this
    // value arrives at the user interface.
    u.hParent = reinterpret_cast<TW_HANDLE>(0x5678);
    return Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &u);
  }
  TW_UINT16 Disable() {
    TW_USERINTERFACE u{};
    return Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &u);
  }
  // A close needs no data, so the null pointer is valid here, unlike for the open.
  TW_UINT16 Close() { return Call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, nullptr); }
  // Brings the source into one of the states 300..600 (600 without the UI).
  void GoTo(int32_t state) {
    if (state >= kStateOpen) {
      ASSERT_EQ(TWRC_SUCCESS, Open());
    }
    // States 500 and 600 are both entered straight from the open state: with the dialog the source
    // stops at enabled, without it the source goes on to transfer ready.
    if (state == kStateEnabled) {
      ASSERT_EQ(TWRC_SUCCESS, Enable(true));
    }
    if (state == kStateTransferReady) {
      ASSERT_EQ(TWRC_SUCCESS, Enable(false));
    }
    // A failed ASSERT leaves this helper but not the test that called it; the test then runs on in
    // the wrong state and its later failures follow from this one.
    ASSERT_EQ(state, ds.state());
  }

  // Has to stay the first member: the references below bind to its parts, and members are
  // initialised in order of declaration.
  SourceRig rig;
  FakePmDevice& device = rig.device;
  FakeUi& ui = rig.ui;
  FakeSourceManager& dsm = rig.dsm;
  FakeMessages& messages = rig.messages;
  FakeIniStore& ini = rig.ini;
  DataSource& ds = rig.source;
  TW_IDENTITY app{};
  TW_IDENTITY other{};
};

TEST_F(DataSourceTest, StatusReportsOperationErrorAtLoadThenSuccess) {
  // A source that has just been loaded starts with an operation error, and the first read clears
  // it, so the second read answers success.
  EXPECT_EQ(TWCC_OPERATIONERROR, Status());
  EXPECT_EQ(TWCC_SUCCESS, Status());
  // Any other message of DAT_STATUS is a protocol error.
  TW_STATUS s{};
  EXPECT_EQ(TWRC_FAILURE, Call(DG_CONTROL, DAT_STATUS, MSG_SET, &s));
  EXPECT_EQ(TWCC_BADPROTOCOL, Status());
}

TEST_F(DataSourceTest, IdentityOfTheSource) {
  TW_IDENTITY id;
  // Filled with a pattern first, so that any field the source leaves unwritten shows up in the
  // comparisons below.
  std::memset(&id, 0xCC, sizeof id);
  ASSERT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_IDENTITY, MSG_GET, &id));
  // No id has been assigned before the open; the open brings it in, as the next test shows with
  // 42.
  EXPECT_EQ(0u, +id.Id);
  EXPECT_EQ(1, +id.Version.MajorNum);
  EXPECT_EQ(0, +id.Version.MinorNum);
  EXPECT_EQ(13, +id.Version.Language);
  EXPECT_EQ(1, +id.Version.Country);
  EXPECT_STREQ("1.00", id.Version.Info);
  EXPECT_EQ(1, +id.ProtocolMajor);
  EXPECT_EQ(7, +id.ProtocolMinor);
  // A bit mask: DG_CONTROL (1) and DG_IMAGE (2) give 3.
  EXPECT_EQ(3u, +id.SupportedGroups);
  EXPECT_STREQ("ORVEX", id.Manufacturer);
  EXPECT_STREQ("ORVEX Flatbed Scanner", id.ProductFamily);
  EXPECT_STREQ("ORVEX Quiral Scan FB", id.ProductName);
  // The unused tail of each string field is zero.
  EXPECT_EQ(0, id.ProductName[33]);
}

// One full round without the dialog: 300, 400, 600, back to 400 and 300, then a second open. It
// shows which data belongs to a session and is gone after the close.
TEST_F(DataSourceTest, OpenEnableWithoutUiTransferReadyAndBack) {
  ASSERT_EQ(TWRC_SUCCESS, Open());
  EXPECT_EQ(kStateOpen, ds.state());
  EXPECT_EQ(TWCC_SUCCESS, Status());
  ASSERT_NE(nullptr, ds.context().scanRecord());
  // The device must get the very record the context hands out, not a copy, since both sides work
  // on it.
  EXPECT_EQ(ds.context().scanRecord(), device.openedWith);
  EXPECT_EQ(7u, +ds.appIdentity().Id);
  EXPECT_STREQ("test application", ds.appIdentity().ProductName);
  EXPECT_EQ(42u, +ds.dsIdentity().Id);
  TW_IDENTITY id{};
  Call(DG_CONTROL, DAT_IDENTITY, MSG_GET, &id);
  // The id from the open is now part of the source's own identity, while the name stays the one
  // the source gave.
  EXPECT_EQ(42u, +id.Id);
  EXPECT_STREQ("ORVEX Quiral Scan FB", id.ProductName);

  // Without the dialog a single call passes through to transfer ready, so the manager is notified
  // before the application asks for anything more.
  ASSERT_EQ(TWRC_SUCCESS, Enable(false));
  EXPECT_EQ(kStateTransferReady, ds.state());
  EXPECT_EQ(TWCC_SUCCESS, Status());
  EXPECT_FALSE(ds.uiShown());
  EXPECT_EQ(0, ui.activations);
  ASSERT_EQ(1u, dsm.notes.size());
  EXPECT_EQ(MSG_XFERREADY, dsm.notes[0].msg);
  EXPECT_EQ(42u, dsm.notes[0].sourceId);
  EXPECT_EQ(7u, dsm.notes[0].appId);

  // Giving up the prepared transfer stops the device.
  ASSERT_EQ(TWRC_SUCCESS, Disable());
  EXPECT_EQ(kStateOpen, ds.state());
  EXPECT_EQ(TWCC_SUCCESS, Status());
  EXPECT_EQ(1, device.Count("abort"));
  // The user interface is told to hide although it was never shown, but it is not unloaded at the
  // close, because it was never created.
  EXPECT_EQ(1, ui.hides);

  ASSERT_EQ(TWRC_SUCCESS, Close());
  EXPECT_EQ(kStateLoaded, ds.state());
  EXPECT_EQ(TWCC_SUCCESS, Status());
  EXPECT_EQ(nullptr, ds.context().scanRecord());
  EXPECT_EQ(1, device.Count("close"));
  EXPECT_EQ(0, ui.unloads);  // never created
  // The owner's identity is cleared with the close; that is what lets a different application open
  // the source next.
  EXPECT_EQ(0u, +ds.appIdentity().Id);

  // The source can be opened again, by another application too.
  ASSERT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &id, &other));
  EXPECT_EQ(8u, +ds.appIdentity().Id);
  // The fake counts over its whole life, so this is the first open plus the one by the other
  // application.
  EXPECT_EQ(2, device.Count("open"));
}

TEST_F(DataSourceTest, EnableWithUiShowsDialogAndCloseRequestGoesToManager) {
  GoTo(kStateOpen);
  ASSERT_EQ(TWRC_SUCCESS, Enable(true));
  EXPECT_EQ(kStateEnabled, ds.state());
  EXPECT_TRUE(ds.uiShown());
  EXPECT_TRUE(ds.uiCreated());
  EXPECT_EQ(reinterpret_cast<void*>(0x5678), ui.lastParent);
  // The automatic preview runs inside the activation: already enabled then.
  EXPECT_EQ(kStateEnabled, ui.stateSeenDuringActivate);
  // Showing the dialog announces no transfer; that comes when the dialog asks for a final scan.
  EXPECT_TRUE(dsm.notes.empty());

  // The dialog's messages are routed through the user interface.
  int msg = 0;
  // 0x77 is a marker. A message the dialog does not claim must leave it in place, while a claimed
  // one has it replaced by MSG_NULL.
  TW_EVENT ev{&msg, 0x77};
  EXPECT_EQ(TWRC_NOTDSEVENT, Call(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &ev));
  EXPECT_EQ(&msg, ui.lastMessage);
  EXPECT_EQ(0x77, +ev.TWMessage);
  ui.claimsMessages = true;
  EXPECT_EQ(TWRC_DSEVENT, Call(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &ev));
  EXPECT_EQ(MSG_NULL, +ev.TWMessage);

  // Asking for the close only notifies the manager. The source stays enabled until the application
  // itself sends the disable.
  ds.RequestClose();
  ASSERT_EQ(1u, dsm.notes.size());
  EXPECT_EQ(MSG_CLOSEDSREQ, dsm.notes[0].msg);
  EXPECT_EQ(kStateEnabled, ds.state());

  ASSERT_EQ(TWRC_SUCCESS, Disable());
  EXPECT_EQ(1, ui.hides);
  EXPECT_EQ(0, ui.unloads);  // the dialog stays loaded until the close
  // No transfer was ready, so disabling does not abort the device, unlike the disable from state
  // 600 in the previous test.
  EXPECT_EQ(0, device.Count("abort"));
  ASSERT_EQ(TWRC_SUCCESS, Close());
  EXPECT_EQ(1, ui.unloads);
  EXPECT_FALSE(ds.uiCreated());
}

// The preview setting decides when the state changes. With it on, or with the key missing, the
// source is already enabled while the dialog is being activated; with "0" it becomes enabled
// afterwards. A dialog handle of 0 stands for a failed creation and must end in the open state
// either way: the fourth row is enabled during the activation and then falls back to open.
TEST_F(DataSourceTest, ActivationWithAndWithoutAutomaticPreview) {
  struct Case {
    const char* automaticPreview;  // nullptr: key missing
    uintptr_t dialog;
    int32_t stateDuringActivate;
    int32_t stateAfter;
  } cases[] = {
      {nullptr, 0x1234, kStateEnabled, kStateEnabled},
      {"1", 0x1234, kStateEnabled, kStateEnabled},
      {"0", 0x1234, kStateOpen, kStateEnabled},
      {nullptr, 0, kStateEnabled, kStateOpen},
      {"0", 0, kStateOpen, kStateOpen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.automaticPreview ? c.automaticPreview : "-")
                                      << " dialog " << c.dialog);
    // The setting has to be in the ini store before the source is opened and enabled, so every row
    // builds its own rig.
    SourceRig fresh;
    if (c.automaticPreview) fresh.ini.Set("Settings", "Automatic Preview", c.automaticPreview);
    fresh.ui.dialog = c.dialog;
    fresh.ui.source = &fresh.source;
    TW_IDENTITY id{};
    ASSERT_EQ(TWRC_SUCCESS, fresh.source.Entry(&app, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &id));
    TW_USERINTERFACE u{1, 0, nullptr};
    EXPECT_EQ(c.dialog ? TWRC_SUCCESS : TWRC_FAILURE,
              fresh.source.Entry(&app, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &u));
    EXPECT_EQ(c.stateDuringActivate, fresh.ui.stateSeenDuringActivate);
    EXPECT_EQ(c.stateAfter, fresh.source.state());
    EXPECT_EQ(c.dialog != 0, fresh.source.uiShown());
    EXPECT_EQ(c.dialog != 0, fresh.source.uiCreated());
    TW_STATUS st{};
    fresh.source.Entry(&app, DG_CONTROL, DAT_STATUS, MSG_GET, &st);
    // A dialog that could not be created is reported as low memory.
    EXPECT_EQ(c.dialog ? TWCC_SUCCESS : TWCC_LOWMEMORY, +st.ConditionCode);
  }
}

TEST_F(DataSourceTest, EnableShowingUiHandsCurrentPixelTypeToTheRecord) {
  GoTo(kStateOpen);
  // The selection answers 0 when it succeeds.
  ASSERT_EQ(0, ds.capabilities().pixelType.SelectCurrentByValue(TWPT_GRAY));
  ScanRecord* r = ds.context().scanRecord();
  // Nine is neither expected result, so the test passes only if the enable writes both fields:
  // grey becomes pixel type 1 with 8 bits.
  r->pixelType = 9;
  r->bitsPerSample = 9;
  ASSERT_EQ(TWRC_SUCCESS, Enable(true));
  EXPECT_EQ(1, +r->pixelType);
  EXPECT_EQ(8, +r->bitsPerSample);
}

TEST_F(DataSourceTest, EnableWithoutUiSelectsTheFeeder) {
  device.optionUnit = 0;  // a document feeder
  GoTo(kStateOpen);
  ScanRecord* r = ds.context().scanRecord();
  ds.capabilities().autoFeed.SetCurrent16(1);
  // Values other than 0 make it visible that the enable resets the pixel sizes, which would
  // otherwise stay from an earlier setting.
  r->devicePixelWidth = 100;
  r->devicePixelLines = 200;
  ASSERT_EQ(TWRC_SUCCESS, Enable(false));
  // Automatic feeding was set to 1 in the capability set, and from there the enable carries it
  // into the record, together with the feeder as document source.
  EXPECT_EQ(1, +r->adfAllPages);
  EXPECT_EQ(1, +r->documentSource);
  EXPECT_EQ(0, +r->devicePixelWidth);
  EXPECT_EQ(0, +r->devicePixelLines);
}

TEST_F(DataSourceTest, FinalScanFromDialogMakesTransferReady) {
  GoTo(kStateEnabled);
  // Called directly, in place of a dialog whose user starts the final scan.
  ds.TransferReady();
  EXPECT_EQ(kStateTransferReady, ds.state());
  ASSERT_EQ(1u, dsm.notes.size());
  EXPECT_EQ(MSG_XFERREADY, dsm.notes[0].msg);
  // Closing straight from state 6 aborts the device before closing it.
  ASSERT_EQ(TWRC_SUCCESS, Close());
  // The first call is the open made by GoTo; the abort must come before the close, so the
  // positions are checked and not just the counts.
  ASSERT_EQ(3u, device.calls.size());
  EXPECT_EQ("abort", device.calls[1]);
  EXPECT_EQ("close", device.calls[2]);
  EXPECT_EQ(1, ui.unloads);
}

// An application passes all its window messages through this triplet, so a source that is not
// enabled has to answer "not mine" and leave the event untouched, rather than report a sequence
// error.
TEST_F(DataSourceTest, ProcessEventBeforeEnableIsNotASourceEvent) {
  int msg = 0;
  TW_EVENT ev{&msg, 0x55};
  EXPECT_EQ(TWRC_NOTDSEVENT, Call(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &ev));
  EXPECT_EQ(0x55, +ev.TWMessage);
  // Whatever the group and data type.
  EXPECT_EQ(TWRC_NOTDSEVENT, Call(0x40, 0x999, MSG_PROCESSEVENT, &ev));
}

// Each control triplet that needs a state, and the states it refuses.
struct StateCase {
  const char* name;
  TW_UINT16 dat;
  TW_UINT16 msg;
  // A row may name fewer than three states: {kStateLoaded, 0, 0} gives a single run.
  int32_t refusedIn[3];  // 0 ends the list
};

// The eight rows give twelve runs. Close and disable are refused only while the source is merely
// loaded, since a session may be ended from any later state, whereas open and enable are each
// accepted in exactly one state.
const StateCase kStateCases[] = {
    {"open", DAT_IDENTITY, MSG_OPENDS, {kStateOpen, kStateEnabled, kStateTransferReady}},
    {"close", DAT_IDENTITY, MSG_CLOSEDS, {kStateLoaded, 0, 0}},
    {"enable", DAT_USERINTERFACE, MSG_ENABLEDS, {kStateLoaded, kStateEnabled, kStateTransferReady}},
    {"disable", DAT_USERINTERFACE, MSG_DISABLEDS, {kStateLoaded, 0, 0}},
    {"capability", DAT_CAPABILITY, MSG_GET, {kStateLoaded, 0, 0}},
    {"setupmem", DAT_SETUPMEMXFER, MSG_GET, {kStateLoaded, 0, 0}},
    {"setupfile", DAT_SETUPFILEXFER, MSG_SET, {kStateLoaded, 0, 0}},
    {"xfergroup", DAT_XFERGROUP, MSG_GET, {kStateLoaded, 0, 0}},
};

TEST_F(DataSourceTest, TripletsInAWrongStateAreSequenceErrors) {
  for (const StateCase& c : kStateCases) {
    for (int32_t state : c.refusedIn) {
      if (state == 0) continue;
      SCOPED_TRACE(std::string(c.name) + " in state " + std::to_string(state));
      // A fresh source per case, brought to the state.
      SourceRig fresh;
      FakePmDevice& dev = fresh.device;
      FakeUi& u = fresh.ui;
      DataSource& s = fresh.source;
      TW_IDENTITY id{};
      s.Entry(&app, DG_CONTROL, DAT_IDENTITY, MSG_GET, &id);
      if (state >= kStateOpen) {
        ASSERT_EQ(TWRC_SUCCESS, s.Entry(&app, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &id));
      }
      // ShowUI is true for the enabled state and false for transfer ready, so one enable reaches
      // either target.
      if (state >= kStateEnabled) {
        TW_USERINTERFACE ui{};
        ui.ShowUI = state == kStateEnabled;
        ASSERT_EQ(TWRC_SUCCESS, s.Entry(&app, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui));
      }
      ASSERT_EQ(state, s.state());
      // Taken after the set-up, which has itself used the dialog and the device; only what the
      // refused triplet adds may count.
      const int uiBefore = u.activations, hidesBefore = u.hides;
      const size_t devBefore = dev.calls.size();

      // One zeroed block that fits each data type in the table. The pointer is valid for every
      // row, so a failure comes from the state and not from missing data.
      union {
        TW_IDENTITY identity;
        TW_USERINTERFACE ui;
        TW_CAPABILITY cap;
        TW_SETUPMEMXFER mem;
        TW_SETUPFILEXFER file;
        TW_UINT32 group;
      } data;
      std::memset(&data, 0, sizeof data);
      // A valid format, so that the file set-up row has no other reason to be refused.
      data.file.Format = TWFF_BMP;
      EXPECT_EQ(TWRC_FAILURE, s.Entry(&app, DG_CONTROL, c.dat, c.msg, &data));
      EXPECT_EQ(state, s.state());
      TW_STATUS st{};
      s.Entry(&app, DG_CONTROL, DAT_STATUS, MSG_GET, &st);
      EXPECT_EQ(TWCC_SEQERROR, +st.ConditionCode);
      // Nothing else happened.
      EXPECT_EQ(uiBefore, u.activations);
      EXPECT_EQ(hidesBefore, u.hides);
      EXPECT_EQ(devBefore, dev.calls.size());
    }
  }
}

// The second open comes from the owner itself and must change nothing. If it cleared the source's
// knowledge of the dialog, the later close would leave that dialog loaded.
TEST_F(DataSourceTest, SecondOpenKeepsTheRunningSession) {
  GoTo(kStateEnabled);
  EXPECT_EQ(TWRC_FAILURE, Open());
  EXPECT_EQ(TWCC_SEQERROR, Status());
  // The dialog is still known to be created, so the close deletes it.
  EXPECT_TRUE(ds.uiShown());
  EXPECT_TRUE(ds.uiCreated());
  ASSERT_EQ(TWRC_SUCCESS, Close());
  EXPECT_EQ(1, ui.unloads);
}

TEST_F(DataSourceTest, ForeignApplicationIsRefused) {
  GoTo(kStateOpen);
  TW_IDENTITY id{};
  // The same triplet succeeds for the owner further down, so the origin is the only reason for
  // this refusal.
  EXPECT_EQ(TWRC_FAILURE, Call(DG_CONTROL, DAT_IDENTITY, MSG_GET, &id, &other));
  // The foreign application's status, asked repeatedly, says why; so does
  // the owner's while the refusal is pending.
  EXPECT_EQ(TWCC_MAXCONNECTIONS, Status(&other));
  // Asked a second time because this code, unlike an ordinary one, is not used up by reading it.
  EXPECT_EQ(TWCC_MAXCONNECTIONS, Status(&other));
  EXPECT_EQ(TWCC_MAXCONNECTIONS, Status());
  // The refusal did not touch the owner's session or condition code.
  EXPECT_EQ(kStateOpen, ds.state());
  EXPECT_EQ(7u, +ds.appIdentity().Id);
  // The next triplet that reaches the dispatch ends the pending refusal.
  EXPECT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_IDENTITY, MSG_GET, &id));
  // The owner's own code was success before the refusal and is success again once the refusal has
  // ended.
  EXPECT_EQ(TWCC_SUCCESS, Status());
  // A foreign close does not close the owner's source.
  EXPECT_EQ(TWRC_FAILURE, Call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, nullptr, &other));
  EXPECT_EQ(kStateOpen, ds.state());
  // A null origin is refused while the source is open.
  EXPECT_EQ(TWRC_FAILURE, ds.Entry(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GET, &id));
}

// The first three rows use groups the source does not serve, the next six use data types that do
// not belong to their group, and the last five use known data types with a message they do not
// support. All must end in the same condition code without changing the state.
TEST_F(DataSourceTest, UnknownGroupsDataTypesAndMessagesAreProtocolErrors) {
  GoTo(kStateOpen);
  struct Case {
    TW_UINT32 dg;
    TW_UINT16 dat;
    TW_UINT16 msg;
  } cases[] = {
      {DG_AUDIO, DAT_IDENTITY, MSG_GET},
      {0, DAT_STATUS, MSG_GET},
      {0x80000000u, DAT_IDENTITY, MSG_GET},
      {DG_CONTROL, DAT_NULL, MSG_GET},
      {DG_CONTROL, DAT_PARENT, MSG_GET},
      {DG_CONTROL, DAT_IMAGEINFO, MSG_GET},  // an image DAT in the control group
      {DG_CONTROL, 0xFFFF, MSG_GET},
      {DG_IMAGE, DAT_IDENTITY, MSG_GET},
      {DG_IMAGE, 0x7FFF, MSG_GET},
      {DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT},
      {DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDSUIONLY},
      {DG_CONTROL, DAT_SETUPMEMXFER, MSG_GETFIRST},
      {DG_CONTROL, DAT_SETUPFILEXFER, MSG_QUERYSUPPORT},
      {DG_CONTROL, DAT_XFERGROUP, MSG_GETNEXT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.dg << "/" << c.dat << "/" << c.msg);
    // Large enough and not null, so that no row can fail because of its data pointer.
    uint8_t data[512] = {};
    EXPECT_EQ(TWRC_FAILURE, Call(c.dg, c.dat, c.msg, data));
    EXPECT_EQ(TWCC_BADPROTOCOL, Status());
    EXPECT_EQ(kStateOpen, ds.state());
  }
}

// Each row runs in a state where the triplet is allowed; otherwise the sequence error would come
// first and hide the check of the pointer.
TEST_F(DataSourceTest, NullDataIsABadValueNeverACrash) {
  struct Case {
    TW_UINT16 dat;
    TW_UINT16 msg;
    int32_t state;
  } cases[] = {
      {DAT_IDENTITY, MSG_GET, kStateLoaded},
      {DAT_IDENTITY, MSG_OPENDS, kStateLoaded},
      {DAT_USERINTERFACE, MSG_ENABLEDS, kStateOpen},
      {DAT_SETUPMEMXFER, MSG_GET, kStateOpen},
      {DAT_SETUPFILEXFER, MSG_SET, kStateOpen},
      {DAT_SETUPFILEXFER, MSG_GET, kStateOpen},
      {DAT_XFERGROUP, MSG_GET, kStateOpen},
      {DAT_EVENT, MSG_PROCESSEVENT, kStateOpen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.dat << "/" << c.msg);
    SourceRig fresh;
    DataSource& s = fresh.source;
    TW_IDENTITY id{};
    if (c.state == kStateOpen) {
      ASSERT_EQ(TWRC_SUCCESS, s.Entry(&app, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &id));
    }
    EXPECT_EQ(TWRC_FAILURE, s.Entry(&app, DG_CONTROL, c.dat, c.msg, nullptr));
    EXPECT_EQ(c.state, s.state());
    TW_STATUS st{};
    s.Entry(&app, DG_CONTROL, DAT_STATUS, MSG_GET, &st);
    EXPECT_EQ(TWCC_BADVALUE, +st.ConditionCode);
  }
  // An open without an origin fails the same way and opens nothing.
  TW_IDENTITY id{};
  // The fixture's own source is still closed at this point. With no origin there is no application
  // to record as the owner, so the open stops before the device is touched.
  EXPECT_EQ(TWRC_FAILURE, ds.Entry(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &id));
  EXPECT_EQ(TWCC_BADVALUE, Status());
  EXPECT_EQ(0, device.Count("open"));
  // A null status pointer answers failure without crashing.
  EXPECT_EQ(TWRC_FAILURE, Call(DG_CONTROL, DAT_STATUS, MSG_GET, nullptr));
  // An event without its MSG is not the source's.
  TW_EVENT ev{nullptr, 0x33};
  // Only the pointer inside the event is null here. That is an ordinary "not mine", while a null
  // event is the bad value of the table's last row.
  EXPECT_EQ(TWRC_NOTDSEVENT, Call(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &ev));
}

// Code 37 is kept and shown to the user as string 117. The other device errors all become 22 and
// stay silent: 5 and even 0 give 22.
TEST_F(DataSourceTest, FailedOpenReportsOperationErrorAndShowsOnlyPrinting) {
  struct Case {
    int deviceError;
    int expectedCode;
    std::vector<int> shown;
  } cases[] = {
      {37, 37, {117}},
      {22, 22, {}},
      {5, 22, {}},
      {0, 22, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deviceError);
    // All rows share the fixture's source and fakes, so the records of the row before are cleared.
    // Reusing the source also shows that a failed open can be repeated.
    messages.shown.clear();
    device.openSucceeds = false;
    device.scanError = c.deviceError;
    device.calls.clear();
    EXPECT_EQ(TWRC_FAILURE, Open());
    EXPECT_EQ(TWCC_OPERATIONERROR, Status());
    EXPECT_EQ(c.expectedCode, ds.context().messageCode());
    EXPECT_EQ(c.shown, messages.shown);
    EXPECT_EQ(kStateLoaded, ds.state());
    EXPECT_EQ(nullptr, ds.context().scanRecord());
    EXPECT_EQ(0u, +ds.appIdentity().Id);
    // The device module gets its close after the failed open.
    EXPECT_EQ((std::vector<std::string>{"open", "close"}), device.calls);
  }
  // After four failures the same source opens normally, so none of them left anything behind that
  // blocks it.
  device.openSucceeds = true;
  EXPECT_EQ(TWRC_SUCCESS, Open());
}

// The message appears with the first triplet, whatever it asks for. Later triplets fail without
// showing it again, and status can still be asked.
TEST_F(DataSourceTest, MissingDeviceModuleRefusesEverythingAfterOneMessage) {
  device.present = false;
  TW_IDENTITY id{};
  EXPECT_EQ(TWRC_FAILURE, Call(DG_CONTROL, DAT_IDENTITY, MSG_GET, &id));
  EXPECT_EQ(std::vector<int>{110}, messages.shown);
  EXPECT_EQ(TWRC_FAILURE, Call(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &id));
  EXPECT_EQ(TWCC_OPERATIONERROR, Status());
  EXPECT_EQ(TWRC_FAILURE, Call(DG_CONTROL, DAT_IDENTITY, MSG_GET, &id));
  EXPECT_EQ(std::vector<int>{110}, messages.shown);  // shown once
  // The source gives up before it tries to open the scanner.
  EXPECT_TRUE(device.calls.empty());
  EXPECT_EQ(kStateLoaded, ds.state());
}

TEST_F(DataSourceTest, CapabilitiesAreNegotiatedOnlyWhileOpen) {
  TW_CAPABILITY cap{ICAP_PIXELTYPE, TWON_DONTCARE16, nullptr};
  EXPECT_EQ(TWRC_FAILURE, Call(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &cap));
  EXPECT_EQ(TWCC_SEQERROR, Status());
  // A refused request must not hand out a container, because the application would not know that
  // it has to free it.
  EXPECT_EQ(nullptr, cap.hContainer);

  GoTo(kStateOpen);
  ASSERT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &cap));
  EXPECT_EQ(TWON_ONEVALUE, +cap.ConType);
  // The container is a global memory block that the application owns after the call, so the test
  // locks, reads, unlocks and frees it.
  const uint8_t* v = static_cast<const uint8_t*>(rig.memory.Lock(reinterpret_cast<MemHandle>(cap.hContainer)));
  ASSERT_NE(nullptr, v);
  // Read byte by byte, low byte first: the item type is in bytes 0 and 1, the value in bytes 2 and
  // 3.
  EXPECT_EQ(TWTY_UINT16, v[0] | (v[1] << 8));
  EXPECT_EQ(TWPT_RGB, v[2] | (v[3] << 8));
  rig.memory.Unlock(reinterpret_cast<MemHandle>(cap.hContainer));
  rig.memory.Free(reinterpret_cast<MemHandle>(cap.hContainer));
  // Successful negotiation leaves the condition code alone.
  EXPECT_EQ(TWCC_SUCCESS, Status());

  TW_CAPABILITY unknown{0x9999, TWON_DONTCARE16, nullptr};
  EXPECT_EQ(TWRC_FAILURE, Call(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &unknown));
  EXPECT_EQ(TWCC_BADCAP, Status());

  ASSERT_EQ(TWRC_SUCCESS, Close());
  cap.hContainer = nullptr;
  EXPECT_EQ(TWRC_FAILURE, Call(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &cap));
  EXPECT_EQ(TWCC_SEQERROR, Status());
  // Neither the refused calls nor the freed container may leave a block allocated.
  EXPECT_EQ(0u, rig.memory.LiveBlocks());
}

TEST_F(DataSourceTest, TransferSetupTriplets) {
  GoTo(kStateOpen);
  TW_SETUPMEMXFER mem{1, 2, 3};
  for (TW_UINT16 msg : {MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT}) {
    // Refilled for each message, so that the answer of the round before cannot pass for a new one.
    mem = {1, 2, 3};
    ASSERT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_SETUPMEMXFER, msg, &mem));
    EXPECT_EQ(65536u, +mem.MinBufSize);
    EXPECT_EQ(131072u, +mem.MaxBufSize);
    EXPECT_EQ(65536u, +mem.Preferred);
  }
  mem = {1, 2, 3};
  // Setting and resetting are accepted but do not write to the structure: the minimum is still the
  // 1 put in above.
  EXPECT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_SETUPMEMXFER, MSG_SET, &mem));
  EXPECT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_SETUPMEMXFER, MSG_RESET, &mem));
  EXPECT_EQ(1u, +mem.MinBufSize);

  TW_UINT32 group = 0;
  for (TW_UINT16 msg : {MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT, MSG_RESET}) {
    group = 0;
    ASSERT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_XFERGROUP, msg, &group));
    // The only group offered for transfers is DG_IMAGE, which is 2.
    EXPECT_EQ(2u, group);
  }
  group = 5;
  // The test shows only that the call succeeds and leaves the caller's value alone, not that the
  // source keeps the 5.
  EXPECT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_XFERGROUP, MSG_SET, &group));
  EXPECT_EQ(5u, group);
}

TEST_F(DataSourceTest, FileTransferKeepsOnlyBmpNames) {
  GoTo(kStateOpen);
  TW_SETUPFILEXFER f{};
  std::strcpy(f.FileName, "C:\\scan\\first.bmp");
  f.Format = TWFF_BMP;
  ASSERT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &f));
  EXPECT_STREQ("C:\\scan\\first.bmp", ds.fileXferName());

  std::strcpy(f.FileName, "C:\\scan\\second.tif");
  f.Format = TWFF_TIFF;
  // The TIFF request is answered with success although its name is dropped; an application learns
  // the name in force by asking for it, as below.
  ASSERT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &f));
  EXPECT_STREQ("C:\\scan\\first.bmp", ds.fileXferName());

  TW_SETUPFILEXFER got;
  // Filled without any zero byte, so the name compares equal only if the source writes its
  // terminator too.
  std::memset(&got, 'x', sizeof got);
  ASSERT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_GET, &got));
  EXPECT_STREQ("C:\\scan\\first.bmp", got.FileName);
  EXPECT_EQ(TWFF_BMP, +got.Format);
  EXPECT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_RESET, &got));

  // A name that fills its whole field without a terminator is cut to 255.
  std::memset(f.FileName, 'a', sizeof f.FileName);
  f.Format = TWFF_BMP;
  ASSERT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &f));
  // The field has 256 bytes, which leaves room for 255 characters and the terminator.
  EXPECT_EQ(255u, std::strlen(ds.fileXferName()));
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// A scanning part that records what the entry routes to it.
class RecordingScanSide : public ScanSide {
 public:
  std::vector<std::string> calls;
  // The message code the next preparation will report; 0 means ready.
  int prepareCode = 0;
  // Must be set before the first preparation, which writes its outcome through this pointer.
  ScanContext* context = nullptr;
  void PrepareScanWithoutUi() override {
    calls.push_back("prepare");
    context->setMessageCode(prepareCode);
  }
  // Fails on purpose with a code that the source would not give for these valid triplets, so that
  // a status of bad value proves the part's own code was passed on.
  TW_UINT16 ImageTriplet(TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF, TW_UINT16* condition) override {
    calls.push_back("image " + std::to_string(dat) + " " + std::to_string(msg));
    *condition = TWCC_BADVALUE;
    return TWRC_FAILURE;
  }
  TW_UINT16 PendingTransfers(TW_UINT16 msg, TW_MEMREF, TW_UINT16*) override {
    calls.push_back("pending " + std::to_string(msg));
    return TWRC_SUCCESS;
  }
  void AbandonImage() override { calls.push_back("abandon"); }
  void ReleasePreview() override { calls.push_back("release preview"); }
  void ShowMessage(int code) override { calls.push_back("message " + std::to_string(code)); }
};

// The same fixture with the recording part attached before the source is opened, so the log covers
// the whole session.
class ScanSideTest : public DataSourceTest {
 protected:
  ScanSideTest() {
    side.context = &ds.context();
    ds.SetScanSide(&side);
  }
  RecordingScanSide side;
};

TEST_F(ScanSideTest, TripletsReachTheScanningPartAndEveryEndAbandonsTheImage) {
  ASSERT_EQ(TWRC_SUCCESS, Open());
  ASSERT_EQ(TWRC_SUCCESS, Enable(false));
  EXPECT_EQ(kStateTransferReady, ds.state());
  const TW_UINT16 dats[] = {DAT_IMAGEINFO, DAT_IMAGELAYOUT, DAT_IMAGEMEMXFER, DAT_IMAGENATIVEXFER,
                            DAT_IMAGEFILEXFER, DAT_PALETTE8, DAT_RGBRESPONSE};
  for (TW_UINT16 dat : dats) {
    EXPECT_EQ(TWRC_FAILURE, Call(DG_IMAGE, dat, MSG_GET, nullptr));
    EXPECT_EQ(TWCC_BADVALUE, Status()) << dat;  // the part's condition code
  }
  TW_PENDINGXFERS pending{};
  EXPECT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &pending));
  EXPECT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending));
  EXPECT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending));
  ASSERT_EQ(TWRC_SUCCESS, Disable());
  ASSERT_EQ(TWRC_SUCCESS, Close());
  // The expected log, built in call order. MSG_GET is 1, so the seven queries appear as "image",
  // the data type and 1.
  std::vector<std::string> want = {"prepare"};
  for (TW_UINT16 dat : dats) want.push_back("image " + std::to_string(dat) + " 1");
  // Asking for the pending count abandons nothing. MSG_ENDXFER (1793) and MSG_RESET (7) abandon
  // the image first and are then passed on; the last two abandons come from the disable and the
  // close, and the preview goes last.
  want.insert(want.end(), {"pending 1", "abandon", "pending 1793", "abandon", "pending 7",
                           "abandon", "abandon", "release preview"});
  EXPECT_EQ(want, side.calls);
}

// A scanning part whose memory transfer takes two strips, and whose native
// and file transfers are done in one call.
class TwoStripScanSide : public RecordingScanSide {
 public:
  int strips = 0;
  TW_UINT16 ImageTriplet(TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data,
                         TW_UINT16* condition) override {
    RecordingScanSide::ImageTriplet(dat, msg, data, condition);
    // Odd calls answer success and even ones done: strip 1 leaves the image under way, strip 2
    // completes it, and strip 3 begins the next image. Refused calls never get here and do not
    // upset the count.
    if (dat == DAT_IMAGEMEMXFER) return ++strips % 2 ? TWRC_SUCCESS : TWRC_XFERDONE;
    if (dat == DAT_IMAGENATIVEXFER || dat == DAT_IMAGEFILEXFER) return TWRC_XFERDONE;
    return TWRC_SUCCESS;
  }
};

// State 7: after TWRC_XFERDONE no transfer starts another image until
// MSG_ENDXFER; in the middle of a memory transfer no native or file
// transfer begins; once a transfer is ready its frame and capabilities
// stay. None of the refused transfer triplets reaches the scanning part.
TEST_F(DataSourceTest, TransfersKeepTheirSequenceUntilTheEndOfTheTransfer) {
  // Local to this test and therefore destroyed before the fixture's source, which is why it is
  // detached in the last line.
  TwoStripScanSide side;
  side.context = &ds.context();
  ds.SetScanSide(&side);
  ASSERT_EQ(TWRC_SUCCESS, Open());
  TW_IMAGELAYOUT layout{};
  EXPECT_EQ(TWRC_SUCCESS, Call(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout));  // state 4
  ASSERT_EQ(TWRC_SUCCESS, Enable(false));
  const TW_UINT16 whole[] = {DAT_IMAGENATIVEXFER, DAT_IMAGEFILEXFER};
  const TW_UINT16 layoutChanges[] = {MSG_SET, MSG_RESET};
  // Checks a refusal in three ways: the return code, the sequence error, and a log that has not
  // grown. The layout only serves as a data pointer that is not null.
  auto refused = [&](TW_UINT16 dat, TW_UINT16 msg, const char* when) {
    const size_t calls = side.calls.size();
    EXPECT_EQ(TWRC_FAILURE, Call(DG_IMAGE, dat, msg, &layout)) << when << " " << dat;
    EXPECT_EQ(TWCC_SEQERROR, Status()) << when << " " << dat;
    EXPECT_EQ(calls, side.calls.size()) << when << ": reached the scanning part";
  };
  for (TW_UINT16 msg : layoutChanges) refused(DAT_IMAGELAYOUT, msg, "ready");
  for (TW_UINT16 msg : layoutChanges) {
    TW_CAPABILITY cap{ICAP_PIXELTYPE, TWON_DONTCARE16, nullptr};
    EXPECT_EQ(TWRC_FAILURE, Call(DG_CONTROL, DAT_CAPABILITY, msg, &cap)) << msg;
    EXPECT_EQ(TWCC_SEQERROR, Status()) << "a capability changed once ready: " << msg;
  }
  TW_IMAGEMEMXFER mx{};
  // The first of two strips, after which the memory transfer is under way.
  ASSERT_EQ(TWRC_SUCCESS, Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &mx));
  for (TW_UINT16 dat : whole) refused(dat, MSG_GET, "under way");
  // Reading the image information stays allowed between strips; only starting another kind of
  // transfer is refused.
  EXPECT_EQ(TWRC_SUCCESS, Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &mx));
  ASSERT_EQ(TWRC_XFERDONE, Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &mx));
  refused(DAT_IMAGEMEMXFER, MSG_GET, "done");
  for (TW_UINT16 dat : whole) refused(dat, MSG_GET, "done");
  for (TW_UINT16 msg : layoutChanges) refused(DAT_IMAGELAYOUT, msg, "done");

  // The end of the transfer, and the next one is ready: each mechanism
  // takes its image once.
  TW_PENDINGXFERS pending{};
  ASSERT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending));
  // The recording part only logs the end of the transfer and announces no further image, so the
  // test makes the next one ready itself.
  ds.TransferReady();
  for (TW_UINT16 dat : whole) {
    TW_HANDLE h = nullptr;
    EXPECT_EQ(TWRC_XFERDONE, Call(DG_IMAGE, dat, MSG_GET, &h)) << dat;
    refused(DAT_IMAGEMEMXFER, MSG_GET, "after a whole image");
    refused(dat, MSG_GET, "after a whole image");
    // A reset also ends the finished transfer, so the next mechanism in the loop can start afresh.
    ASSERT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending));
    ds.TransferReady();
  }
  // This is strip 3, so the disable that follows arrives in the middle of an image.
  EXPECT_EQ(TWRC_SUCCESS, Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &mx));
  ASSERT_EQ(TWRC_SUCCESS, Disable());
  ASSERT_EQ(TWRC_SUCCESS, Close());
  ds.SetScanSide(nullptr);
}

// The preview image goes with the close of a source that was enabled since
// it was opened, while the record still exists; a source never enabled
// frees none.
TEST_F(ScanSideTest, ClosingAfterAnEnableReleasesThePreview) {
  const struct {
    bool enable;
    int releases;
  } cases[] = {{true, 1}, {false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.enable);
    // Both rows use the same source, so the log is emptied to count each row's releases on its
    // own.
    side.calls.clear();
    ASSERT_EQ(TWRC_SUCCESS, Open());
    if (c.enable) {
      ASSERT_EQ(TWRC_SUCCESS, Enable(false));
      ASSERT_EQ(TWRC_SUCCESS, Disable());
    }
    ASSERT_EQ(TWRC_SUCCESS, Close());
    EXPECT_EQ(c.releases, std::count(side.calls.begin(), side.calls.end(), "release preview"));
    // A second close finds nothing left to free.
    ASSERT_EQ(TWRC_SUCCESS, Open());
    ASSERT_EQ(TWRC_SUCCESS, Close());
    // The total has not changed, so having been enabled is remembered for one session only: a
    // reopened source that is closed without an enable releases nothing.
    EXPECT_EQ(c.releases, std::count(side.calls.begin(), side.calls.end(), "release preview"));
  }
}

TEST_F(ScanSideTest, TheSourcesMessagesGoThroughTheScanningPartsRoutine) {
  device.openSucceeds = false;
  device.scanError = 37;
  EXPECT_EQ(TWRC_FAILURE, Open());
  // The scanning part gets the message code 37 itself, not the string id 117 that goes to the
  // message sink when no part is attached.
  EXPECT_EQ(std::vector<std::string>{"message 37"}, side.calls);
  EXPECT_TRUE(messages.shown.empty());
}

// The preparation reports its failure only through the context's message code. The enable must
// read that code before it changes the state or notifies the manager.
TEST_F(ScanSideTest, AFailedPreparationLeavesTheSourceOpenWithoutTransferReady) {
  side.prepareCode = 22;
  ASSERT_EQ(TWRC_SUCCESS, Open());
  EXPECT_EQ(TWRC_FAILURE, Enable(false));
  EXPECT_EQ(TWCC_OPERATIONERROR, Status());
  EXPECT_EQ(kStateOpen, ds.state());
  EXPECT_TRUE(dsm.notes.empty());
}

}  // namespace
}  // namespace qv
