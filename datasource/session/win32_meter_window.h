// The progress meter's window: the "METER" dialog with its status line, the
// bar and the Cancel button, created modeless.
#pragma once

#include <windows.h>

#include "progress_meter.h"
#include "win32_session_adapters.h"

namespace qv {

enum : int { kMeterStatusId = 108, kMeterBarId = 106, kMeterProcessingId = 109 };

class Win32MeterWindow : public MeterWindow {
 public:
  Win32MeterWindow(HINSTANCE module, const Win32MainDialog& main) : module_(module), main_(main) {}
  // The meter whose dialog this is; set before the first Create.
  void SetMeter(ProgressMeter* meter) { meter_ = meter; }

  MainDialog FindMainDialog() override;
  uint32_t Create(bool ownedByMainDialog) override;
  void Destroy(uint32_t window) override;
  void EnableMainDialog(bool enable) override;
  void Pump(uint32_t window) override;
  void DrawBar(uint32_t window, int percent) override;
  void SetStatus(uint32_t window, const std::string& text) override;
  void ShowProcessing(uint32_t window, const std::string& text) override;

 private:
  static INT_PTR CALLBACK DialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);

  HINSTANCE module_;
  const Win32MainDialog& main_;
  ProgressMeter* meter_ = nullptr;
};

}  // namespace qv
