// The acquisition engine: the request from the scan record, the parameter
// block, the start of the scan and the acknowledged data blocks, each device
// line converted straight from the block buffer into the caller's rows.
#include <algorithm>
#include <cstring>

#include "line_converters.h"
#include "scan_error.h"
#include "scanner_session.h"

namespace qv::dm {
namespace {

constexpr uint32_t kMaxWidth = 16368;       // 0x3FF0
constexpr uint32_t kMaxCoordinate = 65535;
constexpr uint32_t kMaxRowBytes = 65280;    // 0xFF00

}  // namespace

void FsScannerSession::InitAcquire(int mode, AcquireProgressProc progress, InitAcquireResult* out) {
  const ScanRecord& r = *record_;
  width_ = static_cast<uint32_t>(r.devicePixelWidth);
  lines_ = static_cast<uint32_t>(r.devicePixelLines);
  x_ = static_cast<uint32_t>(r.devicePixelX);
  y_ = static_cast<uint32_t>(r.devicePixelY);
  mode_ = mode;
  progress_ = progress;
  bitmapOrder_ = mode != kAcquireMemory;
  linesDone_ = 0;
  blocksReceived_ = 0;
  abort_ = endOfData_ = started_ = pastData_ = false;
  pixelFormat_ = -1;
  rowBytes_ = 0;

  switch (r.imageMode) {
    case 0: bitsPerSample_ = 1; colourByte_ = 0x00; bytesPerUnit_ = 1; pixelsPerUnit_ = 8; break;
    case 2: bitsPerSample_ = 8; colourByte_ = 0x00; bytesPerUnit_ = 1; pixelsPerUnit_ = 1; break;
    case 5:
      bitsPerSample_ = 8;
      colourByte_ = bitmapOrder_ ? proto::kModeColourBgr : proto::kModeColourRgb;
      bytesPerUnit_ = 3;
      pixelsPerUnit_ = 1;
      break;
    default:
      // Only 0, 2 and 5 are image modes of this scanner.
      out->status = kAcquireError;
      error_ = kScanOk;
      return;
  }

  // Limits first, so that no oversized width enters the row arithmetic.
  if (width_ > kMaxWidth || lines_ > kMaxCoordinate) {
    out->status = kAcquireError;
    error_ = kErrAreaForResolution;
    return;
  }
  if (x_ > kMaxCoordinate || y_ > kMaxCoordinate || x_ + width_ > kMaxCoordinate ||
      y_ + lines_ > kMaxCoordinate) {
    out->status = kAcquireError;
    error_ = kErrOffsetRange;
    return;
  }
  uint32_t units = (width_ + pixelsPerUnit_ - 1) / pixelsPerUnit_;
  uint32_t rowBytes = (units * bytesPerUnit_ + 3) & ~3u;
  if (rowBytes > kMaxRowBytes) {
    out->status = kAcquireError;
    error_ = kErrTooWide;
    return;
  }
  rowBytes_ = rowBytes;
  pixelFormat_ = r.imageMode;
  out->status = kAcquireOk;
  out->bytesPerRow = rowBytes_;
  out->width = width_;
  out->height = lines_;
}

bool FsScannerSession::SendScanParameters() {
  const ScanRecord& r = *record_;
  proto::ScanParameters& p = parameters_;
  p.optionUnit = r.feederMode;
  p.negative = r.negativeFilm;
  if (r.mono) {
    p.colourMode = r.dropoutColor == 1 ? 0x10 : r.dropoutColor == 2 ? 0x20
                 : r.dropoutColor == 3 ? 0x30 : 0x00;
  } else {
    p.colourMode = colourByte_;
  }
  p.bitsPerSample = bitsPerSample_;
  if (r.textEnhancement) {
    p.halftone = 0x03;
    p.areaSegmentation = r.autoAreaSegmentation ? 2 : 0;
  } else {
    int code = HalftoneCode(r.halftone);
    if (code < 0) return false;
    p.halftone = static_cast<uint8_t>(code);
    p.areaSegmentation = r.autoAreaSegmentation ? 1 : 0;
  }
  if (r.threshold != -1) {
    p.threshold = static_cast<uint8_t>(r.threshold & 0xFF);
  } else if (r.gammaCode == 4 && r.autoAreaSegmentation) {
    p.threshold = 110;
  }
  if (r.userToneTablesValid) {
    // The record holds the tables blue, green, red; the scanner takes red first.
    static const struct { char letter; int index; } kTables[3] = {{'R', 2}, {'G', 1}, {'B', 0}};
    for (const auto& t : kTables)
      if (!protocol_.SendEscWithData('z', static_cast<uint8_t>(t.letter), r.toneTables[t.index],
                                     proto::kToneTableSize))
        return false;
    p.gamma = static_cast<uint8_t>(r.gammaCode & 0xFF);
  } else {
    p.gamma = GammaCodeFor(r.gamma);
    p.brightness = static_cast<uint8_t>(static_cast<int8_t>(r.brightness / 333));
  }
  if (r.colorCoefficientsValid) {
    if (!protocol_.SendEscWithData('m', 0xFF, r.colorCoefficients, proto::kCoefficientsSize))
      return false;
    p.coefficients = 1;
  } else {
    p.coefficients = 0;
  }
  p.mirror = r.mirror ? 1 : 0;
  p.sharpness = static_cast<uint8_t>(static_cast<int8_t>(r.sharpness / 500));
  p.draft = static_cast<uint8_t>(r.draftMode & 0xFF);

  int64_t xres = int64_t(r.xResolution) * r.xScale / 100;
  int64_t yres = int64_t(r.yResolution) * r.yScale / 100;
  uint32_t base = proto::IdentityReply::Decode(identity_).baseResolution;
  if (xres <= 0 || yres <= 0 || xres > 0xFFFFFFFFll || yres > 0xFFFFFFFFll || base == 0 ||
      r.feederMode > 2)
    return false;
  p.xResolution = static_cast<uint32_t>(xres);
  p.yResolution = static_cast<uint32_t>(yres);
  uint64_t maxWidth = uint64_t(areaMax_[r.feederMode][0]) * p.xResolution / base;
  uint64_t maxHeight = uint64_t(areaMax_[r.feederMode][1]) * p.yResolution / base;
  pad_ = 0;

  uint64_t scanWidth;
  if (bitsPerSample_ == 8) {
    scanWidth = width_;
    if (x_ + uint64_t(width_) > maxWidth) {
      scanWidth = maxWidth > x_ ? maxWidth - x_ : 0;
      pad_ = static_cast<uint32_t>(width_ - scanWidth);
    }
  } else {
    scanWidth = (uint64_t(width_) + 7) & ~uint64_t(7);
    if (x_ + scanWidth > maxWidth) {
      scanWidth = maxWidth > x_ ? (maxWidth - x_) & ~uint64_t(7) : 0;
      pad_ = static_cast<uint32_t>(width_ - scanWidth);
    }
  }
  if (scanWidth == 0 || scanWidth > kMaxWidth) return false;
  uint64_t scanHeight = lines_;
  if (y_ + uint64_t(lines_) > maxHeight) scanHeight = maxHeight > y_ ? maxHeight - y_ : 0;
  if (scanHeight == 0) return false;
  p.xOffset = x_;
  p.yOffset = y_;
  p.width = static_cast<uint32_t>(scanWidth);
  p.height = static_cast<uint32_t>(scanHeight);

  lineBytes_ = static_cast<uint32_t>(bytesPerUnit_ * scanWidth / pixelsPerUnit_);
  uint32_t perBlock = lineBytes_ ? proto::kMaxBlockBytes / lineBytes_ : 0;
  linesPerBlock_ = std::min(perBlock, proto::kMaxLinesPerBlock);
  if (linesPerBlock_ == 0) return false;
  p.linesPerBlock = static_cast<uint8_t>(linesPerBlock_);

  uint8_t block[proto::kParametersSize];
  p.Encode(block);
  return protocol_.SendFsCommand('W') && protocol_.ReadAck() &&
         protocol_.Write(block, proto::kParametersSize) && protocol_.ReadAck();
}

bool FsScannerSession::ReadStartReply(int failureCode) {
  protocol_.SendFsCommand('G');
  if (!protocol_.Read(startReplyBytes_, proto::kStartReplySize) ||
      startReplyBytes_[0] != proto::kStx) {
    error_ = failureCode;
    DrainRefusedStart();
    return false;
  }
  startReply_ = proto::StartScanReply::Decode(startReplyBytes_);
  return true;
}

bool FsScannerSession::StartScan() {
  if (record_->commandLevel == 7 && !WaitWarmUp()) return false;
  if (record_->progressWindow) host_->RepaintProgress(record_->progressWindow);
  if (!ReadStartReply(kErrNotReady)) return false;
  if (startReply_.NotReady()) {
    if (!WaitWarmUp()) return false;
    if (record_->progressWindow) host_->RepaintProgress(record_->progressWindow);
    if (!ReadStartReply(kErrImageData)) return false;
    if (startReply_.NotReady()) {
      int code = GetOptionStatus(record_->optionUnit);
      error_ = code ? code : kErrNotReady;
      return false;
    }
  }
  // The announced blocks must hold whole lines of the requested geometry and
  // fit the block buffer: the scanner's numbers size every read below.
  const proto::StartScanReply& s = startReply_;
  uint32_t fullBytes = linesPerBlock_ * lineBytes_;
  bool fullOk = s.fullBlocks == 0 || s.blockBytes == fullBytes;
  bool lastOk = s.lastBlockBytes != 0 && s.lastBlockBytes <= fullBytes &&
                s.lastBlockBytes % lineBytes_ == 0;
  uint64_t announced = uint64_t(s.fullBlocks) * linesPerBlock_ + s.lastBlockBytes / lineBytes_;
  if (!fullOk || !lastOk || announced > parameters_.height) {
    error_ = kErrImageData;
    DrainRefusedStart();
    return false;
  }
  return true;
}

// A start reply that is refused may still have started the scanner, which
// then sends its first block and, when more follow, waits for the answer.
// Left so, every later exchange of the session would read those bytes in
// place of its own reply. The block is read as the parameter block asked
// for it (a short read takes what did arrive) and the data phase cancelled;
// a scanner that never started ignores the CAN and its acknowledgement is
// not waited for beyond the one read.
void FsScannerSession::DrainRefusedStart() {
  if (!block_ || lineBytes_ == 0) return;
  uint32_t lines = std::min(linesPerBlock_, parameters_.height);
  protocol_.Read(block_.get(), std::min(lines * lineBytes_ + 1, kBlockBufferSize));
  if (parameters_.height > linesPerBlock_ && protocol_.SendControl(proto::kCan))
    protocol_.ReadAck();
}

void FsScannerSession::BlockFailed() {
  int code = GetOptionStatus(record_->optionUnit);
  error_ = code == kErrNotReady ? kErrImageData : code;
}

bool FsScannerSession::ReadBlock(uint32_t bytes) {
  if (!protocol_.Read(block_.get(), bytes + 1)) {
    error_ = kErrImageData;
    return false;
  }
  if (block_[bytes] & 0x80) {
    BlockFailed();
    return false;
  }
  linesInBlock_ = bytes / lineBytes_;
  return true;
}

bool FsScannerSession::ReadLine() {
  uint32_t index = linesDone_ % linesPerBlock_;
  // A block's worth of rows wanted after the data ended: the area was cut
  // at the scanner's maximum height.
  if (index == 0 && endOfData_ && !abort_) pastData_ = true;
  if (index == 0 && !endOfData_) {
    if (blocksReceived_ == startReply_.fullBlocks) {
      if (!ReadBlock(startReply_.lastBlockBytes)) return false;
      endOfData_ = true;
    } else {
      if (!ReadBlock(startReply_.blockBytes)) return false;
      if (!abort_) {
        if (!protocol_.SendControl(proto::kAck)) {
          error_ = kErrImageData;
          return false;
        }
      } else {
        if (!protocol_.SendControl(proto::kCan) || !protocol_.ReadAck()) {
          error_ = kErrImageData;
          return false;
        }
        if (record_->feederMode >= 1 && record_->optionUnit == 0) protocol_.EjectSheet();
        endOfData_ = true;
      }
    }
    ++blocksReceived_;
  }
  // Rows past the lines the scanner sent (an area cut at its maximum height,
  // or the rest of an aborted page) repeat the last line received.
  uint32_t last = linesInBlock_ ? linesInBlock_ - 1 : 0;
  uint32_t line = pastData_ ? last : std::min(index, last);
  lineData_ = block_.get() + size_t(line) * lineBytes_;
  return true;
}

void FsScannerSession::ConvertLine(uint8_t* row) {
  switch (pixelFormat_) {
    case 0: ConvertBlackWhite(lineData_, lineBytes_, row, pad_, record_->invert != 0); break;
    case 2: ConvertGrey(lineData_, width_, row, pad_, record_->preview != 0); break;
    default: ConvertColour(lineData_, width_, row, pad_); break;
  }
}

void FsScannerSession::AcquireImage(uint8_t* buffer, uint32_t size, AcquireResult* out) {
  if (pixelFormat_ < 0 || rowBytes_ == 0 || !open_ || !buffer) {
    out->status = kAcquireError;
    return;
  }
  uint32_t wanted = std::min<uint32_t>(size / rowBytes_, 0xFFFF);
  if (wanted == 0) {
    out->status = kAcquireError;
    return;
  }
  // A failure after the scanner was addressed leaves no reply bytes behind
  // for the next exchange to read as its own.
  auto fail = [&] {
    protocol_.Drain();
    out->status = kAcquireError;
  };
  if (!started_) {
    if (!SendScanParameters()) {
      error_ = kErrNotReady;
      fail();
      return;
    }
    if (!StartScan()) {
      fail();
      return;
    }
    started_ = true;
    linesInBlock_ = 0;
  }
  uint32_t rows = std::min(wanted, lines_ - std::min(linesDone_, lines_));
  out->rows = rows;
  for (uint32_t i = 0; i < rows; ++i) {
    if (progress_ && i % 5 == 0) progress_(static_cast<int>(uint64_t(linesDone_) * 100 / lines_));
    uint32_t row = mode_ == kAcquireMemory ? i : rows - 1 - i;
    if (!ReadLine()) {
      fail();
      return;
    }
    ConvertLine(buffer + size_t(row) * rowBytes_);
    ++linesDone_;
  }
  // After an abort the rows come from what the block buffer still holds; the
  // image is never reported complete.
  bool end = !abort_ && linesDone_ >= lines_;
  out->endOfImage = end ? 1 : 0;
  if (!end) {
    out->status = kAcquireOk;
    return;
  }
  if (progress_) progress_(100);
  const ScanRecord& r = *record_;
  if (r.feederMode >= 1 && r.optionUnit == 0 && !abort_ && !(r.adfPresent && r.adfAllPages)) {
    if (!protocol_.EjectSheet()) {
      error_ = kErrNoReply;
      fail();
      return;
    }
    if (GetOptionStatus(r.optionUnit) == kErrPaperJam) {
      error_ = kErrPaperJam;
      out->status = kAcquireError;
      return;
    }
  }
  out->status = kAcquireOk;
}

void FsScannerSession::Abort() {
  abort_ = true;
  linesDone_ = 0;
  if (!started_ || !block_) return;
  while (!endOfData_ && ReadLine()) {
  }
}

}  // namespace qv::dm
