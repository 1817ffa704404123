/*
 * Builds driver paths by joining strings onto the Windows folder, and tests for files.
 */
#include "driver_folder.h"

#include <windows.h>

namespace qv {

std::string WindowsFolder() {
  char buf[MAX_PATH] = {};
  UINT n = GetWindowsDirectoryA(buf, MAX_PATH);
  // A result of MAX_PATH or more is the size needed, not a length written.
  if (n == 0 || n >= MAX_PATH) return std::string();
  return std::string(buf, n);
}

std::string DriverFolder() { return WindowsFolder() + "\\TWAIN_32\\QVDRVFB"; }

std::string DriverFile(const char* name) { return DriverFolder() + "\\" + name; }

bool FileExists(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace qv
