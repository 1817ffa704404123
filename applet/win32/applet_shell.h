// The applet's Win32 shell: module handle, strings, the port driver loaded
// by full path, and the two dialogs.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "setup_panel.h"

namespace qv::cpl {

HINSTANCE Module();
void SetModule(HINSTANCE module);
std::string LoadText(int id);

// QVCOMX.DLL from the applet's own folder or the system folder, bound by
// name; nullptr when it is not there or lacks one of the entry points.
std::unique_ptr<PortDriver> LoadPortDriver();

int RunSetupDialog(HWND parent);
int RunScreenCalibration(HWND parent);

}  // namespace qv::cpl
