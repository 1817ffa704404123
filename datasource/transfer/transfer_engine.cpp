#include "transfer_engine.h"

#include <cstring>
#include <new>

#include "image_info.h"
#include "row_operations.h"

namespace qv {

namespace {

// The message code a post-processing failure leaves: its own, or none, so
// that the transfer shows the message of a failure without a code.
int PostMessageCode(int code) { return code == kPostFailed ? 0 : code; }

// The DIB's pixels as a bottom-up target written at offsets, as the BMP
// file is; nothing is written outside them.
class DibPixels : public ImageFile {
 public:
  DibPixels(uint8_t* bits, uint64_t bytes) : bits_(bits), bytes_(bytes) {}
  bool WriteAt(uint64_t offset, const uint8_t* data, uint32_t bytes) override {
    if (offset > bytes_ || bytes > bytes_ - offset) return false;
    std::memcpy(bits_ + offset, data, bytes);
    return true;
  }
  bool Close() override { return true; }

 private:
  uint8_t* bits_;
  uint64_t bytes_;
};

}  // namespace

TransferEngine::TransferEngine(PmDevice& device, GlobalMemory& memory, FileSystem& files,
                               TransferHost& host)
    : device_(device), memory_(memory), files_(files), host_(host), post_(&noPost_),
      matcher_(&noMatch_) {}

TransferEngine::~TransferEngine() {
  // The scan record may be gone by now: nothing is written back to it.
  if (postActive_) post_->Release();
}

// ---------------------------------------------------------------------------
// Shared steps

bool TransferEngine::StartDevice(CapabilitySet& caps, ScanRecord& record, int mode, bool* post) {
  host_.ClearCancelled();
  cancelled_ = false;
  linesDelivered_ = 0;
  deviceEnded_ = false;
  const int code = host_.WriteDeviceParameters();
  if (code != 0) {
    messageCode_ = code;
    return false;
  }
  *post = post_->Applies(record, caps);
  if (*post) {
    // May move the record to the scan the post-processing needs; the
    // request is kept to be put back when the post-processing ends.
    request_ = Request{record.xResolution,  record.yResolution,  record.xScale,
                       record.yScale,       record.devicePixelX, record.devicePixelY,
                       record.devicePixelWidth, record.devicePixelLines};
    movedRecord_ = &record;
    const int postCode = post_->Begin(record, caps);
    if (postCode != 0) {
      RestoreRequest();
      messageCode_ = PostMessageCode(postCode);
      return false;
    }
    postActive_ = true;
  }
  std::memset(&acquireResult_, 0, sizeof acquireResult_);
  device_.InitAcquire(mode, host_.ProgressProc(), &acquireResult_);
  if (acquireResult_.status != kAcquireOk) {
    messageCode_ = device_.GetScanError();
    return false;
  }
  // The device's geometry sizes every buffer from here on.
  const TW_IMAGEINFO info = ImageInfoFromCapabilities(caps, record);
  const uint32_t minRow = DibRowBytes(static_cast<int32_t>(acquireResult_.width), info.BitsPerPixel);
  if (acquireResult_.width == 0 || acquireResult_.width > 0x7FFFFFFFu || acquireResult_.height == 0 ||
      minRow == 0 || acquireResult_.bytesPerRow < minRow || acquireResult_.bytesPerRow % 4 != 0) {
    messageCode_ = kMsgDeviceFailure;
    return false;
  }
  outWidth_ = acquireResult_.width;
  outLines_ = acquireResult_.height;
  outBytesPerRow_ = acquireResult_.bytesPerRow;
  if (*post) {
    // The device scans what the post-processing takes in, and what comes
    // out is the image the application was told of.
    const PostGeometry g = post_->Geometry();
    const uint32_t outRow = DibRowBytes(info.ImageWidth, info.BitsPerPixel);
    if (acquireResult_.width != g.inWidth || acquireResult_.height != g.inLines ||
        acquireResult_.bytesPerRow != g.inBytesPerLine ||
        g.outWidth != static_cast<uint32_t>(info.ImageWidth) ||
        g.outLines != static_cast<uint32_t>(info.ImageLength) || outRow == 0 ||
        g.outBytesPerLine != outRow) {
      messageCode_ = kMsgDeviceFailure;
      device_.AbortScan();
      return false;
    }
    outWidth_ = g.outWidth;
    outLines_ = g.outLines;
    outBytesPerRow_ = g.outBytesPerLine;
  }
  host_.ShowProgress();
  return true;
}

bool TransferEngine::DeviceGeometryMatches(const TW_IMAGEINFO& info, uint32_t rowBytes) const {
  return outBytesPerRow_ == rowBytes && outWidth_ == static_cast<uint32_t>(info.ImageWidth) &&
         outLines_ == static_cast<uint32_t>(info.ImageLength);
}

void TransferEngine::ReleasePostProcessing() {
  if (imageActive_) {
    AbandonImage();
    return;
  }
  EndPostProcessing();
}

void TransferEngine::EndPostProcessing() {
  if (postActive_) post_->Release();
  postActive_ = false;
  RestoreRequest();
}

void TransferEngine::RestoreRequest() {
  if (movedRecord_ == nullptr) return;
  ScanRecord& r = *movedRecord_;
  r.xResolution = request_.xResolution;
  r.yResolution = request_.yResolution;
  r.xScale = request_.xScale;
  r.yScale = request_.yScale;
  r.devicePixelX = request_.devicePixelX;
  r.devicePixelY = request_.devicePixelY;
  r.devicePixelWidth = request_.devicePixelWidth;
  r.devicePixelLines = request_.devicePixelLines;
  movedRecord_ = nullptr;
}

// A call's answer is used only when the device succeeded and delivered no
// more rows than were asked for and than the image has left.
bool TransferEngine::AcquireOk(const AcquireResult& r, uint32_t maxRows) {
  if (r.status != kAcquireOk) {
    messageCode_ = device_.GetScanError();
    return false;
  }
  const uint32_t left = acquireResult_.height - static_cast<uint32_t>(linesDelivered_);
  if (r.rows > maxRows || r.rows > left || (r.rows == 0 && r.endOfImage == 0)) {
    messageCode_ = kMsgDeviceFailure;
    return false;
  }
  return true;
}

bool TransferEngine::MatchColours(CapabilitySet& caps, const ScanRecord& record, uint8_t* rows,
                                  uint32_t rowBytes, uint32_t count, bool bitmapOrder) {
  if (record.preview != 0 || record.colorMatching == 0 || cancelled_ || caps.ImageMode() != 5) {
    return true;
  }
  return ColorMatchPass(*matcher_, rows, rowBytes, count, bitmapOrder);
}

// ---------------------------------------------------------------------------
// Memory strips

bool TransferEngine::StartMemoryTransfer(CapabilitySet& caps, ScanRecord& record) {
  AbandonImage();
  messageCode_ = 0;
  host_.NotifyStart();
  outputLinesDone_ = 0;
  const TW_IMAGEINFO info = ImageInfoFromCapabilities(caps, record);
  host_.RecordOutputImageSize(info.ImageWidth, info.ImageLength);
  bool post = false;
  if (!StartDevice(caps, record, kAcquireMemory, &post)) {
    EndImage();
    return false;
  }
  imageActive_ = true;
  colourMatch_ = record.preview == 0 && record.colorMatching != 0 && caps.ImageMode() == 5;
  return true;
}

void TransferEngine::EndImage() {
  EndPostProcessing();
  imageActive_ = false;
  std::vector<uint8_t>().swap(stripCache_);
  std::vector<uint8_t>().swap(band_);
  cacheOffset_ = 0;
}

void TransferEngine::AbandonImage() {
  // A scan whose data has not all come is stopped at the device; an abort
  // before the first acquisition sends nothing.
  if (imageActive_ && !deviceEnded_) device_.AbortScan();
  EndImage();
}

bool TransferEngine::TransferMemoryStrip(TW_IMAGEMEMXFER* mx, uint8_t* mem, uint32_t length,
                                         bool* done) {
  *done = false;
  // Rows as the application receives them (the post-processing's output
  // rows, or the device's own).
  const uint32_t bpr = outBytesPerRow_;
  mx->Compression = TWCP_NONE;
  mx->BytesPerRow = bpr;
  mx->Columns = outWidth_;
  mx->XOffset = 0;
  mx->YOffset = static_cast<TW_UINT32>(outputLinesDone_);
  mx->Rows = 0;
  mx->BytesWritten = 0;
  if (!imageActive_ || bpr == 0) {
    messageCode_ = kMsgMemoryTransferFailed;
    return false;
  }
  if (host_.Cancelled()) {
    cancelled_ = true;
    AbandonImage();
    *done = true;
    return true;
  }
  // Lines planned with the row length the application receives.
  const uint32_t capacity = length < kMaxStripBytes ? length : kMaxStripBytes;
  const uint32_t c = capacity / bpr;
  if (c == 0) {
    messageCode_ = kMsgTooWide;
    AbandonImage();
    return false;
  }

  uint32_t rows = 0;
  if (!postActive_) {
    if (!deviceEnded_) {
      AcquireResult r{};
      device_.AcquireImage(mem, c * bpr, &r);
      if (!AcquireOk(r, c)) {
        if (r.status == kAcquireOk) AbandonImage(); else EndImage();
        return false;
      }
      linesDelivered_ += static_cast<int32_t>(r.rows);
      deviceEnded_ = r.endOfImage != 0;
      rows = r.rows;
    }
  } else {
    // Post-processed lines collect in the cache; the application receives
    // at most c of them per call, so nothing passes its buffer. The device
    // fills a buffer of its own rows, at least one per call.
    const uint32_t inBpr = acquireResult_.bytesPerRow;
    const uint32_t inLines = capacity / inBpr > 0 ? capacity / inBpr : 1;
    while (stripCache_.size() - cacheOffset_ < bpr && !deviceEnded_) {
      stripCache_.erase(stripCache_.begin(), stripCache_.begin() + static_cast<long>(cacheOffset_));
      cacheOffset_ = 0;
      try {
        band_.resize(static_cast<size_t>(inLines) * inBpr);
      } catch (const std::bad_alloc&) {
        messageCode_ = kMsgNoMemory;
        AbandonImage();
        return false;
      }
      AcquireResult r{};
      device_.AcquireImage(band_.data(), inLines * inBpr, &r);
      if (!AcquireOk(r, inLines)) {
        if (r.status == kAcquireOk) AbandonImage(); else EndImage();
        return false;
      }
      linesDelivered_ += static_cast<int32_t>(r.rows);
      deviceEnded_ = r.endOfImage != 0;
      if (host_.Cancelled()) break;
      int code = 0;
      try {
        code = post_->Process(band_.data(), r.rows, inBpr, deviceEnded_, &stripCache_);
      } catch (const std::bad_alloc&) {
        code = kMsgNoMemory;
      }
      if (code != 0 || (stripCache_.size() - cacheOffset_) % bpr != 0 ||
          outputLinesDone_ + (stripCache_.size() - cacheOffset_) / bpr > outLines_) {
        messageCode_ = PostMessageCode(code != 0 ? code : kPostFailed);
        AbandonImage();
        return false;
      }
    }
    if (!host_.Cancelled()) {
      const size_t cached = (stripCache_.size() - cacheOffset_) / bpr;
      rows = static_cast<uint32_t>(cached < c ? cached : c);
      std::memcpy(mem, stripCache_.data() + cacheOffset_, static_cast<size_t>(rows) * bpr);
      cacheOffset_ += static_cast<size_t>(rows) * bpr;
    }
  }
  if (host_.Cancelled()) {
    cancelled_ = true;
    AbandonImage();
    *done = true;
    return true;
  }
  if (colourMatch_ && !ColorMatchPass(*matcher_, mem, bpr, rows, false)) {
    messageCode_ = 0;
    AbandonImage();
    return false;
  }
  mx->Rows = rows;
  mx->BytesWritten = rows * bpr;
  outputLinesDone_ += static_cast<int32_t>(rows);
  *done = deviceEnded_ && stripCache_.size() == cacheOffset_;
  if (*done && postActive_ && static_cast<uint32_t>(outputLinesDone_) != outLines_) {
    // The image ended short of what the application was promised.
    messageCode_ = kMsgDeviceFailure;
    EndImage();
    *done = false;
    return false;
  }
  if (*done) {
    host_.CloseProgress();
    EndImage();
  }
  return true;
}

// ---------------------------------------------------------------------------
// BMP file

bool TransferEngine::TransferToFile(CapabilitySet& caps, ScanRecord& record, DibImage& d,
                                    const char* name) {
  AbandonImage();
  messageCode_ = 0;
  cancelled_ = false;
  host_.NotifyStart();
  std::unique_ptr<ImageFile> file = files_.Create(name);
  if (!file) return false;

  bool ok = false;
  MemHandle band = 0;
  uint8_t* bandBytes = nullptr;
  bool started = false;
  do {
    if (!d.BuildHeader(caps, record)) break;
    host_.RecordOutputImageSize(d.info().ImageWidth, d.info().ImageLength);
    const uint8_t* header = d.LockHeader();
    if (header == nullptr) {
      messageCode_ = kMsgNoMemory;
      break;
    }
    const TW_IMAGEINFO& info = d.info();
    const uint32_t offBits = kBitmapFileHeaderBytes + d.headerBytes();
    const uint64_t fileBytes =
        offBits + static_cast<uint64_t>(d.rowBytes()) * static_cast<uint32_t>(info.ImageLength);
    if (fileBytes > 0x7FFFFFFFu) {
      d.Unlock();
      messageCode_ = kMsgNoMemory;
      break;
    }
    uint8_t fileHeader[kBitmapFileHeaderBytes] = {'B', 'M'};
    Put32(fileHeader + 2, static_cast<uint32_t>(fileBytes));
    Put32(fileHeader + 10, offBits);
    const bool headersWritten = file->WriteAt(0, fileHeader, kBitmapFileHeaderBytes) &&
                                file->WriteAt(kBitmapFileHeaderBytes, header, d.headerBytes());
    d.Unlock();
    if (!headersWritten) {
      messageCode_ = kMsgDiskError;
      break;
    }
    band = memory_.Alloc(kFileBandBytes);
    bandBytes = band ? static_cast<uint8_t*>(memory_.Lock(band)) : nullptr;
    if (bandBytes == nullptr) {
      messageCode_ = kMsgNoMemory;
      break;
    }
    bool post = false;
    started = StartDevice(caps, record, kAcquireFile, &post);
    if (!started) break;
    if (!DeviceGeometryMatches(info, d.rowBytes())) {
      messageCode_ = kMsgDeviceFailure;
      device_.AbortScan();
      break;
    }
    ok = WriteBands(caps, record, d, *file, bandBytes, fileBytes, post, true);
  } while (false);

  EndPostProcessing();
  if (started) host_.CloseProgress();
  if (bandBytes) memory_.Unlock(band);
  if (band) memory_.Free(band);
  if (!file->Close() && ok) {
    messageCode_ = kMsgDiskError;
    ok = false;
  }
  file.reset();
  d.Free();
  // Nothing half-written stays behind.
  if (!ok) files_.Remove(name);
  return ok;
}

bool TransferEngine::WriteBands(CapabilitySet& caps, ScanRecord& record, DibImage& d,
                                ImageFile& file, uint8_t* band, uint64_t endOffset, bool post,
                                bool matchBands) {
  const uint32_t bpr = outBytesPerRow_;  // the file's rows
  const uint32_t height = outLines_;
  const uint32_t c = kFileBandBytes / bpr;
  // The file's band buffer must hold a row; the DIB has none of its own.
  if (band != nullptr && c == 0) {
    messageCode_ = kMsgTooWide;
    device_.AbortScan();
    return false;
  }
  // The device's rows: the file's, or the post-processing's input rows,
  // which go into a buffer of their own (at least one row per call).
  const uint32_t inBpr = acquireResult_.bytesPerRow;
  uint32_t inLines = c;
  std::vector<uint8_t> input;
  uint8_t* acquire = band;
  if (post) {
    inLines = kFileBandBytes / inBpr > 0 ? kFileBandBytes / inBpr : 1;
    try {
      input.resize(static_cast<size_t>(inLines) * inBpr);
    } catch (const std::bad_alloc&) {
      messageCode_ = kMsgNoMemory;
      device_.AbortScan();
      return false;
    }
    acquire = input.data();
  }
  uint64_t position = endOffset;
  uint32_t written = 0;
  std::vector<uint8_t> out;
  for (;;) {
    AcquireResult r{};
    device_.AcquireImage(acquire, inLines * inBpr, &r);
    if (!AcquireOk(r, inLines)) {
      if (r.status == kAcquireOk) device_.AbortScan();
      return false;
    }
    linesDelivered_ += static_cast<int32_t>(r.rows);
    if (host_.Cancelled()) {
      cancelled_ = true;
      if (r.endOfImage == 0) device_.AbortScan();
      return false;
    }
    const uint8_t* data = band;
    uint32_t n = r.rows;
    if (post) {
      // The filters work top-down; the band arrived bottom-up.
      ImageStrip in;
      in.data = acquire;
      in.width = static_cast<int32_t>(acquireResult_.width);
      in.lines = static_cast<int32_t>(r.rows);
      in.bytesPerLine = inBpr;
      in.bitsPerPixel = static_cast<int16_t>(d.info().BitsPerPixel);
      out.clear();
      int code = FlipRows(memory_, &in) ? 0 : kMsgNoMemory;
      if (code == 0) {
        try {
          code = post_->Process(acquire, r.rows, inBpr, r.endOfImage != 0, &out);
        } catch (const std::bad_alloc&) {
          code = kMsgNoMemory;
        }
      }
      n = static_cast<uint32_t>(out.size() / bpr);
      if (code == 0 && (out.size() % bpr != 0 || n > height - written)) code = kPostFailed;
      ImageStrip o = in;
      o.data = out.data();
      o.width = static_cast<int32_t>(outWidth_);
      o.lines = static_cast<int32_t>(n);
      o.bytesPerLine = bpr;
      if (code == 0 && !FlipRows(memory_, &o)) code = kMsgNoMemory;
      if (code != 0) {
        messageCode_ = PostMessageCode(code);
        if (r.endOfImage == 0) device_.AbortScan();
        return false;
      }
      data = out.data();
    }
    if (matchBands && !MatchColours(caps, record, const_cast<uint8_t*>(data), bpr, n, true)) {
      if (r.endOfImage == 0) device_.AbortScan();
      return false;
    }
    position -= static_cast<uint64_t>(n) * bpr;
    if (n != 0 && !file.WriteAt(position, data, n * bpr)) {
      if (r.endOfImage == 0) {
        device_.AbortScan();
        uint8_t* into = band != nullptr ? band : acquire;
        const uint32_t size = band != nullptr ? kFileBandBytes : inLines * inBpr;
        AcquireResult drain{};
        device_.AcquireImage(into, size, &drain);
        device_.AcquireImage(into, size, &drain);
      }
      messageCode_ = kMsgDiskError;
      return false;
    }
    written += n;
    if (r.endOfImage != 0) break;
  }
  // A file with rows missing would show bytes of nothing in their place.
  if (written != height) {
    messageCode_ = kMsgDeviceFailure;
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Packed DIB

bool TransferEngine::TransferNative(CapabilitySet& caps, ScanRecord& record, DibImage& d) {
  AbandonImage();
  messageCode_ = 0;
  cancelled_ = false;
  if (!d.AllocateNative(caps, record)) {
    messageCode_ = kMsgNoMemory;
    return false;
  }
  host_.RecordOutputImageSize(d.info().ImageWidth, d.info().ImageLength);
  host_.NotifyStart();
  bool post = false;
  const bool started = StartDevice(caps, record, kAcquireBitmap, &post);
  bool ok = false;
  if (started) {
    if (DeviceGeometryMatches(d.info(), d.rowBytes())) {
      ok = NativeImage(caps, record, d, post);
    } else {
      messageCode_ = kMsgDeviceFailure;
      device_.AbortScan();
    }
  }
  EndPostProcessing();
  if (started) host_.CloseProgress();
  if (!ok) d.Free();
  return ok;
}

bool TransferEngine::NativeImage(CapabilitySet& caps, ScanRecord& record, DibImage& d, bool post) {
  const uint32_t bpr = d.rowBytes();
  const uint32_t height = acquireResult_.height;  // the device's lines
  uint8_t* bits = d.LockBits();
  if (bits == nullptr) {
    messageCode_ = kMsgNoMemory;
    device_.AbortScan();
    return false;
  }
  const bool processing = (record.descreening || record.unsharpMask || record.colorMatching) &&
                          record.preview == 0 && caps.bitDepth.CurrentItem16() != 1;
  const uint64_t imageBytes = static_cast<uint64_t>(outLines_) * bpr;
  // Post-processing that keeps the scan's geometry and filters the whole
  // image in place (the unsharp mask) works in the DIB: the device scans
  // into it. Any other (de-screening scans more pixels than the image has)
  // takes the scan band by band and writes its output bands into the DIB,
  // so that no image of the scan's size is ever held beside the DIB.
  const bool inPlace = !post || (post_->WholeImageInPlace() && height == outLines_ &&
                                 acquireResult_.bytesPerRow == bpr);
  if (!inPlace) {
    DibPixels pixels(bits, imageBytes);
    bool ok = WriteBands(caps, record, d, pixels, nullptr, imageBytes, true, false);
    if (!ok && messageCode_ == kMsgFeederEmpty) record.pageCounter -= 1;
    if (ok && processing) host_.ShowProcessing();
    if (ok) ok = MatchColours(caps, record, bits, bpr, outLines_, true);
    d.Unlock();
    return ok;
  }
  AcquireResult r{};
  device_.AcquireImage(bits, d.imageBytes(), &r);
  bool ok = AcquireOk(r, height);
  if (!ok && r.status != kAcquireOk && messageCode_ == kMsgFeederEmpty) record.pageCounter -= 1;
  if (ok && host_.Cancelled()) {
    cancelled_ = true;
    ok = false;
  }
  if (ok && (r.rows != height || r.endOfImage == 0)) {
    messageCode_ = kMsgDeviceFailure;
    ok = false;
  }
  if (!ok) {
    if (r.status == kAcquireOk && r.endOfImage == 0) device_.AbortScan();
    d.Unlock();
    return false;
  }
  if (processing) host_.ShowProcessing();
  if (post) {
    // The filters work top-down on the whole image, in the DIB's rows.
    ImageStrip whole;
    whole.data = bits;
    whole.width = d.info().ImageWidth;
    whole.lines = static_cast<int32_t>(outLines_);
    whole.bytesPerLine = bpr;
    whole.bitsPerPixel = static_cast<int16_t>(d.info().BitsPerPixel);
    int code = FlipRows(memory_, &whole) ? 0 : kMsgNoMemory;
    if (code == 0) {
      try {
        code = post_->ProcessImageInto(bits, height, bpr, bits, imageBytes);
      } catch (const std::bad_alloc&) {
        code = kMsgNoMemory;
      }
    }
    if (code == 0 && !FlipRows(memory_, &whole)) code = kMsgNoMemory;
    if (code != 0) {
      messageCode_ = PostMessageCode(code);
      d.Unlock();
      return false;
    }
  }
  ok = MatchColours(caps, record, bits, bpr, outLines_, true);
  d.Unlock();
  return ok;
}

}  // namespace qv
