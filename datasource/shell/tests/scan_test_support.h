// A fixture for scans through the whole stack over the emulated scanner,
// and images as plain samples (one byte per sample, rows top-down,
// colour as red-green-blue, black and white as the bit 0 or 1) read from
// memory strips, native DIBs and BMP files by code of the test's own.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_install.h"
#include "twain_protocol.h"

namespace qv {
namespace test {

struct Image {
  int width = 0, height = 0, channels = 0;
  std::vector<uint8_t> samples;
};

// The emulator's test pattern at the frame's top-left corner (0, 0).
Image PatternImage(TW_UINT16 pixelType, int width, int height);
void ExpectSameImage(const Image& want, const Image& got, const char* what);
// A BMP file read by this test's own reader (1, 8 and 24 bits).
bool ReadBmpFile(const std::string& path, Image* out);

// The commands of the exchange log the emulated scanner writes where
// QV_EMULATOR_LOG says, one a line, in order; with `unread`, the reply
// bytes each write found still unread.
std::vector<std::string> LoggedCommands(const std::string& logPath,
                                        std::vector<unsigned>* unread = nullptr);

// Writes the emulator's configuration file (the defaults plus these
// lines) and names it in the environment for the next open.
void UseEmulatorConfig(const std::string& lines);

// Whole-stack scenarios whose emulator is configured once per process: in
// the test's own process, runs the current test in a child process of the
// same program and answers true (the test is done here); in that child,
// false.
bool RunInOwnProcess();
bool InScenarioProcess();
// Runs this program on the tests of `filter` with `variable` set to `value`
// in its environment, waiting up to timeoutMs; its exit code (99 when it did
// not end, 98 when it could not start).
DWORD RunSelf(const std::string& filter, const char* variable, const std::string& value,
              DWORD timeoutMs);

// While it lives, the first window this thread would create with the given
// caption and a minimise box (the scanning dialogs' advanced main dialog) is
// refused, so that the simple dialog stands in for it.
class RefuseAdvancedDialog {
 public:
  explicit RefuseAdvancedDialog(const char* caption);
  ~RefuseAdvancedDialog();
  bool refused() const;
};

class ScanFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  TW_UINT16 OpenSource();
  TW_UINT16 CloseSource();
  TW_UINT16 Call(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
    return dsm(&source, dg, dat, msg, data);
  }
  TW_UINT16 Status() { return dsm.SourceStatus(&source); }
  // Pixel type, resolution, the frame (0, 0)-(right, 0.25) inches, the
  // transfer mechanism, neutral tone tables and no progress meter.
  void Configure(TW_UINT16 pixelType, int dpi, double rightInches, TW_UINT16 mechanism,
                 bool indicators = false);
  bool SetOne(TW_UINT16 cap, TW_UINT16 itemType, TW_UINT32 item);
  // Enables without the user interface; the source message that arrives.
  TW_UINT16 EnableWithoutUi();
  TW_UINT16 NextSourceMessage();
  // MSG_ENDXFER; the pending count.
  int EndTransfer();
  void Disable();
  bool MemoryImage(const TW_IMAGEINFO& info, uint32_t bufferBytes, Image* out);
  bool NativeImage(Image* out, TW_UINT16* rc = nullptr);
  TW_UINT16 FileTransfer(const std::string& path);

  SourceManager dsm;
  TW_IDENTITY source{};
  // Lines of the emulator's configuration for this test's scanner.
  std::string emulatorConfig;
};

}  // namespace test
}  // namespace qv
