// What the transfer engines reach outside themselves: the BMP file, the
// rest of the source around a scan (device parameters, progress meter,
// notifications to the dialog), and the two processing passes that later
// work plugs in (post-processing by de-screening and the unsharp mask, and
// colour matching). The defaults here do nothing.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "capability_set.h"
#include "pm_interface.h"
#include "scan_record.h"

namespace qv {

// One open image file, written at explicit offsets.
class ImageFile {
 public:
  virtual ~ImageFile() = default;
  virtual bool WriteAt(uint64_t offset, const uint8_t* data, uint32_t bytes) = 0;
  virtual bool Close() = 0;  // false when buffered bytes could not be written
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Creates (or truncates) the file for reading and writing; null on failure.
  virtual std::unique_ptr<ImageFile> Create(const char* name) = 0;
  virtual bool Remove(const char* name) = 0;
};

// The C library's files; works in every build.
class StdioFileSystem : public FileSystem {
 public:
  std::unique_ptr<ImageFile> Create(const char* name) override;
  bool Remove(const char* name) override;
};

// The source around a transfer. The progress calls already know whether a
// meter is wanted (user interface shown or CAP_INDICATORS).
class TransferHost {
 public:
  virtual ~TransferHost() = default;
  // The size of the image the application was told of (the DIB's, or the
  // image information's for memory strips). The device parameters written
  // next scan exactly this many pixels and lines.
  virtual void RecordOutputImageSize(int32_t width, int32_t length) { (void)width; (void)length; }
  // Writes the scan record's device parameters from the capabilities;
  // 0, or the message code of the failure.
  virtual int WriteDeviceParameters() { return 0; }
  virtual AcquireProgressProc ProgressProc() { return nullptr; }
  virtual void ShowProgress() {}
  virtual void CloseProgress() {}
  // The meter's "Processing data" text, while a scanned image is
  // post-processed or colour-matched.
  virtual void ShowProcessing() {}
  virtual bool Cancelled() { return false; }
  virtual void ClearCancelled() {}
  // Lets the progress window's Cancel button work between strips.
  virtual void PumpProgressMessages() {}
  // WM_SCANNOTIFY to the dialog when the user interface is shown:
  // start, or end with lParam 2 after a cancel and 0 otherwise.
  virtual void NotifyStart() {}
  virtual void NotifyEnd(bool cancelled) { (void)cancelled; }
  // Shows the message of a message code (string code + 80).
  virtual void ShowMessage(int code) { (void)code; }
};

// Post-processing of the scanned lines (de-screening, unsharp mask). Lines
// go in top-down, band after band; the processor may hold lines back and
// give them out with a later band, so a band can come out longer or shorter
// than it went in.
//
// The device scans the processor's input geometry and the application
// receives its output geometry: with de-screening the device scans at a
// higher resolution (wider and longer lines) than the image information
// promises, and the lines are reduced to the promised size on the way.
struct PostGeometry {
  uint32_t inWidth = 0, inLines = 0, inBytesPerLine = 0;
  uint32_t outWidth = 0, outLines = 0, outBytesPerLine = 0;
};

// What a post-processor answers for a failure that is no shortage of
// memory and has no message of its own (a filter that refuses its
// parameters, an image that ends with lines missing or goes on past its
// end): the transfer shows its own message for that.
constexpr int kPostFailed = -1;

class PostProcessor {
 public:
  virtual ~PostProcessor() = default;
  virtual bool Applies(const ScanRecord& record, CapabilitySet& caps) = 0;
  // Called after the device parameters have been written from the
  // capabilities and before PMInitAcquire: de-screening changes the scan
  // record's resolution and device area to the scan it needs. 0, or the
  // message code of the failure.
  virtual int Begin(ScanRecord& record, CapabilitySet& caps) = 0;
  // The geometry of the scan begun.
  virtual PostGeometry Geometry() const = 0;
  // Lines of the input geometry in, lines of the output geometry appended
  // to out; 0, the message code, or kPostFailed.
  virtual int Process(const uint8_t* lines, uint32_t count, uint32_t bytesPerLine, bool last,
                      std::vector<uint8_t>* out) = 0;
  // Every input line at once (the native transfer); the same lines come out
  // as from Process.
  virtual int ProcessImage(const uint8_t* lines, uint32_t count, uint32_t bytesPerLine,
                           std::vector<uint8_t>* out) {
    return Process(lines, count, bytesPerLine, true, out);
  }
  // Whether the whole image can be processed in the memory it was scanned
  // into (ProcessImageInto with dest the input): the geometry stays and the
  // filters need no image-sized memory of their own. A native transfer
  // then scans into the DIB and filters it there; otherwise it takes the
  // scan band by band through Process.
  virtual bool WholeImageInPlace() const { return false; }
  // Every input line at once into dest, which holds exactly the whole
  // output image (destBytes); dest may be the input itself when
  // WholeImageInPlace(). 0, the message code, or kPostFailed. This form
  // goes through ProcessImage and a copy; a processor that can write the
  // image where it belongs does so instead.
  virtual int ProcessImageInto(const uint8_t* lines, uint32_t count, uint32_t bytesPerLine,
                               uint8_t* dest, uint64_t destBytes) {
    std::vector<uint8_t> out;
    const int code = ProcessImage(lines, count, bytesPerLine, &out);
    if (code != 0) return code;
    if (out.size() != destBytes) return kPostFailed;
    std::memcpy(dest, out.data(), out.size());
    return 0;
  }
  virtual void Release() = 0;
};

class NoPostProcessing : public PostProcessor {
 public:
  bool Applies(const ScanRecord&, CapabilitySet&) override { return false; }
  int Begin(ScanRecord&, CapabilitySet&) override { return 0; }
  PostGeometry Geometry() const override { return PostGeometry(); }
  int Process(const uint8_t* lines, uint32_t count, uint32_t bytesPerLine, bool,
              std::vector<uint8_t>* out) override {
    out->insert(out->end(), lines, lines + static_cast<size_t>(count) * bytesPerLine);
    return 0;
  }
  void Release() override {}
};

// Colour matching of red-green-blue rows in place, at most 2000000 bytes
// per call; false on failure.
class ColorMatcher {
 public:
  virtual ~ColorMatcher() = default;
  virtual bool Match(uint8_t* rows, uint32_t rowBytes, uint32_t count) = 0;
};

class NoColorMatching : public ColorMatcher {
 public:
  bool Match(uint8_t*, uint32_t, uint32_t) override { return true; }
};

}  // namespace qv
