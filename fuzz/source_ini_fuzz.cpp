// QVSRCE.INI of any text, read by the data source where it reads the file:
// the capability defaults at open, the de-screening rows and the unsharp
// mask's settings of a scan, the colour coefficients, the post-fit points.
// A scan is made through the whole native stack with the file in place,
// then the unsharp mask is run with the file's settings as a transfer runs
// it. Promised: the scan either ends in a native image whose rows fit its
// block or fails cleanly, nothing of the source is left allocated after it
// closes, and the filter takes the settings or refuses them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "descreen_table.h"
#include "fuzz_input.h"
#include "global_memory.h"
#include "ini_text.h"
#include "native_stack.h"
#include "post_fit_curve.h"
#include "strip_filter.h"

namespace {

using namespace qv;

bool SetOne(bench::NativeStack& stack, TW_UINT16 cap, TW_UINT16 type, TW_UINT32 item) {
  return stack.SetOne(cap, type, item);
}

void Scan(bench::NativeStack& stack, uint8_t how) {
  if (!stack.Open()) return;
  if (how & 1) SetOne(stack, 0x800A, TWTY_BOOL, 1);  // de-screening
  static const TW_UINT16 kPixel[] = {TWPT_BW, TWPT_GRAY, TWPT_RGB, TWPT_RGB};
  SetOne(stack, ICAP_PIXELTYPE, TWTY_UINT16, kPixel[how >> 1 & 3]);
  static const double kDpi[] = {75, 150, 200, 300};
  const double dpi = kDpi[how >> 3 & 3];
  SetOne(stack, ICAP_XRESOLUTION, TWTY_FIX32, bench::Fix32Item(dpi));
  SetOne(stack, ICAP_YRESOLUTION, TWTY_FIX32, bench::Fix32Item(dpi));
  stack.SetFrame(0, 0, 0.4, 0.3);
  if (!stack.EnableWithoutUi()) return;
  TW_HANDLE image = nullptr;
  const TW_UINT16 rc = stack.Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &image);
  if (std::getenv("QV_FUZZ_TRACE")) std::fprintf(stderr, "native transfer: rc %u\n", rc);
  GlobalMemory& memory = stack.memory();
  const MemHandle h = reinterpret_cast<MemHandle>(image);
  if (rc == TWRC_XFERDONE) {
    const size_t size = memory.Size(h);
    QV_FUZZ_CHECK(size >= 40);
    const uint8_t* dib = static_cast<const uint8_t*>(memory.Lock(h));
    int32_t width, height;
    uint16_t bits;
    std::memcpy(&width, dib + 4, 4);
    std::memcpy(&height, dib + 8, 4);
    std::memcpy(&bits, dib + 14, 2);
    QV_FUZZ_CHECK(width > 0 && height > 0 && (bits == 1 || bits == 8 || bits == 24));
    const uint64_t colours = bits <= 8 ? 1u << bits : 0;
    const uint64_t row = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    QV_FUZZ_CHECK(40 + colours * 4 + row * height <= size);
    memory.Unlock(h);
  } else {
    QV_FUZZ_CHECK(h == 0);
  }
  if (h) memory.Free(h);
  stack.EndTransfer();
}

// The unsharp mask as a transfer runs it on a small grey image.
void Sharpen(IniStore& ini) {
  const FilterParams p = ReadUnsharpParameters(ini);
  ScalingDescriptor g;
  g.inWidth = g.outWidth = 24;
  g.inHeight = g.outHeight = 12;
  g.inBytesPerLine = g.outBytesPerLine = 24;
  g.bitsPerPixel = 8;
  g = ScalingDescriptor(g);
  StripFilter filter(g, p, FilterMode::UnsharpMask);
  std::vector<uint8_t> in(24 * 12), out(24 * 12);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i * 37);
  ImageStrip a{in.data(), 24, 12, 24, 8}, b{out.data(), 24, 12, 24, 8};
  const FilterStatus status = filter.Process(a, b);
  QV_FUZZ_CHECK(status == kFilterOk || status == kFilterBadParameter || status == kFilterNoMemory ||
                status == kFilterFirstStripShort);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The scan's choices, then the file's text.
  fuzz::Input in(data, size);
  const uint8_t how = in.U8();
  const std::vector<uint8_t> text = in.Rest();
  bench::NativeStack stack;
  for (const fuzz::IniEntry& e : fuzz::ParseIniText(std::string(text.begin(), text.end())))
    stack.ini().Set(e.section, e.key, e.value);
  Scan(stack, how);
  TW_USERINTERFACE ui{0, 0, nullptr};
  stack.Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
  TW_IDENTITY id{};
  stack.Call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &id);
  QV_FUZZ_CHECK(static_cast<FakeGlobalMemory&>(stack.memory()).LiveBlocks() == 0);

  Sharpen(stack.ini());
  PostFitPoint points[kPostFitPointCount];
  ReadPostFitPoints(stack.ini(), points);
  uint8_t curve[256];
  BuildPostFitCurve(points, curve);
  for (int32_t dpi : {75, 300, 600, 1200, 2400}) {
    const int32_t scanAt = DescreenInputResolution(stack.ini(), dpi);
    QV_FUZZ_CHECK(scanAt == 0 || scanAt >= dpi);
  }
  return 0;
}
