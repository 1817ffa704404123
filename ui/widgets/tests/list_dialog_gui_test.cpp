// The "SCANMODE" and "TARGMODE" dialogs run modally from the test and
// driven from inside: a message posted at initialisation runs the test's
// script, which works the controls as the user would and ends the dialog.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "modal_script.h"
#include "win32_list_dialog.h"

namespace qv {
namespace {


// Answers the dialog's questions without showing a message box and keeps the last text for
// checking. The default answer is yes, so a test that wants a refusal must set it first.
struct FakeListHost : ListDialogHost {
  ScanRecord record = {};
  int questions = 0;
  bool answer = true;
  std::string lastQuestion;
  HINSTANCE Module() override { return GetModuleHandleA(nullptr); }
  ScanRecord* Record() override { return &record; }
  HWND MainDialog() override { return nullptr; }
  bool AskYesNo(HWND, const std::string& text) override {
    ++questions;
    lastQuestion = text;
    return answer;
  }
  std::string OutputDeviceName() override { return "Test Printer"; }
  void RenderPreview() override {}
};

using Script = ModalScript<ListDialog>;

// CB_SETCURSEL does not send CBN_SELCHANGE by itself, so the notification is sent by hand; without
// it the dialog would not react to the new item.
void Select(HWND d, int id, int item) {
  SendDlgItemMessageA(d, id, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
  SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(GetDlgItem(d, id)));
}

// Sends the edit notification along with the text, for the same reason as in Select.
void TypeName(HWND d, const char* name) {
  SetDlgItemTextA(d, 530, name);
  SendMessageA(d, WM_COMMAND, MAKEWPARAM(530, CBN_EDITCHANGE),
               reinterpret_cast<LPARAM>(GetDlgItem(d, 530)));
}

void Click(HWND d, int id) { ClickButton(d, id); }

// The buffer starts zeroed, so a missing control gives an empty string, and text beyond 63
// characters is cut.
std::string BoxText(HWND d, int id) {
  char buf[64] = {};
  GetDlgItemTextA(d, id, buf, sizeof buf);
  return buf;
}

class ListDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    // These values matter to the resolution test, which needs 300 and 1200 to be in the list and
    // 720 to be absent from it.
    const uint32_t res[] = {50, 75, 100, 150, 200, 300, 400, 600, 800, 1200, 1600, 2400};
    host_.record.resolutionCount = 12;
    for (int i = 0; i < 12; ++i) host_.record.resolutionList[i] = res[i];
    host_.record.commandLevel = 3;
    Script::dialog() = &dialog_;
  }
  // The script is stored before the modal loop starts, since it runs from a message inside that
  // loop. The tests expect 1 after OK and 0 after Cancel.
  INT_PTR Run(std::function<void(HWND)> script) {
    Script::script() = std::move(script);
    return dialog_.Run(nullptr, Script::Stub);
  }
  FakeListHost host_;
  ListDialogState state_;
  ListDialog dialog_{&state_, &host_};
};

TEST_F(ListDialogTest, NewImageTypeIsAddedUnderItsName) {
  // The last argument is the position of the current entry. The built-in list has six entries, so
  // a new one lands at position 6.
  dialog_.Begin(kListKindImageTypes, BuiltInImageTypes(), 0);
  bool halftoneBefore = true, halftoneAfter = false;
  const INT_PTR r = Run([&](HWND d) {
    // Read before and after the depth changes, to show that box 415 follows the pixel depth while
    // the dialog is open.
    halftoneBefore = IsWindowEnabled(GetDlgItem(d, 415)) != 0;  // colour
    Select(d, 410, kDepthBw);
    halftoneAfter = IsWindowEnabled(GetDlgItem(d, 415)) != 0;
    Select(d, 415, 3);
    // The stored name must have lost its leading blanks and have an underscore for the comma, as
    // checked below.
    TypeName(d, "  My,scan");
    Click(d, IDOK);
  });
  EXPECT_EQ(r, 1);
  EXPECT_FALSE(halftoneBefore);
  EXPECT_TRUE(halftoneAfter);
  ASSERT_EQ(state_.edit.entries().size(), 7u);
  EXPECT_EQ(state_.edit.current(), 6);
  const NamedListRecord& e = state_.edit.entries()[6];
  EXPECT_STREQ(e.name, "My_scan");
  EXPECT_EQ(e.values[kOptPixelDepth], kDepthBw);
  EXPECT_EQ(e.values[kOptHalftone], 3);
  EXPECT_EQ(e.values[kOptBwOption], kBwNone);  // shown "None" for colour, kept
  EXPECT_EQ(e.values[kOptDescreen], 1);        // "Off" for black and white
  EXPECT_EQ(host_.questions, 0);
  EXPECT_EQ(state_.kind, kListKindToneCurves);  // given back at the end
}

TEST_F(ListDialogTest, SavingUnderAnExistingNameAsksOnlyWhenChanged) {
  dialog_.Begin(kListKindImageTypes, BuiltInImageTypes(), 3);  // "Line Art"
  host_.answer = false;
  Run([&](HWND d) {
    // Button 500 saves and leaves the dialog open, so one run can cover both the unchanged and the
    // changed case.
    Click(d, 500);  // unchanged: saved without a question
    EXPECT_EQ(host_.questions, 0);
    Select(d, 425, 0);  // Best instead of Draft
    Click(d, 500);
    EXPECT_EQ(host_.questions, 1);
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(host_.lastQuestion,
            "The Image Type \"Line Art\" already exists,\n do you want to replace it?");
  // The refused save must not have stored the 0 selected in box 425.
  EXPECT_EQ(state_.edit.entries()[3].values[kOptScanMode], 1);  // refused: unchanged
  EXPECT_EQ(state_.edit.entries().size(), 6u);
}

TEST_F(ListDialogTest, CancelGivesBackTheBwOptionFlags) {
  dialog_.Begin(kListKindImageTypes, BuiltInImageTypes(), 4);  // "OCR": text enhancement
  // Cleared after Begin and before the dialog opens, so that false is the value Cancel has to give
  // back. The first check in the script shows that opening the dialog on this entry turns it on.
  state_.textEnhancement = false;
  const INT_PTR r = Run([&](HWND d) {
    EXPECT_TRUE(state_.textEnhancement);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 415)));
    Select(d, 430, kBwAreaSegmentation);
    EXPECT_TRUE(state_.areaSegmentation);
    // Choosing area segmentation also sets the halftone box, to its item 1.
    EXPECT_EQ(SendDlgItemMessageA(d, 415, CB_GETCURSEL, 0, 0), 1);
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(r, 0);
  EXPECT_FALSE(state_.textEnhancement);
  EXPECT_FALSE(state_.areaSegmentation);
}

TEST_F(ListDialogTest, DeletingTheLastEntryMakesTheNewLastCurrent) {
  // Position 5 is the last of the six entries, so after the deletion no entry remains at that
  // position and the current one must step back to 4.
  dialog_.Begin(kListKindImageTypes, BuiltInImageTypes(), 5);
  Run([&](HWND d) {
    Click(d, 510);
    EXPECT_EQ(BoxText(d, 530), "OCR");
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(host_.questions, 1);
  // The deletion stands although the dialog was cancelled.
  EXPECT_EQ(state_.edit.entries().size(), 5u);
  EXPECT_EQ(state_.edit.current(), 4);
}

TEST_F(ListDialogTest, DestinationResolutionsTypedAndExtra) {
  dialog_.Begin(kListKindDestinations, BuiltInDestinations('A'), 4);  // Printer (Photo) 720 / 300
  const INT_PTR r = Run([&](HWND d) {
    // 720 is not a device resolution: an extra item, selected.
    EXPECT_EQ(BoxText(d, 330), "720");
    // The twelve device resolutions and the extra 720.
    EXPECT_EQ(SendDlgItemMessageA(d, 330, CB_GETCOUNT, 0, 0), 13);
    // Index 0 belongs to box 330 and index 1 to box 313. A value outside the list is held here,
    // and 0 means that the box shows a list item.
    EXPECT_EQ(state_.typedResolution[0], 720);
    EXPECT_EQ(BoxText(d, 313), "300");
    EXPECT_EQ(state_.typedResolution[1], 0);
    // 20000 typed into the photo box comes back as the maximum, 1200.
    SetDlgItemTextA(d, 313, "20000");
    // A change of the text only records the number as typed; the limit is applied when the box
    // loses the focus, so that a half-typed number is left alone.
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(313, CBN_EDITCHANGE), 0);
    EXPECT_EQ(state_.typedResolution[1], 20000);
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(313, CBN_KILLFOCUS), 0);
    EXPECT_EQ(BoxText(d, 313), "1200");
    // The corrected 1200 is a list item again, so the typed value is cleared.
    EXPECT_EQ(state_.typedResolution[1], 0);
    TypeName(d, "Poster");
    Click(d, IDOK);
  });
  EXPECT_EQ(r, 1);
  ASSERT_EQ(state_.edit.entries().size(), 7u);
  const NamedListRecord& e = state_.edit.entries()[6];
  EXPECT_STREQ(e.name, "Poster");
  EXPECT_EQ(e.values[0], 2);
  // The resolution outside the list is saved as it was, while the next value is the corrected one
  // and not the 20000 typed.
  EXPECT_EQ(e.values[1], 720);
  EXPECT_EQ(e.values[2], 1200);
  // The new destination takes its text from the host's output device name.
  EXPECT_STREQ(e.text, "Test Printer");
}

}  // namespace
}  // namespace qv
