// Bitmaps from outside: the preview's packed DIB checks, the preview cache
// file PREVIUB7.BMP read back from disk, and the information header the
// data source reads back from memory. Promised: a header that is taken has
// its colour table and rows inside the block; a cache file that is taken is
// a 24-bit preview that passes that check, made of the file's own bytes;
// colour tables never exceed 256 entries.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "image_info.h"
#include "preview_cache.h"
#include "preview_dib.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv;
  DibGeometry g;
  if (ReadDibGeometry(data, size, &g)) {
    QV_FUZZ_CHECK(g.width > 0 && g.height > 0);
    QV_FUZZ_CHECK(g.rowBytes % 4 == 0);
    QV_FUZZ_CHECK(static_cast<uint64_t>(g.rowBytes) * 8 >= static_cast<uint64_t>(g.width) * g.bitsPerPixel);
    QV_FUZZ_CHECK(static_cast<uint64_t>(g.rowBytes) * g.height <= g.imageSize);
    QV_FUZZ_CHECK(static_cast<uint64_t>(g.pixelOffset) + g.imageSize <= size);
    QV_FUZZ_CHECK(g.pixelOffset >= kDibInfoHeaderBytes);
  }

  // The same bytes as a cache file on disk.
  const std::string path = fuzz::ScratchFile(data, size);
  std::vector<uint8_t> dib(3, 0x11);
  if (ReadPreviewCacheFile(path, &dib)) {
    QV_FUZZ_CHECK(size >= kBmpFileHeaderBytes && dib.size() <= size - kBmpFileHeaderBytes);
    QV_FUZZ_CHECK(std::memcmp(dib.data(), data + kBmpFileHeaderBytes, dib.size()) == 0);
    DibGeometry c;
    QV_FUZZ_CHECK(ReadDibGeometry(dib.data(), dib.size(), &c));
    QV_FUZZ_CHECK(c.bitsPerPixel == 24);
  } else {
    QV_FUZZ_CHECK(dib.empty());
  }

  if (size >= kBitmapInfoHeaderBytes) {
    const BitmapInfoHeader h = ReadBitmapInfoHeader(data);
    QV_FUZZ_CHECK(ColorTableEntries(h) <= 256);
    QV_FUZZ_CHECK(ColorTableBytes(h) == 4 * ColorTableEntries(h));
    uint8_t again[kBitmapInfoHeaderBytes];
    WriteBitmapInfoHeader(h, again);
    QV_FUZZ_CHECK(std::memcmp(again, data, kBitmapInfoHeaderBytes) == 0);
  }
  return 0;
}
