// QVCOMX.DLL under Wine: its exports, the three settings stores, transfers
// through both parallel stand-ins to the emulated scanner, settings saved
// and read back by another process, the port lock between two processes,
// and bad settings.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dd_interface.h"
#include "win32_library.h"

namespace {

// The stand-ins go into a driver folder of this test's own, so that other
// tests using the real driver folder are not disturbed.
const char kDriverFolder[] = "QVPDTEST";
const char kRegistryKey[] = "Software\\QvPortDriverWineTest";

// The folder of this test program, where the build puts every binary.
std::string ExeFolder() { return qv::win32::FolderOfModule(nullptr); }

std::string DriverFolderPath() {
  return qv::win32::WindowsFolder() + "\\TWAIN_32\\" + kDriverFolder;
}

std::string TempFolder() {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  return dir;
}

// A new temporary file holding `bytes`; its path.
std::string TempFileWith(const char* prefix, const std::string& bytes) {
  char path[MAX_PATH];
  GetTempFileNameA(TempFolder().c_str(), prefix, 0, path);
  HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(f, bytes.data(), DWORD(bytes.size()), &written, nullptr);
  CloseHandle(f);
  return path;
}

// Binds QVCOMX afresh: each load gives a new port manager.
struct Dd {
  HMODULE dll = nullptr;
  qv::DDInitProc Init;
  qv::DDOpenProc Open;
  qv::DDCloseProc Close;
  qv::DDReadProc Read;
  qv::DDWriteProc Write;
  qv::DDGetErrorProc GetError;
  qv::DDGetPortProc GetPort;
  qv::DDSetPortProc SetPort;
  qv::DDIsReadyProc IsReady;
  qv::DDSaveProc Save;
  qv::DDDriverChangedProc DriverChanged;
  qv::DDSelectProc Select;
  qv::DDGetOpsysProc GetOpsys;
  qv::DDGetPortDescripProc GetPortDescrip;
  qv::DDGetDriverProc GetDriver;

  Dd() {
    dll = LoadLibraryA("QVCOMX.DLL");
    if (!dll) return;
    Bind(Init, "DDInit");
    Bind(Open, "DDOpen");
    Bind(Close, "DDClose");
    Bind(Read, "DDRead");
    Bind(Write, "DDWrite");
    Bind(GetError, "DDGetError");
    Bind(GetPort, "DDGetPort");
    Bind(SetPort, "DDSetPort");
    Bind(IsReady, "DDIsReady");
    Bind(Save, "DDSave");
    Bind(DriverChanged, "DDDriverChanged");
    Bind(Select, "DDSelect");
    Bind(GetOpsys, "DDGetOpsys");
    Bind(GetPortDescrip, "DDGetPortDescrip");
    Bind(GetDriver, "DDGetDriver");
  }
  ~Dd() {
    if (dll) FreeLibrary(dll);
  }
  template <typename F>
  void Bind(F& f, const char* name) {
    f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
    if (!f) bound = false;
  }
  bool bound = true;

  // ESC @ and its acknowledgement.
  void ExpectResetAcknowledged() {
    const uint8_t reset[] = {0x1B, 0x40};
    EXPECT_EQ(Write(reset, 2), 0);
    uint8_t ack = 0;
    EXPECT_EQ(Read(&ack, 1), 0);
    EXPECT_EQ(ack, 0x06);
    // Nothing more is pending: a further read fails instead of passing off
    // stale bytes as a reply.
    EXPECT_EQ(Read(&ack, 1), 1);
  }
  std::string Descrip(uint16_t index) {
    char buf[qv::kPortDescriptionSize] = {};
    return GetPortDescrip(index, buf) ? buf : "-";
  }
};

void SetDword(const char* name, DWORD v) {
  HKEY h;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &h, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(h, name, 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), sizeof v);
  RegCloseKey(h);
}

// Raw value data, for values written the way other writers may write them.
void SetRaw(const char* name, DWORD type, const std::string& bytes) {
  HKEY h;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &h, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(h, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                 DWORD(bytes.size()));
  RegCloseKey(h);
}

std::vector<uint8_t> GetRaw(const char* name, DWORD* type) {
  HKEY h;
  std::vector<uint8_t> data(512);
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kRegistryKey, 0, KEY_READ, &h) != ERROR_SUCCESS)
    return {};
  DWORD size = DWORD(data.size());
  if (RegQueryValueExA(h, name, nullptr, type, data.data(), &size) != ERROR_SUCCESS) size = 0;
  RegCloseKey(h);
  data.resize(size);
  return data;
}

// The stand-ins sit in the driver folder; the registry key starts empty.
class PortDriver : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    CreateDirectoryA((qv::win32::WindowsFolder() + "\\TWAIN_32").c_str(), nullptr);
    CreateDirectoryA(DriverFolderPath().c_str(), nullptr);
    for (const char* lib : {"QVBID32.DLL", "QVSCANIO.DLL"}) {
      CopyFileA((ExeFolder() + "\\" + lib).c_str(), (DriverFolderPath() + "\\" + lib).c_str(),
                FALSE);
    }
  }
  static void TearDownTestSuite() {
    for (const char* lib : {"QVBID32.DLL", "QVSCANIO.DLL"})
      DeleteFileA((DriverFolderPath() + "\\" + lib).c_str());
    RemoveDirectoryA(DriverFolderPath().c_str());
  }
  void SetUp() override {
    RegDeleteKeyA(HKEY_CURRENT_USER, kRegistryKey);
    SetEnvironmentVariableA("QV_EMULATOR_CONFIG", nullptr);
  }
  void TearDown() override { RegDeleteKeyA(HKEY_CURRENT_USER, kRegistryKey); }
  void InitFromRegistry(Dd& dd, const char* folder = kDriverFolder) {
    dd.Init(HKEY_CURRENT_USER, kRegistryKey, "", 1, folder, 0);
  }
};

// Runs qvcomx_probe and returns its exit code.
DWORD RunProbe(const char* command) {
  std::string line = "\"" + ExeFolder() + "\\qvcomx_probe.exe\" " + command + " " +
                     kRegistryKey + " " + kDriverFolder;
  std::vector<char> buf(line.begin(), line.end());
  buf.push_back(0);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(nullptr, buf.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi))
    return 1000;
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 1001;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code;
}

TEST_F(PortDriver, ExportsByNameAndOrdinal) {
  Dd dd;
  ASSERT_NE(dd.dll, nullptr);
  ASSERT_TRUE(dd.bound);
  const std::pair<const char*, int> exports[] = {
      {"DDOpen", 2},       {"DDClose", 3},         {"DDRead", 4},       {"DDWrite", 5},
      {"DDGetError", 6},   {"DDGetPort", 7},       {"DDSetPort", 8},    {"DDIsReady", 9},
      {"DDSave", 11},      {"DDDriverChanged", 12}, {"DDSelect", 13},   {"DDGetOpsys", 14},
      {"DDGetPortDescrip", 15}, {"DDGetDevice", 16}, {"DDGetDriver", 17}, {"DDInit", 18},
      {"DDExit", 19}};
  for (const auto& e : exports) {
    FARPROC byName = GetProcAddress(dd.dll, e.first);
    EXPECT_NE(byName, nullptr) << e.first;
    EXPECT_EQ(byName, GetProcAddress(dd.dll, MAKEINTRESOURCEA(e.second))) << e.first;
  }
  EXPECT_EQ(GetProcAddress(dd.dll, MAKEINTRESOURCEA(10)), nullptr);
}

TEST_F(PortDriver, RegistrySettingsThroughScanIo) {
  SetDword("DriverType", 4);
  // Stored without its terminating zero, as some writers store texts.
  SetRaw("DriverID", REG_SZ, "2");
  SetRaw("PortDscp", REG_SZ, "QvPdRegistryLPT2");
  Dd dd;
  InitFromRegistry(dd);
  EXPECT_EQ(dd.GetOpsys(), qv::kOsWin2000);  // Wine reports an NT platform, 5 or later
  EXPECT_EQ(dd.GetDriver(), 4);
  EXPECT_EQ(dd.GetPort(), 2);
  EXPECT_EQ(dd.Descrip(0), "LPT0");
  ASSERT_EQ(dd.Open(0), 0);
  dd.ExpectResetAcknowledged();
  EXPECT_EQ(dd.Close(0), 0);
}

TEST_F(PortDriver, WinIniSettingsThroughBidi) {
  const char section[] = "QvPortDriverWineTest";
  WriteProfileStringA(section, "DriverType", "1");
  WriteProfileStringA(section, "DriverID", "1");
  Dd dd;
  dd.Init(nullptr, "win.ini", section, 1, kDriverFolder, 0);
  WriteProfileStringA(section, nullptr, nullptr);
  EXPECT_EQ(dd.GetDriver(), 1);
  EXPECT_EQ(dd.GetPort(), 1);
  EXPECT_EQ(dd.Descrip(1), "Port 378");
  ASSERT_EQ(dd.Open(0), 0);
  dd.ExpectResetAcknowledged();
  dd.Close(0);
}

TEST_F(PortDriver, PrivateIniSettingsThroughScanIoWithProbe) {
  const std::string file =
      TempFileWith("qvp", "[Port]\r\nDriverType=4\r\nDriverID=0\r\nPortDscp=QvPdIniLPT0\r\n");
  const char* ini = file.c_str();
  {
    Dd dd;
    dd.Init(nullptr, ini, "Port", 1, kDriverFolder, 0);
    EXPECT_EQ(dd.GetDriver(), 4);
    EXPECT_EQ(dd.GetPort(), 0);  // automatic
    ASSERT_EQ(dd.Open(0), 0);
    dd.ExpectResetAcknowledged();
    dd.Close(0);
    // DDSave into the same file keeps the automatic choice.
    dd.Save();
  }
  EXPECT_EQ(GetPrivateProfileIntA("Port", "DriverType", -1, ini), 4u);
  char id[8] = {};
  GetPrivateProfileStringA("Port", "DriverID", "", id, sizeof id, ini);
  EXPECT_STREQ(id, "0");
  DeleteFileA(ini);
}

TEST_F(PortDriver, SavedChoiceIsReadByAnotherProcess) {
  {
    Dd dd;
    InitFromRegistry(dd);  // empty key: Still Image, no device chosen
    EXPECT_EQ(dd.GetDriver(), 0);
    dd.DriverChanged();
    dd.Select(4, 0);
    dd.SetPort(3, "QvPdSavedLPT3");
    dd.Save();
  }
  DWORD type = 0;
  std::vector<uint8_t> driverType = GetRaw("DriverType", &type);
  EXPECT_EQ(type, DWORD(REG_DWORD));
  EXPECT_EQ(driverType, (std::vector<uint8_t>{4, 0, 0, 0}));
  std::vector<uint8_t> id = GetRaw("DriverID", &type);
  EXPECT_EQ(type, DWORD(REG_SZ));
  EXPECT_EQ(id, (std::vector<uint8_t>{'3', 0}));
  // The lock was not in use at DDInit (type 0), so no PortDscp is written.
  EXPECT_TRUE(GetRaw("PortDscp", &type).empty());
  EXPECT_EQ(RunProbe("settings"), 4u * 10 + 3);
  EXPECT_EQ(RunProbe("open"), 0u);
}

TEST_F(PortDriver, SecondProcessWaitsForThePortLock) {
  SetDword("DriverType", 4);
  SetRaw("DriverID", REG_SZ, std::string("1\0", 2));
  SetRaw("PortDscp", REG_SZ, std::string("QvPdLockLPT1\0", 13));
  Dd dd;
  InitFromRegistry(dd);
  ASSERT_EQ(dd.Open(0), 0);
  EXPECT_EQ(dd.Open(0), 0);  // open already: no wait on its own lock
  // Saving while this process holds the port writes at once, without a
  // wait on its own lock or a message box.
  dd.SetPort(1, "QvPdLockLPT1");
  dd.Save();
  DWORD type = 0;
  EXPECT_EQ(GetRaw("PortDscp", &type), std::vector<uint8_t>(std::begin("QvPdLockLPT1"),
                                                            std::end("QvPdLockLPT1")));
  // The other process waits out the full 20 seconds, then gives up.
  EXPECT_EQ(RunProbe("open"), 30u);
  dd.Close(0);
  EXPECT_EQ(RunProbe("open"), 0u);
  // And while the other process is gone, this one can take the port again.
  EXPECT_EQ(dd.Open(0), 0);
  dd.Close(0);
}

TEST_F(PortDriver, BadRegistrySettings) {
  struct Case {
    const char* name;
    DWORD typeKind;  // 0: no DriverType value
    std::string typeData;
    std::string driverId;
    std::string portDscp;
    int expectedDriver;
    int expectedPort;
    int expectedOpen;
  } cases[] = {
      // Type 0 on this system is Still Image, with no device chosen: 7.
      {"missing key", 0, "", "", "", 0, 0, 7},
      {"DriverType 7", REG_DWORD, std::string("\x07\0\0\0", 4), "1", "x", 2, 0, 17},
      {"DriverType -1", REG_DWORD, std::string("\xFF\xFF\xFF\xFF", 4), "1", "x", 2, 0, 17},
      {"DriverType as long text", REG_SZ, "four four four", "1", "x", 0, 0, 7},
      {"DriverID out of range", REG_DWORD, std::string("\x01\0\0\0", 4), "9", "x", 1, 0, 0},
      {"over-long texts", REG_DWORD, std::string("\x04\0\0\0", 4), std::string(300, '3'),
       std::string(600, 'p'), 4, 3, 0},
  };
  for (const Case& c : cases) {
    RegDeleteKeyA(HKEY_CURRENT_USER, kRegistryKey);
    if (c.typeKind) SetRaw("DriverType", c.typeKind, c.typeData);
    if (!c.driverId.empty()) SetRaw("DriverID", REG_SZ, c.driverId);
    if (!c.portDscp.empty()) SetRaw("PortDscp", REG_BINARY, c.portDscp);
    Dd dd;
    InitFromRegistry(dd);
    EXPECT_EQ(dd.GetDriver(), c.expectedDriver) << c.name;
    EXPECT_EQ(dd.GetPort(), c.expectedPort) << c.name;
    EXPECT_EQ(dd.Open(0), c.expectedOpen) << c.name;
    dd.Close(0);
  }
}

TEST_F(PortDriver, MissingOrCorruptIniFile) {
  const std::string ini = TempFileWith("qvc", "\x01\xFF[Port\nDriverType=\xFE\xFE\n=\n[[[\n");
  for (const std::string& file : {ini, TempFolder() + "qv_no_such_file.ini"}) {
    Dd dd;
    dd.Init(nullptr, file.c_str(), "Port", 1, kDriverFolder, 0);
    EXPECT_EQ(dd.GetDriver(), 0) << file;
    // Still Image on this system, with no device chosen.
    EXPECT_EQ(dd.Open(0), 7) << file;
    uint8_t b = 0;
    EXPECT_EQ(dd.Read(&b, 1), 4) << file;
    EXPECT_EQ(dd.GetError(), 4) << file;
  }
  DeleteFileA(ini.c_str());
}

TEST_F(PortDriver, MissingTransportLibraryGivesCode2) {
  for (DWORD type : {1, 4}) {
    SetDword("DriverType", type);
    Dd dd;
    InitFromRegistry(dd, "QVPDNOLIB");
    EXPECT_EQ(dd.Open(0), 2) << type;
    uint8_t b = 0;
    EXPECT_EQ(dd.Write(&b, 1), 2) << type;
    dd.Close(0);
  }
}

TEST_F(PortDriver, EmulatorConfigurationReachesTheScanIoOpen) {
  const std::string cfg = TempFileWith("qve", "printing=1\n");
  const std::string missing = TempFolder() + "qv_no_such_config.txt";
  // A printing scanner keeps the port busy (37); a configuration that
  // cannot be read leaves no scanner on any port (38).
  const std::pair<const char*, int> cases[] = {{cfg.c_str(), 37}, {missing.c_str(), 38}};
  SetDword("DriverType", 4);
  for (const auto& c : cases) {
    SetEnvironmentVariableA("QV_EMULATOR_CONFIG", c.first);
    Dd dd;
    InitFromRegistry(dd);
    EXPECT_EQ(dd.Open(0), c.second) << c.first;
  }
  SetEnvironmentVariableA("QV_EMULATOR_CONFIG", nullptr);
  DeleteFileA(cfg.c_str());
}

}  // namespace
