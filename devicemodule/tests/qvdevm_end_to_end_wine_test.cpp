// QVDEVM.DLL end to end under Wine: the real QVCOMX.DLL over the QVSCANIO
// parallel-port stand-in and its emulated scanner.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "emulator.h"
#include "pm_interface.h"
#include "scan_error.h"
#include "win32_library.h"

namespace {

const char kKey[] = "Software\\ORVEX\\ORVEX Quiral Scan FB";

// The folder of this test program, where the build puts every binary.
std::string ExeFolder() { return qv::win32::FolderOfModule(nullptr); }

std::string DriverFolder() { return qv::win32::WindowsFolder() + "\\TWAIN_32\\QVDRVFB"; }

void SetDriverType(DWORD type) {
  HKEY h;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                            nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(h, "DriverType", 0, REG_DWORD, reinterpret_cast<BYTE*>(&type), sizeof type);
  RegCloseKey(h);
}

template <typename T>
T Bind(HMODULE m, const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

// The module's exports, bound from the build's QVDEVM.DLL.
struct Pm {
  Pm() {
    dll = LoadLibraryA((ExeFolder() + "\\QVDEVM.DLL").c_str());
    if (!dll) return;
    Open = Bind<decltype(Open)>(dll, "PMOpenScanner");
    Close = Bind<decltype(Close)>(dll, "PMCloseScanner");
    Error = Bind<decltype(Error)>(dll, "PMGetScanError");
    Name = Bind<decltype(Name)>(dll, "PMGetScannerName");
    Init = Bind<decltype(Init)>(dll, "PMInitAcquire");
    Acquire = Bind<decltype(Acquire)>(dll, "PMAcquireImage");
  }
  ~Pm() {
    if (dll) FreeLibrary(dll);
  }
  HMODULE dll = nullptr;
  int(WINAPI* Open)(qv::ScanRecord*) = nullptr;
  void(WINAPI* Close)() = nullptr;
  int(WINAPI* Error)() = nullptr;
  int(WINAPI* Name)(char*) = nullptr;
  void(WINAPI* Init)(int, qv::AcquireProgressProc, qv::InitAcquireResult*) = nullptr;
  void(WINAPI* Acquire)(uint8_t*, uint32_t, qv::AcquireResult*) = nullptr;
};

// The stand-in reads its configuration through the C library's environment,
// which SetEnvironmentVariable does not reach.
void SetConfigVariable(const std::string& path) {
  std::string assignment = "QV_EMULATOR_CONFIG=" + path;
  _putenv(assignment.c_str());
}

// A grey request of width x lines device pixels at (x, y), at the base
// resolution of 400 dpi so that device pixels are the pattern's.
void SetGreyRequest(qv::ScanRecord* r, int32_t width, int32_t lines, int32_t x, int32_t y) {
  r->imageMode = 2;
  r->mono = 1;
  r->devicePixelWidth = width;
  r->devicePixelLines = lines;
  r->devicePixelX = x;
  r->devicePixelY = y;
  r->xResolution = r->yResolution = 400;
  r->xScale = r->yScale = 100;
  r->gamma = 220;
  r->threshold = -1;
}

bool PortDriverLoaded() { return GetModuleHandleA("QVCOMX.DLL") != nullptr; }

class EndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    CreateDirectoryA((qv::win32::WindowsFolder() + "\\TWAIN_32").c_str(), nullptr);
    CreateDirectoryA(DriverFolder().c_str(), nullptr);
    // The port driver finds the parallel library in the driver folder. Other
    // tests install the same file there; a copy in place is left alone.
    std::string target = DriverFolder() + "\\QVSCANIO.DLL";
    if (GetFileAttributesA(target.c_str()) == INVALID_FILE_ATTRIBUTES)
      CopyFileA((ExeFolder() + "\\QVSCANIO.DLL").c_str(), target.c_str(), TRUE);
  }
  // The settings key is the driver set's, shared with the other tests of
  // this prefix; they all select the same transport, and this test never
  // selects another.
  void SetUp() override {
    SetDriverType(4);  // the QVSCANIO parallel transport
    SetConfigVariable("");
  }
  void TearDown() override { SetConfigVariable(""); }

  // An emulator configuration for the next load of the stand-in.
  void UseConfig(const std::string& text) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string path = std::string(temp) + "qvdevm_e2e_emulator.cfg";
    std::ofstream(path) << text;
    SetConfigVariable(path);
  }
};

TEST_F(EndToEnd, OpenFillsTheRecordAndAScanArrives) {
  Pm pm;
  ASSERT_NE(pm.dll, nullptr);
  auto record = std::make_unique<qv::ScanRecord>();
  std::memset(record.get(), 0, sizeof(qv::ScanRecord));
  ASSERT_EQ(pm.Open(record.get()), TRUE) << "error " << pm.Error();
  EXPECT_TRUE(PortDriverLoaded());
  EXPECT_EQ(record->commandLevel, 7);
  EXPECT_STREQ(record->commandLevelText, "B7");
  EXPECT_STREQ(record->modelCodeName, "VORLAN");
  EXPECT_EQ(record->optionUnit, 2);
  EXPECT_EQ(record->flatbedMaxWidth, 850);   // 3400 pixels at 400 dpi
  EXPECT_EQ(record->flatbedMaxHeight, 1170);  // 4680
  EXPECT_EQ(record->resolutionCount, 3);
  char name[17];
  EXPECT_EQ(pm.Name(name), 1);
  EXPECT_STREQ(name, "Quiral Scan 4100");

  // A grey strip 40 x 6 at (16, 8), rows top-down.
  SetGreyRequest(record.get(), 40, 6, 16, 8);
  qv::InitAcquireResult init;
  pm.Init(qv::kAcquireMemory, nullptr, &init);
  ASSERT_EQ(init.status, 1u);
  ASSERT_EQ(init.bytesPerRow, 40u);
  std::vector<uint8_t> image(40 * 6);
  qv::AcquireResult out;
  pm.Acquire(image.data(), static_cast<uint32_t>(image.size()), &out);
  ASSERT_EQ(out.status, 1u) << "error " << pm.Error();
  EXPECT_EQ(out.endOfImage, 1u);
  EXPECT_EQ(out.rows, 6u);
  for (uint32_t j = 0; j < 6; ++j)
    for (uint32_t i = 0; i < 40; ++i)
      ASSERT_EQ(image[j * 40 + i], qv::emu::PatternSample(16 + i, 8 + j, 3)) << i << "," << j;

  pm.Close();
  EXPECT_FALSE(PortDriverLoaded());
  pm.Close();
}

// A start reply whose blocks hold no whole number of lines is refused, but
// the scanner had started: the module cancels its data phase, so the port
// carries nothing stale into the next scan.
TEST_F(EndToEnd, ARefusedStartReplyLeavesThePortInStepForTheNextScan) {
  UseConfig("fault=badblock FS G 0 2549\n");
  Pm pm;
  ASSERT_NE(pm.dll, nullptr);
  auto record = std::make_unique<qv::ScanRecord>();
  std::memset(record.get(), 0, sizeof(qv::ScanRecord));
  ASSERT_EQ(pm.Open(record.get()), TRUE) << "error " << pm.Error();
  // Grey, 600 x 300 at (0, 0): 108 lines a block, so the scanner waits for
  // the answer to its first one.
  SetGreyRequest(record.get(), 600, 300, 0, 0);
  std::vector<uint8_t> image(600 * 300);
  for (int scan = 0; scan < 2; ++scan) {
    SCOPED_TRACE(scan == 0 ? "refused" : "next");
    qv::InitAcquireResult init;
    pm.Init(qv::kAcquireMemory, nullptr, &init);
    ASSERT_EQ(init.status, 1u);
    qv::AcquireResult out{};
    pm.Acquire(image.data(), static_cast<uint32_t>(image.size()), &out);
    if (scan == 0) {
      EXPECT_EQ(out.status, 2u);
      EXPECT_EQ(pm.Error(), qv::kErrImageData);
      continue;
    }
    ASSERT_EQ(out.status, 1u) << "error " << pm.Error();
    EXPECT_EQ(out.endOfImage, 1u);
    for (uint32_t j = 0; j < 300; ++j)
      for (uint32_t i = 0; i < 600; ++i)
        ASSERT_EQ(image[j * 600 + i], qv::emu::PatternSample(i, j, 3)) << i << "," << j;
  }
  pm.Close();
}

TEST_F(EndToEnd, PrintingInProgressGives37) {
  UseConfig("printing=1\n");
  Pm pm;
  auto record = std::make_unique<qv::ScanRecord>();
  std::memset(record.get(), 0, sizeof(qv::ScanRecord));
  EXPECT_EQ(pm.Open(record.get()), FALSE);
  EXPECT_EQ(pm.Error(), qv::kErrPrinting);
  EXPECT_EQ(record->commandLevel, 0);
  pm.Close();
  EXPECT_FALSE(PortDriverLoaded());
}

TEST_F(EndToEnd, UnsupportedScannerFailsWith10AndReopens) {
  UseConfig("commandLevel=C7\n");
  Pm pm;
  auto record = std::make_unique<qv::ScanRecord>();
  std::memset(record.get(), 0, sizeof(qv::ScanRecord));
  EXPECT_EQ(pm.Open(record.get()), FALSE);
  EXPECT_EQ(pm.Error(), qv::kErrModelUnsupported);
  pm.Close();
  SetConfigVariable("");
  EXPECT_EQ(pm.Open(record.get()), TRUE);
  pm.Close();
}

}  // namespace
