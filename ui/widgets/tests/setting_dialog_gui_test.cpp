// The Settings dialog run modally over a test main window, on settings files
// kept in memory, driven from inside through a message posted at its
// initialisation.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

#include "modal_script.h"
#include "win32_setting_dialog.h"

namespace qv {
namespace {

const char kFolder[] = "C:\\SETTINGS";

// The map is keyed by full path and sorted, so List returns names in ascending order whatever the
// order of writing. ENV0000 therefore comes before ENV0001, which the row numbers in the tests
// build on.
struct MemoryFiles : SettingsFiles {
  std::map<std::string, std::vector<uint8_t>> files;
  bool WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes) override {
    files[path] = bytes;
    return true;
  }
  // A missing file returns false and leaves *bytes as it was. A file longer than maxBytes is cut
  // to its first maxBytes bytes and still counts as a successful read.
  bool Read(const std::string& path, size_t maxBytes, std::vector<uint8_t>* bytes) override {
    auto it = files.find(path);
    if (it == files.end()) return false;
    bytes->assign(it->second.begin(),
                  it->second.begin() + static_cast<std::ptrdiff_t>(std::min(maxBytes, it->second.size())));
    return true;
  }
  bool Exists(const std::string& path) override { return files.count(path) != 0; }
  bool Remove(const std::string& path) override { return files.erase(path) != 0; }
  // Matches on the folder plus a backslash and returns names without the folder:
  // "C:\SETTINGS\ENV0000.set" with suffix ".set" gives "ENV0000.set". A name that consists of the
  // suffix alone is skipped, because it must be longer than the suffix.
  std::vector<std::string> List(const std::string& folder, const std::string& suffix) override {
    std::vector<std::string> out;
    for (const auto& f : files) {
      if (f.first.compare(0, folder.size() + 1, folder + "\\") != 0) continue;
      const std::string name = f.first.substr(folder.size() + 1);
      if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        out.push_back(name);
    }
    return out;
  }
};

struct NoDraw : OwnerDrawHost {
  PreviewGeometry g;
  HINSTANCE Module() override { return GetModuleHandleA(nullptr); }
  PreviewGeometry* Geometry() override { return &g; }
  void SetSizeLocks(bool) override {}
  void RefreshSizeFieldsClean() override {}
  bool GreyImageType() override { return false; }
  HWND ToolsDialog() override { return nullptr; }
  HWND ColorDialog() override { return nullptr; }
};

struct FakeSettingHost : SettingDialogHost {
  HWND main = nullptr;
  FakeProfileStore ini;
  MemoryFiles files;
  MarqueeList marquees;
  PreviewGeometry g;
  ScanRecord record = {};
  NoDraw draw;
  uint8_t global[kSnapshotBytes] = {};
  // The dialog gets pointers to these through the accessors below, so its writes land here and the
  // tests read them after Run.
  int32_t position[2] = {}, batchTotal = 0, batchIndex = 0;
  int applied = 0, rebuilt = 0, refreshed = 0, questions = 0;
  int answer = IDYES;
  int32_t dialogResolution = 300;  // what the dialogs show, captured into snapshots

  HINSTANCE Module() override { return GetModuleHandleA(nullptr); }
  HWND MainDialog() override { return main; }
  ProfileStore* Ini() override { return &ini; }
  SettingsFiles* Files() override { return &files; }
  std::string SettingsFolder() override { return kFolder; }
  MarqueeList* Marquees() override { return &marquees; }
  PreviewGeometry* Geometry() override { return &g; }
  ScanRecord* Record() override { return &record; }
  OwnerDrawHost* OwnerDraw() override { return &draw; }
  uint8_t* GlobalSnapshot() override { return global; }
  // Only the resolution differs from a default snapshot. At 300 dpi a capture cannot be mistaken
  // for the 150 and 600 dpi files that SetUp writes.
  void CaptureSnapshot(uint8_t out[kSnapshotBytes]) override {
    SettingsSnapshot s;
    s.resolution = dialogResolution;
    EncodeSnapshot(s, out);
  }
  void ApplySnapshot(bool) override { ++applied; }
  void PrepareMarquees() override {}
  void RebuildMarquees(const uint8_t*) override { ++rebuilt; }
  bool RestoreMarquees(const std::string&) override { return false; }
  void RefreshMainDialog() override { ++refreshed; }
  // Answers from the answer field without opening a message box, which would wait for a user in
  // the middle of a script. The counter lets a test prove that no question came up.
  int Ask(HWND, const std::string&, UINT) override {
    ++questions;
    return answer;
  }
  // The ampersand is deliberate: a static control takes a single one as a mnemonic prefix, so the
  // dialog has to double it for display.
  std::string ImageTypeName(int32_t) override { return "Black & White Photo"; }
  std::string DestinationName(int32_t) override { return "Fax"; }
  char DecimalSeparator() override { return '.'; }
  void SetDocSource(int32_t) override {}
  int32_t* Position() override { return position; }
  int32_t* BatchTotal() override { return &batchTotal; }
  int32_t* BatchIndex() override { return &batchIndex; }
};

using Script = ModalScript<SettingDialog>;

void Click(HWND d, int id) { ClickButton(d, id); }

// Replaces the whole selection: index -1 with FALSE clears every row first. A list box sends no
// LBN_SELCHANGE when LB_SETSEL changes it from code, so the notification is sent by hand; without
// it the dialog would not learn of the new selection.
void SelectItems(HWND d, std::initializer_list<int> items) {
  SendDlgItemMessageA(d, 701, LB_SETSEL, FALSE, -1);
  for (int i : items) SendDlgItemMessageA(d, 701, LB_SETSEL, TRUE, i);
  SendMessageA(d, WM_COMMAND, MAKEWPARAM(701, LBN_SELCHANGE), 0);
}

// The buffer starts zeroed, so a missing control reads as an empty string. Text beyond 127
// characters is cut.
std::string Text(HWND d, int id) {
  char buf[128] = {};
  GetDlgItemTextA(d, id, buf, sizeof buf);
  return buf;
}

std::string Path(const char* base) { return std::string(kFolder) + "\\" + base + ".set"; }

class SettingDialogTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "QvSettingMain";
    RegisterClassA(&wc);
    main_ = CreateWindowExA(0, "QvSettingMain", "main", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 0,
                            0, 300, 200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  }
  static void TearDownTestSuite() { DestroyWindow(main_); }
  // Googletest builds a new fixture for each test, so the script's dialog pointer has to be set
  // again here; the one from the test before refers to a destroyed object.
  void SetUp() override {
    host_.main = main_;
    Script::dialog() = &dialog_;
    // Two saved settings, at 150 and 600 dpi.
    MarqueeList none;
    uint8_t snap[kSnapshotBytes];
    SettingsSnapshot s;
    s.resolution = 150;
    EncodeSnapshot(s, snap);
    host_.files.files[Path("ENV0000")] = BuildSettingsFile("Alpha", none, snap);
    s.resolution = 600;
    EncodeSnapshot(s, snap);
    host_.files.files[Path("ENV0001")] = BuildSettingsFile("Beta", none, snap);
    MSG msg;
    // The main window outlives the single test, so a command posted to it earlier would still be
    // queued. Draining it keeps the batch test from finding a message it did not cause.
    while (PeekMessageA(&msg, main_, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
    }
  }
  // Blocks until the dialog ends, which is why scripts may capture locals by reference. The script
  // must be stored before the modal loop starts, and each one has to finish with a click that
  // closes the dialog. The result is the dialog's own return value.
  INT_PTR Run(std::function<void(HWND)> script) {
    Script::script() = std::move(script);
    return dialog_.Run(Script::Stub);
  }
  static HWND main_;
  FakeSettingHost host_;
  // Declared after host_, whose address it holds, so it is built later and destroyed first.
  SettingDialog dialog_{&host_};
};

HWND SettingDialogTest::main_ = nullptr;

TEST_F(SettingDialogTest, ListsTheFilesAndLoadsTheSelectedOne) {
  Run([&](HWND d) {
    EXPECT_EQ(SendDlgItemMessageA(d, 701, LB_GETCOUNT, 0, 0), 2);
    // With nothing selected the name field holds this placeholder and the batch button, 724, is
    // disabled.
    EXPECT_EQ(Text(d, 725), "User Defined");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 724)));
    SelectItems(d, {1});
    EXPECT_EQ(Text(d, 725), "Beta");
    EXPECT_EQ(Text(d, 708), "600 ");
    // The doubled ampersand is the escaped form of the name that ImageTypeName returns.
    EXPECT_EQ(Text(d, 706), "Black && White Photo");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 703)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 724)));
    Click(d, IDCANCEL);
  });
  EXPECT_GE(host_.applied, 2);  // the load, and the saved settings at Cancel
  EXPECT_TRUE(host_.files.Exists(std::string(kFolder) + "\\mrqsav.tmp"));
}

TEST_F(SettingDialogTest, SavedEntryTakesTheNextNumberAndGoesAgainOnCancel) {
  Run([&](HWND d) {
    // Leading blanks are dropped and the comma becomes an underscore, giving "New_one". Entries
    // 0000 and 0001 exist, so the new file is ENV0002.
    SetDlgItemTextA(d, 725, "  New,one");
    Click(d, 702);
    EXPECT_EQ(SendDlgItemMessageA(d, 701, LB_GETCOUNT, 0, 0), 3);
    char item[64] = {};
    SendDlgItemMessageA(d, 701, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(item));
    EXPECT_STREQ(item, "New_one");
    EXPECT_TRUE(host_.files.Exists(Path("ENV0002")));
    Click(d, IDCANCEL);
  });
  EXPECT_FALSE(host_.files.Exists(Path("ENV0002")));
  EXPECT_TRUE(host_.files.Exists(Path("ENV0000")));
  EXPECT_EQ(host_.questions, 0);
}

TEST_F(SettingDialogTest, SavingAnExistingNameAsksAndOkDoesNotOverwrite) {
  // Kept for a byte comparison: Beta was stored at 600 dpi, while a fresh capture would hold 300,
  // so an overwrite would show.
  const std::vector<uint8_t> before = host_.files.files[Path("ENV0001")];
  host_.answer = IDNO;
  Run([&](HWND d) {
    SetDlgItemTextA(d, 725, "Beta");
    Click(d, 702);
    EXPECT_EQ(host_.questions, 1);
    Click(d, IDOK);  // the same name: nothing written, no question
  });
  EXPECT_EQ(host_.questions, 1);
  EXPECT_EQ(host_.files.files[Path("ENV0001")], before);
  EXPECT_EQ(dialog_.selection(), 1);  // the last entry
  EXPECT_EQ(host_.refreshed, 1);
}

TEST_F(SettingDialogTest, DeletedEntriesKeepTheirFilesOnCancelAndLoseThemOnOk) {
  Run([&](HWND d) {
    SelectItems(d, {0});
    Click(d, 703);
    EXPECT_EQ(SendDlgItemMessageA(d, 701, LB_GETCOUNT, 0, 0), 1);
    EXPECT_EQ(Text(d, 725), "User Defined");
    Click(d, IDCANCEL);
  });
  EXPECT_TRUE(host_.files.Exists(Path("ENV0000")));
  // The second run uses the same host and dialog. Row 0 is Alpha again, because Cancel left its
  // file in place.
  Run([&](HWND d) {
    SelectItems(d, {0});
    Click(d, 703);
    SetDlgItemTextA(d, 725, "");
    Click(d, IDOK);
  });
  EXPECT_FALSE(host_.files.Exists(Path("ENV0000")));
  EXPECT_TRUE(host_.files.Exists(Path("ENV0001")));
}

// The list records at most 30 deletions for its undo; rows beyond that stay
// in the list box with their entries, so that a row still loads its own file.
TEST_F(SettingDialogTest, RowsTheListCannotDeleteStayPairedWithTheirEntries) {
  MarqueeList none;
  uint8_t snap[kSnapshotBytes] = {};
  // Thirty files, ENV0002 to ENV0031, named S02 to S31. With the two from SetUp the list has 32
  // rows, two more than one deletion can take.
  for (int i = 2; i < 32; ++i) {
    char base[16], name[8];
    snprintf(base, sizeof base, "ENV%04d", i);
    snprintf(name, sizeof name, "S%02d", i);
    host_.files.files[Path(base)] = BuildSettingsFile(name, none, snap);
  }
  Run([&](HWND d) {
    EXPECT_EQ(SendDlgItemMessageA(d, 701, LB_GETCOUNT, 0, 0), 32);
    // Index -1 with TRUE selects all 32 rows. Deletion runs from the bottom up and stops after 30,
    // so rows 0 and 1 survive.
    SendDlgItemMessageA(d, 701, LB_SETSEL, TRUE, -1);
    Click(d, 703);
    // Rows 31 down to 2 went; Alpha and Beta are left, each loading itself.
    EXPECT_EQ(SendDlgItemMessageA(d, 701, LB_GETCOUNT, 0, 0), 2);
    const char* expected[] = {"Alpha", "Beta"};
    // Compares the row's text with the name loaded by selecting it; if rows and entries had
    // shifted against each other, the two would differ.
    for (int row = 0; row < 2; ++row) {
      char item[64] = {};
      SendDlgItemMessageA(d, 701, LB_GETTEXT, row, reinterpret_cast<LPARAM>(item));
      EXPECT_STREQ(item, expected[row]);
      SelectItems(d, {row});
      EXPECT_EQ(Text(d, 725), expected[row]);
    }
    SendDlgItemMessageA(d, 701, LB_SETSEL, FALSE, -1);
    SetDlgItemTextA(d, 725, "");
    Click(d, IDOK);
  });
  EXPECT_TRUE(host_.files.Exists(Path("ENV0000")));
  EXPECT_TRUE(host_.files.Exists(Path("ENV0001")));
  // ENV0002 and ENV0031 are the two ends of the deleted range; the files go only at OK.
  EXPECT_FALSE(host_.files.Exists(Path("ENV0002")));
  EXPECT_FALSE(host_.files.Exists(Path("ENV0031")));
}

TEST_F(SettingDialogTest, BatchScanWritesTheListAndStartsTheMainDialog) {
  // The script clicks neither OK nor Cancel: the batch button itself ends the dialog, with result
  // 1.
  const INT_PTR r = Run([&](HWND d) {
    SelectItems(d, {0, 1});
    Click(d, 724);
  });
  EXPECT_EQ(r, 1);
  EXPECT_EQ(host_.ini.Value("BatchMode", "total"), "2");
  // The entries are numbered from 0 and hold the file's base name, without folder or ".set".
  EXPECT_EQ(host_.ini.Value("BatchMode", "Batch 0"), "ENV0000");
  EXPECT_EQ(host_.ini.Value("BatchMode", "Batch 1"), "ENV0001");
  EXPECT_EQ(host_.batchTotal, 2);
  EXPECT_EQ(host_.batchIndex, 0);
  EXPECT_EQ(host_.record.batchScanRunning, 1);
  MSG msg;
  // PeekMessage returns posted messages only, so this also proves that the start command was
  // posted, not sent. A sent one would have gone straight to DefWindowProcA and left no trace.
  ASSERT_TRUE(PeekMessageA(&msg, main_, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_EQ(LOWORD(msg.wParam), kIdBatchScanStart);
}

}  // namespace
}  // namespace qv
