// The transfer hook fed the device's lines in chunks of every size: its
// output equals the filters applied to the whole image at once.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "band_resampler.h"
#include "capability_set.h"
#include "descreen_table.h"
#include "fix32.h"
#include "image_info.h"
#include "ini_store.h"
#include "strip_filter.h"
#include "transfer_hook.h"

namespace qv {
namespace {

// A grey image of width x height hundredths of an inch at `dpi`.
void SetGreyImage(CapabilitySet& caps, ScanRecord& record, int32_t dpi, int32_t width,
                  int32_t height) {
  // Clears the options too, so a test that wants de-screening or the unsharp mask sets it after
  // this call.
  std::memset(&record, 0, sizeof record);
  record.commandLevel = 7;
  record.optionUnit = 2;
  record.flatbedMaxWidth = 850;
  record.flatbedMaxHeight = 1170;
  record.halftoneCount = 10;
  record.resolutionList[0] = 50;
  record.resolutionList[1] = 1200;
  record.resolutionCount = 2;
  // The device limits above have to be in the record before InitFromDevice reads it, and the
  // current values are chosen only afterwards.
  FakeIniStore ini;
  caps.InitFromDevice(record, ini);
  caps.pixelType.SelectCurrentByValue(1);  // grey
  caps.xResolution.SetCurrentWhole(dpi);
  caps.yResolution.SetCurrentWhole(dpi);
  caps.xScaling.SetCurrentWhole(100);
  caps.yScaling.SetCurrentWhole(100);
  caps.frame.Left = Fix32FromHundredths(0);
  caps.frame.Top = Fix32FromHundredths(0);
  caps.frame.Right = Fix32FromHundredths(width);
  caps.frame.Bottom = Fix32FromHundredths(height);
  // What the device parameters write into the record.
  record.xResolution = record.yResolution = dpi;
  record.xScale = record.yScale = 100;
  record.frameWidth = width;
  record.frameHeight = height;
}

std::vector<uint8_t> Pattern(size_t bytes) {
  std::vector<uint8_t> v(bytes);
  uint32_t seed = 99;
  for (size_t i = 0; i < bytes; ++i) {
    seed = seed * 1103515245u + 12345u;
    // Groups of three bytes alternate between 50 and 190, with 0 to 39 added; the highest value,
    // 229, still fits a byte.
    v[i] = static_cast<uint8_t>(((i / 3) % 2 ? 190 : 50) + (seed >> 16) % 40);
  }
  return v;
}

ScalingDescriptor Geometry(int32_t inW, int32_t inH, int32_t outW, int32_t outH) {
  ScalingDescriptor g;
  g.inWidth = inW;
  g.inHeight = inH;
  // One byte a pixel, rounded up to a multiple of 4: 30 pixels take 32 bytes, 36 pixels take 36.
  g.inBytesPerLine = (inW * 8 + 31) / 32 * 4;
  g.outWidth = outW;
  g.outHeight = outH;
  g.outBytesPerLine = (outW * 8 + 31) / 32 * 4;
  g.bitsPerPixel = 8;
  return ScalingDescriptor(g);
}

// One filter over the whole image; lines of the geometry's input.
std::vector<uint8_t> Whole(const ScalingDescriptor& g, const FilterParams& p, FilterMode mode,
                           const std::vector<uint8_t>& image) {
  // Starts zeroed, like the output of the hook. The filters leave line padding alone, so it
  // compares equal on both sides.
  std::vector<uint8_t> out(image.size());
  StripFilter f(g, p, mode);
  ImageStrip in{const_cast<uint8_t*>(image.data()), g.inWidth, g.inHeight,
                static_cast<uint32_t>(g.inBytesPerLine), 8};
  ImageStrip o{out.data(), 0, 0, 0, 0};
  EXPECT_EQ(f.Process(in, o), kFilterOk);
  return out;
}

std::vector<uint8_t> Feed(TransferPostProcessor& hook, const std::vector<uint8_t>& scan,
                          uint32_t bpl, uint32_t chunk, int* code) {
  std::vector<uint8_t> out;
  const uint32_t lines = static_cast<uint32_t>(scan.size() / bpl);
  // Stops at the first failure. The caller has to set code to 0 beforehand, or nothing is fed.
  for (uint32_t y = 0; y < lines && *code == 0; y += chunk) {
    // The last chunk may be shorter: 25 lines in chunks of 4 end with a single line, and that call
    // is the one marked as last.
    const uint32_t n = lines - y < chunk ? lines - y : chunk;
    *code = hook.Process(scan.data() + static_cast<size_t>(y) * bpl, n, bpl, y + n == lines, &out);
  }
  return out;
}

TEST(TransferHook, UnsharpMaskInChunksOfEverySize) {
  CapabilitySet caps;
  ScanRecord record;
  SetGreyImage(caps, record, 100, 30, 25);  // 30 x 25 pixels
  record.unsharpMask = 1;
  FakeIniStore ini;
  TransferPostProcessor hook(ini);
  ASSERT_TRUE(hook.Applies(record, caps));
  const ScalingDescriptor g = Geometry(30, 25, 30, 25);
  const std::vector<uint8_t> scan = Pattern(static_cast<size_t>(g.inBytesPerLine) * 25);
  const std::vector<uint8_t> want =
      Whole(g, ReadUnsharpParameters(ini), FilterMode::UnsharpMask, scan);
  // A chunk of 26 is more than the image has; Feed cuts it to 25.
  for (uint32_t chunk = 1; chunk <= 26; ++chunk) {
    // Begin starts the image afresh, so one hook can serve all rounds.
    ASSERT_EQ(hook.Begin(record, caps), 0);
    int code = 0;
    const std::vector<uint8_t> got = Feed(hook, scan, 32, chunk, &code);
    EXPECT_EQ(code, 0) << chunk;
    EXPECT_EQ(got, want) << "chunk " << chunk;
  }
  hook.Release();
}

TEST(TransferHook, DescreeningScansAtTheHigherResolution) {
  CapabilitySet caps;
  ScanRecord record;
  SetGreyImage(caps, record, 300, 10, 10);  // 30 x 30 pixels asked, 36 x 36 scanned
  record.descreening = 1;
  FakeIniStore ini;
  TransferPostProcessor hook(ini);
  ASSERT_TRUE(hook.Applies(record, caps));
  // The image described to the application keeps the requested 30 x 30 pixels. It is asked for
  // before Begin, which raises the record's resolution to 360.
  const TW_IMAGEINFO info = ImageInfoFromCapabilities(caps, record);
  ASSERT_EQ(info.ImageWidth, 30);
  ASSERT_EQ(info.ImageLength, 30);
  ASSERT_EQ(hook.Begin(record, caps), 0);
  EXPECT_EQ(int32_t{record.xResolution}, 360);
  EXPECT_EQ(int32_t{record.devicePixelWidth}, 36);
  EXPECT_EQ(int32_t{record.devicePixelLines}, 36);

  const ScalingDescriptor g = Geometry(36, 36, 30, 30);
  const std::vector<uint8_t> scan = Pattern(36u * 36u);
  // Looked up with the requested 300, not with the 360 the device scans at.
  const DescreenParameters p = LookupDescreenParameters(ini, 300);
  std::vector<uint8_t> want = Whole(g, p.smoothing, FilterMode::Smoothing, scan);
  want = Whole(g, p.sharpening, FilterMode::UnsharpMask, want);
  // 30 pixels a line, padded to 32 bytes, for 30 lines.
  std::vector<uint8_t> resized(32u * 30u);
  BandResampler r(g, 4);
  ImageStrip in{want.data(), 36, 36, 36, 8}, out{resized.data(), 0, 0, 0, 0};
  ASSERT_EQ(r.Process(in, out), kResampleOk);

  for (uint32_t chunk = 1; chunk <= 37; ++chunk) {
    // The previous Begin left 360 in the record. Without this reset the next one would take 360
    // for the request, and the table would then scan at 410.
    SetGreyImage(caps, record, 300, 10, 10);
    record.descreening = 1;
    ASSERT_EQ(hook.Begin(record, caps), 0);
    int code = 0;
    const std::vector<uint8_t> got = Feed(hook, scan, 36, chunk, &code);
    EXPECT_EQ(code, 0) << chunk;
    EXPECT_EQ(got, resized) << "chunk " << chunk;
  }
}

TEST(TransferHook, ImageEndingEarlyFails) {
  CapabilitySet caps;
  ScanRecord record;
  SetGreyImage(caps, record, 100, 30, 25);
  record.unsharpMask = 1;
  FakeIniStore ini;
  TransferPostProcessor hook(ini);
  ASSERT_EQ(hook.Begin(record, caps), 0);
  // Holds 30 lines for an image of 25, enough for both the short and the overlong case.
  const std::vector<uint8_t> scan = Pattern(32u * 30u);
  std::vector<uint8_t> out;
  // Five lines missing at the end: no shortage of memory, no message of
  // its own.
  EXPECT_EQ(hook.Process(scan.data(), 20, 32, true, &out), kPostFailed);
  // Five lines past the end.
  ASSERT_EQ(hook.Begin(record, caps), 0);
  // Process appends to out and does not clear it.
  out.clear();
  EXPECT_EQ(hook.Process(scan.data(), 30, 32, true, &out), kPostFailed);
}

// A de-screening row without "SmRadius" reads it as -1, a radius the
// smoothing filter refuses: the scan fails, but not for want of memory.
TEST(TransferHook, ARefusedFilterRadiusIsNoMemoryFailure) {
  CapabilitySet caps;
  ScanRecord record;
  SetGreyImage(caps, record, 300, 10, 10);
  record.descreening = 1;
  FakeIniStore ini;
  ini.Set("MAXCNT", "MaxCnt", "1");
  // The row covers the request of 300 and scans at 360, the same 36 x 36 pixels as with the
  // built-in table. Only the filter keys are missing.
  ini.Set("ID0", "OutResolution", "800");
  ini.Set("ID0", "InResolution", "360");
  TransferPostProcessor hook(ini);
  // Begin still succeeds; the radius is refused only when the lines are processed.
  ASSERT_EQ(hook.Begin(record, caps), 0);
  const std::vector<uint8_t> scan = Pattern(36u * 36u);
  int code = 0;
  Feed(hook, scan, 36, 36, &code);
  EXPECT_EQ(code, kPostFailed);
}

}  // namespace
}  // namespace qv
