// Windows only: folders and libraries by full path, shared by the shells
// that bind one of our DLLs by name. Header-only, so that every DLL keeps
// its own copy and gains no runtime dependency.
#pragma once

#include <windows.h>

#include <string>

namespace qv::win32 {

// The folder of a loaded module's file (nullptr: the program), without
// the trailing separator; empty when the path does not fit.
inline std::string FolderOfModule(HMODULE module) {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(module, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return std::string();
  std::string s(path, n);
  size_t slash = s.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : s.substr(0, slash);
}

inline std::string WindowsFolder() {
  char path[MAX_PATH];
  UINT n = GetWindowsDirectoryA(path, MAX_PATH);
  return n == 0 || n >= MAX_PATH ? std::string() : std::string(path, n);
}

inline std::string SystemFolder() {
  char path[MAX_PATH];
  UINT n = GetSystemDirectoryA(path, MAX_PATH);
  return n == 0 || n >= MAX_PATH ? std::string() : std::string(path, n);
}

// A library by full path only: a bare name would let the loader's search
// order pick up a file of that name from the current or application folder.
// The altered search path resolves the library's own imports from its folder.
inline HMODULE LoadByFullPath(const std::string& path) {
  if (path.empty() || GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return nullptr;
  return LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// An export as a typed function pointer; nullptr when the library lacks it.
template <typename T>
T BindProc(HMODULE library, const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

// The module whose image holds `address`, from the allocation base of the
// address's memory region (a module is mapped as one allocation); every
// Win32 system reports it through VirtualQuery. Only for addresses known to
// lie in a module: any other gives its own region's base.
inline HMODULE ModuleByRegion(const void* address) {
  MEMORY_BASIC_INFORMATION region;
  if (VirtualQuery(address, &region, sizeof region) != sizeof region) return nullptr;
  return static_cast<HMODULE>(region.AllocationBase);
}

// The module that holds `address`: GetModuleHandleExA, which exists from
// Windows XP on, is looked up when it is wanted; without it, ModuleByRegion.
inline HMODULE ModuleContaining(const void* address) {
  typedef BOOL(WINAPI * GetModuleHandleExProc)(DWORD, LPCSTR, HMODULE*);
  const DWORD kFromAddress = 0x4;        // GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS
  const DWORD kUnchangedRefcount = 0x2;  // GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT
  auto getModuleHandleEx =
      BindProc<GetModuleHandleExProc>(GetModuleHandleA("KERNEL32.DLL"), "GetModuleHandleExA");
  if (getModuleHandleEx == nullptr) return ModuleByRegion(address);
  HMODULE module = nullptr;
  if (!getModuleHandleEx(kFromAddress | kUnchangedRefcount, static_cast<LPCSTR>(address), &module))
    return nullptr;
  return module;
}

}  // namespace qv::win32
