// Speed of the band resampler against memcpy of the same bytes (the input
// image), for the reductions the de-screening scans use. Run by hand.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "band_resampler.h"

namespace {

int32_t Padded(int32_t width, int bits) { return (width * bits + 31) / 32 * 4; }

struct Case {
  int inW, inH, outW, outH, bits;
};

// A letter-size page strip: 360 -> 300 dpi, 600 -> 300 dpi, 800 -> 200 dpi.
const Case kCases[] = {
    {3060, 720, 2550, 600, 24}, {5100, 1200, 2550, 600, 24}, {6800, 800, 1700, 200, 24},
    {3060, 720, 2550, 600, 8},
};

void Resample(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  qv::ScalingDescriptor g;
  g.inWidth = c.inW;
  g.inHeight = c.inH;
  g.inBytesPerLine = Padded(c.inW, c.bits);
  g.outWidth = c.outW;
  g.outHeight = c.outH;
  g.outBytesPerLine = Padded(c.outW, c.bits);
  g.bitsPerPixel = static_cast<int16_t>(c.bits);
  std::vector<uint8_t> in(static_cast<size_t>(g.inBytesPerLine) * c.inH);
  std::vector<uint8_t> out(static_cast<size_t>(g.outBytesPerLine) * c.outH);
  std::mt19937 rng(1);
  for (auto& b : in) b = static_cast<uint8_t>(rng());
  const int band = state.range(1);
  for (auto _ : state) {
    qv::BandResampler r(g, 4);
    int32_t line = 0, outLine = 0;
    while (line < c.inH) {
      qv::ImageStrip src;
      src.data = in.data() + static_cast<size_t>(line) * g.inBytesPerLine;
      src.width = c.inW;
      src.lines = band == 0 ? c.inH : std::min(band, c.inH - line);
      src.bytesPerLine = static_cast<uint32_t>(g.inBytesPerLine);
      src.bitsPerPixel = static_cast<int16_t>(c.bits);
      qv::ImageStrip dst;
      dst.data = out.data() + static_cast<size_t>(outLine) * g.outBytesPerLine;
      if (r.Process(src, dst) != qv::kResampleOk) {
        state.SkipWithError("resampler refused a band");
        return;
      }
      line += src.lines;
      outLine += dst.lines;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * in.size());
  state.SetLabel(std::to_string(c.inW) + "x" + std::to_string(c.inH) + " -> " +
                 std::to_string(c.outW) + "x" + std::to_string(c.outH) + " " +
                 std::to_string(c.bits) + " bit" + (band ? " bands" : " whole"));
}
BENCHMARK(Resample)->ArgsProduct({{0, 1, 2, 3}, {0, 64}})->Unit(benchmark::kMillisecond);

void Memcpy(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  const size_t bytes = static_cast<size_t>(Padded(c.inW, c.bits)) * c.inH;
  std::vector<uint8_t> in(bytes, 1), out(bytes);
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), bytes);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}
BENCHMARK(Memcpy)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
