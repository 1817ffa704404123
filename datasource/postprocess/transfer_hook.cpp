/*
 * Applies the post-processing to a scan whose lines arrive in chunks unrelated to the bands the
 * filters want. Begin has to come first: it sets up the filters and changes the record to the
 * resolution the device must scan at. Process then fills band after band, keeps an incomplete
 * band's lines for the next call and appends the finished lines to the output. ProcessImage and
 * ProcessImageInto instead take all lines at once, and only while no band has been started.
 * Release returns everything to the state before Begin.
 */
#include "transfer_hook.h"

#include <cstring>
#include <new>

#include "image_info.h"

namespace qv {

namespace {

// Describes the finished image from the capabilities and the record as they stand at the moment of
// the call.
PostImageInfo InfoOf(CapabilitySet& caps, const ScanRecord& record) {
  const TW_IMAGEINFO info = ImageInfoFromCapabilities(caps, record);
  PostImageInfo p;
  p.width = info.ImageWidth;
  p.length = info.ImageLength;
  p.bitsPerPixel = info.BitsPerPixel;
  return p;
}

}  // namespace

bool TransferPostProcessor::Applies(const ScanRecord& record, CapabilitySet& caps) {
  return PostProcessing::Applies(record, static_cast<int32_t>(caps.bitDepth.CurrentItem16()),
                                 InfoOf(caps, record));
}

int TransferPostProcessor::Begin(ScanRecord& record, CapabilitySet& caps) {
  Release();
  // Taken before the record's resolution is raised below, so that it describes the image requested
  // and not the larger scan.
  const PostImageInfo info = InfoOf(caps, record);
  // The filter input starts out equal to the request; PreparePostProcessing replaces it when
  // de-screening needs another scan resolution.
  record.filterInputXResolution = record.xResolution;
  record.filterInputYResolution = record.yResolution;
  if (!post_.PreparePostProcessing(record, info))
    return Failure();
  // From here on the record holds the scan resolution, for example 360 for a request of 300. A
  // caller that begins again must first restore the request.
  if (record.descreening) {
    record.xResolution = record.filterInputXResolution;
    record.yResolution = record.filterInputYResolution;
  }
  // Bands of about 64 KiB of output, at least one line.
  const uint32_t bytes = post_.OutputLineBytes();
  // Lines of 900 bytes give bands of 72 lines. Lines of 64 KiB or more get one line a band, and a
  // length of 0 never reaches the division.
  bandLines_ = bytes > 0 && bytes < 0x10000 ? static_cast<int32_t>(0x10000 / bytes) : 1;
  return 0;
}

PostGeometry TransferPostProcessor::Geometry() const {
  PostGeometry g;
  // Without a usable set-up g is returned as constructed; the callers take zero lines or zero
  // bytes as a refusal.
  if (post_.InputWidth() < 1 || post_.InputLines() < 1 || post_.OutputWidth() < 1 ||
      post_.OutputLines() < 1)
    return g;
  g.inWidth = static_cast<uint32_t>(post_.InputWidth());
  g.inLines = static_cast<uint32_t>(post_.InputLines());
  g.inBytesPerLine = post_.InputLineBytes();
  g.outWidth = static_cast<uint32_t>(post_.OutputWidth());
  g.outLines = static_cast<uint32_t>(post_.OutputLines());
  g.outBytesPerLine = post_.OutputLineBytes();
  return g;
}

int TransferPostProcessor::RunBand(std::vector<uint8_t>* out) {
  // The plan is used up whether or not the band succeeds, so the next round has to prepare a new
  // one.
  planned_ = false;
  const size_t outBytes = static_cast<size_t>(post_.BandOutputLines()) * post_.OutputLineBytes();
  const size_t at = out->size();
  // The added bytes are zero, which matters for the padding at the end of a line, as the filters
  // do not write it.
  out->resize(at + outBytes);
  ImageStrip made;
  if (!post_.ProcessBand(post_.BandInputLines(), out->data() + at, post_.BandOutputLines(), &made))
    return Failure();
  // A band too large for the destination went through the cache.
  while (post_.CacheActive()) {
    const int32_t n = post_.TakeCachedLines(out->data() + at, post_.BandOutputLines());
    if (n <= 0) return kPostFailed;
  }
  return 0;
}

int TransferPostProcessor::Process(const uint8_t* lines, uint32_t count, uint32_t bytesPerLine,
                                   bool last, std::vector<uint8_t>* out) {
  // Release sets bandLines_ to 0, so this also refuses lines that arrive before a successful
  // Begin.
  if (bytesPerLine != post_.InputLineBytes() || bandLines_ < 1) return kPostFailed;
  // The lines go straight into the band's acquisition buffer; only a band's
  // beginning that waits for lines of a later call is kept in pending_.
  const uint8_t* from = lines;
  size_t left = static_cast<size_t>(count) * bytesPerLine;
  while (!post_.ImageComplete()) {
    // A plan outlives the call. A band still waiting for lines must not be prepared a second time.
    if (!planned_) {
      if (!post_.PrepareBand(bandLines_, first_))
        return Failure();
      first_ = false;
      planned_ = true;
    }
    const size_t need = static_cast<size_t>(post_.BandInputLines()) * post_.InputLineBytes();
    // With a band of 25 lines and chunks of 4, six calls only collect 24 lines and the seventh
    // completes the band.
    if (pending_.size() + left < need) break;
    uint8_t* band = post_.AcquisitionBuffer();
    // Always less than need: lines are kept only when they fall short of the band planned, and
    // that plan is still in force. The subtractions below therefore cannot wrap.
    const size_t held = pending_.size();
    if (held != 0) std::memcpy(band, pending_.data(), held);
    std::memcpy(band + held, from, need - held);
    from += need - held;
    left -= need - held;
    // Further bands in the same call are copied directly from the caller's lines.
    pending_.clear();
    if (const int code = RunBand(out)) return code;
  }
  pending_.insert(pending_.end(), from, from + left);
  // Lines beyond the image, or the image ended with lines missing.
  if (post_.ImageComplete() ? !pending_.empty() : last) return kPostFailed;
  return 0;
}

int TransferPostProcessor::ProcessImage(const uint8_t* lines, uint32_t count,
                                        uint32_t bytesPerLine, std::vector<uint8_t>* out) {
  const PostGeometry g = Geometry();
  const size_t at = out->size();
  // Multiplied in 64 bits, as the product of two 32-bit values can exceed 32 bits.
  const uint64_t bytes = static_cast<uint64_t>(g.outLines) * g.outBytesPerLine;
  if (bytes == 0) return kPostFailed;
  out->resize(at + static_cast<size_t>(bytes));
  const int code = ProcessImageInto(lines, count, bytesPerLine, out->data() + at, bytes);
  // On failure out gets back its former length, with the earlier contents intact.
  if (code != 0) out->resize(at);
  return code;
}

bool TransferPostProcessor::WholeImageInPlace() const {
  const PostGeometry g = Geometry();
  // Equal sizes alone are not enough: de-screening at 800 dpi also keeps the size, yet it must not
  // run in place.
  return post_.descreenFilter() == nullptr && g.inLines != 0 && g.inWidth == g.outWidth &&
         g.inLines == g.outLines && g.inBytesPerLine == g.outBytesPerLine;
}

int TransferPostProcessor::ProcessImageInto(const uint8_t* lines, uint32_t count,
                                            uint32_t bytesPerLine, uint8_t* dest,
                                            uint64_t destBytes) {
  const PostGeometry g = Geometry();
  // The whole image must come in one call, with a destination of exactly the output size. first_
  // is false once a band has been planned or an image finished, which rules out mixing the two
  // ways.
  if (g.inLines == 0 || count != g.inLines || bytesPerLine != g.inBytesPerLine || !first_ ||
      destBytes != static_cast<uint64_t>(g.outLines) * g.outBytesPerLine)
    return kPostFailed;
  // In place only where nothing is read after it has been replaced.
  if (dest == lines && !WholeImageInPlace()) return kPostFailed;
  ImageStrip in;
  in.data = const_cast<uint8_t*>(lines);
  in.width = static_cast<int32_t>(g.inWidth);
  in.lines = static_cast<int32_t>(count);
  in.bytesPerLine = bytesPerLine;
  in.bitsPerPixel = post_.BitsPerPixel();
  ImageStrip made;
  if (!post_.ProcessImage(in, dest, destBytes, &made))
    return Failure();
  if (made.lines != static_cast<int32_t>(g.outLines)) return kPostFailed;
  // A second image needs a new Begin.
  first_ = false;
  return 0;
}

void TransferPostProcessor::Release() {
  post_.ReleasePostProcessing();
  // Swapping with an empty vector gives the memory back, while clear() would keep the capacity.
  std::vector<uint8_t>().swap(pending_);
  first_ = true;
  planned_ = false;
  bandLines_ = 0;
}

}  // namespace qv
