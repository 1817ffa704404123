/*
 * Passes the transfer engines' calls on to the scan session, the shared session state and the main
 * dialog, which is told of start and end only while shown and found.
 */
#include "session_transfer_host.h"

#include "scan_context.h"

namespace qv {

void SessionTransferHost::RecordOutputImageSize(int32_t width, int32_t length) {
  state_.outputImageWidth = width;
  state_.outputImageHeight = length;
}

int SessionTransferHost::WriteDeviceParameters() {
  // A false result becomes the session's message code.
  return session_.CapabilitiesToRecord() ? 0 : session_.messageCode();
}

void SessionTransferHost::NotifyStart() {
  if (host_.UiShown() && dialog_.Found()) dialog_.ScanNotify(kScanNotifyStart, 0);
}

void SessionTransferHost::NotifyEnd(bool cancelled) {
  if (host_.UiShown() && dialog_.Found()) {
    dialog_.ScanNotify(kScanNotifyDone, cancelled ? kScanNotifyCancelled : 0);
  }
}

}  // namespace qv
