/*
 * Reorders and colour-matches image rows in place, exchanging whole lines through a one-row buffer
 * or handing rows to the matcher in bounded chunks.
 */
#include "row_operations.h"

#include <cstring>

namespace qv {

int FlipRows(GlobalMemory& memory, ImageStrip* strip) {
  // Null data is accepted for a strip of at most one line, because no row is touched then.
  if (strip == nullptr || strip->lines < 0 || (strip->lines > 1 && strip->data == nullptr)) return 0;
  if (strip->lines < 2 || strip->bytesPerLine == 0) return 1;
  const MemHandle h = memory.Alloc(strip->bytesPerLine);
  if (h == 0) return 0;
  uint8_t* work = static_cast<uint8_t*>(memory.Lock(h));
  if (work == nullptr) {
    memory.Free(h);
    return 0;
  }
  const size_t n = strip->bytesPerLine;
  // Halving the count leaves the middle line of an odd strip in place: of 5 lines, 0 swaps with 4
  // and 1 with 3.
  for (int32_t i = 0; i < strip->lines / 2; ++i) {
    uint8_t* a = strip->data + static_cast<size_t>(i) * n;
    uint8_t* b = strip->data + static_cast<size_t>(strip->lines - 1 - i) * n;
    std::memcpy(work, a, n);
    std::memcpy(a, b, n);
    std::memcpy(b, work, n);
  }
  memory.Unlock(h);
  memory.Free(h);
  return 1;
}

bool ColorMatchPass(ColorMatcher& matcher, uint8_t* data, uint32_t rowBytes, uint32_t rows,
                    bool bitmapOrder) {
  enum : uint32_t { kChunkBytes = 2000000 };
  if (rowBytes == 0 || rows == 0) return true;
  uint32_t chunk = kChunkBytes / rowBytes;
  if (chunk == 0) chunk = 1;  // a single row longer than a chunk still goes alone
  for (uint32_t done = 0; done < rows;) {
    const uint32_t n = rows - done < chunk ? rows - done : chunk;
    uint8_t* p = data + static_cast<size_t>(done) * rowBytes;
    if (bitmapOrder) SwapRedBlue(p, static_cast<int32_t>(rowBytes), static_cast<int32_t>(n));
    const bool ok = matcher.Match(p, rowBytes, n);
    // The swap back comes before the result is tested, so a failed chunk also returns to bitmap
    // order.
    if (bitmapOrder) SwapRedBlue(p, static_cast<int32_t>(rowBytes), static_cast<int32_t>(n));
    if (!ok) return false;
    done += n;
  }
  return true;
}

}  // namespace qv
