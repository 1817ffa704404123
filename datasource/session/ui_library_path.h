// Where the user-interface library QVUIDL lies: the Windows folder, the
// driver folder named by QVSRCE.INI [QVTWAINds] "Qvtwain" and the file name.
#pragma once

#include <string>

#include "ini_store.h"

namespace qv {

std::string UiLibraryPath(const std::string& windowsFolder, IniStore& ini);

// The five entry points of QVUIDL, bound by name.
extern const char* const kUiLibraryEntryNames[5];

}  // namespace qv
