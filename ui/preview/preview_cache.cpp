/*
 * Saves the last preview as a BMP file and loads it back. Both directions accept a DIB only after
 * ReadDibGeometry has checked its header against the bytes at hand and found 24 bits per pixel, so
 * the sizes used afterwards fit the buffer. Nothing is kept between calls; each one opens and
 * closes its own file.
 */
#include "preview_cache.h"

#include <cstdio>
#include <memory>

#include "le_bytes.h"
#include "preview_dib.h"

namespace qv {

const char kPreviewCacheName[] = "\\PREVIUB7.BMP";

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A short write ends the loop at once. 70000 bytes go out as 32000, 32000 and 6000.
bool WritePieces(std::FILE* f, const uint8_t* data, size_t n) {
  while (n > 0) {
    const size_t piece = n < kCacheIoPiece ? n : kCacheIoPiece;
    if (std::fwrite(data, 1, piece, f) != piece) return false;
    data += piece;
    n -= piece;
  }
  return true;
}

bool ReadPieces(std::FILE* f, uint8_t* data, size_t n) {
  while (n > 0) {
    const size_t piece = n < kCacheIoPiece ? n : kCacheIoPiece;
    if (std::fread(data, 1, piece, f) != piece) return false;
    data += piece;
    n -= piece;
  }
  return true;
}

// A 24-bit preview that fits its bytes.
bool IsPreviewDib(const uint8_t* dib, size_t bytes, DibGeometry* g) {
  return ReadDibGeometry(dib, bytes, g) && g->bitsPerPixel == 24;
}

}  // namespace

void EncodeCacheFileHeader(uint32_t imageSize, uint8_t out[kBmpFileHeaderBytes]) {
  out[0] = 'B';
  out[1] = 'M';
  PutI32(out + 2, static_cast<int32_t>(imageSize + 54));
  PutI32(out + 6, 0);
  PutI32(out + 10, 54);
}

bool PreviewCacheTrusted(int32_t srcSize, int32_t screenWidth) {
  // Both limits belong to the middle class: 800 and 1000 give 800, while 799 gives 640 and 1001
  // gives 1024.
  const int32_t cls = screenWidth > 1000 ? 1024 : screenWidth < 800 ? 640 : 800;
  return srcSize == cls;
}

bool WritePreviewCacheFile(const std::string& path, const uint8_t* dib, size_t dibBytes) {
  DibGeometry g;
  if (!IsPreviewDib(dib, dibBytes, &g)) return false;
  // The file's size field holds biSizeImage + 54 as the header states it;
  // a header whose size field is 0 gets the size of its rows.
  const uint32_t stated = static_cast<uint32_t>(GetI32(dib + 20));
  if (stated != 0 && stated != g.imageSize) return false;
  File f(std::fopen(path.c_str(), "wb"));
  if (!f) return false;
  uint8_t fileHeader[kBmpFileHeaderBytes];
  EncodeCacheFileHeader(g.imageSize, fileHeader);
  bool ok = WritePieces(f.get(), fileHeader, sizeof fileHeader) &&
            WritePieces(f.get(), dib, kDibInfoHeaderBytes) &&
            WritePieces(f.get(), dib + g.pixelOffset, g.imageSize);
  // Closing flushes buffered bytes, so a full disk may show only here. fclose stands left of && to
  // run even after a failed write, and release() keeps the deleter from closing the file twice.
  ok = std::fclose(f.release()) == 0 && ok;
  if (!ok) std::remove(path.c_str());
  return ok;
}

bool ReadPreviewCacheFile(const std::string& path, std::vector<uint8_t>* dib) {
  dib->clear();
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) return false;
  uint8_t fileHeader[kBmpFileHeaderBytes];
  if (std::fread(fileHeader, 1, sizeof fileHeader, f.get()) != sizeof fileHeader) return false;
  if (fileHeader[0] != 'B' || fileHeader[1] != 'M') return false;
  if (GetI32(fileHeader + 10) != 54) return false;
  const uint32_t fileSize = static_cast<uint32_t>(GetI32(fileHeader + 2));
  // The size comes from the file, so it is bounded before it sizes the buffer; the lower bound
  // also keeps the subtraction below from wrapping.
  if (fileSize < kBmpFileHeaderBytes + kDibInfoHeaderBytes || fileSize > kMaxPreviewCacheBytes)
    return false;
  const size_t n = fileSize - kBmpFileHeaderBytes;
  std::vector<uint8_t> bytes(n);
  if (!ReadPieces(f.get(), bytes.data(), n)) return false;
  DibGeometry g;
  if (!IsPreviewDib(bytes.data(), n, &g)) return false;
  dib->swap(bytes);
  return true;
}

}  // namespace qv
