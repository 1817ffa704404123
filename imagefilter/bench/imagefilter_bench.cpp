// Filters an A4 page at 300 dpi (2480 x 3508 pixels) in bands of 64 lines,
// as the data source does during a scan, and reports each run against a
// memcpy of the same bytes measured in the same process ("x_memcpy": how many
// memcpy times the filter takes), then the peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "strip_filter.h"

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

// Seconds for one memcpy of the page, the mean of several.
double MemcpySeconds(Page& page) {
  constexpr int kRounds = 50;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds; ++i) {
    std::memcpy(page.out.data(), page.in.data(), page.in.size());
    benchmark::ClobberMemory();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kRounds;
}

void BM_Memcpy(benchmark::State& state) {
  Page& page = PageOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::memcpy(page.out.data(), page.in.data(), page.in.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.in.size()));
}

void BM_Filter(benchmark::State& state) {
  Page& page = PageOf(static_cast<int>(state.range(0)));
  const auto mode = static_cast<qv::FilterMode>(state.range(1));
  const auto radius = static_cast<uint32_t>(state.range(2));
  const double copy = MemcpySeconds(page);
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    FilterPage(page, mode, radius);
    benchmark::ClobberMemory();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.in.size()));
  state.counters["x_memcpy"] = total / static_cast<double>(state.iterations()) / copy;
}

BENCHMARK(BM_Memcpy)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);
// pixel bytes, mode (1 unsharp, 2 smoothing, 3 unsharp on luminance), radius
// (one per kernel size: 3x3, 5x5, 7x7, 9x9).
BENCHMARK(BM_Filter)
    ->ArgsProduct({{1, 3}, {1, 2, 3}, {5, 12, 18, 26}})
    ->Unit(benchmark::kMillisecond);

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
