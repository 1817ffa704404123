// Readying the device for a scan and ending transfers: the bodies of the
// user interface's final and preview scan callbacks up to the transfer, the
// same preparation for an application without the user interface, the
// document feeder (feeding, jams, the fed page's size, several pages and
// duplex sides) and DG_CONTROL/DAT_PENDINGXFERS.
#pragma once

#include <cstdint>

#include "capability_set.h"
#include "progress_meter.h"
#include "scan_context.h"
#include "session_ports.h"
#include "twain_protocol.h"

namespace qv {

struct ScanSessionPorts {
  ScanHost& host;
  DialogNotifier& dialog;
  MessageBoxes& boxes;
  ColorSetup& color;
  Waiter& waiter;
};

class ScanSession {
 public:
  ScanSession(ScanContext& context, CapabilitySet& caps, SessionState& state,
              ProgressMeter& meter, MessageRoutine& messages, const ScanSessionPorts& ports)
      : context_(context), caps_(caps), state_(state), meter_(meter), messages_(messages),
        ports_(ports) {}

  // UIFinalScan: prepare, take the request and announce the transfer.
  void PrepareFinalScan();
  // MSG_ENABLEDS without the user interface; the outcome is the message
  // code of the context.
  void PrepareScanWithoutUi();
  // UIPreviewScan: the preview image's handle, or 0 on failure or cancel.
  uintptr_t PreviewScan();
  // DG_CONTROL / DAT_PENDINGXFERS.
  TW_UINT16 PendingTransfers(TW_UINT16 msg, TW_PENDINGXFERS* data, TW_UINT16* conditionCode);

  // The translations of the record, with the message code set on failure.
  void RecordToCapabilities();
  bool CapabilitiesToRecord();
  int messageCode() const { return context_.messageCode(); }

 private:
  enum class Outcome { kGoOn, kStop };
  Outcome CommonStart();
  Outcome CheckOptionUnit(bool preview);
  Outcome FeedFirstSheet(bool preview);
  // The fed sheet's frame and device area (final scans and next pages).
  // nextPage: also sets the capability frame from the sheet (a page after
  // the first of a feeder acquisition).
  bool FitFedPage(bool preview, bool nextPage = false);
  bool FeederScan() const;
  void Fail(int code, bool notify);
  void NotifyDialog(int lParam);
  int16_t FeederPages();
  void EndTransfers(int16_t* count);

  ScanContext& context_;
  CapabilitySet& caps_;
  SessionState& state_;
  ProgressMeter& meter_;
  MessageRoutine& messages_;
  ScanSessionPorts ports_;
};

}  // namespace qv
