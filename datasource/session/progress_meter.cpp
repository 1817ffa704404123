#include "progress_meter.h"

#include <cstdio>

#include "scan_error.h"

namespace qv {

BarSplit SplitBar(int percent, int clientWidth) {
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  return {1, static_cast<int>(static_cast<int64_t>(percent) * clientWidth / 100) - 1};
}

std::string BarText(int percent) {
  char text[32];
  std::snprintf(text, sizeof text, "%d %%", percent);
  return text;
}

uint32_t ProgressMeter::window() const {
  const ScanRecord* r = context_.scanRecord();
  return r ? r->progressWindow : 0;
}

void ProgressMeter::Show() {
  ScanRecord* r = context_.scanRecord();
  if (!r) return;
  Close();  // one meter at a time
  const MainDialog main = window_.FindMainDialog();
  // A dialog of another thread cannot own the meter or be disabled from
  // here: the scan then runs without a Cancel button.
  if (main == MainDialog::kOtherThread) return;
  const bool owned = main == MainDialog::kThisThread;
  const uint32_t w = window_.Create(owned);
  if (w == 0) return;
  ownsMainDialog_ = owned;
  if (owned) window_.EnableMainDialog(false);
  r->progressWindow = w;
  cancelled_ = 0;
  Update(0);
}

bool ProgressMeter::Wanted() const { return host_.UiShown() || caps_.indicators.IsTrue(); }

void ProgressMeter::Close() {
  ScanRecord* r = context_.scanRecord();
  if (!r || r->progressWindow == 0) return;
  closing_ = 1;
  const uint32_t w = r->progressWindow;
  r->progressWindow = 0;
  window_.Destroy(w);
  if (ownsMainDialog_) window_.EnableMainDialog(true);
  ownsMainDialog_ = false;
}

void ProgressMeter::PumpMessages() {
  if (!Wanted()) return;
  const uint32_t w = window();
  // A nested call (from a message handled by the pump) does not pump again.
  if (w == 0 || pumping_ || cancelled_) return;
  pumping_ = true;
  window_.Pump(w);
  pumping_ = false;
}

void ProgressMeter::Update(int percent) {
  if (!Wanted()) return;
  PumpMessages();
  // Cancel inside the pump closes the meter.
  const uint32_t w = window();
  if (w == 0) return;
  window_.DrawBar(w, percent);
}

void ProgressMeter::ShowProcessing() {
  const uint32_t w = window();
  if (w != 0) window_.ShowProcessing(w, strings_.Text(kStrProcessing));
}

std::string ProgressMeter::StatusLine() const {
  const ScanRecord* r = context_.scanRecord();
  if (!r) return strings_.Text(kStrScanning);
  char text[128];
  if (r->prescanPass) return strings_.Text(kStrPrescanning);
  if (r->batchScanRunning == 1) {
    std::snprintf(text, sizeof text, "%s%2d %s", strings_.Text(kStrScanningFrame).c_str(),
                  r->pageCounter + 1, strings_.Text(kStrInProgress).c_str());
    return text;
  }
  if (r->adfAllPages) {
    std::snprintf(text, sizeof text, "%s%-4d", strings_.Text(kStrScanningPage).c_str(),
                  r->pageCounter + 1);
    return text;
  }
  return strings_.Text(kStrScanning);
}

void ProgressMeter::OnInitDialog(uint32_t w) {
  closing_ = 0;
  window_.SetStatus(w, StatusLine());
  window_.DrawBar(w, 0);
}

void ProgressMeter::OnCancel() {
  const uint32_t w = window();
  if (w != 0) window_.SetStatus(w, strings_.Text(kStrAborting));
  Close();
  ScanRecord* r = context_.scanRecord();
  if (context_.deviceOpen()) {
    context_.device().AbortScan();
    // The scanner reports a jammed sheet only once the scan is aborted.
    if (r && r->feederMode != 0 && r->optionUnit == 0 &&
        context_.device().GetOptionStatus(0) == kErrPaperJam && messages_) {
      messages_->ShowMessage(kErrPaperJam);
    }
  }
  cancelled_ = 1;
}

void ProgressMeter::OnDestroyedFromOutside() {
  if (closing_) return;
  cancelled_ = 1;
  if (context_.deviceOpen()) context_.device().AbortScan();
  ScanRecord* r = context_.scanRecord();
  if (r) r->progressWindow = 0;
  if (ownsMainDialog_) window_.EnableMainDialog(true);
  ownsMainDialog_ = false;
}

void MessageRoutine::ShowMessage(int code) {
  if (code == kErrSilent) return;
  meter_.Close();
  // A code the device module made up has no text of its own.
  boxes_.ShowError((ScanErrorMessage(code) ? code : kScanOk) + kScanErrorMessageBase);
  // These conditions leave the scanner waiting for a reset.
  if ((code == kErrPaperJam || code == kErrOptionCover || code == kErrCopying ||
       code == kErrMaintenanceCover) &&
      context_.deviceOpen()) {
    context_.device().Reset();
  }
}

namespace {
ProgressMeter* g_progressMeter = nullptr;
}

void SetAcquireProgressMeter(ProgressMeter* meter) { g_progressMeter = meter; }

void QV_STDCALL AcquireProgress(int percent) {
  if (g_progressMeter) g_progressMeter->Update(percent & 0xFFFF);
}

}  // namespace qv
