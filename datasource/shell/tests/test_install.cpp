#include "test_install.h"

#include <gtest/gtest.h>

#include <cstring>

#include "driver_folder.h"
#include "installed_image.h"

namespace qv {
namespace test {

std::string BinFolder() {
  char path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s(path, n);
  return s.substr(0, s.find_last_of('\\'));
}

namespace {

// A file of the install layout's driver folder into the prefix's.
bool InstallDriverFile(const char* name) {
  return InstallFromImage(std::string("TWAIN_32\\QVDRVFB\\") + name);
}

// The port driver's settings: the QVSCANIO parallel transport.
bool SelectParallelTransport() {
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\ORVEX\\ORVEX Quiral Scan FB", 0, nullptr, 0,
                      KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  DWORD type = 4;
  LONG rc = RegSetValueExA(key, "DriverType", 0, REG_DWORD, reinterpret_cast<BYTE*>(&type),
                           sizeof type);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

class RemovePortDriver : public ::testing::Environment {
 public:
  void TearDown() override {
    DeleteFileA(InstalledPath("SYSTEM\\QVCOMX.DLL").c_str());
    DeleteFileA(DriverFile("QVCOMX.DLL").c_str());
  }
};

bool g_portDriverInstalled = false;

}  // namespace

bool InstallDriverFolder(DeviceModule module) {
  CreateDirectoryA((WindowsFolder() + "\\TWAIN_32").c_str(), nullptr);
  CreateDirectoryA(DriverFolder().c_str(), nullptr);
  if (!InstallDriverFile("QVSRCE.DS")) return false;
  switch (module) {
    case DeviceModule::kNone:
      DeleteFileA(DriverFile("QVDEVM.DLL").c_str());
      return !FileExists(DriverFile("QVDEVM.DLL"));
    case DeviceModule::kTest:
      // The test device module is no part of the product: it comes from
      // the bin folder.
      return CopyInstalling(BinFolder() + "\\QVDEVMT.DLL", DriverFile("QVDEVM.DLL"));
    case DeviceModule::kReal:
      if (!g_portDriverInstalled) {
        ::testing::AddGlobalTestEnvironment(new RemovePortDriver);
        g_portDriverInstalled = true;
      }
      // The port driver goes into the system folder, as on Windows; the
      // device module finds it there. An older copy in the driver folder
      // would be found first.
      DeleteFileA(DriverFile("QVCOMX.DLL").c_str());
      return InstallDriverFile("QVDEVM.DLL") && InstallFromImage("SYSTEM\\QVCOMX.DLL") &&
             InstallStandin("TWAIN_32\\QVDRVFB\\QVSCANIO.DLL") && SelectParallelTransport();
  }
  return false;
}

SourceManager::SourceManager() {
  app_.Version.MajorNum = 1;
  app_.Version.Language = TWLG_USA;
  app_.Version.Country = TWCY_USA;
  std::strcpy(app_.Version.Info, "test");
  app_.ProtocolMajor = 1;
  app_.ProtocolMinor = 7;
  app_.SupportedGroups = DG_CONTROL | DG_IMAGE;
  std::strcpy(app_.Manufacturer, "test");
  std::strcpy(app_.ProductFamily, "test");
  std::strcpy(app_.ProductName, "data source test");
  module_ = LoadLibraryA("TWAIN_32.DLL");
  if (!module_) return;
  char path[MAX_PATH] = {};
  GetModuleFileNameA(module_, path, MAX_PATH);
  path_ = path;
  if (lstrcmpiA(path_.c_str(), (BinFolder() + "\\TWAIN_32.DLL").c_str()) != 0) return;
  entry_ = reinterpret_cast<DSMENTRYPROC>(
      reinterpret_cast<void*>(GetProcAddress(module_, "DSM_Entry")));
}

SourceManager::~SourceManager() {
  if (module_) FreeLibrary(module_);
}

TW_UINT16 SourceManager::ManagerStatus() {
  TW_STATUS s{0xFFFF, 0};
  entry_(&app_, nullptr, DG_CONTROL, DAT_STATUS, MSG_GET, &s);
  return s.ConditionCode;
}

TW_UINT16 SourceManager::SourceStatus(TW_IDENTITY* source) {
  TW_STATUS s{0xFFFF, 0};
  entry_(&app_, source, DG_CONTROL, DAT_STATUS, MSG_GET, &s);
  return s.ConditionCode;
}

}  // namespace test
}  // namespace qv
