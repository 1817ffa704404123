// Post-processing of a final scan in the data source: de-screening and the
// unsharp mask, set up per scan and run band by band for memory and file
// transfers (or once over the whole image for the native transfer).
//
// Per band the transfer calls PrepareBand with the output lines its
// destination takes, acquires BandInputLines() lines into
// AcquisitionBuffer(), and calls ProcessBand. When the band's output goes
// to the strip cache (CacheActive()), the transfer takes its lines with
// TakeCachedLines over the following calls before it plans the next band.
#pragma once

#include <cstdint>

#include "band_planner.h"
#include "descreen_filter.h"
#include "filter_records.h"
#include "ini_store.h"
#include "scan_record.h"
#include "strip_filter.h"

namespace qv {

// Message codes left by a failure (string code + 80 is shown).
enum PostMessage : int32_t {
  kPostMsgNone = 0,
  kPostMsgNoMemory = 8,
  kPostMsgDescreenResolution = 36,
  kPostMsgAreaTooSmall = 41,
};

// The image the application receives (the image information).
struct PostImageInfo {
  int32_t width = 0;   // ImageWidth
  int32_t length = 0;  // ImageLength
  int16_t bitsPerPixel = 0;
};

// Bytes of a line of `width` pixels padded to four bytes; 0 when that does
// not fit 32 bits.
int32_t PaddedLineBytes(int64_t width, int64_t bitsPerPixel);

class PostProcessing {
 public:
  explicit PostProcessing(IniStore& ini) : ini_(ini) {}
  ~PostProcessing() { ReleasePostProcessing(); }
  PostProcessing(const PostProcessing&) = delete;
  PostProcessing& operator=(const PostProcessing&) = delete;

  // Whether a scan is post-processed: a final scan with de-screening or the
  // unsharp mask, not one bit deep, in a pixel layout the filters take.
  static bool Applies(const ScanRecord& record, int32_t bitDepth, const PostImageInfo& info);

  // Builds the filters for the scan. With de-screening it chooses the scan
  // resolution (filterInputXResolution/YResolution) and the device area in
  // the record; with the unsharp mask it reads its settings into the record.
  // False with messageCode() 36, 41 or 8.
  bool PreparePostProcessing(ScanRecord& record, const PostImageInfo& info);

  // Plans the next band for a destination of `outputLines` lines and makes
  // its buffers. False with messageCode() 8 (memory) or 41.
  bool PrepareBand(int32_t outputLines, bool firstBand);

  uint8_t* AcquisitionBuffer() const { return acquisition_; }
  uint32_t AcquisitionBytes() const { return acquisitionBytes_; }
  int32_t BandInputLines() const { return plan_.inputLines; }
  int32_t BandOutputLines() const { return plan_.outputLines; }
  uint32_t InputLineBytes() const { return static_cast<uint32_t>(inputLineBytes_); }
  uint32_t OutputLineBytes() const { return static_cast<uint32_t>(outputLineBytes_); }
  // The scan's whole input (what the device scans) and output (the image).
  int32_t InputWidth() const { return inputWidth_; }
  int32_t InputLines() const { return shape_.inputHeight; }
  int32_t OutputWidth() const { return info_.width; }
  int32_t OutputLines() const { return info_.length; }
  int16_t BitsPerPixel() const { return info_.bitsPerPixel; }

  // Filters the acquired band (`lines` of the acquisition buffer, as many as
  // planned) into dest, which takes destLines lines, or into the strip cache
  // when the plan says so. *out describes the lines written to dest (none
  // when they went to the cache). False with messageCode() 8 or 36, or 0
  // for another filter failure.
  bool ProcessBand(int32_t lines, uint8_t* dest, int32_t destLines, ImageStrip* out);

  // Whole image at once (native transfer): `in` holds every input line,
  // dest the whole output image.
  bool ProcessImage(const ImageStrip& in, uint8_t* dest, uint64_t destBytes, ImageStrip* out);

  // Every input line of the image has been planned into a band and the
  // last band has been processed.
  bool ImageComplete() const {
    return planner_ && planner_->Complete() && !acquisition_ && !cacheActive_;
  }

  bool CacheActive() const { return cacheActive_; }
  // Copies up to maxLines cached lines into dest; answers the lines copied.
  int32_t TakeCachedLines(uint8_t* dest, int32_t maxLines);

  void ReleasePostProcessing();

  int32_t messageCode() const { return messageCode_; }
  const DescreenFilter* descreenFilter() const { return descreenFilter_; }
  const StripFilter* focusFilter() const { return focusFilter_; }

 private:
  bool Fail(int32_t code);
  bool ComputeDescreenGeometry(ScanRecord& record, const PostImageInfo& info, int32_t resolution,
                               ScalingDescriptor* g);
  void FreeBandBuffers();
  bool RunFilters(const ImageStrip& in, uint8_t* target, uint8_t* between, ImageStrip* out);

  IniStore& ini_;
  DescreenFilter* descreenFilter_ = nullptr;
  StripFilter* focusFilter_ = nullptr;
  PipelineShape shape_;
  BandPlanner* planner_ = nullptr;
  BandPlan plan_;
  ScalingDescriptor descreenGeometry_;
  PostImageInfo info_;
  int32_t inputWidth_ = 0;
  int32_t inputLineBytes_ = 0;
  int32_t outputLineBytes_ = 0;
  uint8_t* acquisition_ = nullptr;  // the de-screening or unsharp input buffer
  uint32_t acquisitionBytes_ = 0;
  uint8_t* between_ = nullptr;      // de-screened lines waiting for the unsharp mask
  uint8_t* cache_ = nullptr;
  int32_t cacheLines_ = 0;
  int32_t cacheHanded_ = 0;
  bool cacheActive_ = false;
  int32_t messageCode_ = 0;
};

}  // namespace qv
