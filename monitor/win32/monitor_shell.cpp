/*
 * Runs the main window and its two dialogs around one shared process state. InitProcessState has
 * to come first; creating the window then builds the menus and the ScannerMonitor, whose Start
 * gives the first timer. Each tick is handed to the monitor, and the request it returns sets the
 * next one. Preferences reads the history from the INI file when it opens; OK and the system
 * menu's Close write it back and make the monitor load its configuration again. Teardown stops the
 * timers, shuts the monitor down, removes the icon and ends the message loop.
 */
#include "monitor_shell.h"

#include <commdlg.h>
#include <shellapi.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "launch.h"
#include "monitor_config.h"
#include "resource.h"
#include "win32_adapters.h"

namespace qv::mon::win {

const char kWindowClass[] = "ScannerMonitorKVT";

namespace {

// The monitor is built on ini, apps, loader and clock. Members are destroyed in reverse order, so
// it must stay declared after them to go first.
struct ProcessState {
  HINSTANCE module = nullptr;
  HWND main = nullptr;
  HMENU popup = nullptr;
  HICON icon = nullptr;
  int osCode = 3;
  std::string iniPath;
  std::unique_ptr<ProfileIni> ini;
  Win32AppInfo apps;
  PortDriverLoader loader;
  SleepClock clock;
  std::unique_ptr<ScannerMonitor> monitor;
  HWND preferences = nullptr;  // the open Preferences dialog
  History history;             // what its list shows
};

// The state is built at the first call, so it does not depend on the order in which globals are
// initialised.
ProcessState& State() {
  static ProcessState state;
  return state;
}

// A missing string gives an empty text, and one longer than 255 characters is cut to fit the
// buffer.
std::string LoadText(UINT id) {
  char text[256];
  int n = LoadStringA(State().module, id, text, sizeof text);
  return std::string(text, n > 0 ? n : 0);
}

// Codes 1, 2 and 4 hide the window behind a notification icon. With the others, among them 0 and
// the initial 3, it is minimised in the ordinary way.
bool NotificationIconSystem() {
  int code = State().osCode;
  return code == 1 || code == 2 || code == 4;
}

NOTIFYICONDATAA NotifyData(HWND window) {
  NOTIFYICONDATAA data = {};
  // The first version of the record: up to the end of its 64-character tip.
  data.cbSize = offsetof(NOTIFYICONDATAA, szTip) + 64;
  data.hWnd = window;
  // The window and this number together identify the icon, so NIM_DELETE must use the same pair as
  // NIM_ADD.
  data.uID = 0;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kNotifyMessage;
  data.hIcon = State().icon;
  // The limit of 64 includes the terminating zero: at most 63 characters of the title are copied.
  lstrcpynA(data.szTip, LoadText(IDS_TITLE).c_str(), 64);
  return data;
}

void ShowAbout(HWND owner) {
  DialogBoxParamA(State().module, "About", owner, AboutFunction, 0);
}

void SetTimerRequest(HWND window, const TimerRequest& next) {
  SetTimer(window, next.id, next.ms, nullptr);
}

void OnCreate(HWND window) {
  ProcessState& s = State();
  // Marks the window as live: ControlProc runs the teardown only while this handle matches.
  s.main = window;
  // FALSE gives the window its own copy of the system menu, so the changes below touch no other
  // window.
  HMENU system = GetSystemMenu(window, FALSE);
  DeleteMenu(system, SC_SIZE, MF_BYCOMMAND);
  DeleteMenu(system, SC_MAXIMIZE, MF_BYCOMMAND);
  AppendMenuA(system, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(system, MF_STRING, IDM_ABOUT, LoadText(IDS_ABOUT).c_str());
  EnableMenuItem(system, SC_RESTORE, MF_BYCOMMAND | MF_GRAYED);
  s.popup = CreatePopupMenu();
  AppendMenuA(s.popup, MF_STRING, IDM_PREFERENCES, LoadText(IDS_PREFERENCES).c_str());
  AppendMenuA(s.popup, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(s.popup, MF_STRING, IDM_CLOSE, LoadText(IDS_CLOSE).c_str());
  AppendMenuA(s.popup, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(s.popup, MF_STRING, IDM_ABOUT, LoadText(IDS_ABOUT).c_str());
  if (s.icon) SetClassLongPtrA(window, GCLP_HICON, reinterpret_cast<LONG_PTR>(s.icon));
  // Comes last because CreateMonitor already runs the monitor's Start, which may need the state
  // set above.
  SetTimerRequest(window, CreateMonitor());
}

void OnTimer(HWND window, UINT_PTR id) {
  // Win32 timers repeat. Killing this one makes each tick single, so a slow pass is not followed
  // by a second tick of the same request, and the monitor is free to choose another id and
  // interval.
  KillTimer(window, id);
  ScannerMonitor* monitor = State().monitor.get();
  TimerRequest next = monitor ? monitor->OnTimer(static_cast<int>(id))
                              : TimerRequest{kSearchTimer, 5000};
  SetTimerRequest(window, next);
}

void OnDestroy(HWND window) {
  ProcessState& s = State();
  // PresentCount needs the monitor, so this test has to stand before DestroyMonitor.
  if (s.monitor && s.monitor->PresentCount() > 0) KillTimer(window, kPollTimer);
  KillTimer(window, kSearchTimer);
  if (s.popup) DestroyMenu(s.popup);
  s.popup = nullptr;
  DestroyMonitor();
  NOTIFYICONDATAA data = NotifyData(window);
  Shell_NotifyIconA(NIM_DELETE, &data);
  PostQuitMessage(0);
}

LRESULT OnSysCommand(HWND window, WPARAM wParam, LPARAM lParam) {
  HMENU system = GetSystemMenu(window, FALSE);
  // Windows uses the low four bits of a system command for itself, so they are masked off before
  // the comparison.
  switch (wParam & 0xFFF0) {
    case SC_MINIMIZE:
      if (NotificationIconSystem()) {
        NOTIFYICONDATAA data = NotifyData(window);
        Shell_NotifyIconA(NIM_ADD, &data);
        ShowWindow(window, SW_HIDE);
      } else {
        EnableMenuItem(system, SC_RESTORE, MF_BYCOMMAND | MF_ENABLED);
        EnableMenuItem(system, SC_MINIMIZE, MF_BYCOMMAND | MF_GRAYED);
        ShowWindow(window, SW_MINIMIZE);
      }
      return 0;
    case SC_CLOSE:
      SendMessageA(window, WM_DESTROY, 0, 0);
      return 0;
    case SC_RESTORE:
      EnableMenuItem(system, SC_RESTORE, MF_BYCOMMAND | MF_GRAYED);
      EnableMenuItem(system, SC_MINIMIZE, MF_BYCOMMAND | MF_ENABLED);
      ShowWindow(window, SW_SHOWNORMAL);
      // With OS code 0 there is no popup menu to click, so restoring the window opens Preferences;
      // OnCommand minimises the window again when the dialog ends.
      if (State().osCode == 0) SendMessageA(window, WM_COMMAND, IDM_PREFERENCES, 0);
      return 0;
    default:
      // Compares the unmasked value: IDM_ABOUT is 100, or 0x64, which the mask above would turn
      // into 0x60.
      if (wParam == IDM_ABOUT) {
        ShowAbout(window);
        return 0;
      }
      return DefWindowProcA(window, WM_SYSCOMMAND, wParam, lParam);
  }
}

void OnCommand(HWND window, WPARAM wParam) {
  switch (LOWORD(wParam)) {
    case IDM_ABOUT: ShowAbout(window); break;
    // Posted, not sent, so that the menu command is finished before the teardown begins.
    case IDM_CLOSE: PostMessageA(window, WM_DESTROY, 0, 0); break;
    case IDM_PREFERENCES:
      // The dialog's own message loop still delivers timer messages to the main window. Polling is
      // therefore stopped while the user edits the choice, and starts again at one second
      // afterwards.
      KillTimer(window, kPollTimer);
      ShowPreferences(window);
      SetTimer(window, kPollTimer, 1000, nullptr);
      if (State().osCode == 0) ShowWindow(window, SW_MINIMIZE);
      break;
  }
}

// The Preferences dialog's list and the history behind it.
void ShowHistory(HWND dialog) {
  const History& h = State().history;
  HWND list = GetDlgItem(dialog, IDC_HISTORY);
  // Without the reset, a second call, as on OK, would list the entries twice.
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  for (const std::string& entry : h.entries)
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
  SendMessageA(list, CB_SETCURSEL, h.selected, 0);
}

void SaveHistory() {
  ProcessState& s = State();
  if (s.ini) WriteHistory(*s.ini, s.history);
}

void Reconfigure() {
  if (State().monitor) State().monitor->LoadConfiguration();
}

// The order matters: the choice goes into the history and then into the INI file before the
// monitor loads its configuration, so the monitor does not work from the previous choice. The
// dialog ends with IDOK even when the path is refused.
void OnPreferencesOk(HWND dialog) {
  char text[256] = {};
  GetDlgItemTextA(dialog, IDC_HISTORY, text, sizeof text);
  SelectInHistory(&State().history, text);
  ShowHistory(dialog);
  SaveHistory();
  Reconfigure();
  // A path the button would refuse to start is kept as chosen, but the
  // user learns now why nothing will start.
  if (text[0] != 0 && !LaunchablePath(text))
    MessageBoxA(dialog, LoadText(IDS_PATH_REFUSED).c_str(), LoadText(IDS_TITLE).c_str(),
                MB_OK | MB_ICONEXCLAMATION);
  EndDialog(dialog, IDOK);
}

void OnBrowse(HWND dialog) {
  std::string title = LoadText(IDS_BROWSE_TITLE);
  std::string filter = LoadText(IDS_BROWSE_FILTER);
  // The file dialog wants its filter as zero-terminated strings closed by an empty one.
  // "Programs|*.exe" becomes "Programs" and "*.exe"; the zero pushed below and the one c_str()
  // adds then end the list.
  for (char& c : filter)
    if (c == '|') c = 0;
  filter.push_back(0);
  std::string folder = SystemFolder();
  char file[256] = {};
  char fileTitle[256] = {};
  // The record holds bare pointers into the locals above, so these must live until
  // GetOpenFileNameA returns.
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = dialog;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrFileTitle = fileTitle;
  ofn.nMaxFileTitle = sizeof fileTitle;
  ofn.lpstrInitialDir = folder.c_str();
  ofn.lpstrTitle = title.c_str();
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  // The chosen file only fills the field. Nothing is stored until OK, and cancelling leaves the
  // field as it was.
  if (GetOpenFileNameA(&ofn)) SetDlgItemTextA(dialog, IDC_HISTORY, file);
}

// FALSE lets the dialog manager carry out the minimise or restore itself, so only the menu items
// are switched here. Close is handled completely and answers TRUE.
INT_PTR OnPreferencesSysCommand(HWND dialog, WPARAM wParam) {
  HMENU system = GetSystemMenu(dialog, FALSE);
  switch (wParam & 0xFFF0) {
    case SC_MINIMIZE:
      EnableMenuItem(system, SC_RESTORE, MF_BYCOMMAND | MF_ENABLED);
      EnableMenuItem(system, SC_MINIMIZE, MF_BYCOMMAND | MF_GRAYED);
      return FALSE;
    case SC_RESTORE:
      EnableMenuItem(system, SC_RESTORE, MF_BYCOMMAND | MF_GRAYED);
      EnableMenuItem(system, SC_MINIMIZE, MF_BYCOMMAND | MF_ENABLED);
      return FALSE;
    case SC_CLOSE:
      SaveHistory();
      EndDialog(dialog, IDCANCEL);
      Reconfigure();
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace

void InitProcessState(HINSTANCE module, int osCode) {
  State().module = module;
  State().osCode = osCode;
  State().icon = LoadIconA(module, "QVSCAN");
}

int OsCode() { return State().osCode; }
ScannerMonitor* Monitor() { return State().monitor.get(); }
const std::string& IniPath() { return State().iniPath; }

TimerRequest CreateMonitor() {
  ProcessState& s = State();
  // A path that does not fit is not cut short into the name of another
  // file: the default is used instead.
  const char kDefaultIni[] = "c:\\windows\\qvmoni.ini";
  char path[MAX_PATH] = {};
  DWORD n = GetProfileStringA("Orvex Scanner Monitor KVT", "ini", kDefaultIni, path, sizeof path);
  // When the value is cut, GetProfileStringA returns the buffer size less one, here 259, and 259 +
  // 1 >= 260 selects the default. The longest path accepted thus has 258 characters.
  s.iniPath = n + 1 >= sizeof path ? kDefaultIni : path;
  s.ini.reset(new ProfileIni(s.iniPath));
  // The callback looks the monitor up when it is called instead of capturing it, so a call made
  // while the first monitor is still being constructed starts nothing.
  s.monitor.reset(new ScannerMonitor(*s.ini, s.apps, s.loader, s.clock, [](int scanner) {
    if (State().monitor) StartApplication(*State().monitor, scanner);
  }));
  // Start runs only after the pointer is stored, so an application launch during it finds the
  // monitor.
  return s.monitor->Start();
}

// May be called again without harm: a second call finds no monitor. The INI store stays, so the
// history can still be written.
void DestroyMonitor() {
  ProcessState& s = State();
  if (!s.monitor) return;
  s.monitor->Shutdown();
  s.monitor.reset();
}

void ShowPreferences(HWND owner) {
  ProcessState& s = State();
  DialogBoxParamA(s.module, "QMONDLG", owner, DialogFunction, 0);
  if (owner) SetWindowPos(owner, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

}  // namespace qv::mon::win

using namespace qv::mon::win;

extern "C" LRESULT CALLBACK ControlProc(HWND window, UINT message, WPARAM wParam,
                                        LPARAM lParam) {
  switch (message) {
    case WM_CREATE: OnCreate(window); return 0;
    case WM_TIMER: OnTimer(window, wParam); return 0;
    case WM_COMMAND: OnCommand(window, wParam); return 1;
    case WM_SYSCOMMAND: return OnSysCommand(window, wParam, lParam);
    case kNotifyMessage:
      // For this version of the icon record, lParam carries the mouse message itself.
      if (lParam == WM_LBUTTONUP || lParam == WM_RBUTTONUP) {
        POINT at;
        GetCursorPos(&at);
        // Without the foreground, the popup menu would stay open when the user clicks elsewhere.
        SetForegroundWindow(window);
        TrackPopupMenu(State().popup, TPM_RIGHTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, window,
                       nullptr);
      }
      return 1;
    case WM_DESTROY:
    case WM_CLOSE:
      // Both paths end here once: a second message finds nothing to undo.
      if (State().main == window) {
        OnDestroy(window);
        State().main = nullptr;
      }
      return 1;
    // Zero refuses to open the minimised window, which keeps it an icon.
    case WM_QUERYOPEN: return 0;
    case WM_MOUSEACTIVATE: return 1;
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

extern "C" INT_PTR CALLBACK AboutFunction(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND:
      // IDCANCEL also arrives for the Esc key and the close box, so both end the dialog.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

extern "C" INT_PTR CALLBACK DialogFunction(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  ProcessState& s = State();
  switch (message) {
    case WM_INITDIALOG: {
      s.preferences = dialog;
      HMENU system = GetSystemMenu(dialog, FALSE);
      DeleteMenu(system, SC_SIZE, MF_BYCOMMAND);
      DeleteMenu(system, SC_MAXIMIZE, MF_BYCOMMAND);
      if (s.icon) SetClassLongPtrA(dialog, GCLP_HICON, reinterpret_cast<LONG_PTR>(s.icon));
      // Read afresh at each opening, so changes dropped by Cancel do not come back.
      if (s.ini) {
        s.history = ReadHistory(*s.ini, s.apps);
      } else {
        s.history = qv::mon::History();
      }
      ShowHistory(dialog);
      SetFocus(dialog);
      return FALSE;  // the focus was set here
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: OnPreferencesOk(dialog); return TRUE;
        // Ends without saving or reloading, unlike SC_CLOSE in OnPreferencesSysCommand.
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        case IDC_BROWSE: OnBrowse(dialog); return TRUE;
        default: return FALSE;
      }
    case WM_SYSCOMMAND: return OnPreferencesSysCommand(dialog, wParam);
    case WM_DESTROY:
      if (s.preferences == dialog) s.preferences = nullptr;
      return FALSE;
    default: return FALSE;
  }
}
