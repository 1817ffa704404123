/*
 * Each converter writes the delivered pixels first and then repeats the last output value, so the
 * padding matches the converted pixels and not the raw ones. In grey and colour, count includes
 * pad and must not be smaller; in black and white the padding is added after count bytes.
 */
#include "line_converters.h"

#include <array>
#include <cstring>

namespace qv::dm {
namespace {

constexpr std::array<uint8_t, 256> MakePreviewTable() {
  std::array<uint8_t, 256> t{};
  for (int k = 0; k <= 252; ++k) t[k] = static_cast<uint8_t>(k - k / 11);
  // The formula would give 230, 231 and 232 for these three entries.
  t[253] = 231;
  t[254] = 232;
  t[255] = 234;
  return t;
}
constexpr std::array<uint8_t, 256> kPreviewGrey = MakePreviewTable();

}  // namespace

uint8_t PreviewGrey(uint8_t k) { return kPreviewGrey[k]; }

void ConvertBlackWhite(const uint8_t* line, uint32_t count, uint8_t* row, uint32_t pad, bool invert) {
  if (invert) {
    for (uint32_t i = 0; i < count; ++i) row[i] = static_cast<uint8_t>(~line[i]);
  } else {
    std::memcpy(row, line, count);
  }
  // With no data there is no last byte to repeat, and count - 1 would wrap.
  if (count == 0) return;
  // A pad of 12 pixels gives (12 + 7) / 8 = 2 bytes.
  std::memset(row + count, row[count - 1], (pad + 7) / 8);
}

void ConvertGrey(const uint8_t* line, uint32_t count, uint8_t* row, uint32_t pad, bool preview) {
  uint32_t n = count - pad;
  if (preview) {
    for (uint32_t i = 0; i < n; ++i) row[i] = kPreviewGrey[line[i]];
  } else {
    std::memcpy(row, line, n);
  }
  if (n == 0) return;
  std::memset(row + n, row[n - 1], pad);
}

void ConvertColour(const uint8_t* line, uint32_t count, uint8_t* row, uint32_t pad) {
  uint32_t n = count - pad;
  std::memcpy(row, line, size_t(n) * 3);
  if (n == 0) return;
  const uint8_t* last = row + size_t(n - 1) * 3;
  for (uint32_t i = n; i < count; ++i) std::memcpy(row + size_t(i) * 3, last, 3);
}

}  // namespace qv::dm
