// Speed of the band resampler on page-sized images, for the reductions that
// de-screened scans use, reported against memcpy of the same input bytes
// measured in the same run (counter x_memcpy: resampling time over copying
// time) and, when built with it, the independent library's resize of the same
// image (its linear, cubic and area interpolation; counters x_cv_linear and
// x_cv_cubic: resampling time over that resize's time, measured in the same
// run). Counter peak_bytes: the most memory the resampler held at once
// (carries, kernel state and per-band work tables; the images are the
// caller's). Run by hand, never as a test.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "band_resampler.h"
#include "filter_memory.h"
#include "memcpy_reference.h"
#include "peak_memory.h"

#ifdef QV_BENCH_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

int32_t Padded(int32_t width, int bits) { return (width * bits + 31) / 32 * 4; }

struct Case {
  int inW, inH, outW, outH, bits;
};

// Letter-width page strips: 360 -> 300 dpi, 600 -> 300 dpi, 800 -> 200 dpi in
// colour, and 360 -> 300 dpi in grey.
const Case kCases[] = {
    {3060, 720, 2550, 600, 24}, {5100, 1200, 2550, 600, 24}, {6800, 800, 1700, 200, 24},
    {3060, 720, 2550, 600, 8},
};

// Counts the bytes the resampler holds through the allocation pair.
using qv::bench::PeakMemory;

struct Images {
  qv::ScalingDescriptor g;
  std::vector<uint8_t> in, out;

  explicit Images(const Case& c) {
    g.inWidth = c.inW;
    g.inHeight = c.inH;
    g.inBytesPerLine = Padded(c.inW, c.bits);
    g.outWidth = c.outW;
    g.outHeight = c.outH;
    g.outBytesPerLine = Padded(c.outW, c.bits);
    g.bitsPerPixel = static_cast<int16_t>(c.bits);
    qv::ScalingDescriptor copy;
    copy = g;
    g = copy;
    in.resize(static_cast<size_t>(g.inBytesPerLine) * c.inH);
    out.resize(static_cast<size_t>(g.outBytesPerLine) * c.outH);
    std::mt19937 rng(1);
    for (auto& b : in) b = static_cast<uint8_t>(rng());
  }
};

#ifdef QV_BENCH_OPENCV
// The best of a few runs of the independent library's resize of the image,
// in seconds, on one thread.
double OpenCvSeconds(Images& im, const Case& c, int interpolation) {
  const int type = c.bits == 24 ? CV_8UC3 : CV_8UC1;
  cv::Mat src(c.inH, c.inW, type, im.in.data(), static_cast<size_t>(im.g.inBytesPerLine));
  std::vector<uint8_t> out(im.out.size());
  cv::Mat dst(c.outH, c.outW, type, out.data(), static_cast<size_t>(im.g.outBytesPerLine));
  cv::setNumThreads(1);
  double best = 1e9;
  for (int i = 0; i < 5; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    cv::resize(src, dst, dst.size(), 0, 0, interpolation);
    benchmark::DoNotOptimize(out.data());
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}
#endif

bool ResampleImage(Images& im, int band) {
  const qv::ScalingDescriptor& g = im.g;
  qv::BandResampler r(g, 4);
  int32_t line = 0, outLine = 0;
  while (line < g.inHeight) {
    qv::ImageStrip src;
    src.data = im.in.data() + static_cast<size_t>(line) * g.inBytesPerLine;
    src.width = g.inWidth;
    src.lines = band == 0 ? g.inHeight : std::min(band, g.inHeight - line);
    src.bytesPerLine = static_cast<uint32_t>(g.inBytesPerLine);
    src.bitsPerPixel = g.bitsPerPixel;
    qv::ImageStrip dst;
    dst.data = im.out.data() + static_cast<size_t>(outLine) * g.outBytesPerLine;
    if (r.Process(src, dst) != qv::kResampleOk) return false;
    line += src.lines;
    outLine += dst.lines;
  }
  return true;
}

void Label(benchmark::State& state, const Case& c, const std::string& what) {
  state.SetLabel(std::to_string(c.inW) + "x" + std::to_string(c.inH) + " -> " +
                 std::to_string(c.outW) + "x" + std::to_string(c.outH) + " " +
                 std::to_string(c.bits) + " bit " + what);
}

void Resample(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  const int band = static_cast<int>(state.range(1));
  Images im(c);
  PeakMemory peak;
  qv::ZeroedMemorySource* previous = qv::SetZeroedMemorySource(&peak);
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!ResampleImage(im, band)) {
      state.SkipWithError("resampler refused a band");
      break;
    }
    benchmark::DoNotOptimize(im.out.data());
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  qv::SetZeroedMemorySource(previous);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * im.in.size());
  if (state.iterations() > 0) {
    const double perImage = seconds / state.iterations();
    state.counters["x_memcpy"] = perImage / qv::bench::MemcpySeconds(im.in, 20);
#ifdef QV_BENCH_OPENCV
    state.counters["x_cv_linear"] = perImage / OpenCvSeconds(im, c, cv::INTER_LINEAR);
    state.counters["x_cv_cubic"] = perImage / OpenCvSeconds(im, c, cv::INTER_CUBIC);
#endif
  }
  state.counters["peak_bytes"] = static_cast<double>(peak.peak());
  Label(state, c, band ? "bands of " + std::to_string(band) : "whole");
}
BENCHMARK(Resample)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 64}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#ifdef QV_BENCH_OPENCV
void OpenCvResize(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  const int interpolation = static_cast<int>(state.range(1));
  Images im(c);
  const int type = c.bits == 24 ? CV_8UC3 : CV_8UC1;
  cv::Mat src(c.inH, c.inW, type, im.in.data(), static_cast<size_t>(im.g.inBytesPerLine));
  cv::Mat dst(c.outH, c.outW, type, im.out.data(), static_cast<size_t>(im.g.outBytesPerLine));
  cv::setNumThreads(1);
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    cv::resize(src, dst, dst.size(), 0, 0, interpolation);
    benchmark::DoNotOptimize(im.out.data());
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * im.in.size());
  if (state.iterations() > 0)
    state.counters["x_memcpy"] = seconds / state.iterations() / qv::bench::MemcpySeconds(im.in, 20);
  Label(state, c,
        interpolation == cv::INTER_CUBIC    ? "cubic"
        : interpolation == cv::INTER_LINEAR ? "linear"
                                            : "area");
}
BENCHMARK(OpenCvResize)
    ->ArgsProduct({{0, 1, 2, 3}, {cv::INTER_LINEAR, cv::INTER_CUBIC, cv::INTER_AREA}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

}  // namespace

BENCHMARK_MAIN();
