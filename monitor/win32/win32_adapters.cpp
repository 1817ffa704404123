/*
 * Connects the monitor core to Windows: INI values, the port driver library, file versions, the
 * launcher's registry value and the start of the chosen application. PortDriverLoader tries the
 * module's folder, then the system folder, and hands out a driver object only when its seven entry
 * points were found. StartApplication turns the monitor's settings and a scanner record into a
 * command line and a process, and for a compatible application posts the keys afterwards. Lookups
 * that fail answer with an empty string, false or null.
 */
#include "win32_adapters.h"

#include <vector>

#include "launch.h"
#include "win32_library.h"

namespace qv::mon::win {

namespace {

const char kLauncherKey[] = "SOFTWARE\\MICROSOFT\\Windows\\CurrentVersion\\App Paths\\Tandrel.exe";
constexpr DWORD kIdleWaitMs = 20000;

template <typename T>
T Bind(HMODULE library, const char* name) {
  return win32::BindProc<T>(library, name);
}

// Owns the library handle: the entry points are valid only as long as this object lives. The
// forwarding calls do not test their pointers, so Complete() must have answered true before one is
// used.
class LoadedPortDriver final : public DdApi {
 public:
  explicit LoadedPortDriver(HMODULE library) : library_(library) {
    init_ = Bind<DDInitProc>(library, "DDInit");
    exit_ = Bind<DDExitProc>(library, "DDExit");
    open_ = Bind<DDOpenProc>(library, "DDOpen");
    close_ = Bind<DDCloseProc>(library, "DDClose");
    read_ = Bind<DDReadProc>(library, "DDRead");
    write_ = Bind<DDWriteProc>(library, "DDWrite");
    error_ = Bind<DDGetErrorProc>(library, "DDGetError");
  }
  // Unloads without calling DDExit; Exit() is left to the holder of the object.
  ~LoadedPortDriver() override { FreeLibrary(library_); }
  bool Complete() const { return init_ && exit_ && open_ && close_ && read_ && write_ && error_; }

  int Init(RegistryRoot root, const char* key, const char* section, int useLock,
           const char* driverFolder, int openMode) override {
    return init_(root, key, section, useLock, driverFolder, openMode);
  }
  void Exit() override { exit_(); }
  int Open(int mode) override { return open_(mode); }
  int Close(int flag) override { return close_(flag); }
  int Read(void* buffer, uint32_t n) override { return read_(buffer, n); }
  int Write(const void* buffer, uint32_t n) override { return write_(buffer, n); }
  int GetError() override { return error_(); }

 private:
  HMODULE library_;
  DDInitProc init_;
  DDExitProc exit_;
  DDOpenProc open_;
  DDCloseProc close_;
  DDReadProc read_;
  DDWriteProc write_;
  DDGetErrorProc error_;
};

}  // namespace

std::string ModuleFolder() { return win32::FolderOfModule(nullptr); }

std::string SystemFolder() { return win32::SystemFolder(); }

int ProfileIni::GetInt(const std::string& section, const std::string& key, int def) {
  // The API returns an unsigned number: a default of -1 comes back as 0xFFFFFFFF, and the cast
  // makes it -1 again.
  return static_cast<int>(GetPrivateProfileIntA(section.c_str(), key.c_str(), def, path_.c_str()));
}

std::string ProfileIni::GetString(const std::string& section, const std::string& key,
                                  const std::string& def) {
  // Longer than any field the core keeps; the core cuts values to size.
  std::vector<char> buffer(1024);
  DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), def.c_str(), buffer.data(),
                                     static_cast<DWORD>(buffer.size()), path_.c_str());
  return std::string(buffer.data(), n < buffer.size() ? n : buffer.size() - 1);
}

void ProfileIni::WriteString(const std::string& section, const std::string& key,
                             const std::string& value) {
  // A null value would delete the key. c_str() is never null, so an empty value is written as an
  // empty entry.
  WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), path_.c_str());
}

std::unique_ptr<DdApi> PortDriverLoader::Load() {
  const std::string folders[] = {ModuleFolder(), SystemFolder()};
  for (const std::string& folder : folders) {
    // An empty folder would give "\QVCOMX.DLL", a path in the root of the current drive.
    if (folder.empty()) continue;
    HMODULE library = win32::LoadByFullPath(folder + "\\QVCOMX.DLL");
    if (!library) continue;
    // Ownership passes at once, so a library that lacks an entry point is unloaded at the end of
    // this pass and the next folder gets its turn.
    std::unique_ptr<LoadedPortDriver> dd(new LoadedPortDriver(library));
    if (dd->Complete()) return dd;
  }
  return nullptr;
}

// False means that no version resource could be read. True with an empty text means that there is
// one, but without a translation or a FileVersion string.
bool Win32AppInfo::FileVersion(const std::string& path, std::string* text) {
  text->clear();
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
  if (size == 0) return false;
  std::vector<char> info(size);
  if (!GetFileVersionInfoA(path.c_str(), 0, size, info.data())) return false;
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(info.data(), "\\VarFileInfo\\Translation", &value, &length) ||
      length < 4)
    return true;
  const WORD* translation = static_cast<const WORD*>(value);
  char query[64];
  // The table's first pair names the language and the code page: 0x0409 and 0x04E4 give
  // "\StringFileInfo\040904E4\FileVersion". That is 36 characters, well within the 64 of the
  // buffer.
  wsprintfA(query, "\\StringFileInfo\\%04X%04X\\FileVersion", translation[0], translation[1]);
  if (VerQueryValueA(info.data(), query, &value, &length) && length > 0) {
    // The length counts characters; the string need not end inside it.
    const char* s = static_cast<const char*>(value);
    size_t n = 0;
    while (n < length && s[n] != 0) ++n;
    text->assign(s, n);
  }
  return true;
}

std::string Win32AppInfo::LauncherPath() {
  // Read access is all the lookup needs; it creates nothing.
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kLauncherKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return std::string();
  char value[256];
  DWORD type = 0, size = sizeof value;
  // The null name asks for the key's default value. One longer than 256 bytes makes the query
  // fail, so the caller gets an empty path instead of a cut one.
  LONG result = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value),
                                 &size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::string();
  // A stored string need not carry its terminating zero.
  size_t n = 0;
  while (n < size && value[n] != 0) ++n;
  return std::string(value, n);
}

void PostKeySequence(const AppSettings& app) {
  // Looks for a top-level window by its whole title, whatever its class or process. If there is
  // none, the keys are dropped.
  HWND target = FindWindowA(nullptr, app.windowTitle.c_str());
  if (!target) return;
  for (const KeyMessage& m : KeySequenceMessages(app.keySequence))
    PostMessageA(target, m.message, m.wParam, static_cast<LPARAM>(m.lParam));
}

void StartApplication(const ScannerMonitor& monitor, int scanner) {
  const AppSettings& app = monitor.App();
  const ScannerRecord& record = monitor.Scanner(scanner);
  std::string line =
      AppLaunchCommandLine(app.chosenPath, app.aware, record.productName, record.sourceName);
  if (line.empty()) {
    // The Preferences dialog told the user when the path was chosen.
    OutputDebugStringA(("ORVEX Scanner Monitor: not started, not a full path without quotes: " +
                        app.chosenPath + "\n").c_str());
    return;
  }
  // CreateProcessA takes the command line as a writable buffer, so the string is copied and given
  // its terminating zero.
  std::vector<char> commandLine(line.begin(), line.end());
  commandLine.push_back(0);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_FORCEONFEEDBACK;
  PROCESS_INFORMATION process = {};
  // The program is named separately from the command line, so spaces in its path cannot make
  // Windows look for a shorter name.
  if (!CreateProcessA(app.chosenPath.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                      CREATE_NEW_CONSOLE | NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup,
                      &process))
    return;
  // Keys posted before the program reads input could be lost. The wait holds the caller for up to
  // 20 seconds; a timeout or a failure is not 0, and no keys are posted then.
  if (app.compatible && WaitForInputIdle(process.hProcess, kIdleWaitMs) == 0)
    PostKeySequence(app);
  // Closing the handles does not end the program; it only releases this process's hold on it.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

}  // namespace qv::mon::win
