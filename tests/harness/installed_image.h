// Windows tests: the driver set installed into the test prefix from the
// build's install layout (<build>/image, what `cmake --install` gives, and
// <build>/image-standins, the stand-ins for the outside libraries), each file
// into the folder Windows keeps it in: TWAIN_32\... under the Windows folder,
// SYSTEM\... into the system folder, the rest into the Windows folder.
#pragma once

#include <windows.h>

#include <string>

#include "win32_library.h"

namespace qv::test {

// The build folder: the parent of the test program's bin folder.
inline std::string BuildFolder() {
  std::string bin = win32::FolderOfModule(nullptr);
  size_t slash = bin.find_last_of('\\');
  return slash == std::string::npos ? bin : bin.substr(0, slash);
}

// A file of the install layout, by its path there ("SYSTEM\\QVCOMX.DLL").
inline std::string ImageFile(const std::string& relative) {
  return BuildFolder() + "\\image\\" + relative;
}
inline std::string StandinFile(const std::string& relative) {
  return BuildFolder() + "\\image-standins\\" + relative;
}

// Where a path of the layout goes on this machine.
inline std::string InstalledPath(const std::string& relative) {
  const std::string system = "SYSTEM\\";
  if (relative.compare(0, system.size(), system) == 0)
    return win32::SystemFolder() + "\\" + relative.substr(system.size());
  return win32::WindowsFolder() + "\\" + relative;
}

inline std::string ReadWholeFile(const std::string& path) {
  std::string bytes;
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return bytes;
  char buf[65536];
  DWORD n = 0;
  while (ReadFile(f, buf, sizeof buf, &n, nullptr) && n > 0) bytes.append(buf, n);
  CloseHandle(f);
  return bytes;
}

// Copies `source` to `target`. A file that another program of the prefix
// has loaded cannot be replaced; when it already holds the same bytes that
// is as good as a copy.
inline bool CopyInstalling(const std::string& source, const std::string& target) {
  if (CopyFileA(source.c_str(), target.c_str(), FALSE)) return true;
  const std::string want = ReadWholeFile(source);
  return !want.empty() && want == ReadWholeFile(target);
}

// Installs one file of the layout (or of the stand-ins' layout) where it goes.
inline bool InstallFromImage(const std::string& relative) {
  CreateDirectoryA((win32::WindowsFolder() + "\\TWAIN_32").c_str(), nullptr);
  CreateDirectoryA((win32::WindowsFolder() + "\\TWAIN_32\\QVDRVFB").c_str(), nullptr);
  return CopyInstalling(ImageFile(relative), InstalledPath(relative));
}
inline bool InstallStandin(const std::string& relative) {
  CreateDirectoryA((win32::WindowsFolder() + "\\TWAIN_32").c_str(), nullptr);
  CreateDirectoryA((win32::WindowsFolder() + "\\TWAIN_32\\QVDRVFB").c_str(), nullptr);
  return CopyInstalling(StandinFile(relative), InstalledPath(relative));
}

}  // namespace qv::test
