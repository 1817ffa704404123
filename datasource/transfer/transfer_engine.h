// The three ways an image leaves the source: memory strips (one per
// DAT_IMAGEMEMXFER, rows top-down, red-green-blue), a BMP file written band
// by band from its end, and a packed DIB in global memory (rows bottom-up,
// blue-green-red). Each drives the device through PMInitAcquire and
// PMAcquireImage and leaves the message code of a failure.
#pragma once

#include <cstdint>
#include <vector>

#include "capability_set.h"
#include "dib_image.h"
#include "global_memory.h"
#include "pm_device.h"
#include "scan_record.h"
#include "transfer_seams.h"
#include "twain_protocol.h"

namespace qv {

enum : uint32_t {
  kMaxStripBytes = 0x20000,  // memory strips are planned for at most this
  kFileBandBytes = 0x10000,  // bytes of one band of the file transfer
};

// Message codes the engines leave (shown as string code + 80).
enum : int {
  kMsgNoMemory = 8,
  kMsgMemoryTransferFailed = 9,
  kMsgFileTransferFailed = 4,
  kMsgTooWide = 16,
  kMsgDeviceFailure = 22,
  kMsgDiskError = 24,
  kMsgFeederEmpty = 13,
};

class TransferEngine {
 public:
  TransferEngine(PmDevice& device, GlobalMemory& memory, FileSystem& files, TransferHost& host);
  ~TransferEngine();
  TransferEngine(const TransferEngine&) = delete;
  TransferEngine& operator=(const TransferEngine&) = delete;

  void SetPostProcessor(PostProcessor* p) { post_ = p ? p : &noPost_; }
  void SetColorMatcher(ColorMatcher* m) { matcher_ = m ? m : &noMatch_; }

  // ---- memory transfer ----
  // True between the first strip of an image and its last (or its end by a
  // failure, a cancel or AbandonImage): the next DAT_IMAGEMEMXFER continues it.
  bool imageInProgress() const { return imageActive_; }
  // Readies the device for a memory transfer: false with messageCode set.
  bool StartMemoryTransfer(CapabilitySet& caps, ScanRecord& record);
  // Fills the application's buffer (mem, length bytes) with the next strip
  // and mx's fields; *done when it was the image's last. False with
  // messageCode set; the image has then ended.
  bool TransferMemoryStrip(TW_IMAGEMEMXFER* mx, uint8_t* mem, uint32_t length, bool* done);
  // Ends the image in progress (after a cancel, MSG_ENDXFER or MSG_RESET):
  // the device is aborted, the post-processing released, cached lines
  // dropped; the next memory transfer starts a new image.
  void AbandonImage();
  // Releases the post-processing of the scan (ending a memory image in
  // progress with it).
  void ReleasePostProcessing();

  // ---- file and native transfers: the whole image in one call ----
  // A BMP at name; on any failure no file is left behind.
  bool TransferToFile(CapabilitySet& caps, ScanRecord& record, DibImage& d, const char* name);
  // d holds the finished DIB on success and no block on failure.
  bool TransferNative(CapabilitySet& caps, ScanRecord& record, DibImage& d);

  int messageCode() const { return messageCode_; }
  void setMessageCode(int code) { messageCode_ = code; }
  // Set when the last engine call ended because the user cancelled.
  bool cancelled() const { return cancelled_; }
  const InitAcquireResult& acquireResult() const { return acquireResult_; }
  int32_t linesDelivered() const { return linesDelivered_; }

 private:
  bool AcquireOk(const AcquireResult& r, uint32_t maxRows);
  bool StartDevice(CapabilitySet& caps, ScanRecord& record, int mode, bool* post);
  bool DeviceGeometryMatches(const TW_IMAGEINFO& info, uint32_t rowBytes) const;
  void EndImage();
  // The image band by band into a bottom-up target (the BMP file, or the
  // DIB), from endOffset towards its start: bands arrive top first. band is
  // the file's band buffer (null for the DIB, which is only written this way
  // with post-processing); matchBands colour-matches each band on the way.
  bool WriteBands(CapabilitySet& caps, ScanRecord& record, DibImage& d, ImageFile& file,
                  uint8_t* band, uint64_t endOffset, bool post, bool matchBands);
  bool NativeImage(CapabilitySet& caps, ScanRecord& record, DibImage& d, bool post);
  bool MatchColours(CapabilitySet& caps, const ScanRecord& record, uint8_t* rows,
                    uint32_t rowBytes, uint32_t count, bool bitmapOrder);

  PmDevice& device_;
  GlobalMemory& memory_;
  FileSystem& files_;
  TransferHost& host_;
  NoPostProcessing noPost_;
  NoColorMatching noMatch_;
  PostProcessor* post_;
  ColorMatcher* matcher_;

  int messageCode_ = 0;
  bool cancelled_ = false;
  InitAcquireResult acquireResult_{};
  int32_t linesDelivered_ = 0;    // lines from the device in this image
  int32_t outputLinesDone_ = 0;   // lines handed to the application
  // The image the application receives: the device's geometry, or the
  // post-processing's output.
  uint32_t outWidth_ = 0, outLines_ = 0, outBytesPerRow_ = 0;
  // Releases the post-processing and puts the record's request back.
  void EndPostProcessing();
  void RestoreRequest();

  bool imageActive_ = false;
  bool postActive_ = false;
  // The request the scan record held before the post-processing moved it
  // to the scan it needs (de-screening: a higher resolution, its device
  // area, 100 percent). The device scans the moved record; when the
  // post-processing ends the request is put back, so that whoever reads
  // the record next (the user interface, the next page of the feeder)
  // works from what was asked, not from the de-screening scan.
  struct Request {
    int32_t xResolution, yResolution, xScale, yScale;
    int32_t devicePixelX, devicePixelY, devicePixelWidth, devicePixelLines;
  };
  ScanRecord* movedRecord_ = nullptr;
  Request request_{};
  bool deviceEnded_ = false;      // the device reported the end of the image
  bool colourMatch_ = false;      // this memory image is colour-matched
  // Post-processed lines waiting to be handed out, top-down.
  std::vector<uint8_t> stripCache_;
  size_t cacheOffset_ = 0;
  std::vector<uint8_t> band_;     // acquisition buffer of a post-processed strip
};

}  // namespace qv
