// The monitor's windows: the main window procedure, the About and
// Preferences dialog procedures (exported by name), and the process state
// they share.
#pragma once

#include <windows.h>

#include <string>

#include "scanner_monitor.h"

extern "C" {
LRESULT CALLBACK ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK AboutFunction(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DialogFunction(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
}

namespace qv::mon::win {

constexpr UINT kNotifyMessage = 41001;
extern const char kWindowClass[];  // "ScannerMonitorKVT"

// The module whose resources the windows use, and the OS code.
void InitProcessState(HINSTANCE module, int osCode);
int OsCode();
// The INI path from win.ini, the ScannerMonitor with its configuration and
// binding, and the detection pass; gives the first timer. Called by the
// main window's creation.
TimerRequest CreateMonitor();
void DestroyMonitor();
ScannerMonitor* Monitor();
const std::string& IniPath();

// Runs the Preferences dialog modally over `owner`.
void ShowPreferences(HWND owner);

}  // namespace qv::mon::win
