// The scanning half of the data source put together: the scan session
// (preparation, feeder, pending transfers), the progress meter and message
// routine, and the transfer engine with its host, attached to a DataSource
// as its ScanSide and answering the session as its ScanHost. The windows,
// boxes and dialog are reached through the session's seams, so that the
// same wiring runs over the Win32 adapters and over test fakes.
#pragma once

#include <cstdint>

#include "data_source.h"
#include "dib_image.h"
#include "progress_meter.h"
#include "scan_session.h"
#include "session_ports.h"
#include "session_transfer_host.h"
#include "transfer_engine.h"
#include "transfer_seams.h"

namespace qv {

// A colour set-up that changes nothing, for rigs without colour: the
// coefficients stay as the record holds them, every profile counts as
// present.
class NoColorSetup : public ColorSetup {
 public:
  void ModelCoefficients(ScanRecord&) override {}
  void NeutralCoefficients(ScanRecord&) override {}
  bool ProfileAvailable(ScanRecord&) override { return true; }
};

struct SourceScanningPorts {
  PmDevice& device;
  GlobalMemory& memory;
  FileSystem& files;
  MeterWindow& meterWindow;
  StringTable& strings;
  DialogNotifier& dialog;
  MessageBoxes& boxes;
  ColorSetup& color;
  Waiter& waiter;
  // Kept beside the device session; the device of the data source is
  // wrapped in a PaperResolutionDevice that writes into it.
  SessionState& state;
};

class SourceScanning : public ScanSide, public ScanHost {
 public:
  SourceScanning(DataSource& source, const SourceScanningPorts& ports);
  ~SourceScanning() override;
  SourceScanning(const SourceScanning&) = delete;
  SourceScanning& operator=(const SourceScanning&) = delete;

  // ScanSide.
  void PrepareScanWithoutUi() override;
  TW_UINT16 ImageTriplet(TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data,
                         TW_UINT16* condition) override;
  TW_UINT16 PendingTransfers(TW_UINT16 msg, TW_MEMREF data, TW_UINT16* condition) override;
  void AbandonImage() override;
  void ReleasePreview() override;
  void ShowMessage(int code) override { messages_.ShowMessage(code); }

  // ScanHost.
  bool UiShown() override { return source_.uiShown(); }
  bool UiCreated() override { return source_.uiCreated(); }
  int32_t State() override { return source_.state(); }
  void SetState(int32_t state) override { source_.SetState(state); }
  void TransferReady() override { source_.TransferReady(); }
  void ReleasePostProcessing() override { transfer_.ReleasePostProcessing(); }
  uintptr_t PreviewObjectImage() override { return static_cast<uintptr_t>(preview_.dib()); }
  bool TransferPreview() override;
  void FreeGlobal(uintptr_t handle) override;

  // The user interface's callbacks.
  void FinalScan() { session_.PrepareFinalScan(); }
  uintptr_t PreviewScan() { return session_.PreviewScan(); }

  ProgressMeter& meter() { return meter_; }
  TransferEngine& transfer() { return transfer_; }

 private:
  DataSource& source_;
  SourceScanningPorts ports_;
  SessionState& state_;
  ProgressMeter meter_;
  MessageRoutine messages_;
  ScanSession session_;
  SessionTransferHost transferHost_;
  TransferEngine transfer_;
  DibImage preview_;
};

}  // namespace qv
