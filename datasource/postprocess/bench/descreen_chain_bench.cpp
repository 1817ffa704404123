// Speed of the whole de-screening chain on one colour Letter page (8.5 x 11
// inches) asked at 300 dpi: scanned at 360 dpi (3060 x 3960 pixels),
// smoothed with radius 8, sharpened (100 %, radius 10, clipping 10) and
// reduced to 2550 x 3300 pixels, as the transfers run it: the whole page at
// once (native transfer) and in the device's chunks of a 131072-byte memory
// strip (14 scanned lines). Reported per page against, measured in the same
// run: memcpy of the scanned bytes (x_memcpy) and, when built with it, the
// independent library doing comparable work on one thread (x_cv_chain:
// Gaussian blur, unsharp mask from a second blur, linear resize).
// Counter peak_bytes: the most memory the filter objects and their band
// buffers held at once (the page buffers are the caller's). Run by hand,
// never as a test.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "capability_set.h"
#include "filter_memory.h"
#include "fix32.h"
#include "memcpy_reference.h"
#include "peak_memory.h"
#include "ini_store.h"
#include "scan_record.h"
#include "transfer_hook.h"

#ifdef QV_BENCH_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int kDpi = 300, kScanDpi = 360;
constexpr int kPageWidth = 850, kPageHeight = 1100;  // hundredths of an inch
constexpr int kInW = kPageWidth * kScanDpi / 100, kInH = kPageHeight * kScanDpi / 100;
constexpr int kOutW = kPageWidth * kDpi / 100, kOutH = kPageHeight * kDpi / 100;
constexpr uint32_t kInStride = (kInW * 24 + 31) / 32 * 4;
constexpr uint32_t kOutStride = (kOutW * 24 + 31) / 32 * 4;

using qv::bench::PeakMemory;

// A colour page asked at 300 dpi with de-screening, as the device
// parameters leave the record.
void SetPage(qv::CapabilitySet& caps, qv::ScanRecord& record) {
  std::memset(&record, 0, sizeof record);
  record.commandLevel = 7;
  record.optionUnit = 2;
  record.flatbedMaxWidth = kPageWidth;
  record.flatbedMaxHeight = kPageHeight;
  record.halftoneCount = 10;
  record.resolutionList[0] = 50;
  record.resolutionList[1] = 1200;
  record.resolutionCount = 2;
  qv::FakeIniStore ini;
  caps.InitFromDevice(record, ini);
  caps.pixelType.SelectCurrentByValue(2);  // RGB
  caps.xResolution.SetCurrentWhole(kDpi);
  caps.yResolution.SetCurrentWhole(kDpi);
  caps.xScaling.SetCurrentWhole(100);
  caps.yScaling.SetCurrentWhole(100);
  caps.frame.Left = qv::Fix32FromHundredths(0);
  caps.frame.Top = qv::Fix32FromHundredths(0);
  caps.frame.Right = qv::Fix32FromHundredths(kPageWidth);
  caps.frame.Bottom = qv::Fix32FromHundredths(kPageHeight);
  record.xResolution = record.yResolution = kDpi;
  record.xScale = record.yScale = 100;
  record.frameWidth = kPageWidth;
  record.frameHeight = kPageHeight;
  record.descreening = 1;
}

const std::vector<uint8_t>& ScannedPage() {
  static const std::vector<uint8_t> page = [] {
    // A printed halftone: a dot screen of 6 pixels with noise on it.
    std::vector<uint8_t> p(static_cast<size_t>(kInStride) * kInH);
    std::mt19937 rng(7);
    for (int y = 0; y < kInH; ++y)
      for (int x = 0; x < kInW * 3; ++x)
        p[static_cast<size_t>(y) * kInStride + x] =
            static_cast<uint8_t>(((x / 3) % 6 < 3) == (y % 6 < 3) ? 200 + rng() % 40 : 30 + rng() % 40);
    return p;
  }();
  return page;
}

#ifdef QV_BENCH_OPENCV
// Comparable work by the independent library: smoothing, unsharp mask,
// resize; the best of a few pages, in seconds.
double OpenCvChainSeconds(const std::vector<uint8_t>& page) {
  cv::setNumThreads(1);
  cv::Mat src(kInH, kInW, CV_8UC3, const_cast<uint8_t*>(page.data()), kInStride);
  cv::Mat smooth, blurred, sharp, out;
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    cv::GaussianBlur(src, smooth, cv::Size(9, 9), 0);
    cv::GaussianBlur(smooth, blurred, cv::Size(9, 9), 0);
    cv::addWeighted(smooth, 2.0, blurred, -1.0, 0, sharp);
    cv::resize(sharp, out, cv::Size(kOutW, kOutH), 0, 0, cv::INTER_LINEAR);
    benchmark::DoNotOptimize(out.data);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}
#endif

// range(0): scanned lines per call, 0 for the whole page at once.
void DescreenLetterPage(benchmark::State& state) {
  const int chunk = static_cast<int>(state.range(0));
  const std::vector<uint8_t>& page = ScannedPage();
  qv::CapabilitySet caps;
  qv::ScanRecord record;
  qv::FakeIniStore ini;
  qv::TransferPostProcessor post(ini);
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(kOutStride) * kOutH);
  PeakMemory peak;
  qv::ZeroedMemorySource* previous = qv::SetZeroedMemorySource(&peak);
  double seconds = 0;
  for (auto _ : state) {
    SetPage(caps, record);
    out.clear();
    const auto t0 = std::chrono::steady_clock::now();
    int code = post.Begin(record, caps);
    if (code == 0 && chunk == 0) {
      code = post.ProcessImage(page.data(), kInH, kInStride, &out);
    } else {
      for (int y = 0; y < kInH && code == 0; y += chunk) {
        const int n = std::min(chunk, kInH - y);
        code = post.Process(page.data() + static_cast<size_t>(y) * kInStride, n, kInStride,
                            y + n == kInH, &out);
      }
    }
    post.Release();
    benchmark::DoNotOptimize(out.data());
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (code != 0 || out.size() != static_cast<size_t>(kOutStride) * kOutH) {
      state.SkipWithError("the chain failed");
      break;
    }
  }
  qv::SetZeroedMemorySource(previous);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * page.size());
  if (state.iterations() > 0) {
    const double perPage = seconds / state.iterations();
    state.counters["x_memcpy"] = perPage / qv::bench::MemcpySeconds(page, 10);
#ifdef QV_BENCH_OPENCV
    state.counters["x_cv_chain"] = perPage / OpenCvChainSeconds(page);
#endif
  }
  state.counters["peak_bytes"] = static_cast<double>(peak.peak());
  state.SetLabel(chunk == 0 ? "whole page (native)" : "chunks of 14 lines (memory strips)");
}
BENCHMARK(DescreenLetterPage)->Arg(0)->Arg(static_cast<int>(0x20000 / kInStride))
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
