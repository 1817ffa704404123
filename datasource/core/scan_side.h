// The part of the source that scans: preparation without the user
// interface, the DG_IMAGE triplets, pending transfers and the end of an
// image. The data source answers TWCC_BADPROTOCOL for these while none is
// attached (its own tests run without one).
#pragma once

#include <cstdint>

#include "twain_protocol.h"

namespace qv {

class ScanSide {
 public:
  virtual ~ScanSide() = default;
  // MSG_ENABLEDS without the user interface: readies the device; the
  // outcome is the context's message code (0 = ready).
  virtual void PrepareScanWithoutUi() = 0;
  // A DG_IMAGE triplet; on TWRC_FAILURE *condition holds the code.
  virtual TW_UINT16 ImageTriplet(TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data,
                                 TW_UINT16* condition) = 0;
  // DG_CONTROL / DAT_PENDINGXFERS.
  virtual TW_UINT16 PendingTransfers(TW_UINT16 msg, TW_MEMREF data, TW_UINT16* condition) = 0;
  // Ends an image under way: MSG_ENDXFER, MSG_RESET, disable and close.
  virtual void AbandonImage() = 0;
  // The source closes after it was enabled: frees the preview image and a
  // different preview image the user interface left in the record.
  virtual void ReleasePreview() = 0;
  // Shows a message code through the scanning part's message routine, the
  // one routine of the source with its string table and its resets.
  virtual void ShowMessage(int code) = 0;
};

}  // namespace qv
