// Helpers of the colour tests through the whole stack: the emulated
// scanner's exchange log, the stand-in user interface that lets a test
// write a request into the scan record and start the final scan, and the
// scanner's colour profile in the system's profile folder.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "scan_record.h"
#include "scan_test_support.h"

namespace qv {
namespace test {

std::string TempFile(const char* name);
std::vector<uint8_t> ReadFileBytes(const std::string& path);

// One exchange of the file that QV_EMULATOR_BYTES names.
struct LoggedExchange {
  std::string command;
  std::vector<uint8_t> sent, reply;
};
std::vector<LoggedExchange> ReadExchangeLog(const std::string& path);
// The last `size` bytes sent by every exchange whose command begins with
// `prefix` (the parameter of "ESC z" or "ESC m", whether or not it came in
// the command's own write), in order.
std::vector<std::vector<uint8_t>> ParametersOf(const std::vector<LoggedExchange>& log,
                                               const std::string& prefix, size_t size);

// The Windows folder followed by "\system\color\".
std::string ProfileFolder();
// A profile file in the profile folder for the life of the object.
class ProfileFile {
 public:
  explicit ProfileFile(const char* name);
  ~ProfileFile();

 private:
  std::string path_;
  bool createdParent_ = false;
  bool createdFolder_ = false;
};

// The user interface's request for a colour image of 12 x 4 pixels at
// 100 dpi from the flatbed's top-left corner.
constexpr int kUiWidth = 12, kUiHeight = 4;

// Scans driven through the stand-in user interface (QVUIDLT.DLL installed
// as QVUIDL.DLL while the fixture lives).
class UiScanFixture : public ScanFixture {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Enables with the user interface (the transfer mechanism set first),
  // writes the request (colour matching on or off; a colour frame of
  // width x height hundredths of an inch at dpi from the glass's top-left
  // corner) and calls the source's UIFinalScan; the source message that
  // arrives (MSG_XFERREADY, or MSG_NULL when the scan did not start).
  TW_UINT16 FinalScanFromUi(bool colorMatching, TW_UINT16 mechanism = TWSX_MEMORY, int dpi = 100,
                            int width = kUiWidth, int height = kUiHeight);
  // The record the user interface was given; null when it is not active.
  ScanRecord* UiRecord();
  // A source export by name, from the loaded QVSRCE.DS.
  FARPROC SourceExport(const char* name);

 private:
  bool uiEnabled_ = false;
};

}  // namespace test
}  // namespace qv
