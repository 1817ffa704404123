// QVMONI.EXE end to end: a press of the emulated scanner's button, seen
// through the real QVCOMX and the parallel-port stand-in, starts the
// configured program with the aware command line.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "installed_image.h"
#include "test_paths.h"

namespace {

using qv::mon::test::ExeFolder;
using qv::mon::test::TempFile;

const char kPortKey[] = "Software\\ORVEX\\ORVEX Quiral Scan FB";
const char kWinIniSection[] = "Orvex Scanner Monitor KVT";

std::string DriverFolder() {
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, MAX_PATH);
  return std::string(windows) + "\\TWAIN_32\\QVDRVFB";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class MonitorEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // The monitor as installed: QVMONI.EXE in the driver folder and the
    // port driver in the system folder, where the monitor finds it; the
    // parallel stand-in in the driver folder, where the port driver finds it.
    ASSERT_TRUE(qv::test::InstallFromImage("TWAIN_32\\QVDRVFB\\QVMONI.EXE"));
    ASSERT_TRUE(qv::test::InstallFromImage("SYSTEM\\QVCOMX.DLL"));
    ASSERT_TRUE(qv::test::InstallStandin("TWAIN_32\\QVDRVFB\\QVSCANIO.DLL"));
    DeleteFileA((DriverFolder() + "\\QVCOMX.DLL").c_str());
    HKEY h;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kPortKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &h, nullptr),
              ERROR_SUCCESS);
    DWORD type = 4;  // the QVSCANIO parallel transport
    RegSetValueExA(h, "DriverType", 0, REG_DWORD, reinterpret_cast<BYTE*>(&type), sizeof type);
    RegCloseKey(h);

    config_ = TempFile("qvmoni_e2e_emulator.cfg");
    std::ofstream(config_) << "buttonPresses=1\n";
    SetEnvironmentVariableA("QV_EMULATOR_CONFIG", config_.c_str());
    marker_ = TempFile("qvmoni_e2e_marker.txt");
    DeleteFileA(marker_.c_str());
    SetEnvironmentVariableA("QV_MONITOR_MARKER", marker_.c_str());
    ini_ = TempFile("qvmoni_e2e.ini");
    DeleteFileA(ini_.c_str());
    WriteProfileStringA(kWinIniSection, "ini", ini_.c_str());
  }
  void TearDown() override {
    // Other programs of the prefix expect no port driver in the system folder.
    DeleteFileA(qv::test::InstalledPath("SYSTEM\\QVCOMX.DLL").c_str());
    WriteProfileStringA(kWinIniSection, "ini", nullptr);
    SetEnvironmentVariableA("QV_EMULATOR_CONFIG", nullptr);
    SetEnvironmentVariableA("QV_MONITOR_MARKER", nullptr);
    DeleteFileA(ini_.c_str());
    DeleteFileA(marker_.c_str());
    DeleteFileA(config_.c_str());
  }
  void Ini(const char* section, const char* key, const std::string& value) {
    WritePrivateProfileStringA(section, key, value.c_str(), ini_.c_str());
  }

  // Runs the monitor until the marker appears (or a minute passed), then
  // closes it from its menu command.
  std::string RunUntilMarker() {
    std::string exe = DriverFolder() + "\\QVMONI.EXE";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    std::string line = "\"" + exe + "\"";
    if (!CreateProcessA(exe.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
      ADD_FAILURE() << "QVMONI.EXE did not start: " << GetLastError();
      return std::string();
    }
    for (int i = 0; i < 600 && GetFileAttributesA(marker_.c_str()) == INVALID_FILE_ATTRIBUTES;
         ++i)
      Sleep(100);
    Sleep(200);  // let the started program finish writing
    HWND window = nullptr;
    for (int i = 0; i < 100 && !window; ++i) {
      window = FindWindowA("ScannerMonitorKVT", nullptr);
      if (!window) Sleep(50);
    }
    EXPECT_NE(window, nullptr);
    if (window) PostMessageA(window, WM_COMMAND, 40001, 0);
    DWORD code = 1;
    if (WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0) {
      GetExitCodeProcess(process.hProcess, &code);
    } else {
      TerminateProcess(process.hProcess, 2);
      ADD_FAILURE() << "QVMONI.EXE did not end from its Close command";
    }
    EXPECT_EQ(code, 0u);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return ReadFile(marker_);
  }

  std::string config_, marker_, ini_;
};

TEST_F(MonitorEndToEnd, APressStartsTheAwareProgramWithItsArguments) {
  std::string marker = ExeFolder() + "\\qvmoni_marker.exe";
  Ini("ORVEX Scanner Monitor", "Number of Scanners", "1");
  Ini("ORVEX Scanner Monitor", "ScannerID 0", "ORVEX Quiral Scan FB");
  Ini("ORVEX Scanner Monitor", "Twain ds 0", "Quiral \"Source\"");
  Ini("History Apps", "Number of Apps", "1");
  Ini("History Apps", "Default App Index", "0");
  Ini("History Apps", "App 0", marker);
  Ini("Aware Apps", "Number of Apps", "1");
  Ini("Aware Apps", "App 0", ExeFolder() + "\\");
  // The values as they stand; only the source name, which holds quotes,
  // is quoted.
  EXPECT_EQ(RunUntilMarker(), "\"" + marker +
                                  "\" -l ORVEX Scanner Monitor -m Quiral Scan 4100 "
                                  "-t \"Quiral \\\"Source\\\"\" -s 1");
}

TEST_F(MonitorEndToEnd, AnyOtherProgramGetsOnlyItsPath) {
  std::string marker = ExeFolder() + "\\qvmoni_marker.exe";
  Ini("ORVEX Scanner Monitor", "Number of Scanners", "1");
  Ini("ORVEX Scanner Monitor", "ScannerID 0", "ORVEX Quiral Scan FB");
  Ini("History Apps", "Number of Apps", "1");
  Ini("History Apps", "App 0", marker);
  EXPECT_EQ(RunUntilMarker(), "\"" + marker + "\"");
}

}  // namespace
