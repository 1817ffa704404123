// Speed and memory of the whole stack's transfers (data source, device
// module, port driver and the emulated scanner in one process) for a Letter
// page (8.5 x 11 inches) in colour at 300 and 600 dpi, as scanned and
// post-processed: the unsharp mask, de-screening (a scan at a higher
// resolution smoothed, sharpened and reduced), or both.
//
// Counters: MB/s of image bytes delivered; x_memcpy, the transfer's time over
// the time memcpy takes to copy the same number of bytes, measured in the
// same run; x_memcpy_stack, the same without the time spent inside the
// emulated scanner (which makes every pixel of the test pattern);
// x_fresh_copy_stack (native transfers), that share over a copy of the same
// bytes into a block newly allocated for it, which every DIB is (the
// system's page faults on fresh memory are then in both);
// peak_heap, the most heap the process held at once during one transfer
// above what it held before (every block of the C library's allocator
// counted), for memory strips and for the native DIB; x_image, that peak
// over the image's bytes.
//
//   ds_transfer_bench [benchmark options]
//   ds_transfer_bench --peak memory|native DPI [none|unsharp|descreen|both]
//       one transfer, then its counting allocator's peak, getrusage's
//       ru_maxrss (run each kind in a process of its own to compare the
//       maximum resident sizes) and a hash of the image's bytes (equal
//       across builds that deliver the same image)
//
// Run by hand or by tools/bench, never as a test.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "native_stack.h"

// Live and peak heap bytes of the process: every block of the C library's
// allocator (operator new, the filters' calloc and the global memory alike),
// counted where it is taken and given back.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* __libc_memalign(size_t, size_t);
extern "C" void __libc_free(void*);

namespace {

std::atomic<size_t> g_live{0};
std::atomic<size_t> g_peak{0};

void* Taken(void* p) {
  if (!p) return nullptr;
  const size_t live = g_live += malloc_usable_size(p);
  size_t peak = g_peak.load();
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
  return p;
}

void Given(void* p) {
  if (p) g_live -= malloc_usable_size(p);
}

}  // namespace

extern "C" {
void* malloc(size_t n) { return Taken(__libc_malloc(n)); }
void* calloc(size_t n, size_t size) { return Taken(__libc_calloc(n, size)); }
void* realloc(void* p, size_t n) {
  Given(p);
  void* q = __libc_realloc(p, n);
  // A failed realloc keeps the old block.
  if (!q && p && n != 0) return Taken(p), nullptr;
  return Taken(q);
}
void* memalign(size_t align, size_t n) { return Taken(__libc_memalign(align, n)); }
void* aligned_alloc(size_t align, size_t n) { return Taken(__libc_memalign(align, n)); }
int posix_memalign(void** out, size_t align, size_t n) {
  void* p = __libc_memalign(align, n);
  if (!p) return ENOMEM;
  *out = Taken(p);
  return 0;
}
void free(void* p) {
  Given(p);
  __libc_free(p);
}
}

namespace {

using qv::bench::NativeStack;

constexpr uint32_t kStripBuffer = 131072;  // the most a strip is planned for

enum class Kind { kMemory, kNative };

// The post-processing of the final scan.
enum Post : int { kPlain = 0, kUnsharp = 1, kDescreen = 2, kBoth = 3 };
const char* const kPostNames[] = {"none", "unsharp", "descreen", "both"};

// The source's de-screening capability.
constexpr TW_UINT16 kCapDescreening = 0x800A;

// FNV-1a over bytes, continued from h.
uint64_t Fnv1a(uint64_t h, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  return h;
}
constexpr uint64_t kFnvStart = 0xCBF29CE484222325ull;

// One colour Letter page; the image bytes delivered (0 on failure). With
// digest, the FNV-1a hash of the bytes delivered (to compare builds).
uint64_t TransferPage(NativeStack& s, Kind kind, int dpi, Post post, uint64_t* digest = nullptr) {
  // De-screening is switched off first: the resolution cannot change while
  // it is on.
  if (!s.SetOne(kCapDescreening, TWTY_BOOL, 0) ||
      !s.SetOne(ICAP_XFERMECH, TWTY_UINT16, kind == Kind::kMemory ? TWSX_MEMORY : TWSX_NATIVE) ||
      !s.SetOne(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_RGB) ||
      !s.SetOne(ICAP_XRESOLUTION, TWTY_FIX32, qv::bench::Fix32Item(dpi)) ||
      !s.SetOne(ICAP_YRESOLUTION, TWTY_FIX32, qv::bench::Fix32Item(dpi)) ||
      !s.SetOne(CAP_INDICATORS, TWTY_BOOL, 0) || !s.SetFrame(0, 0, 8.5, 11) ||
      !s.SetOne(kCapDescreening, TWTY_BOOL, post == kDescreen || post == kBoth ? 1 : 0) ||
      !s.RequestUnsharpMask(post == kUnsharp || post == kBoth) || !s.EnableWithoutUi()) {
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
      if (digest) *digest = Fnv1a(*digest, buffer.data(), mx.BytesWritten);
      benchmark::DoNotOptimize(buffer.data());
      if (rc == TWRC_XFERDONE) break;
    }
  } else {
    TW_HANDLE h = nullptr;
    if (s.Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &h) != TWRC_XFERDONE || !h) return 0;
    const qv::MemHandle dib = reinterpret_cast<qv::MemHandle>(h);
    bytes = s.memory().Size(dib);
    if (digest) {
      *digest = Fnv1a(*digest, static_cast<const uint8_t*>(s.memory().Lock(dib)), bytes);
      s.memory().Unlock(dib);
    }
    s.memory().Free(dib);
  }
  s.EndTransfer();
  s.Disable();
  return bytes;
}

// The best of a few copies of that many bytes into a block allocated for
// each (fresh pages from the system, as every native transfer's DIB is),
// allocation and release included, in seconds.
double FreshCopySeconds(size_t bytes) {
  std::vector<uint8_t> from(bytes, 0x5A);
  double best = 1e9;
  for (int i = 0; i < 5; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    void* to = std::calloc(bytes, 1);
    if (!to) return 0;
    std::memcpy(to, from.data(), bytes);
    benchmark::DoNotOptimize(to);
    benchmark::ClobberMemory();
    std::free(to);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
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
  const Post post = static_cast<Post>(state.range(1));
  NativeStack stack;
  stack.UsePostProcessing();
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
    bytes = TransferPage(stack, kind, dpi, post);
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
    if (kind == Kind::kNative) {
      const double fresh = FreshCopySeconds(bytes);
      if (fresh > 0)
        state.counters["x_fresh_copy_stack"] = (seconds - scanner) / state.iterations() / fresh;
    }
  }
  state.counters["peak_heap"] = static_cast<double>(peak);
  state.counters["image_bytes"] = static_cast<double>(bytes);
  if (bytes > 0) state.counters["x_image"] = static_cast<double>(peak) / static_cast<double>(bytes);
  state.SetLabel(std::string("Letter colour ") + std::to_string(dpi) + " dpi " +
                 (kind == Kind::kMemory ? "memory strips" : "native DIB") + ", post-processing " +
                 kPostNames[post]);
}

void MemoryTransfer(benchmark::State& state) { Transfer(state, Kind::kMemory); }
void NativeTransfer(benchmark::State& state) { Transfer(state, Kind::kNative); }
// Dots per inch, post-processing.
BENCHMARK(MemoryTransfer)
    ->ArgsProduct({{300, 600}, {kPlain, kUnsharp, kDescreen, kBoth}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(NativeTransfer)
    ->ArgsProduct({{300, 600}, {kPlain, kUnsharp, kDescreen, kBoth}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One transfer in this process: the allocator's peak and the resident peak.
int PeakRun(const std::string& kind, int dpi, const std::string& postName) {
  const Kind k = kind == "native" ? Kind::kNative : Kind::kMemory;
  if (kind != "native" && kind != "memory") return 2;
  int post = 0;
  while (post < 4 && postName != kPostNames[post]) ++post;
  if (post == 4) return 2;
  NativeStack stack;
  stack.UsePostProcessing();
  if (!stack.Open()) return 1;
  const size_t before = g_live.load();
  g_peak = before;
  uint64_t digest = kFnvStart;
  const uint64_t bytes = TransferPage(stack, k, dpi, static_cast<Post>(post), &digest);
  if (bytes == 0) return 1;
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  const size_t peak = g_peak.load() - before;
  std::printf("%s %d dpi, post-processing %s: image %llu bytes, peak heap above the start %zu "
              "bytes (%.2f x the image), ru_maxrss %ld KiB, FNV-1a %016llx\n",
              kind.c_str(), dpi, kPostNames[post], static_cast<unsigned long long>(bytes), peak,
              static_cast<double>(peak) / static_cast<double>(bytes), use.ru_maxrss,
              static_cast<unsigned long long>(digest));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--peak") == 0)
    return PeakRun(argv[2], std::atoi(argv[3]), argc == 5 ? argv[4] : "none");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
