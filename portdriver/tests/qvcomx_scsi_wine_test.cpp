// QVCOMX under Wine over the SCSI and Still Image stand-ins: ESC @ and its
// ACK through Still Image (Wine's own version, Windows 2000 class, and a
// process told it runs on Windows 98) and through ASPI (a process told it
// runs on Windows 95), and the multi-device calls by name and ordinal.
// The stand-ins replace Wine's STI.DLL and WNASPI32.DLL in the system folder
// for the length of the test; WINEDLLOVERRIDES makes this test's processes
// load them instead of Wine's built-in ones, and the originals are put back.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dd_interface.h"
#include "multi_device.h"
#include "win32_library.h"

namespace {

const char kRegistryKey[] = "Software\\QvPortDriverScsiWineTest";
const char kProbe[] = "qvcomx_scsi_probe.exe";
const char* const kStandIns[] = {"STI.DLL", "WNASPI32.DLL"};

// The folder of this test program, where the build puts every binary.
std::string ExeFolder() { return qv::win32::FolderOfModule(nullptr); }

void SetValue(HKEY root, const char* key, const char* name, DWORD type, const void* data,
              DWORD size) {
  HKEY h;
  ASSERT_EQ(RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(h, name, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(h);
}
void SetText(HKEY root, const char* key, const char* name, const std::string& text) {
  SetValue(root, key, name, REG_SZ, text.c_str(), DWORD(text.size() + 1));
}
void SetDword(const char* name, DWORD v) {
  SetValue(HKEY_CURRENT_USER, kRegistryKey, name, REG_DWORD, &v, sizeof v);
}

std::string VersionKey() { return std::string("Software\\Wine\\AppDefaults\\") + kProbe; }

// Runs the probe with Wine told to report `version` to it; its exit code.
DWORD RunProbe(const char* version, const char* command) {
  SetText(HKEY_CURRENT_USER, VersionKey().c_str(), "Version", version);
  std::string line = "\"" + ExeFolder() + "\\" + kProbe + "\" " + command + " " + kRegistryKey;
  std::vector<char> buf(line.begin(), line.end());
  buf.push_back(0);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  DWORD code = 1000;
  if (CreateProcessA(nullptr, buf.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                     &pi)) {
    WaitForSingleObject(pi.hProcess, INFINITE);
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  RegDeleteKeyA(HKEY_CURRENT_USER, VersionKey().c_str());
  return code;
}

struct Dd {
  HMODULE dll = LoadLibraryA("QVCOMX.DLL");
  ~Dd() {
    if (dll) FreeLibrary(dll);
  }
  template <typename F>
  F Get(const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
  }
};

class ScsiPortDriver : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (const char* lib : kStandIns) {
      std::string target = qv::win32::SystemFolder() + "\\" + lib;
      // Wine's own file is kept aside and put back afterwards.
      MoveFileExA(target.c_str(), (target + ".qvkeep").c_str(), MOVEFILE_REPLACE_EXISTING);
      CopyFileA((ExeFolder() + "\\" + lib).c_str(), target.c_str(), FALSE);
    }
  }
  static void TearDownTestSuite() {
    for (const char* lib : kStandIns) {
      std::string target = qv::win32::SystemFolder() + "\\" + lib;
      if (!DeleteFileA(target.c_str()))
        std::printf("cannot remove %s: %lu\n", target.c_str(), GetLastError());
      if (!MoveFileExA((target + ".qvkeep").c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING))
        std::printf("cannot restore %s: %lu\n", target.c_str(), GetLastError());
    }
  }
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
  static void Clear() {
    RegDeleteKeyA(HKEY_CURRENT_USER, kRegistryKey);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kRegistryKey);
  }
};

TEST_F(ScsiPortDriver, MultiDeviceExportsByNameAndOrdinal) {
  Dd dd;
  ASSERT_NE(dd.dll, nullptr);
  const std::pair<const char*, int> exports[] = {
      {"DDMultiInit", 20}, {"DDMultiExit", 21}, {"DDMultiOpen", 22}, {"DDMultiClose", 23}};
  for (const auto& e : exports) {
    FARPROC byName = GetProcAddress(dd.dll, e.first);
    EXPECT_NE(byName, nullptr) << e.first;
    EXPECT_EQ(byName, GetProcAddress(dd.dll, MAKEINTRESOURCEA(e.second))) << e.first;
  }
  // On this system (Windows 2000 class) no device can be mapped.
  auto init = dd.Get<qv::DDMultiInitProc>("DDMultiInit");
  auto open = dd.Get<qv::DDMultiOpenProc>("DDMultiOpen");
  auto exitMulti = dd.Get<qv::DDMultiExitProc>("DDMultiExit");
  SetDword("DriverType", 0);
  SetText(HKEY_CURRENT_USER, kRegistryKey, "PortDscp", "ID 2 - ORVEX   Quiral Scan 4100");
  qv::DDMultiDeviceRecord record = {HKEY_CURRENT_USER, kRegistryKey, ""};
  init(1, &record, 1);
  EXPECT_EQ(open(0), 31);
  exitMulti();
}

// ESC @ and ACK through the Still Image stand-in, the device chosen by the
// selected scanner or by the machine's list of supported models.
TEST_F(ScsiPortDriver, StillImageCarriesTheBytes) {
  for (int bySupported = 0; bySupported < 2; ++bySupported) {
    Clear();
    SetDword("DriverType", 0);
    if (bySupported) {
      SetText(HKEY_LOCAL_MACHINE, kRegistryKey, "Supported", "Other Model,Quiral Scan FB");
    } else {
      SetText(HKEY_CURRENT_USER, kRegistryKey, "SelectedScanner", "Quiral Scan FB");
    }
    Dd dd;
    ASSERT_NE(dd.dll, nullptr);
    dd.Get<qv::DDInitProc>("DDInit")(HKEY_CURRENT_USER, kRegistryKey, "", 1, "QVPDTEST", 0);
    EXPECT_EQ(dd.Get<qv::DDGetOpsysProc>("DDGetOpsys")(), qv::kOsWin2000);
    char d[qv::kPortDescriptionSize] = {};
    auto descrip = dd.Get<qv::DDGetPortDescripProc>("DDGetPortDescrip");
    EXPECT_EQ(descrip(0, d), 1) << bySupported;
    EXPECT_STREQ(d, "Quiral Scan FB");
    EXPECT_EQ(descrip(1, d), 0);
    ASSERT_EQ(dd.Get<qv::DDOpenProc>("DDOpen")(0), 0) << bySupported;
    const uint8_t reset[] = {0x1B, 0x40};
    EXPECT_EQ(dd.Get<qv::DDWriteProc>("DDWrite")(reset, 2), 0);
    uint8_t ack = 0;
    auto read = dd.Get<qv::DDReadProc>("DDRead");
    EXPECT_EQ(read(&ack, 1), 0);
    EXPECT_EQ(ack, 0x06);
    EXPECT_EQ(read(&ack, 1), 4);  // nothing more pending: no reply
    dd.Get<qv::DDCloseProc>("DDClose")(0);
  }
}

TEST_F(ScsiPortDriver, StillImageWithoutAChosenDeviceGives7) {
  SetDword("DriverType", 0);
  SetText(HKEY_CURRENT_USER, kRegistryKey, "SelectedScanner", "No Such Scanner");
  Dd dd;
  dd.Get<qv::DDInitProc>("DDInit")(HKEY_CURRENT_USER, kRegistryKey, "", 1, "QVPDTEST", 0);
  EXPECT_EQ(dd.Get<qv::DDOpenProc>("DDOpen")(0), 7);
}

TEST_F(ScsiPortDriver, StillImageOnWindows98) {
  SetDword("DriverType", 3);
  SetText(HKEY_CURRENT_USER, kRegistryKey, "SelectedScanner", "Quiral Scan FB");
  EXPECT_EQ(RunProbe("win98", "single"), 0u);
}

TEST_F(ScsiPortDriver, AspiOnWindows95) {
  SetDword("DriverType", 0);
  SetText(HKEY_CURRENT_USER, kRegistryKey, "DriverID", "2,0");
  EXPECT_EQ(RunProbe("win95", "single"), 0u);
}

TEST_F(ScsiPortDriver, MultiDeviceOverAspiOnWindows95) {
  SetDword("DriverType", 0);
  SetText(HKEY_CURRENT_USER, kRegistryKey, "PortDscp", "ID 2 - ORVEX   Quiral Scan 4100");
  EXPECT_EQ(RunProbe("win95", "multi"), 0u);
}

}  // namespace
