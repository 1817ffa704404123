// QVMONI.EXE's entry: the window class, the minimised main window and the
// message loop with the accelerators.
#include <windows.h>

#include "launch.h"
#include "monitor_shell.h"
#include "resource.h"

namespace {

// A failed query is passed on as ok = false with the zeroed version numbers, so the choice of a
// code for it lies with OsCodeFrom.
int QueryOsCode() {
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;  // the 148-byte record
  bool ok = GetVersionExA(&version) != FALSE;
  return qv::mon::OsCodeFrom(ok, version.dwPlatformId, version.dwMajorVersion,
                             version.dwMinorVersion);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  char title[128];
  if (LoadStringA(instance, IDS_TITLE, title, sizeof title) <= 0) return 0;
  // Must come before CreateWindowA, which sends WM_CREATE before it returns: that handler already
  // loads its menu texts from this module and starts the monitor.
  qv::mon::win::InitProcessState(instance, QueryOsCode());

  WNDCLASSA wc = {};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = ControlProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(instance, "QVSCAN");
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszMenuName = "MENU";
  wc.lpszClassName = qv::mon::win::kWindowClass;
  if (!RegisterClassA(&wc)) return 0;
  HWND window = CreateWindowA(qv::mon::win::kWindowClass, title,
                              WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX |
                                  WS_MINIMIZE,
                              CW_USEDEFAULT, CW_USEDEFAULT, 220, 100, nullptr, nullptr, instance,
                              nullptr);
  if (!window) return 0;
  ShowWindow(window, showCommand);
  UpdateWindow(window);
  // Sent through ControlProc whatever showCommand asked for, so that the notification icon is
  // added and the window hidden where the OS code calls for it.
  SendMessageA(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);

  HACCEL accelerators = LoadAcceleratorsA(instance, "IDRACC");
  MSG message;
  // GetMessageA gives 0 for WM_QUIT and -1 for an error; testing for more than 0 ends the loop on
  // both.
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (!TranslateAcceleratorA(window, accelerators, &message)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  return 0;
}
