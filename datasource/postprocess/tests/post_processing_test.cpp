// Post-processing of whole scans band by band: the output of every band
// split equals the filters applied to the whole image at once, byte for
// byte; set-up refusals with their message codes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "band_resampler.h"
#include "descreen_table.h"
#include "filter_memory.h"
#include "ini_store.h"
#include "post_processing.h"
#include "scan_record.h"
#include "strip_filter.h"

namespace qv {
namespace {

// Resolution times frame size gives pixels: 300 dpi and a width of 10 make 30 pixels.
struct Scan {
  int32_t resolution;   // requested dpi
  int32_t frameWidth;   // 1/100 inch
  int32_t frameHeight;
  int16_t bitsPerPixel;
  bool descreening;
  bool unsharp;
};

ScanRecord RecordFor(const Scan& s) {
  ScanRecord r;
  // Everything not set below has to be 0. The preview flag in particular would otherwise keep
  // post-processing from applying.
  std::memset(&r, 0, sizeof r);
  r.xResolution = r.yResolution = s.resolution;
  r.xScale = r.yScale = 100;
  r.frameWidth = s.frameWidth;
  r.frameHeight = s.frameHeight;
  r.frameLeft = 10;
  r.frameTop = 20;
  r.descreening = s.descreening;
  r.unsharpMask = s.unsharp;
  return r;
}

PostImageInfo InfoFor(const Scan& s) {
  PostImageInfo info;
  // The size of the finished image at the requested resolution, not that of the scan. Integer
  // division drops a part pixel.
  info.width = s.frameWidth * s.resolution / 100;
  info.length = s.frameHeight * s.resolution / 100;
  info.bitsPerPixel = s.bitsPerPixel;
  return info;
}

// Rounds a line up to whole 32-bit words: 10 colour pixels are 240 bits or 30 bytes, which take 8
// words, so 32 bytes with 2 of padding.
int32_t LineBytes(int32_t width, int bpp) { return (width * bpp + 31) / 32 * 4; }

// A scan with fine detail, so that every filter changes it.
std::vector<uint8_t> Pattern(int32_t width, int32_t lines, int bpp) {
  const int32_t bpl = LineBytes(width, bpp);
  std::vector<uint8_t> image(static_cast<size_t>(bpl) * lines, 0);
  // The seed is fixed, so equal arguments give equal bytes. CheckScan relies on this when it
  // builds the same pattern again for comparison.
  uint32_t seed = 12345;
  for (int32_t y = 0; y < lines; ++y)
    for (int32_t i = 0; i < width * bpp / 8; ++i) {
      seed = seed * 1103515245u + 12345u;
      // Blocks three bytes wide and two lines high alternate between 40 and 200. With noise of 0
      // to 29 added the highest value is 229, so no byte wraps round.
      const int halftone = ((y / 2 + i / 3) % 2) ? 200 : 40;
      image[static_cast<size_t>(y) * bpl + i] =
          static_cast<uint8_t>((halftone + static_cast<int>((seed >> 16) % 30)) & 0xFF);
    }
  return image;
}

// The library's filters each applied once to the whole image.
std::vector<uint8_t> WholeImageReference(const ScanRecord& rec, const PostImageInfo& info,
                                         IniStore& ini, const std::vector<uint8_t>& scan,
                                         int32_t inWidth, int32_t inLines) {
  const int bpp = info.bitsPerPixel;
  std::vector<uint8_t> image = scan;
  int32_t width = inWidth, lines = inLines;
  // The strip only points into the vector. It has to be made again after each swap, because the
  // pixels then lie in another vector.
  auto strip = [&](std::vector<uint8_t>& v, int32_t w, int32_t l) {
    ImageStrip s;
    s.data = v.data();
    s.width = w;
    s.lines = l;
    s.bytesPerLine = static_cast<uint32_t>(LineBytes(w, bpp));
    s.bitsPerPixel = static_cast<int16_t>(bpp);
    return s;
  };
  // The order matters for equal bytes: smoothing and sharpening work at the scan's size,
  // resampling follows, and the unsharp mask comes last, on the image at its final size.
  if (rec.descreening) {
    ScalingDescriptor g;
    g.inWidth = inWidth;
    g.inHeight = inLines;
    g.inBytesPerLine = LineBytes(inWidth, bpp);
    g.outWidth = info.width;
    g.outHeight = info.length;
    g.outBytesPerLine = LineBytes(info.width, bpp);
    g.bitsPerPixel = static_cast<int16_t>(bpp);
    g = ScalingDescriptor(g);
    // The row is chosen by the record's xResolution and not by the scan resolution in
    // filterInputXResolution. A request of 300 uses the 300 dpi filters although the device scans
    // at 360.
    const DescreenParameters p = LookupDescreenParameters(ini, rec.xResolution);
    for (int pass = 0; pass < 2; ++pass) {
      const FilterParams& fp = pass == 0 ? p.smoothing : p.sharpening;
      // Radius 0 switches a pass off. The built-in rows for 600 and 800 dpi leave out sharpening
      // this way.
      if (fp.radius == 0) continue;
      StripFilter f(g, fp, pass == 0 ? FilterMode::Smoothing : FilterMode::UnsharpMask);
      std::vector<uint8_t> next(image.size());
      ImageStrip in = strip(image, width, lines), out = strip(next, width, lines);
      EXPECT_EQ(f.Process(in, out), kFilterOk);
      // The result becomes the input of the next pass, and the old pixels are freed with next.
      image.swap(next);
    }
    // At 800 dpi the scan already has the final size, and the filtered image is passed on as it
    // is.
    if (inWidth != info.width || inLines != info.length) {
      BandResampler r(g, 4);
      std::vector<uint8_t> next(static_cast<size_t>(g.outBytesPerLine) * info.length);
      ImageStrip in = strip(image, width, lines), out = strip(next, info.width, info.length);
      EXPECT_EQ(r.Process(in, out), kResampleOk);
      image.swap(next);
    }
    width = info.width;
    lines = info.length;
  }
  if (rec.unsharpMask) {
    ScalingDescriptor g;
    // The unsharp mask keeps the size, so input and output geometry are the same. Width and lines
    // are already the final ones if de-screening ran.
    g.inWidth = g.outWidth = width;
    g.inHeight = g.outHeight = lines;
    g.inBytesPerLine = g.outBytesPerLine = LineBytes(width, bpp);
    g.bitsPerPixel = static_cast<int16_t>(bpp);
    g = ScalingDescriptor(g);
    StripFilter f(g, ReadUnsharpParameters(ini), FilterMode::UnsharpMask);
    std::vector<uint8_t> next(image.size());
    ImageStrip in = strip(image, width, lines), out = strip(next, width, lines);
    EXPECT_EQ(f.Process(in, out), kFilterOk);
    image.swap(next);
  }
  return image;
}

// Names the first differing line and byte.
::testing::AssertionResult SameBytes(const std::vector<uint8_t>& got,
                                     const std::vector<uint8_t>& want, size_t lineBytes) {
  // The loop below indexes both vectors by the size of got, so the sizes have to agree first.
  if (got.size() != want.size())
    return ::testing::AssertionFailure() << "size " << got.size() << ", want " << want.size();
  for (size_t i = 0; i < got.size(); ++i)
    if (got[i] != want[i])
      return ::testing::AssertionFailure() << "line " << i / lineBytes << " byte "
                                           << i % lineBytes << ": " << int(got[i]) << ", want "
                                           << int(want[i]);
  return ::testing::AssertionSuccess();
}

// The flag ok stays false on every early return, and image then holds just the lines made up to
// that point.
struct Outcome {
  bool ok = false;
  std::vector<uint8_t> image;
  bool usedCache = false;
};

// A memory transfer: destinations of exactly `capacity` lines, the device
// delivering exactly the lines each band asks for.
Outcome RunBands(PostProcessing& post, const std::vector<uint8_t>& scan, int32_t capacity,
                 int32_t outLines) {
  Outcome o;
  const uint32_t inBpl = post.InputLineBytes();
  const uint32_t outBpl = post.OutputLineBytes();
  size_t delivered = 0;
  bool first = true;
  // Counts finished lines, not bands, as a band can give fewer or more lines than it takes in.
  while (static_cast<int32_t>(o.image.size() / outBpl) < outLines) {
    // Zeroed: the filters leave the padding at the end of a line alone.
    std::unique_ptr<uint8_t[]> dest(new uint8_t[static_cast<size_t>(capacity) * outBpl]());
    int32_t rows = 0;
    // Lines waiting in the cache are fetched before another band is prepared. The device delivers
    // nothing in such a round.
    if (post.CacheActive()) {
      rows = post.TakeCachedLines(dest.get(), capacity);
    } else {
      // The flag is true for the first band of the image only. A refusal here ends the run with ok
      // still false.
      if (!post.PrepareBand(capacity, first)) return o;
      first = false;
      const size_t bytes = static_cast<size_t>(post.BandInputLines()) * inBpl;
      // The buffer must have exactly the size of the lines asked for, and the bands together must
      // not ask for more than the scan holds. The check comes before the copy, which would
      // otherwise read past the end of scan.
      if (post.AcquisitionBytes() != bytes || delivered + bytes > scan.size()) return o;
      std::memcpy(post.AcquisitionBuffer(), scan.data() + delivered, bytes);
      delivered += bytes;
      ImageStrip out;
      if (!post.ProcessBand(post.BandInputLines(), dest.get(), capacity, &out)) return o;
      // If the cache is active after a band, the lines are not taken from the strip but fetched
      // from the cache, at most capacity at a time. The remainder follows in later rounds of the
      // loop.
      if (post.CacheActive()) {
        o.usedCache = true;
        rows = post.TakeCachedLines(dest.get(), capacity);
      } else {
        rows = out.lines;
      }
    }
    // More rows than capacity would make the copy below read past the end of dest.
    if (rows > capacity) return o;
    o.image.insert(o.image.end(), dest.get(), dest.get() + static_cast<size_t>(rows) * outBpl);
  }
  // Both sides must come out even: every scanned byte was asked for, and exactly outLines lines
  // were made. An image of the right length with input left over still fails.
  o.ok = delivered == scan.size() && static_cast<int32_t>(o.image.size() / outBpl) == outLines;
  return o;
}

void CheckScan(const Scan& s, FakeIniStore& ini, const char* what) {
  ScanRecord rec = RecordFor(s);
  const PostImageInfo info = InfoFor(s);
  // This object serves only to have the device area written into rec, which gives the size of the
  // scan to generate.
  PostProcessing probe(ini);
  ASSERT_TRUE(probe.PreparePostProcessing(rec, info)) << what << " " << probe.messageCode();
  const int32_t devWidth = rec.devicePixelWidth, devLines = rec.devicePixelLines;
  // Without de-screening the device scans at the requested resolution, and the input has the size
  // of the finished image.
  const int32_t inWidth = s.descreening ? devWidth : info.width;
  const int32_t inLines = s.descreening ? devLines : info.length;
  const std::vector<uint8_t> scan = Pattern(inWidth, inLines, s.bitsPerPixel);
  const std::vector<uint8_t> want = WholeImageReference(rec, info, ini, scan, inWidth, inLines);
  // If the filters left the pattern unchanged, equal output would prove nothing. This matters
  // where no resampling changes the size.
  ASSERT_NE(want, Pattern(info.width, info.length, s.bitsPerPixel));

  bool cache = false;
  // Goes from a single line per destination to one line more than the image has, so the last round
  // offers more room than is needed. An image of 60 lines is run 61 times.
  for (int32_t capacity = 1; capacity <= info.length + 1; ++capacity) {
    // PreparePostProcessing writes into the record, so each round starts with a new record as well
    // as a new object.
    ScanRecord r = RecordFor(s);
    PostProcessing post(ini);
    ASSERT_TRUE(post.PreparePostProcessing(r, info));
    const Outcome o = RunBands(post, scan, capacity, info.length);
    // A failed ASSERT leaves only this helper; the calling test goes on with its next case.
    ASSERT_TRUE(o.ok) << what << " capacity " << capacity << " message " << post.messageCode();
    ASSERT_TRUE(SameBytes(o.image, want, post.OutputLineBytes())) << what << " capacity " << capacity;
    // Collected over all capacities, since a large destination need not use the cache.
    cache |= o.usedCache;
  }
  EXPECT_TRUE(cache) << what << ": small destinations go through the cache";
}

// The frames measure a few hundredths of an inch because every case runs once for each possible
// capacity. Together they cover grey and colour, scans with and without resampling, and each
// filter alone or combined.
TEST(PostProcessingBands, EveryBandSplitEqualsTheWholeImage) {
  const struct {
    Scan scan;
    const char* what;
  } cases[] = {
      {{300, 10, 20, 8, true, false}, "300 dpi grey: 360, smooth 8, sharpen 10, resample"},
      {{300, 4, 15, 24, true, true}, "300 dpi colour with unsharp mask"},
      {{180, 10, 25, 8, true, false}, "180 dpi: scans at 300"},
      {{600, 1, 6, 24, true, false}, "600 dpi colour: 660, no sharpening"},
      {{800, 1, 5, 8, true, false}, "800 dpi: smoothing only, no resampling"},
      {{800, 1, 5, 8, true, true}, "800 dpi with unsharp mask"},
      {{200, 10, 20, 24, false, true}, "unsharp mask only"},
  };
  for (const auto& c : cases) {
    FakeIniStore ini;
    CheckScan(c.scan, ini, c.what);
  }
}

TEST(PostProcessingBands, SharpeningWithoutSmoothingFitsItsLastBand) {
  // An INI row without smoothing: the last band of the sharpening filter
  // releases its margin into the same work buffer.
  FakeIniStore ini;
  ini.Set("MAXCNT", "MaxCnt", "1");
  // The row covers the request of 300 and scans at 400, so 48 lines of 40 pixels come in and 36
  // lines of 30 go out. The radius of 22 is large against so few lines.
  ini.Set("ID0", "OutResolution", "400");
  ini.Set("ID0", "InResolution", "400");
  ini.Set("ID0", "SmRadius", "0");
  ini.Set("ID0", "ShRadius", "22");
  ini.Set("ID0", "ShStrength", "150");
  ini.Set("ID0", "ShClipping", "2");
  CheckScan({300, 10, 12, 8, true, false}, ini, "INI row with SmRadius 0");
}

TEST(PostProcessingSetup, DescreeningChoosesTheScanAndDeviceArea) {
  FakeIniStore ini;
  ScanRecord rec = RecordFor({300, 100, 50, 24, true, false});
  PostProcessing post(ini);
  ASSERT_TRUE(post.PreparePostProcessing(rec, InfoFor({300, 100, 50, 24, true, false})));
  // The request of 300 scans at 360, and the area follows: a width of 100 hundredths gives 360
  // pixels, a height of 50 gives 180 lines.
  EXPECT_EQ(int32_t{rec.filterInputXResolution}, 360);
  EXPECT_EQ(int32_t{rec.filterInputYResolution}, 360);
  EXPECT_EQ(int32_t{rec.devicePixelWidth}, 360);
  EXPECT_EQ(int32_t{rec.devicePixelLines}, 180);
  EXPECT_EQ(int32_t{rec.devicePixelX}, 36);
  EXPECT_EQ(int32_t{rec.devicePixelY}, 72);
  // Three bytes a pixel: 360 pixels in and 300 out. Both are multiples of 4 already, so there is
  // no padding.
  EXPECT_EQ(post.InputLineBytes(), 1080u);
  EXPECT_EQ(post.OutputLineBytes(), 900u);
}

TEST(PostProcessingSetup, RefusalsAndTheirMessages) {
  const struct {
    Scan scan;
    const char* maxCnt;  // an INI table with one row of 300 dpi, or none
    int32_t message;
  } cases[] = {
      {{900, 10, 10, 8, true, false}, nullptr, kPostMsgDescreenResolution},
      {{350, 10, 10, 8, true, false}, "1", kPostMsgDescreenResolution},
      {{300, 10, 1, 8, true, false}, nullptr, kPostMsgAreaTooSmall},  // 3 lines at 360
      {{100, 10, 2, 8, false, true}, nullptr, kPostMsgAreaTooSmall},  // 2 lines, needs 3
  };
  for (const auto& c : cases) {
    FakeIniStore ini;
    // Without an INI row the built-in table decides, and 900 is beyond its 800. With the row of
    // 300 a request of 350 is refused, though the built-in table would take it.
    if (c.maxCnt) {
      ini.Set("MAXCNT", "MaxCnt", c.maxCnt);
      ini.Set("ID0", "OutResolution", "300");
      ini.Set("ID0", "InResolution", "400");
    }
    ScanRecord rec = RecordFor(c.scan);
    PostProcessing post(ini);
    EXPECT_FALSE(post.PreparePostProcessing(rec, InfoFor(c.scan)));
    EXPECT_EQ(post.messageCode(), c.message) << c.scan.resolution;
    // A refusal must leave no filter behind, whichever step it came from.
    EXPECT_EQ(post.descreenFilter(), nullptr);
    EXPECT_EQ(post.focusFilter(), nullptr);
  }
}

TEST(PostProcessingSetup, OnlyFinalScansInFilterableLayouts) {
  const PostImageInfo grey{10, 10, 8}, blackWhite{10, 10, 1}, colour{10, 10, 24};
  ScanRecord r = RecordFor({300, 10, 10, 8, true, false});
  EXPECT_TRUE(PostProcessing::Applies(r, 8, grey));
  EXPECT_TRUE(PostProcessing::Applies(r, 8, colour));
  EXPECT_FALSE(PostProcessing::Applies(r, 8, blackWhite));  // bit depth list of only 8
  // The first depth is the one currently selected in the capabilities. At 1 it rules
  // post-processing out, even if the image description says 8.
  EXPECT_FALSE(PostProcessing::Applies(r, 1, grey));
  r.preview = 1;
  EXPECT_FALSE(PostProcessing::Applies(r, 8, grey));
  r.preview = 0;
  // RecordFor left the unsharp mask off, so with de-screening cleared too there is no filter to
  // run.
  r.descreening = 0;
  EXPECT_FALSE(PostProcessing::Applies(r, 8, grey));
}

TEST(PostProcessingBands, FilterFailuresEndTheScan) {
  // ID0 covers 400 dpi without filter keys: they read -1, so smoothing is on
  // with a radius the filter refuses (no message of its own). With a last
  // row of 300 dpi the table in use ends there, and a 350 dpi request is
  // beyond it: message 36.
  const struct {
    const char* maxCnt;
    int32_t resolution;
    int32_t message;
  } cases[] = {{"1", 300, kPostMsgNone}, {"2", 350, kPostMsgDescreenResolution}};
  for (const auto& c : cases) {
    FakeIniStore ini;
    ini.Set("MAXCNT", "MaxCnt", c.maxCnt);
    ini.Set("ID0", "OutResolution", "400");
    ini.Set("ID0", "InResolution", "400");
    // This row is read only in the case with MaxCnt 2. ID0 still covers 350 dpi, but the limit is
    // taken from the last row and drops to 300.
    ini.Set("ID1", "OutResolution", "300");
    const Scan s{c.resolution, 10, 20, 8, true, false};
    ScanRecord rec = RecordFor(s);
    PostProcessing post(ini);
    // Set-up succeeds in both cases because ID0 gives a usable scan resolution. The failure shows
    // only when a band is run.
    ASSERT_TRUE(post.PreparePostProcessing(rec, InfoFor(s)));
    const int32_t lines = InfoFor(s).length;
    const std::vector<uint8_t> scan =
        Pattern(int32_t{rec.devicePixelWidth}, int32_t{rec.devicePixelLines}, 8);
    EXPECT_FALSE(RunBands(post, scan, lines, lines).ok);
    EXPECT_EQ(post.messageCode(), c.message) << c.resolution;
    // The failed band has released the filter, not merely reported an error.
    EXPECT_EQ(post.descreenFilter(), nullptr);
  }
}

// Fails the allocation numbered `failAt` (from 0); the others come from the
// C heap.
class FailingMemory : public ZeroedMemorySource {
 public:
  explicit FailingMemory(int failAt) : failAt_(failAt) {}
  // The count also goes up for the request that fails, so the numbers stay those of the requests.
  // With -1 no number ever matches. calloc supplies the zeroed memory the interface stands for.
  void* Alloc(size_t size) override { return count_++ == failAt_ ? nullptr : std::calloc(1, size); }
  void Free(void* block) override { std::free(block); }
  int count() const { return count_; }

 private:
  int failAt_;
  int count_ = 0;
};

// Runs the scan with allocation `failAt` failing (-1: none); answers whether
// it succeeded, with its message code and the allocations made.
bool RunWithMemory(const Scan& s, int failAt, int32_t* message, int* allocations) {
  FakeIniStore ini;
  FailingMemory memory(failAt);
  // The source is shared by the whole program, so the previous one is kept and put back at the
  // end.
  ZeroedMemorySource* previous = SetZeroedMemorySource(&memory);
  bool ok;
  {
    // The block ends the life of post while the test's memory source is still installed. Its
    // blocks then go back to the source they came from.
    ScanRecord rec = RecordFor(s);
    PostProcessing post(ini);
    ok = post.PreparePostProcessing(rec, InfoFor(s));
    if (ok) {
      const std::vector<uint8_t> scan =
          Pattern(int32_t{rec.devicePixelWidth}, int32_t{rec.devicePixelLines}, s.bitsPerPixel);
      ok = RunBands(post, scan, 7, InfoFor(s).length).ok;
    }
    *message = post.messageCode();
  }
  // Restored only after post is gone, and before memory, a local object, goes out of scope.
  SetZeroedMemorySource(previous);
  *allocations = memory.count();
  return ok;
}

TEST(PostProcessingMemory, FailedAllocationsGiveMessage8) {
  // De-screening and the unsharp mask, in bands of 7 lines: each allocation
  // in turn fails; the scan fails with message 8 or, where a filter can do
  // without the memory, succeeds. No leak, no other message.
  const Scan s{300, 4, 15, 24, true, true};
  int32_t message = 0;
  int allocations = 0;
  // The run without a failure must succeed, and it tells how many allocations there are to go
  // through.
  ASSERT_TRUE(RunWithMemory(s, -1, &message, &allocations));
  int failures = 0;
  for (int failAt = 0; failAt < allocations; ++failAt) {
    int made = 0;
    if (RunWithMemory(s, failAt, &message, &made)) continue;
    EXPECT_EQ(message, kPostMsgNoMemory) << "allocation " << failAt;
    ++failures;
  }
  // More than half of the failures must really end the scan. Otherwise the loop could pass with
  // every run taking the success branch.
  EXPECT_GT(failures, allocations / 2);
}

}  // namespace
}  // namespace qv
