// The transfer engines' view of the source around a scan, answered by the
// session: the promised image size, the device parameters, the progress
// meter, the dialog's notifications and the message routine.
#pragma once

#include "../transfer/transfer_seams.h"
#include "progress_meter.h"
#include "scan_session.h"
#include "session_ports.h"

namespace qv {

class SessionTransferHost : public TransferHost {
 public:
  SessionTransferHost(ScanSession& session, SessionState& state, ProgressMeter& meter,
                      MessageRoutine& messages, ScanHost& host, DialogNotifier& dialog)
      : session_(session), state_(state), meter_(meter), messages_(messages), host_(host),
        dialog_(dialog) {}

  void RecordOutputImageSize(int32_t width, int32_t length) override;
  int WriteDeviceParameters() override;
  AcquireProgressProc ProgressProc() override { return &AcquireProgress; }
  void ShowProgress() override {
    if (meter_.Wanted()) meter_.Show();
  }
  void CloseProgress() override { meter_.Close(); }
  void ShowProcessing() override { meter_.ShowProcessing(); }
  bool Cancelled() override { return meter_.cancelled(); }
  void ClearCancelled() override { meter_.ClearCancelled(); }
  void PumpProgressMessages() override { meter_.PumpMessages(); }
  void NotifyStart() override;
  void NotifyEnd(bool cancelled) override;
  void ShowMessage(int code) override { messages_.ShowMessage(code); }

 private:
  ScanSession& session_;
  SessionState& state_;
  ProgressMeter& meter_;
  MessageRoutine& messages_;
  ScanHost& host_;
  DialogNotifier& dialog_;
};

}  // namespace qv
