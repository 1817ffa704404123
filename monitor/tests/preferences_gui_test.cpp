// The Preferences dialog driven with window messages: the history list it
// shows, what OK, Close and Cancel write to the INI file, and the
// accelerators of the main window.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitor_shell.h"
#include "resource.h"

namespace {

// The section of WIN.INI whose "ini" entry leads the monitor to its INI file; the tests point it
// at a temporary file.
const char kWinIniSection[] = "Orvex Scanner Monitor KVT";
const char kLauncherKey[] = "SOFTWARE\\MICROSOFT\\Windows\\CurrentVersion\\App Paths\\Tandrel.exe";
// The launcher expected when the App Paths key does not exist.
const char kFixedLauncher[] = "c:\\Program Files\\ORVEX\\Tandrel\\Tandrel.exe";

// Runs each test on an INI file of its own and without a registered launcher. A test first writes
// the history it needs, then calls Open, acts on the dialog through messages and reads the results
// from the INI file, the list and the monitor.
class Preferences : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    ini_ = std::string(temp) + "qvmoni_prefs.ini";
    DeleteFileA(ini_.c_str());
    WriteProfileStringA(kWinIniSection, "ini", ini_.c_str());
    // Without this a launcher registered on the machine would replace the fixed one that most
    // tests here expect.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kLauncherKey);
    qv::mon::win::InitProcessState(GetModuleHandleA(nullptr), 3);
  }
  void TearDown() override {
    // The dialog goes before the monitor, so that no dialog message is handled once the monitor it
    // works on is gone.
    if (dialog_) DestroyWindow(dialog_);
    qv::mon::win::DestroyMonitor();
    WriteProfileStringA(kWinIniSection, "ini", nullptr);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kLauncherKey);
    DeleteFileA(ini_.c_str());
  }
  // Writes a history entry. It has to be called before Open, because the monitor reads its
  // configuration when it is created.
  void Ini(const char* key, const std::string& value) {
    WritePrivateProfileStringA("History Apps", key, value.c_str(), ini_.c_str());
  }
  std::string IniValue(const char* key) {
    char value[512] = {};
    // The default "(none)" tells a key that was never written from one with an empty value.
    GetPrivateProfileStringA("History Apps", key, "(none)", value, sizeof value, ini_.c_str());
    return value;
  }
  // The monitor object (no scanner configured) and its dialog, modeless so
  // that the test sends the messages itself.
  HWND Open() {
    // A scanner that no port settings describe: the configuration is read
    // in full and the detection finds nothing.
    WritePrivateProfileStringA("ORVEX Scanner Monitor", "Number of Scanners", "1", ini_.c_str());
    WritePrivateProfileStringA("ORVEX Scanner Monitor", "ScannerID 0", "QvMonitorGuiTest",
                               ini_.c_str());
    // The monitor must exist before the dialog, which fills its list from the monitor's history.
    qv::mon::win::CreateMonitor();
    dialog_ = CreateDialogParamA(GetModuleHandleA(nullptr), "QMONDLG", nullptr,
                                 DialogFunction, 0);
    EXPECT_NE(dialog_, nullptr);
    return dialog_;
  }
  std::vector<std::string> ListEntries() {
    HWND list = GetDlgItem(dialog_, IDC_HISTORY);
    std::vector<std::string> out;
    int n = static_cast<int>(SendMessageA(list, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char text[300] = {};
      // CB_GETLBTEXT takes no buffer size, so entries used in these tests have to stay below 300
      // characters.
      SendMessageA(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
      out.push_back(text);
    }
    return out;
  }
  int Selected() {
    // Gives CB_ERR, which is -1, when no entry is selected.
    return static_cast<int>(SendDlgItemMessageA(dialog_, IDC_HISTORY, CB_GETCURSEL, 0, 0));
  }
  void Type(const char* text) { SetDlgItemTextA(dialog_, IDC_HISTORY, text); }
  // SendMessage returns only after the dialog has handled the command, so the INI file can be
  // checked right away.
  void Command(int id) { SendMessageA(dialog_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  std::string Chosen() { return qv::mon::win::Monitor()->App().chosenPath; }

  std::string ini_;
  // Null while no dialog is open; TearDown relies on this.
  HWND dialog_ = nullptr;
};

TEST_F(Preferences, AnEmptyHistoryShowsTheFixedLauncher) {
  Open();
  EXPECT_EQ(ListEntries(), std::vector<std::string>{kFixedLauncher});
  EXPECT_EQ(Selected(), 0);
}

TEST_F(Preferences, TheLauncherComesFromAppPaths) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kLauncherKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const char value[] = "D:\\Launch\\Tandrel.exe";
  // The path is the key's unnamed default value, and the size includes the terminating null, as
  // REG_SZ data requires.
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value);
  RegCloseKey(key);
  Open();
  EXPECT_EQ(ListEntries(), std::vector<std::string>{"D:\\Launch\\Tandrel.exe"});
  EXPECT_EQ(Chosen(), "D:\\Launch\\Tandrel.exe");
}

TEST_F(Preferences, OkWithANewPathPutsItOnTopAndChoosesIt) {
  Open();
  Type("C:\\Apps\\viewer.exe");
  Command(IDOK);
  EXPECT_FALSE(IsWindowVisible(dialog_));
  // The history held only the fixed launcher; the new path takes index 0 and moves it to index 1.
  EXPECT_EQ(IniValue("Number of Apps"), "2");
  EXPECT_EQ(IniValue("Default App Index"), "0");
  EXPECT_EQ(IniValue("App 0"), "C:\\Apps\\viewer.exe");
  EXPECT_EQ(IniValue("App 1"), kFixedLauncher);
  EXPECT_EQ(Chosen(), "C:\\Apps\\viewer.exe");
}

TEST_F(Preferences, ConfirmingAKnownPathInOtherCaseSelectsIt) {
  Ini("Number of Apps", "2");
  Ini("Default App Index", "0");
  Ini("App 0", "C:\\Apps\\one.exe");
  Ini("App 1", "C:\\Apps\\Two.exe");
  Open();
  EXPECT_EQ(ListEntries(), (std::vector<std::string>{"C:\\Apps\\one.exe", "C:\\Apps\\Two.exe"}));
  // Differs from "App 1" only in case, so it must match that entry and not become a third one.
  Type("c:\\apps\\TWO.EXE");
  Command(IDOK);
  EXPECT_EQ(IniValue("Number of Apps"), "2");
  EXPECT_EQ(IniValue("Default App Index"), "1");
  // The stored spelling is kept, and the entry stays at its place: only the default index moves,
  // from 0 to 1.
  EXPECT_EQ(IniValue("App 1"), "C:\\Apps\\Two.exe");
  EXPECT_EQ(Selected(), 1);
  EXPECT_EQ(Chosen(), "C:\\Apps\\Two.exe");
}

TEST_F(Preferences, SystemCloseSavesTheListButNotTheTypedText) {
  Open();
  Type("C:\\Apps\\typed.exe");
  SendMessageA(dialog_, WM_SYSCOMMAND, SC_CLOSE, 0);
  // The saved list is the one shown at opening, with the launcher as its single entry; the typed
  // path is not among them.
  EXPECT_EQ(IniValue("Number of Apps"), "1");
  EXPECT_EQ(IniValue("App 0"), kFixedLauncher);
  EXPECT_EQ(IniValue("Default App Index"), "0");
}

TEST_F(Preferences, CancelWritesNothing) {
  Open();
  Type("C:\\Apps\\typed.exe");
  Command(IDCANCEL);
  // The launcher shown in an empty history exists only in memory until something saves the list,
  // so after Cancel even the count is missing.
  EXPECT_EQ(IniValue("Number of Apps"), "(none)");
  EXPECT_EQ(IniValue("App 0"), "(none)");
}

TEST_F(Preferences, AnEmptyTextChangesNothingOnOk) {
  Ini("Number of Apps", "1");
  Ini("App 0", "C:\\Apps\\one.exe");
  Open();
  // An empty text must neither add an empty entry nor replace the existing one.
  Type("");
  Command(IDOK);
  EXPECT_EQ(IniValue("Number of Apps"), "1");
  EXPECT_EQ(IniValue("App 0"), "C:\\Apps\\one.exe");
}

// The message boxes shown on this thread: their texts, each closed with OK
// as it appears.
std::vector<std::string> g_boxes;
HHOOK g_boxHook = nullptr;

LRESULT CALLBACK CloseBoxes(int code, WPARAM wParam, LPARAM lParam) {
  // HCBT_ACTIVATE comes just before a window is activated, with its handle in wParam.
  if (code == HCBT_ACTIVATE) {
    HWND box = reinterpret_cast<HWND>(wParam);
    char cls[32] = {};
    GetClassNameA(box, cls, sizeof cls);
    // "#32770" is the class of every standard dialog, the Preferences dialog included. The control
    // 0xFFFF, which holds the text of a message box, tells the two apart.
    if (std::string(cls) == "#32770" && GetDlgItem(box, 0xFFFF)) {
      char text[512] = {};
      GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
      g_boxes.push_back(text);
      // Posted, not sent: the box is still being activated here, and its own message loop picks
      // the command up once it runs.
      PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
  }
  return CallNextHookEx(g_boxHook, code, wParam, lParam);
}

// A path the button would not start (relative, or with quotes) is kept as
// chosen, and OK says why nothing will start; a full path shows nothing.
TEST_F(Preferences, OkWithAPathTheButtonCannotStartSaysWhy) {
  const struct {
    const char* path;
    bool refused;
  } cases[] = {
      {"viewer.exe", true},
      {"C:\\Apps\\\"quoted\".exe", true},
      {"C:\\Apps\\viewer.exe", false},
      {"\\\\server\\apps\\viewer.exe", false},
  };
  // A hook on this thread only, so no module handle is needed. Without it the first message box
  // would wait for a user and block the test.
  g_boxHook = SetWindowsHookExA(WH_CBT, CloseBoxes, nullptr, GetCurrentThreadId());
  ASSERT_NE(g_boxHook, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    g_boxes.clear();
    // Each case gets a new monitor and dialog, but the INI file stays, so the paths confirmed in
    // earlier cases are already in the history.
    Open();
    Type(c.path);
    Command(IDOK);
    EXPECT_EQ(Chosen(), c.path);
    // Must be an ASSERT, since the next line reads g_boxes[0].
    ASSERT_EQ(g_boxes.size(), c.refused ? 1u : 0u);
    if (c.refused) EXPECT_EQ(0u, g_boxes[0].find("The scanner's button cannot start this program."));
    DestroyWindow(dialog_);
    // Cleared so that TearDown does not destroy the same window a second time.
    dialog_ = nullptr;
    qv::mon::win::DestroyMonitor();
  }
  UnhookWindowsHookEx(g_boxHook);
}

// Alt with either letter case gives the same command: the table holds the
// virtual key with Alt (the same key for both cases) and the character
// forms.
TEST(MonitorAccelerators, AltWithEitherCaseGivesTheSameCommand) {
  HACCEL table = LoadAcceleratorsA(GetModuleHandleA(nullptr), "IDRACC");
  ASSERT_NE(table, nullptr);
  ACCEL entries[16];
  int n = CopyAcceleratorTableA(table, entries, 16);
  // Looks an entry up by key and by its FVIRTKEY and FALT bits; other flags are masked out. The
  // result is -1 when there is no such entry, which equals none of the expected commands.
  auto command = [&](BYTE virt, WORD key) {
    for (int i = 0; i < n; ++i)
      if ((entries[i].fVirt & (FVIRTKEY | FALT)) == virt && entries[i].key == key)
        return static_cast<int>(entries[i].cmd);
    return -1;
  };
  struct Case {
    char letter;
    int command;
  } cases[] = {{'P', IDM_PREFERENCES}, {'C', IDM_CLOSE}, {'A', IDM_ABOUT}};
  for (const Case& c : cases) {
    // The virtual key code of a letter is its upper-case character, so 'P' serves directly.
    EXPECT_EQ(command(FVIRTKEY | FALT, c.letter), c.command) << c.letter;
    // Setting bit 0x20 gives the lower-case letter, 'P' (0x50) becoming 'p' (0x70), for the entry
    // that matches a character.
    EXPECT_EQ(command(FALT, c.letter | 0x20), c.command) << c.letter;
  }
}

// The main window on a system without a notification area (OS code 3):
// its menus, the answers that keep it minimised, and Close ending the loop.
TEST(MonitorWindow, MenusMinimisingAndClose) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::string ini = std::string(temp) + "qvmoni_window.ini";
  DeleteFileA(ini.c_str());
  WriteProfileStringA(kWinIniSection, "ini", ini.c_str());
  HINSTANCE module = GetModuleHandleA(nullptr);
  // Has to come before the window is created, because creating the window also creates the
  // monitor, as the check on Monitor() below shows.
  qv::mon::win::InitProcessState(module, 3);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = ControlProc;
  wc.hInstance = module;
  wc.lpszClassName = qv::mon::win::kWindowClass;
  RegisterClassA(&wc);
  HWND window = CreateWindowA(wc.lpszClassName, "ORVEX Scanner Monitor",
                              WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0,
                              220, 100, nullptr, nullptr, module, nullptr);
  ASSERT_NE(window, nullptr);
  ASSERT_NE(qv::mon::win::Monitor(), nullptr);
  // The INI file was deleted above, so no scanner is configured and nothing is loaded.
  EXPECT_EQ(qv::mon::win::Monitor()->LoadedCount(), 0);

  HMENU system = GetSystemMenu(window, FALSE);
  // GetMenuState gives -1 for an item that does not exist: Size and Maximize are removed, not just
  // greyed.
  EXPECT_EQ(GetMenuState(system, SC_SIZE, MF_BYCOMMAND), UINT(-1));
  EXPECT_EQ(GetMenuState(system, SC_MAXIMIZE, MF_BYCOMMAND), UINT(-1));
  EXPECT_TRUE(GetMenuState(system, SC_RESTORE, MF_BYCOMMAND) & MF_GRAYED);
  char text[64] = {};
  GetMenuStringA(system, IDM_ABOUT, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "&About ORVEX Scanner Monitor...");

  // Zero to WM_QUERYOPEN refuses to open the minimised window.
  EXPECT_EQ(SendMessageA(window, WM_QUERYOPEN, 0, 0), 0);
  EXPECT_EQ(SendMessageA(window, WM_MOUSEACTIVATE, 0, 0), 1);
  SendMessageA(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(window));
  // Minimising swaps the two items. A missing item would give -1, in which the MF_GRAYED bit is
  // set, so this line also shows that Restore is still in the menu.
  EXPECT_FALSE(GetMenuState(system, SC_RESTORE, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(GetMenuState(system, SC_MINIMIZE, MF_BYCOMMAND) & MF_GRAYED);

  // Close posts WM_DESTROY, whose handling releases the monitor and ends
  // the message loop.
  EXPECT_EQ(SendMessageA(window, WM_COMMAND, IDM_CLOSE, 0), 1);
  MSG msg;
  bool quit = false;
  // WM_DESTROY only waits in the queue after the command, so the messages have to be dispatched
  // here. The limit of ten rounds lets the test fail instead of hanging if WM_QUIT does not come.
  for (int i = 0; i < 10 && !quit; ++i) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) quit = true;
      DispatchMessageA(&msg);
    }
  }
  EXPECT_TRUE(quit);
  EXPECT_EQ(qv::mon::win::Monitor(), nullptr);
  // The posted WM_DESTROY ran the handler but did not remove the window; this call does.
  DestroyWindow(window);
  WriteProfileStringA(kWinIniSection, "ini", nullptr);
  DeleteFileA(ini.c_str());
}

}  // namespace
