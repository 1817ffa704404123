// Paths the Windows tests of the monitor share: the folder of the test
// program (where the build puts QVMONI.EXE and the marker program) and
// files in the temporary folder.
#pragma once

#include <windows.h>

#include <string>

namespace qv::mon::test {

inline std::string ExeFolder() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s(path, n);
  return s.substr(0, s.find_last_of("\\/"));
}

inline std::string TempFile(const char* name) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  return std::string(temp) + name;
}

}  // namespace qv::mon::test
