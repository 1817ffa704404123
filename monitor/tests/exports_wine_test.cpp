// QVMONI.EXE exports its window and dialog procedures by their plain names
// and ordinals.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "test_paths.h"

namespace {

using qv::mon::test::ExeFolder;
using qv::mon::test::TempFile;

TEST(MonitorExports, ProceduresByNameAndOrdinal) {
  // With this flag Windows maps the program without loading its imports or running its entry
  // point, yet its exports can still be looked up.
  HMODULE exe = LoadLibraryExA((ExeFolder() + "\\QVMONI.EXE").c_str(), nullptr,
                               DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(exe, nullptr);
  const char* names[] = {"ControlProc", "AboutFunction", "DialogFunction"};
  // The order of the names matters: index i is checked against ordinal i + 1.
  for (int i = 0; i < 3; ++i) {
    FARPROC byName = GetProcAddress(exe, names[i]);
    EXPECT_NE(byName, nullptr) << names[i];
    EXPECT_EQ(byName, GetProcAddress(exe, MAKEINTRESOURCEA(i + 1))) << names[i];
  }
  // The decorated stdcall form of the name must not be exported.
  EXPECT_EQ(GetProcAddress(exe, "ControlProc@16"), nullptr);
  FreeLibrary(exe);
}

}  // namespace
