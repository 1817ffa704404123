/*
 * Sets up the filters for one scan and drives image lines through them: de-screening first, then
 * the unsharp mask, either being optional. PreparePostProcessing comes first; it works out the
 * geometry, creates the filters and describes them in shape_, from which the planner is made. For
 * each band, PrepareBand turns the destination size into a plan and buffers, and ProcessBand
 * checks the filters' result against that plan. Output too large for the destination waits in the
 * cache until TakeCachedLines has emptied it. A failure goes through Fail, which discards the
 * whole setup, so work can only resume with a new PreparePostProcessing.
 */
#include "post_processing.h"

#include <cstring>
#include <new>

#include "filter_memory.h"

namespace qv {

namespace {

// Takes a 64-bit size so that products of lines and line bytes are checked before narrowing. A
// size of zero also gives null, which callers must tell apart from lack of memory where an empty
// band is legal.
void* AllocBytes(uint64_t bytes) {
  if (bytes == 0 || bytes > 0x7FFFFFFFu) return nullptr;
  return AllocZeroed(static_cast<size_t>(bytes));
}

// Clearing the pointer lets the release paths run repeatedly, and a null buffer also serves as
// state: ProcessBand and ImageComplete both test acquisition_.
void FreeAndClear(uint8_t*& p) {
  FreeIfSet(p);
  p = nullptr;
}

}  // namespace

int32_t PaddedLineBytes(int64_t width, int64_t bitsPerPixel) {
  if (width <= 0 || bitsPerPixel <= 0) return 0;
  // Rounds the bits up to whole 32-bit words: 5 pixels of 8 bits are 40 bits, (40 + 31) / 32 = 2
  // words, so 8 bytes.
  const int64_t bytes = (width * bitsPerPixel + 31) / 32 * 4;
  return bytes > 0x7FFFFFFF ? 0 : static_cast<int32_t>(bytes);
}

bool PostProcessing::Applies(const ScanRecord& record, int32_t bitDepth,
                             const PostImageInfo& info) {
  if (record.preview != 0 || (!record.descreening && !record.unsharpMask) || bitDepth == 1)
    return false;
  // The filters take 8- and 24-bit pixels only; a black-and-white image
  // whose bit depth reads 8 is delivered as scanned.
  return info.bitsPerPixel == 8 || info.bitsPerPixel == 24;
}

// The release leaves messageCode_ alone, and the code is stored after it for the caller to read.
// Any filter, planner or buffer pointer held by the caller is dead afterwards.
bool PostProcessing::Fail(int32_t code) {
  ReleasePostProcessing();
  messageCode_ = code;
  return false;
}

bool PostProcessing::ComputeDescreenGeometry(ScanRecord& record, const PostImageInfo& info,
                                             int32_t r, ScalingDescriptor* g) {
  // Frame sizes are in hundredths of the unit the resolution counts in: a width of 850 at 360
  // gives 3060 pixels. The product is formed in 64 bits because it can exceed 32.
  const int64_t inWidth = static_cast<int64_t>(record.frameWidth) * r / 100;
  const int64_t inHeight = static_cast<int64_t>(record.frameHeight) * r / 100;
  if (inWidth < 1 || inHeight < 1 || inWidth > 0x7FFFFFFF || inHeight > 0x7FFFFFFF) return false;
  g->inWidth = static_cast<int32_t>(inWidth);
  g->inHeight = static_cast<int32_t>(inHeight);
  g->inBytesPerLine = PaddedLineBytes(inWidth, info.bitsPerPixel);
  g->outWidth = info.width;
  g->outHeight = info.length;
  g->outBytesPerLine = PaddedLineBytes(info.width, info.bitsPerPixel);
  g->bitsPerPixel = info.bitsPerPixel;
  *g = ScalingDescriptor(*g);  // heightRatio from the heights
  // Last check before the record is touched, so a refused geometry leaves the record as it was.
  if (g->inBytesPerLine == 0 || g->outBytesPerLine == 0) return false;
  record.filterInputXResolution = record.filterInputYResolution = r;
  record.devicePixelWidth = g->inWidth;
  record.devicePixelLines = g->inHeight;
  record.devicePixelX = static_cast<int32_t>(static_cast<int64_t>(record.frameLeft) * r / 100);
  record.devicePixelY = static_cast<int32_t>(static_cast<int64_t>(record.frameTop) * r / 100);
  // The requested scale has already gone into the choice of r and the output size, so the device
  // scans unscaled. The caller must therefore read xScale before this call.
  record.xScale = record.yScale = 100;
  return true;
}

bool PostProcessing::PreparePostProcessing(ScanRecord& record, const PostImageInfo& info) {
  ReleasePostProcessing();
  messageCode_ = kPostMsgNone;
  info_ = info;
  shape_ = PipelineShape();
  outputLineBytes_ = PaddedLineBytes(info.width, info.bitsPerPixel);
  if (info.length < 1 || outputLineBytes_ == 0) return Fail(kPostMsgAreaTooSmall);
  inputWidth_ = info.width;
  inputLineBytes_ = outputLineBytes_;
  shape_.inputHeight = shape_.outputHeight = info.length;
  // A preview succeeds without filters or a planner, so no band can be prepared for it.
  if (record.preview) return true;

  if (record.descreening) {
    // The scale is a percentage: 200 at 150 percent asks for 300, which the built-in table scans
    // at 360. A product outside the positive 32-bit range becomes 0 and is refused below.
    const int64_t requested = static_cast<int64_t>(record.xScale) * record.xResolution / 100;
    const int32_t r = requested > 0 && requested <= 0x7FFFFFFF
                          ? DescreenInputResolution(ini_, static_cast<int32_t>(requested))
                          : 0;
    if (r == 0) return Fail(kPostMsgDescreenResolution);
    if (!ComputeDescreenGeometry(record, info, r, &descreenGeometry_))
      return Fail(kPostMsgAreaTooSmall);
    descreenFilter_ = CreateDescreenFilter(descreenGeometry_, record.xResolution,
                                           LookupDescreenParameters(ini_, record.xResolution));
    if (!descreenFilter_) return Fail(kPostMsgNoMemory);
    // From here the input is the larger device scan, while outputLineBytes_ keeps describing the
    // delivered image.
    inputWidth_ = descreenGeometry_.inWidth;
    inputLineBytes_ = descreenGeometry_.inBytesPerLine;
    shape_.inputHeight = descreenGeometry_.inHeight;
    // A margin of -1 tells the planner that the stage is absent; the filter's own getter would
    // answer 0 for a stage that is off.
    shape_.smoothingMargin = descreenFilter_->SmoothingOn() ? descreenFilter_->SmoothingMargin() : -1;
    shape_.sharpeningMargin = descreenFilter_->SharpeningOn() ? descreenFilter_->SharpeningMargin() : -1;
    shape_.resampling = descreenFilter_->ResamplingOn();
    shape_.resamplerMinimumLines = descreenFilter_->ResamplerMinimumLines();
    // Tests the de-screening stages alone; the test is repeated below once the unsharp margin has
    // joined the shape.
    if (!BandPlanner(shape_).ImageWorkable() ||
        descreenGeometry_.inHeight < descreenFilter_->MinimumLines())
      return Fail(kPostMsgAreaTooSmall);
  }

  if (record.unsharpMask) {
    const FilterParams p = ReadUnsharpParameters(ini_);
    record.unsharpRadius = static_cast<int32_t>(p.radius);
    record.unsharpStrength = p.strength;
    record.unsharpClipping = p.clipping;
    ScalingDescriptor g;
    // The unsharp mask runs after any resampling, so its input and output both have the size of
    // the delivered image.
    g.inWidth = g.outWidth = info.width;
    g.inHeight = g.outHeight = info.length;
    g.inBytesPerLine = g.outBytesPerLine = outputLineBytes_;
    g.bitsPerPixel = info.bitsPerPixel;
    g = ScalingDescriptor(g);
    void* memory = AllocZeroed(sizeof(StripFilter));
    if (!memory) return Fail(kPostMsgNoMemory);
    focusFilter_ = new (memory) StripFilter(g, p, FilterMode::UnsharpMask);
    shape_.unsharpMargin = focusFilter_->Margin();
    // One line needs its full margin above and below: a margin of 2 takes at least 5 lines.
    if (info.length < 2 * focusFilter_->Margin() + 1) return Fail(kPostMsgAreaTooSmall);
  }
  if (!BandPlanner(shape_).ImageWorkable()) return Fail(kPostMsgAreaTooSmall);
  void* memory = AllocZeroed(sizeof(BandPlanner));
  if (!memory) return Fail(kPostMsgNoMemory);
  // Built last, because the planner works from the finished shape_. Objects placed in AllocZeroed
  // memory need an explicit destructor call before the memory is freed, as ReleasePostProcessing
  // does.
  planner_ = new (memory) BandPlanner(shape_);
  return true;
}

void PostProcessing::FreeBandBuffers() {
  FreeAndClear(acquisition_);
  FreeAndClear(between_);
  acquisitionBytes_ = 0;
}

bool PostProcessing::PrepareBand(int32_t outputLines, bool firstBand) {
  messageCode_ = kPostMsgNone;
  if (!planner_) return Fail(kPostMsgNoMemory);
  FreeBandBuffers();
  // A first band after lines were already handed out restarts the plan at the top of the image,
  // reusing the planner's memory.
  if (firstBand && planner_->InputLinesHanded() != 0) {
    planner_->~BandPlanner();
    new (planner_) BandPlanner(shape_);
  }
  // No plan or acquisition buffer is made in this case, so the caller must drain the cache instead
  // of calling ProcessBand.
  if (cacheActive_) return true;  // the cache is handed out first
  FreeAndClear(cache_);
  // Next also answers false once all input lines are planned, and Fail then releases everything;
  // callers should ask ImageComplete before requesting another band.
  if (!planner_->Next(outputLines, &plan_)) return Fail(kPostMsgAreaTooSmall);

  const uint64_t inBytes = static_cast<uint64_t>(plan_.inputLines) * inputLineBytes_;
  acquisition_ = static_cast<uint8_t*>(AllocBytes(inBytes));
  if (!acquisition_) return Fail(kPostMsgNoMemory);
  acquisitionBytes_ = static_cast<uint32_t>(inBytes);
  // Only two filters in a row need a buffer between them. Its lines already have the output width,
  // and it may be null when the band yields no resampled lines yet.
  if (descreenFilter_ && focusFilter_) {
    between_ = static_cast<uint8_t*>(
        AllocBytes(static_cast<uint64_t>(plan_.resampledLines) * outputLineBytes_));
    if (!between_ && plan_.resampledLines > 0) return Fail(kPostMsgNoMemory);
  }
  if (plan_.viaCache) {
    cache_ = static_cast<uint8_t*>(
        AllocBytes(static_cast<uint64_t>(plan_.outputLines) * outputLineBytes_));
    if (!cache_) return Fail(kPostMsgNoMemory);
  }
  return true;
}

// Each stage's output strip becomes the next one's input, and the last stage writes to target. On
// failure the band buffers are freed, including the one `in` may point to.
bool PostProcessing::RunFilters(const ImageStrip& in, uint8_t* target, uint8_t* between,
                                ImageStrip* out) {
  ImageStrip strip = in;
  if (descreenFilter_) {
    ImageStrip d;
    d.data = focusFilter_ ? between : target;
    const int status = descreenFilter_->Process(strip, d);
    if (status != kDescreenOk) {
      Fail(status == kDescreenNoMemory ? kPostMsgNoMemory
           : status == kDescreenResolution ? kPostMsgDescreenResolution
                                           : kPostMsgNone);
      return false;
    }
    strip = d;
  }
  if (focusFilter_) {
    ImageStrip f;
    f.data = target;
    if (focusFilter_->Process(strip, f) != kFilterOk) return Fail(kPostMsgNoMemory);
    strip = f;
  }
  if (!descreenFilter_ && !focusFilter_ && target != in.data)
    std::memcpy(target, in.data, static_cast<size_t>(in.lines) * in.bytesPerLine);
  *out = strip;
  out->data = target;
  return true;
}

bool PostProcessing::ProcessBand(int32_t lines, uint8_t* dest, int32_t destLines,
                                 ImageStrip* out) {
  messageCode_ = kPostMsgNone;
  // The planner has already counted these lines as handed, so a shorter or longer band would put
  // it out of step with the filters.
  if (!acquisition_ || lines != plan_.inputLines) return Fail(kPostMsgNone);
  uint8_t* target = plan_.viaCache ? cache_ : dest;
  if (!target || (!plan_.viaCache && destLines < plan_.outputLines)) return Fail(kPostMsgNone);
  ImageStrip in;
  in.data = acquisition_;
  in.width = inputWidth_;
  in.lines = lines;
  in.bytesPerLine = static_cast<uint32_t>(inputLineBytes_);
  in.bitsPerPixel = info_.bitsPerPixel;
  ImageStrip made;
  if (!RunFilters(in, target, between_, &made)) return false;
  // Done as soon as the filters have finished, since ImageComplete takes a null acquisition_ as
  // the sign that the last band was processed.
  FreeBandBuffers();
  // The planner predicts the line count independently of the filters; a difference means later
  // bands would not fit their buffers.
  if (made.lines != plan_.outputLines) return Fail(kPostMsgNone);
  if (plan_.viaCache) {
    cacheLines_ = made.lines;
    cacheHanded_ = 0;
    cacheActive_ = true;
    *out = ImageStrip();
    out->width = made.width;
    out->bytesPerLine = made.bytesPerLine;
    out->bitsPerPixel = made.bitsPerPixel;
  } else {
    *out = made;
  }
  return true;
}

bool PostProcessing::ProcessImage(const ImageStrip& in, uint8_t* dest, uint64_t destBytes,
                                  ImageStrip* out) {
  messageCode_ = kPostMsgNone;
  // Accepts the image only if no band has been planned, since one set of filters serves one image
  // from its top.
  if (!planner_ || planner_->InputLinesHanded() != 0 || in.lines != shape_.inputHeight ||
      in.bytesPerLine != static_cast<uint32_t>(inputLineBytes_) ||
      destBytes < static_cast<uint64_t>(info_.length) * outputLineBytes_)
    return Fail(kPostMsgNone);
  // The de-screened image goes straight to dest, and the unsharp mask
  // filters it there in place (the whole image is one strip): no image
  // in between.
  return RunFilters(in, dest, dest, out);
}

// A band of 3 cached lines and a destination of 1 take three calls; the third frees the cache, and
// PrepareBand can plan again. Lines are copied with their padding, so dest needs outputLineBytes_
// for each.
int32_t PostProcessing::TakeCachedLines(uint8_t* dest, int32_t maxLines) {
  if (!cacheActive_ || !cache_ || maxLines < 1) return 0;
  const int32_t left = cacheLines_ - cacheHanded_;
  const int32_t n = left < maxLines ? left : maxLines;
  std::memcpy(dest, cache_ + static_cast<size_t>(cacheHanded_) * outputLineBytes_,
              static_cast<size_t>(n) * outputLineBytes_);
  cacheHanded_ += n;
  if (cacheHanded_ == cacheLines_) {
    FreeAndClear(cache_);
    cacheActive_ = false;
    cacheLines_ = cacheHanded_ = 0;
  }
  return n;
}

// Runs before each new setup, on failure and on destruction, so it must cope with a partly built
// state and with being called twice.
void PostProcessing::ReleasePostProcessing() {
  DestroyDescreenFilter(descreenFilter_);
  descreenFilter_ = nullptr;
  if (focusFilter_) {
    focusFilter_->~StripFilter();
    FreeIfSet(focusFilter_);
    focusFilter_ = nullptr;
  }
  if (planner_) {
    planner_->~BandPlanner();
    FreeIfSet(planner_);
    planner_ = nullptr;
  }
  FreeBandBuffers();
  FreeAndClear(cache_);
  cacheActive_ = false;
  cacheLines_ = cacheHanded_ = 0;
  plan_ = BandPlan();
}

}  // namespace qv
