// The progress meter shown while a scan runs: a percentage bar, a status
// line and a Cancel button that aborts the scan. The decisions live here;
// the window itself is behind MeterWindow (a real dialog on Win32).
#pragma once

#include <cstdint>
#include <string>

#include "capability_set.h"
#include "scan_context.h"
#include "session_ports.h"

namespace qv {

// Where the user interface's main dialog runs, if there is one.
enum class MainDialog { kNone, kThisThread, kOtherThread };

class MeterWindow {
 public:
  virtual ~MeterWindow() = default;
  virtual MainDialog FindMainDialog() = 0;
  // Creates the meter, owned by the main dialog or by no window; answers
  // the window (its 32 significant bits) or 0.
  virtual uint32_t Create(bool ownedByMainDialog) = 0;
  virtual void Destroy(uint32_t window) = 0;
  virtual void EnableMainDialog(bool enable) = 0;
  // Handles the meter's and the main dialog's queued messages until none
  // is left or the scan was cancelled; nothing else is dispatched.
  virtual void Pump(uint32_t window) = 0;
  virtual void DrawBar(uint32_t window, int percent) = 0;
  virtual void SetStatus(uint32_t window, const std::string& text) = 0;
  virtual void ShowProcessing(uint32_t window, const std::string& text) = 0;
};

// The filled part of the bar, from x = 1 to percent x width / 100 - 1;
// right < left means nothing is filled.
struct BarSplit {
  int left;
  int right;
};
BarSplit SplitBar(int percent, int clientWidth);
// "%d %%" of the percent.
std::string BarText(int percent);

class MessageRoutine;

class ProgressMeter {
 public:
  ProgressMeter(ScanContext& context, CapabilitySet& caps, ScanHost& host, MeterWindow& window,
                StringTable& strings)
      : context_(context), caps_(caps), host_(host), window_(window), strings_(strings) {}

  void SetMessageRoutine(MessageRoutine* messages) { messages_ = messages; }

  void Show();
  // The meter is wanted while the user interface is shown or CAP_INDICATORS
  // is TRUE; otherwise a scan runs without one.
  bool Wanted() const;
  void Close();
  void Update(int percent);
  // Only the pump of Update, between device calls that report no percent.
  void PumpMessages();
  void ShowProcessing();

  // The dialog's events.
  void OnInitDialog(uint32_t window);
  void OnCancel();
  void OnDestroyedFromOutside();

  // The status line for the scan about to run.
  std::string StatusLine() const;

  bool cancelled() const { return cancelled_ != 0; }
  void ClearCancelled() { cancelled_ = 0; }
  bool closing() const { return closing_ != 0; }
  uint32_t window() const;

 private:
  ScanContext& context_;
  CapabilitySet& caps_;
  ScanHost& host_;
  MeterWindow& window_;
  StringTable& strings_;
  MessageRoutine* messages_ = nullptr;
  int32_t cancelled_ = 0;
  int32_t closing_ = 0;
  bool ownsMainDialog_ = false;
  bool pumping_ = false;
};

// The message routine of the data source: shows a message code as string
// code + 80 (42 is silent), closes the meter first, and resets the scanner
// after the codes that leave it waiting for one.
class MessageRoutine {
 public:
  MessageRoutine(ScanContext& context, MessageBoxes& boxes, ProgressMeter& meter)
      : context_(context), boxes_(boxes), meter_(meter) {}
  void ShowMessage(int code);

 private:
  ScanContext& context_;
  MessageBoxes& boxes_;
  ProgressMeter& meter_;
};

// The progress callback given to the device module; it updates the meter
// set here (none: it does nothing).
void SetAcquireProgressMeter(ProgressMeter* meter);
void QV_STDCALL AcquireProgress(int percent);

}  // namespace qv
