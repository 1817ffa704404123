// The PM interface bound to QVDEVM.DLL in the driver folder. The library is
// loaded by its full path when the device is opened and freed after the
// device is closed, so the source never picks up another QVDEVM.DLL from the
// search path.
#pragma once

#include <windows.h>

#include <string>

#include "pm_device.h"

namespace qv {

class Win32PmDevice : public PmDevice {
 public:
  explicit Win32PmDevice(std::string path) : path_(std::move(path)) {}
  ~Win32PmDevice() override { Unbind(); }

  bool ModulePresent() override;
  bool OpenScanner(ScanRecord* record) override;
  void CloseScanner() override;
  int GetScanError() override;
  void AbortScan() override;
  int Reset() override;
  int EnableOption(int on) override;
  int GetOptionStatus(int optionUnit) override;
  int Eject() override;
  int Feed() override;
  int GetScannerName(char* name) override;
  int GetScanPaperSize(int flatbed, int* width, int* height) override;
  void InitAcquire(int mode, AcquireProgressProc progress, InitAcquireResult* out) override;
  void AcquireImage(uint8_t* buffer, uint32_t size, AcquireResult* out) override;
  uint8_t SetFocus(int mode, int focus) override;

 private:
  bool Bind();
  void Unbind();

  std::string path_;
  HMODULE module_ = nullptr;
  struct Entries {
    decltype(&::PMAbortScan) abortScan;
    decltype(&::PMAcquireImage) acquireImage;
    decltype(&::PMCloseScanner) closeScanner;
    decltype(&::PMEject) eject;
    decltype(&::PMEnableOption) enableOption;
    decltype(&::PMFeed) feed;
    decltype(&::PMGetOptionStatus) getOptionStatus;
    decltype(&::PMGetScanError) getScanError;
    decltype(&::PMGetScanPaperSize) getScanPaperSize;
    decltype(&::PMGetScannerName) getScannerName;
    decltype(&::PMInitAcquire) initAcquire;
    decltype(&::PMOpenScanner) openScanner;
    decltype(&::PMReset) reset;
    decltype(&::PMSetFocus) setFocus;
  } pm_{};
};

}  // namespace qv
