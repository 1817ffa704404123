// QVDEVM.DLL under Wine: exports by name and ordinal, and an open without a
// port driver beside it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "pm_interface.h"
#include "scan_error.h"
#include "win32_library.h"

namespace {

// The folder of this test program, where the build puts every binary.
std::string ExeFolder() { return qv::win32::FolderOfModule(nullptr); }

template <typename T>
T Bind(HMODULE m, const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

typedef int(WINAPI* OpenProc)(qv::ScanRecord*);
typedef void(WINAPI* CloseProc)();
typedef int(WINAPI* ErrorProc)();

TEST(QvdevmDll, ExportsByNameAndOrdinal) {
  HMODULE m = LoadLibraryA((ExeFolder() + "\\QVDEVM.DLL").c_str());
  ASSERT_NE(m, nullptr);
  const struct { const char* name; int ordinal; } exports[] = {
      {"PMAbortScan", 2},        {"PMAcquireImage", 3},    {"PMCloseScanner", 4},
      {"PMEject", 5},            {"PMEnableOption", 6},    {"PMFeed", 7},
      {"PMGetOptionStatus", 8},  {"PMGetScanError", 9},    {"PMGetScanPaperSize", 10},
      {"PMGetScannerName", 11},  {"PMInitAcquire", 12},    {"PMOpenScanner", 13},
      {"PMReset", 14},           {"PMSetFocus", 15},
  };
  for (const auto& e : exports) {
    SCOPED_TRACE(e.name);
    FARPROC byName = GetProcAddress(m, e.name);
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName, GetProcAddress(m, MAKEINTRESOURCEA(e.ordinal)));
  }
  FreeLibrary(m);
}

// QVDEVM finds its folder (and the port driver there) from an address of
// its own: through GetModuleHandleExA where the system has it, through the
// region's allocation base on Windows 95, 98, NT 4 and 2000. Both give the
// DLL's handle for an address inside it; GetModuleHandleExA (Wine has it)
// gives nothing for an address outside any module.
TEST(QvdevmDll, ModuleOfAnAddressInsideIt) {
  HMODULE m = LoadLibraryA((ExeFolder() + "\\QVDEVM.DLL").c_str());
  ASSERT_NE(m, nullptr);
  const void* inside = reinterpret_cast<const void*>(GetProcAddress(m, "PMReset"));
  ASSERT_NE(inside, nullptr);
  EXPECT_EQ(qv::win32::ModuleByRegion(inside), m);
  EXPECT_EQ(qv::win32::ModuleContaining(inside), m);
  EXPECT_EQ(qv::win32::FolderOfModule(qv::win32::ModuleByRegion(inside)), ExeFolder());
  void* heap = HeapAlloc(GetProcessHeap(), 0, 64);
  EXPECT_EQ(qv::win32::ModuleContaining(heap), nullptr);
  HeapFree(GetProcessHeap(), 0, heap);
  FreeLibrary(m);
}

// A copy of the module alone in a folder finds no port driver: the open
// fails with "port library not loaded", and close is safe afterwards.
TEST(QvdevmDll, OpenWithoutPortDriverFailsCleanly) {
  char temp[MAX_PATH];
  ASSERT_NE(GetTempPathA(MAX_PATH, temp), 0u);
  std::string folder = std::string(temp) + "qvdevm_alone";
  CreateDirectoryA(folder.c_str(), nullptr);
  std::string copy = folder + "\\QVDEVM.DLL";
  ASSERT_TRUE(CopyFileA((ExeFolder() + "\\QVDEVM.DLL").c_str(), copy.c_str(), FALSE));
  // Nothing of that name may be picked up from the folders searched by name.
  SetCurrentDirectoryA(folder.c_str());
  HMODULE m = LoadLibraryA(copy.c_str());
  ASSERT_NE(m, nullptr);
  auto open = Bind<OpenProc>(m, "PMOpenScanner");
  auto close = Bind<CloseProc>(m, "PMCloseScanner");
  auto error = Bind<ErrorProc>(m, "PMGetScanError");
  auto record = std::make_unique<qv::ScanRecord>();
  std::memset(record.get(), 0, sizeof(qv::ScanRecord));
  EXPECT_EQ(open(record.get()), FALSE);
  EXPECT_EQ(error(), qv::kErrPortLibrary);
  close();
  close();
  EXPECT_EQ(record->commandLevel, 0);
  FreeLibrary(m);
  DeleteFileA(copy.c_str());
  RemoveDirectoryA(folder.c_str());
}

}  // namespace
