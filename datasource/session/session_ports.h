// What the scan session reaches outside itself: the state it keeps beside
// the device session, and the small seams to colour correction, the message
// boxes, the user interface's main dialog, the data source's TWAIN side and
// the clock. The Win32 side implements them with the real API; the tests
// script them.
#pragma once

#include <cstdint>
#include <string>

#include "scan_record.h"

namespace qv {

// Session values kept beside the scan record for one open device.
struct SessionState {
  // Size of the image header last built for a native, file or preview
  // image; 0 = none. Both non-zero replace the device area.
  int32_t outputImageWidth = 0;
  int32_t outputImageHeight = 0;
  // 0 at each preparation; -1 once the feeder was found empty in a way that
  // ends the acquisition; in duplex scanning the count of fed sides.
  int16_t feederEnd = 0;
  // The resolution at which the device reports a fed sheet's size: the
  // highest entry of the list the device module wrote, kept before the
  // source replaced that list at command levels 7 and 8. 0 = not known; the
  // last entry of the record's list is used then.
  int32_t paperResolution = 0;
};

// Colour coefficients and the colour profile of the model.
class ColorSetup {
 public:
  virtual ~ColorSetup() = default;
  virtual void ModelCoefficients(ScanRecord& record) = 0;
  virtual void NeutralCoefficients(ScanRecord& record) = 0;
  // Chooses the profile of the model and answers whether it exists (a
  // missing profile has shown its own message).
  virtual bool ProfileAvailable(ScanRecord& record) = 0;
};

// Message boxes captioned with the product name, texts from the source's
// string table.
class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // Error icon, task-modal, topmost, no owner.
  virtual void ShowError(int stringId) = 0;
  // OK button and no icon.
  virtual void ShowNotice(int stringId) = 0;
  // Warning with Retry and Cancel; true for Retry.
  virtual bool AskRetry(int stringId) = 0;
};

// The user interface's main dialog, found by its window or by class and
// caption. Nothing is sent while it cannot be found.
class DialogNotifier {
 public:
  virtual ~DialogNotifier() = default;
  virtual bool Found() = 0;
  // WM_SCANNOTIFY (WM_USER + 101).
  virtual void ScanNotify(int wParam, int lParam) = 0;
  // WM_COMMAND ID_BATCHSCANNEXT (213): scan the next entry of the batch.
  virtual void BatchScanNext() = 0;
};

enum : int { kScanNotifyMessage = 0x400 + 101, kBatchScanNextCommand = 213 };
enum : int { kScanNotifyDone = 0, kScanNotifyStart = 1, kScanNotifyCancelled = 2 };

// The data source's TWAIN side and the transfer code, as the session needs
// them.
class ScanHost {
 public:
  virtual ~ScanHost() = default;
  virtual bool UiShown() = 0;
  virtual bool UiCreated() = 0;
  virtual int32_t State() = 0;
  virtual void SetState(int32_t state) = 0;
  // State 600 and MSG_XFERREADY to the source manager.
  virtual void TransferReady() = 0;
  // The post-processing objects of the finished image.
  virtual void ReleasePostProcessing() = 0;
  // The preview image object's own image handle (0 = none).
  virtual uintptr_t PreviewObjectImage() = 0;
  // A native transfer into the preview image object; false with the
  // message code set on failure.
  virtual bool TransferPreview() = 0;
  // Unlocks and frees a global-memory handle the user interface left.
  virtual void FreeGlobal(uintptr_t handle) = 0;
};

// Waits between device calls; the tests' clock takes no time.
class Waiter {
 public:
  virtual ~Waiter() = default;
  virtual void WaitMs(int ms) = 0;
};

}  // namespace qv

namespace qv {

// The data source's own string table.
class StringTable {
 public:
  virtual ~StringTable() = default;
  virtual std::string Text(int id) = 0;  // "" for an id it lacks
};

// String ids of the session's texts.
enum : int {
  kStrCaption = 5,
  kStrAborting = 14,
  kStrScanning = 15,
  kStrScanningPage = 16,
  kStrPrescanning = 17,
  kStrScanningFrame = 20,
  kStrInProgress = 21,
  kStrCheckFilmAdapter = 22,
  kStrPaperJam = 94,
  kStrUiLibraryMissing = 111,
  kStrProcessing = 160,
  kStrWarmingUp = 200,
};

}  // namespace qv
