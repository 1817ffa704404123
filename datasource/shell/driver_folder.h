// Paths of the installed driver set: the driver folder under the Windows
// folder and the files the data source looks for there.
#pragma once

#include <string>

namespace qv {

std::string WindowsFolder();
// The Windows folder followed by "\TWAIN_32\QVDRVFB".
std::string DriverFolder();
// DriverFolder() followed by "\" and name.
std::string DriverFile(const char* name);
bool FileExists(const std::string& path);

}  // namespace qv
