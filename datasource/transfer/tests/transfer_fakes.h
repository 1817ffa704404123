// Test doubles of the transfers: a device that scans a known pattern through
// the PMInitAcquire / PMAcquireImage contract, a host with a cancel button,
// files that can fail, a post-processor that holds lines back, and the
// pattern itself written naively so that the engines' output can be checked
// against it.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "capability_set.h"
#include "fix32.h"
#include "image_info.h"
#include "ini_store.h"
#include "pm_device.h"
#include "transfer_seams.h"

namespace qv {
namespace test {

using Bytes = std::vector<uint8_t>;

// The pattern, image line y (0 = top) in red-green-blue order (colour), as
// grey values (grey) or as 0/1 bits, most significant first (black and
// white); padded with zeros to whole 32-bit words.
inline uint8_t Red(uint32_t x, uint32_t y) { return static_cast<uint8_t>(x * 3 + y * 5); }
inline uint8_t Green(uint32_t x, uint32_t y) { return static_cast<uint8_t>(x * 7 + y * 11 + 40); }
inline uint8_t Blue(uint32_t x, uint32_t y) { return static_cast<uint8_t>(x * 13 + y * 2 + 90); }
inline uint8_t Grey(uint32_t x, uint32_t y) { return static_cast<uint8_t>(x * 9 + y * 4 + 1); }
inline bool Ink(uint32_t x, uint32_t y) { return (x + 2 * y) % 3 == 0; }

inline uint32_t Stride(uint32_t width, int bpp) { return (width * bpp + 31) / 32 * 4; }

inline Bytes PatternRow(uint32_t width, int bpp, uint32_t y) {
  Bytes row(Stride(width, bpp), 0);
  for (uint32_t x = 0; x < width; ++x) {
    if (bpp == 1) {
      if (Ink(x, y)) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    } else if (bpp == 8) {
      row[x] = Grey(x, y);
    } else {
      row[3 * x] = Red(x, y);
      row[3 * x + 1] = Green(x, y);
      row[3 * x + 2] = Blue(x, y);
    }
  }
  return row;
}

// The same row with the first and third byte of every pixel exchanged.
inline Bytes Swapped(Bytes row, int bpp) {
  if (bpp == 24) {
    for (size_t i = 0; i + 2 < row.size(); i += 3) std::swap(row[i], row[i + 2]);
  }
  return row;
}

class TestHost : public TransferHost {
 public:
  void RecordOutputImageSize(int32_t w, int32_t h) override { outputSizes.push_back({w, h}); }
  int WriteDeviceParameters() override { return parameterCode; }
  void PumpProgressMessages() override {
    ++pumps;
    if (pumps == cancelAtPump) cancel = true;
  }
  void ShowProgress() override { ++progressShown; }
  void CloseProgress() override { ++progressClosed; }
  void ShowProcessing() override { ++processingShown; }
  bool Cancelled() override { return cancel; }
  void ClearCancelled() override { cancel = false; }
  void NotifyStart() override { ++starts; }
  void NotifyEnd(bool cancelled) override { ends.push_back(cancelled); }
  void ShowMessage(int code) override { messages.push_back(code); }

  int parameterCode = 0;
  bool cancel = false;
  int progressShown = 0, progressClosed = 0, processingShown = 0, starts = 0, pumps = 0;
  int cancelAtPump = 0;  // Cancel pressed while this pump dispatches
  std::vector<std::pair<int32_t, int32_t>> outputSizes;
  std::vector<bool> ends;
  std::vector<int> messages;
};

// Scans `height` lines of `width` pixels at `bpp` bits, in the row and
// colour order of the acquisition mode.
class PatternDevice : public PmDevice {
 public:
  PatternDevice(uint32_t w, uint32_t h, int b) : width(w), height(h), bpp(b) {}

  bool ModulePresent() override { return true; }
  bool OpenScanner(ScanRecord*) override { return true; }
  void CloseScanner() override {}
  int GetScanError() override { return error; }
  void AbortScan() override {
    ++aborts;
    aborted = true;
  }
  int Reset() override { return 1; }
  int EnableOption(int) override { return 1; }
  int GetOptionStatus(int) override { return 0; }
  int Eject() override { return 1; }
  int Feed() override { return 1; }
  int GetScannerName(char* name) override {
    std::strcpy(name, "PATTERN         ");
    return 1;
  }
  int GetScanPaperSize(int, int*, int*) override { return 0; }
  uint8_t SetFocus(int, int focus) override { return static_cast<uint8_t>(focus); }

  void InitAcquire(int m, AcquireProgressProc, InitAcquireResult* out) override {
    ++inits;
    mode = m;
    done = 0;
    calls = 0;
    aborted = false;
    if (failInit) {
      out->status = kAcquireError;
      return;
    }
    if (followRecord != nullptr) {
      // Scans the device area the record asks for.
      width = static_cast<uint32_t>(followRecord->devicePixelWidth);
      height = static_cast<uint32_t>(followRecord->devicePixelLines);
      scannedResolution = followRecord->xResolution;
      scannedX = followRecord->devicePixelX;
      scannedY = followRecord->devicePixelY;
    }
    out->status = kAcquireOk;
    out->bytesPerRow = Stride(width, bpp) + extraRowBytes;
    out->width = width;
    out->height = height;
  }

  void AcquireImage(uint8_t* buffer, uint32_t size, AcquireResult* out) override {
    ++calls;
    sizes.push_back(size);
    if (calls == failAtCall) {
      out->status = kAcquireError;
      return;
    }
    const uint32_t bpr = Stride(width, bpp) + extraRowBytes;
    const uint32_t wanted = size / bpr;
    if (wanted == 0) {
      out->status = kAcquireError;
      return;
    }
    uint32_t rows = height - done < wanted ? height - done : wanted;
    if (aborted) rows = 0;
    for (uint32_t i = 0; i < rows; ++i) {
      const uint32_t dest = mode == kAcquireMemory ? i : rows - 1 - i;
      Bytes row = PatternRow(width, bpp, done + i);
      if (mode != kAcquireMemory) row = Swapped(row, bpp);
      row.resize(bpr, 0);
      std::memcpy(buffer + static_cast<size_t>(dest) * bpr, row.data(), bpr);
    }
    done += rows;
    out->status = kAcquireOk;
    out->rows = rows + extraRows;
    out->endOfImage = done == height ? 1 : 0;
    if (calls == cancelAtCall && host != nullptr) host->cancel = true;
  }

  uint32_t width, height;
  int bpp;
  int mode = -1;
  uint32_t done = 0;
  int calls = 0, inits = 0, aborts = 0;
  bool aborted = false;
  std::vector<uint32_t> sizes;
  // Faults.
  int failAtCall = 0;    // this AcquireImage answers status 2
  int error = 22;        // what PMGetScanError then answers
  bool failInit = false;
  int cancelAtCall = 0;  // the user presses Cancel during this call
  TestHost* host = nullptr;
  uint32_t extraRows = 0;      // claims more rows than it wrote
  uint32_t extraRowBytes = 0;  // reports a longer row than the image's
  const ScanRecord* followRecord = nullptr;  // scan this record's device area
  int32_t scannedResolution = 0;
  int32_t scannedX = 0, scannedY = 0;
};

// Files in memory; the nth WriteAt (counted over all files) can fail.
class MemoryFiles : public FileSystem {
 public:
  class File : public ImageFile {
   public:
    File(MemoryFiles& fs, std::string name) : fs_(fs), name_(std::move(name)) {}
    bool WriteAt(uint64_t offset, const uint8_t* data, uint32_t bytes) override {
      if (++fs_.writes == fs_.failWrite) return false;
      Bytes& b = fs_.files[name_];
      if (b.size() < offset + bytes) b.resize(offset + bytes, 0);
      std::memcpy(b.data() + offset, data, bytes);
      return true;
    }
    bool Close() override { return true; }

   private:
    MemoryFiles& fs_;
    std::string name_;
  };

  std::unique_ptr<ImageFile> Create(const char* name) override {
    if (name == nullptr || name[0] == '\0' || failCreate) return nullptr;
    files[name].clear();
    return std::unique_ptr<ImageFile>(new File(*this, name));
  }
  bool Remove(const char* name) override { return files.erase(name) == 1; }

  std::map<std::string, Bytes> files;
  int writes = 0;
  int failWrite = 0;
  bool failCreate = false;
};

// Passes lines through unchanged but late: it keeps the last `hold` lines
// of what it has seen and gives them out only with the last band, as a
// filter that needs lines below the current one does.
class HoldBackProcessor : public PostProcessor {
 public:
  explicit HoldBackProcessor(uint32_t h) : hold(h) {}
  bool Applies(const ScanRecord&, CapabilitySet&) override { return true; }
  int Begin(ScanRecord& record, CapabilitySet& caps) override {
    ++begins;
    held.clear();
    const TW_IMAGEINFO info = ImageInfoFromCapabilities(caps, record);
    geometry.inWidth = geometry.outWidth = static_cast<uint32_t>(info.ImageWidth);
    geometry.inLines = geometry.outLines = static_cast<uint32_t>(info.ImageLength);
    geometry.inBytesPerLine = geometry.outBytesPerLine =
        DibRowBytes(info.ImageWidth, info.BitsPerPixel);
    return 0;
  }
  PostGeometry Geometry() const override { return geometry; }
  int Process(const uint8_t* lines, uint32_t count, uint32_t bpl, bool last, Bytes* out) override {
    held.insert(held.end(), lines, lines + static_cast<size_t>(count) * bpl);
    size_t keep = last ? 0 : static_cast<size_t>(hold) * bpl;
    if (keep > held.size()) keep = held.size();
    out->insert(out->end(), held.begin(), held.end() - static_cast<long>(keep));
    held.erase(held.begin(), held.end() - static_cast<long>(keep));
    // Lines past the image's end, repeating the last one.
    if (last && extraLines > 0 && out->size() >= bpl) {
      const Bytes row(out->end() - static_cast<long>(bpl), out->end());
      for (uint32_t i = 0; i < extraLines; ++i) out->insert(out->end(), row.begin(), row.end());
    }
    return failCode;
  }
  void Release() override { ++releases; }

  uint32_t hold;
  Bytes held;
  PostGeometry geometry;
  int begins = 0, releases = 0;
  int failCode = 0;
  uint32_t extraLines = 0;
};

// A capability set whose frame gives width x height pixels at 100 dpi.
inline void SetImage(CapabilitySet& caps, ScanRecord& record, TW_UINT16 pixelType,
                     int32_t width, int32_t height) {
  std::memset(&record, 0, sizeof record);
  record.commandLevel = 7;
  record.optionUnit = 2;
  record.flatbedMaxWidth = record.frameWidth = 850;
  record.flatbedMaxHeight = record.frameHeight = 1170;
  record.halftoneCount = 10;
  record.resolutionList[0] = 50;
  record.resolutionList[1] = 1200;
  record.resolutionCount = 2;
  FakeIniStore ini;
  caps.InitFromDevice(record, ini);
  caps.pixelType.SelectCurrentByValue(pixelType);
  caps.xResolution.SetCurrentWhole(100);
  caps.yResolution.SetCurrentWhole(100);
  caps.xScaling.SetCurrentWhole(100);
  caps.yScaling.SetCurrentWhole(100);
  caps.frame.Left = Fix32FromHundredths(0);
  caps.frame.Top = Fix32FromHundredths(0);
  caps.frame.Right = Fix32FromHundredths(width);
  caps.frame.Bottom = Fix32FromHundredths(height);
}

}  // namespace test
}  // namespace qv
