// The PM interface as the session hands it to the device session: every
// call goes to the device module; a successful open also keeps the highest
// resolution of the list the device module wrote, at which it reports the
// size of a fed sheet, before the source replaces that list at command
// levels 7 and 8.
#pragma once

#include "pm_device.h"
#include "session_ports.h"

namespace qv {

class PaperResolutionDevice : public PmDevice {
 public:
  PaperResolutionDevice(PmDevice& device, SessionState& state) : device_(device), state_(state) {}

  bool ModulePresent() override { return device_.ModulePresent(); }
  bool OpenScanner(ScanRecord* record) override;
  void CloseScanner() override { device_.CloseScanner(); }
  int GetScanError() override { return device_.GetScanError(); }
  void AbortScan() override { device_.AbortScan(); }
  int Reset() override { return device_.Reset(); }
  int EnableOption(int on) override { return device_.EnableOption(on); }
  int GetOptionStatus(int optionUnit) override { return device_.GetOptionStatus(optionUnit); }
  int Eject() override { return device_.Eject(); }
  int Feed() override { return device_.Feed(); }
  int GetScannerName(char* name) override { return device_.GetScannerName(name); }
  int GetScanPaperSize(int flatbed, int* width, int* height) override {
    return device_.GetScanPaperSize(flatbed, width, height);
  }
  void InitAcquire(int mode, AcquireProgressProc progress, InitAcquireResult* out) override {
    device_.InitAcquire(mode, progress, out);
  }
  void AcquireImage(uint8_t* buffer, uint32_t size, AcquireResult* out) override {
    device_.AcquireImage(buffer, size, out);
  }
  uint8_t SetFocus(int mode, int focus) override { return device_.SetFocus(mode, focus); }

 private:
  PmDevice& device_;
  SessionState& state_;
};

}  // namespace qv
