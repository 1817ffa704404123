// Speed and memory of the whole stack's transfers (data source, device
// module, port driver and the emulated scanner in one process) for a Letter
// page (8.5 x 11 inches) in colour at 300 and 600 dpi.
//
// Counters: MB/s of image bytes delivered; x_memcpy, the transfer's time over
// the time memcpy takes to copy the same number of bytes, measured in the
// same run; x_memcpy_stack, the same without the time spent inside the
// emulated scanner (which makes every pixel of the test pattern); peak_heap, the most heap the process held at once during one
// transfer above what it held before (a counting allocator), for memory
// strips and for the native DIB.
//
//   ds_transfer_bench [benchmark options]
//   ds_transfer_bench --peak memory|native DPI   one transfer, then its
//       counting allocator's peak and getrusage's ru_maxrss (run each kind in
//       a process of its own to compare the maximum resident sizes)
//
// Run by hand or by tools/bench, never as a test.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "native_stack.h"

namespace {

// Live and peak heap bytes of the process.
std::atomic<size_t> g_live{0};
std::atomic<size_t> g_peak{0};

void* Counted(size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) return nullptr;
  const size_t live = g_live += malloc_usable_size(p);
  size_t peak = g_peak.load();
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
  return p;
}

void Uncounted(void* p) {
  if (!p) return;
  g_live -= malloc_usable_size(p);
  std::free(p);
}

}  // namespace

void* operator new(size_t n) {
  if (void* p = Counted(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) {
  if (void* p = Counted(n)) return p;
  throw std::bad_alloc();
}
void* operator new(size_t n, const std::nothrow_t&) noexcept { return Counted(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return Counted(n); }
void operator delete(void* p) noexcept { Uncounted(p); }
void operator delete[](void* p) noexcept { Uncounted(p); }
void operator delete(void* p, size_t) noexcept { Uncounted(p); }
void operator delete[](void* p, size_t) noexcept { Uncounted(p); }

namespace {

using qv::bench::NativeStack;

constexpr uint32_t kStripBuffer = 131072;  // the most a strip is planned for

enum class Kind { kMemory, kNative };

// One colour Letter page; the image bytes delivered (0 on failure).
uint64_t TransferPage(NativeStack& s, Kind kind, int dpi) {
  if (!s.SetOne(ICAP_XFERMECH, TWTY_UINT16, kind == Kind::kMemory ? TWSX_MEMORY : TWSX_NATIVE) ||
      !s.SetOne(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_RGB) ||
      !s.SetOne(ICAP_XRESOLUTION, TWTY_FIX32, qv::bench::Fix32Item(dpi)) ||
      !s.SetOne(ICAP_YRESOLUTION, TWTY_FIX32, qv::bench::Fix32Item(dpi)) ||
      !s.SetOne(CAP_INDICATORS, TWTY_BOOL, 0) || !s.SetFrame(0, 0, 8.5, 11) ||
      !s.EnableWithoutUi()) {
    return 0;
  }
  uint64_t bytes = 0;
  if (kind == Kind::kMemory) {
    std::vector<uint8_t> buffer(kStripBuffer);
    for (;;) {
      TW_IMAGEMEMXFER mx{};
      mx.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
      mx.Memory.Length = kStripBuffer;
      mx.Memory.TheMem = buffer.data();
      const TW_UINT16 rc = s.Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &mx);
      if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) return 0;
      bytes += mx.BytesWritten;
      benchmark::DoNotOptimize(buffer.data());
      if (rc == TWRC_XFERDONE) break;
    }
  } else {
    TW_HANDLE h = nullptr;
    if (s.Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &h) != TWRC_XFERDONE || !h) return 0;
    const qv::MemHandle dib = reinterpret_cast<qv::MemHandle>(h);
    bytes = s.memory().Size(dib);
    s.memory().Free(dib);
  }
  s.EndTransfer();
  s.Disable();
  return bytes;
}

// The best of a few copies of that many bytes, in seconds.
double MemcpySeconds(size_t bytes) {
  std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
  double best = 1e9;
  for (int i = 0; i < 5; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

void Transfer(benchmark::State& state, Kind kind) {
  const int dpi = static_cast<int>(state.range(0));
  NativeStack stack;
  if (!stack.Open()) {
    state.SkipWithError("the source did not open");
    return;
  }
  double seconds = 0;
  uint64_t bytes = 0;
  size_t peak = 0;
  const double scannerBefore = stack.ScannerSeconds();
  for (auto _ : state) {
    const size_t before = g_live.load();
    g_peak = before;
    const auto t0 = std::chrono::steady_clock::now();
    bytes = TransferPage(stack, kind, dpi);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    peak = std::max(peak, g_peak.load() - before);
    if (bytes == 0) {
      state.SkipWithError("the transfer failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  if (state.iterations() > 0) {
    const double copy = MemcpySeconds(bytes);
    const double scanner = stack.ScannerSeconds() - scannerBefore;
    state.counters["x_memcpy"] = seconds / state.iterations() / copy;
    state.counters["x_memcpy_stack"] = (seconds - scanner) / state.iterations() / copy;
  }
  state.counters["peak_heap"] = static_cast<double>(peak);
  state.counters["image_bytes"] = static_cast<double>(bytes);
  state.SetLabel(std::string("Letter colour ") + std::to_string(dpi) + " dpi " +
                 (kind == Kind::kMemory ? "memory strips" : "native DIB"));
}

void MemoryTransfer(benchmark::State& state) { Transfer(state, Kind::kMemory); }
void NativeTransfer(benchmark::State& state) { Transfer(state, Kind::kNative); }
BENCHMARK(MemoryTransfer)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(NativeTransfer)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond)->UseRealTime();

// One transfer in this process: the allocator's peak and the resident peak.
int PeakRun(const std::string& kind, int dpi) {
  const Kind k = kind == "native" ? Kind::kNative : Kind::kMemory;
  if (kind != "native" && kind != "memory") return 2;
  NativeStack stack;
  if (!stack.Open()) return 1;
  const size_t before = g_live.load();
  g_peak = before;
  const uint64_t bytes = TransferPage(stack, k, dpi);
  if (bytes == 0) return 1;
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  std::printf("%s %d dpi: image %llu bytes, peak heap above the start %zu bytes, ru_maxrss %ld KiB\n",
              kind.c_str(), dpi, static_cast<unsigned long long>(bytes), g_peak.load() - before,
              use.ru_maxrss);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--peak") == 0) return PeakRun(argv[2], std::atoi(argv[3]));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
