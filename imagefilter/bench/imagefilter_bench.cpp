// Filters an A4 page at 300 dpi (2480 x 3508 pixels) in bands of 64 lines,
// as the data source does during a scan, on one thread, and reports each run
// against references measured in the same process: a memcpy of the same
// bytes ("x_memcpy": how many memcpy times the filter takes) and, when built
// with it, the independent library's two-dimensional filter of the same
// kernel size with replicated borders ("x_filter2d", at most 1 is the aim).
// Each case runs on each kernel path: AVX2, SSE2, plain. Then the peak
// memory. Run by hand, never as a test.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "filter_kernel_table.h"
#include "kernel_path.h"
#include "strip_filter.h"

#ifdef QV_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int kWidth = 2480;
constexpr int kHeight = 3508;
constexpr int kBand = 64;

struct Page {
  int pixelBytes;
  uint32_t bytesPerLine;
  std::vector<uint8_t> in, out;
};

Page& PageOf(int pixelBytes) {
  static Page pages[2];
  Page& page = pages[pixelBytes == 3];
  if (page.in.empty()) {
    page.pixelBytes = pixelBytes;
    page.bytesPerLine = static_cast<uint32_t>((kWidth * pixelBytes + 3) / 4 * 4);
    page.in.resize(static_cast<size_t>(page.bytesPerLine) * kHeight);
    std::mt19937 rng(1);
    for (auto& b : page.in) b = static_cast<uint8_t>(rng());
    page.out.resize(page.in.size() + 8 * page.bytesPerLine);
  }
  return page;
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void FilterPage(Page& page, qv::FilterMode mode, uint32_t radius) {
  qv::ScalingDescriptor geometry;
  geometry.inWidth = geometry.outWidth = kWidth;
  geometry.inHeight = geometry.outHeight = kHeight;
  geometry.inBytesPerLine = geometry.outBytesPerLine = static_cast<int32_t>(page.bytesPerLine);
  geometry.bitsPerPixel = static_cast<int16_t>(8 * page.pixelBytes);
  qv::StripFilter filter(geometry, qv::FilterParams{150, radius, 2}, mode);
  uint8_t* out = page.out.data();
  for (int y = 0; y < kHeight; y += kBand) {
    const int lines = y + kBand <= kHeight ? kBand : kHeight - y;
    qv::ImageStrip in{page.in.data() + static_cast<size_t>(y) * page.bytesPerLine, kWidth, lines,
                      page.bytesPerLine, geometry.bitsPerPixel};
    qv::ImageStrip strip{out};
    if (filter.Process(in, strip) != qv::kFilterOk) std::abort();
    out += static_cast<size_t>(strip.lines) * page.bytesPerLine;
  }
}

// Seconds for one memcpy of the page, the best of several.
double MemcpySeconds(Page& page) {
  double best = 1e9;
  for (int i = 0; i < 20; ++i) {
    const auto start = std::chrono::steady_clock::now();
    std::memcpy(page.out.data(), page.in.data(), page.in.size());
    benchmark::ClobberMemory();
    best = std::min(best, Seconds(start));
  }
  return best;
}

#ifdef QV_BENCH_OPENCV
// The library's filter of the kernel size with the radius's weights, on the
// whole page, one thread, in seconds.
double Filter2dSeconds(Page& page, uint32_t radius) {
  cv::setNumThreads(1);
  const int m = qv::FilterMargin(radius);
  const int16_t* row = qv::FilterKernelTable[radius];
  cv::Mat kernel(2 * m + 1, 2 * m + 1, CV_32F);
  for (int dy = -m; dy <= m; ++dy)
    for (int dx = -m; dx <= m; ++dx) {
      const int a = std::min(std::abs(dx), std::abs(dy)), b = std::max(std::abs(dx), std::abs(dy));
      kernel.at<float>(dy + m, dx + m) =
          static_cast<float>(row[qv::KernelClassIndex(a, b)]) / row[qv::kKernelTotalColumn];
    }
  const int type = page.pixelBytes == 1 ? CV_8UC1 : CV_8UC3;
  cv::Mat src(kHeight, kWidth, type, page.in.data(), page.bytesPerLine);
  cv::Mat dst(kHeight, kWidth, type, page.out.data(), page.bytesPerLine);
  const auto start = std::chrono::steady_clock::now();
  cv::filter2D(src, dst, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
  benchmark::ClobberMemory();
  return Seconds(start);
}
#endif

void BM_Memcpy(benchmark::State& state) {
  Page& page = PageOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::memcpy(page.out.data(), page.in.data(), page.in.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.in.size()));
}

// Each iteration filters the page and runs the references once; the ratios
// are of the best times, which a loaded machine disturbs least.
void BM_Filter(benchmark::State& state) {
  Page& page = PageOf(static_cast<int>(state.range(0)));
  const auto mode = static_cast<qv::FilterMode>(state.range(1));
  const auto radius = static_cast<uint32_t>(state.range(2));
  const auto path = static_cast<qv::KernelPath>(state.range(3));
  if (!qv::UseKernelPath(path)) {
    state.SkipWithError("this processor lacks the path's instructions");
    return;
  }
  double best = 1e9, bestReference = 1e9;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    FilterPage(page, mode, radius);
    benchmark::ClobberMemory();
    const double seconds = Seconds(start);
    state.SetIterationTime(seconds);
    best = std::min(best, seconds);
#ifdef QV_BENCH_OPENCV
    bestReference = std::min(bestReference, Filter2dSeconds(page, radius));
#endif
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.in.size()));
  state.counters["x_memcpy"] = best / MemcpySeconds(page);
#ifdef QV_BENCH_OPENCV
  state.counters["x_filter2d"] = best / bestReference;
#endif
  const int m = qv::FilterMargin(radius);
  static const char* const kModeNames[] = {"", "unsharp", "smoothing", "luminance"};
  state.SetLabel(std::string(page.pixelBytes == 1 ? "grey " : "colour ") +
                 kModeNames[state.range(1)] + " " + std::to_string(2 * m + 1) + "x" +
                 std::to_string(2 * m + 1) +
                 (path == qv::KernelPath::Avx2   ? " avx2"
                  : path == qv::KernelPath::Sse2 ? " sse2"
                                                 : " plain"));
}

BENCHMARK(BM_Memcpy)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);
// pixel bytes, mode (1 unsharp, 2 smoothing, 3 unsharp on luminance), radius
// (one per kernel size: 3x3, 5x5, 7x7, 9x9), path (2 AVX2, 1 SSE2, 0 plain).
BENCHMARK(BM_Filter)
    ->ArgsProduct({{1, 3}, {1, 2, 3}, {5, 12, 18, 26}, {2, 1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(0.3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak memory: %ld KiB (two pages of %d x %d, grey and colour, in and out)\n",
              usage.ru_maxrss, kWidth, kHeight);
  return 0;
}
