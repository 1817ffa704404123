/*
 * Carries out the port driver's platform services as thin calls to Win32: loading libraries, named
 * semaphores as port locks, completion events, Sleep and the system version. System handles travel
 * through the interfaces as opaque Handle values and are cast back at each call. A library, lock
 * or event that can't be had comes back as a zero handle, since these Win32 calls return null on
 * failure. Whoever obtained a handle gives it back through the matching Free or Close.
 */
#include "win32_platform.h"

#include <windows.h>

namespace qv {

namespace {

// The system functions return the length without the zero on success, but the size they need when
// the buffer is too small, so a result not below the buffer size is a failure and gives an empty
// string. Trailing separators go so that callers can append one: "C:\" becomes "C:".
std::string FolderFrom(UINT (WINAPI* get)(LPSTR, UINT)) {
  char buf[MAX_PATH + 1];
  UINT n = get(buf, sizeof buf);
  if (n == 0 || n >= sizeof buf) return std::string();
  std::string s(buf, n);
  while (!s.empty() && (s.back() == '\\' || s.back() == '/')) s.pop_back();
  return s;
}

}  // namespace

LibraryLoader::Handle Win32LibraryLoader::Load(const std::string& path) {
  // With a full path, the library's own folder is searched for what it
  // depends on, instead of the current folder.
  return reinterpret_cast<Handle>(
      LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}

void* Win32LibraryLoader::Symbol(Handle library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(library), name));
}

void Win32LibraryLoader::Free(Handle library) {
  FreeLibrary(reinterpret_cast<HMODULE>(library));
}

std::string Win32LibraryLoader::WindowsFolder() { return FolderFrom(GetWindowsDirectoryA); }
std::string Win32LibraryLoader::SystemFolder() { return FolderFrom(GetSystemDirectoryA); }

bool Win32LibraryLoader::FileExists(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

PortLocks::Handle Win32PortLocks::OpenExisting(const std::string& name) {
  return reinterpret_cast<Handle>(OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, TRUE, name.c_str()));
}

CompletionEvents::Handle Win32CompletionEvents::Create() {
  // Auto-reset, initially unset and without a name: a successful Wait uses up the signal, so the
  // same event can serve the next request.
  return reinterpret_cast<Handle>(CreateEventA(nullptr, FALSE, FALSE, nullptr));
}

void Win32CompletionEvents::Wait(Handle event) {
  WaitForSingleObject(reinterpret_cast<HANDLE>(event), INFINITE);
}

void Win32CompletionEvents::Close(Handle event) { CloseHandle(reinterpret_cast<HANDLE>(event)); }

PortLocks::Handle Win32PortLocks::CreateOrOpen(const std::string& name) {
  // A count of 1 with a maximum of 1 lets one holder in at a time. If the semaphore already
  // exists, the initial count is ignored, so opening it doesn't free a lock that another process
  // holds.
  return reinterpret_cast<Handle>(CreateSemaphoreA(nullptr, 1, 1, name.c_str()));
}

PortLocks::WaitResult Win32PortLocks::Wait(Handle lock, uint32_t milliseconds) {
  switch (WaitForSingleObject(reinterpret_cast<HANDLE>(lock), milliseconds)) {
    case WAIT_OBJECT_0: return kObtained;
    case WAIT_TIMEOUT: return kTimedOut;
    default: return kFailed;
  }
}

void Win32PortLocks::Release(Handle lock) {
  // Only for a lock obtained through Wait: a semaphore has no owner, so a stray release would let
  // a second process in beside the present holder.
  ReleaseSemaphore(reinterpret_cast<HANDLE>(lock), 1, nullptr);
}

void Win32PortLocks::Close(Handle lock) { CloseHandle(reinterpret_cast<HANDLE>(lock)); }

// The leading colons reach the Win32 function; without them the method would call itself.
void Win32Clock::Sleep(uint32_t milliseconds) { ::Sleep(milliseconds); }

OsVersion Win32OsVersion::Query() {
  OSVERSIONINFOA info = {};
  // Five DWORDs and a text of 128 bytes: 20 + 128 = 148. The system checks the size field to tell
  // which record it was given.
  static_assert(sizeof info == 148, "the standard version record");
  info.dwOSVersionInfoSize = sizeof info;
  OsVersion v;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  // From Windows 8.1 on, this reports 6.2 to a program whose manifest doesn't name the newer
  // system.
  if (!GetVersionExA(&info)) return v;
#pragma GCC diagnostic pop
  v.known = true;
  v.platform = info.dwPlatformId;
  v.major = info.dwMajorVersion;
  v.minor = info.dwMinorVersion;
  return v;
}

}  // namespace qv
