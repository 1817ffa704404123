// Installs the data source into the test prefix's driver folder from the
// build's bin folder, and reaches the source manager the way an
// application does.
#pragma once

#include <windows.h>

#include <string>

#include "twain_protocol.h"

namespace qv {
namespace test {

// The folder of the running test program: the build's bin folder.
std::string BinFolder();
enum class DeviceModule {
  kNone,  // no QVDEVM.DLL in the driver folder
  kTest,  // the test device module QVDEVMT.DLL as QVDEVM.DLL
  kReal,  // QVDEVM.DLL, QVCOMX.DLL and the QVSCANIO parallel stand-in over
          // the emulated scanner, with the parallel transport selected
};
// Copies QVSRCE.DS and the device module's files into the driver folder.
// A test program that installs the real stack removes the port driver from
// the folder again when it ends, since other programs of the prefix expect a
// device module without a port driver beside it there.
bool InstallDriverFolder(DeviceModule module);
inline bool InstallDriverFolder(bool withDeviceModule) {
  return InstallDriverFolder(withDeviceModule ? DeviceModule::kTest : DeviceModule::kNone);
}

// TWAIN_32.DLL loaded by name; ok() only when it is the stand-in of the bin
// folder (not a built-in one).
class SourceManager {
 public:
  SourceManager();
  ~SourceManager();
  bool ok() const { return entry_ != nullptr; }
  TW_UINT16 operator()(TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                       TW_MEMREF data) {
    return entry_(&app_, dest, dg, dat, msg, data);
  }
  TW_UINT16 ManagerStatus();
  TW_UINT16 SourceStatus(TW_IDENTITY* source);
  TW_IDENTITY& app() { return app_; }
  std::string path() const { return path_; }

 private:
  HMODULE module_ = nullptr;
  DSMENTRYPROC entry_ = nullptr;
  TW_IDENTITY app_{};
  std::string path_;
};

}  // namespace test
}  // namespace qv
