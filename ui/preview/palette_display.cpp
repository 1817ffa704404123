/*
 * Converts 24-bit preview pixels in place to 8-bit indices and builds the header and logical
 * palette that show them. InitDisplayHeader has to run first, because it clears the colour table
 * that ConvertToGrey8 or ConvertToPalette8 then fills through PutColourEntry.
 * PreviewPaletteEntries reads such a header back and adds system colours on palette screens. The
 * steps that take screenBits need the same value, since it decides between 216 and 256 colours.
 * Both conversions run forward, so the shorter output rows do not overtake unread input.
 */
#include "palette_display.h"

#include <cstring>
#include <memory>
#include <new>

#include "halftone.h"
#include "le_bytes.h"
#include "preview_dib.h"

namespace qv {
namespace {

constexpr int32_t kBinCount = 4096;
// Lies above every palette index, so a bin without a colour fails the tests against
// kPaletteColours.
constexpr int32_t kNoIndex = 256;

struct ColourBin {
  int32_t count;
  int32_t index;
};

uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// The nearest bin with a palette index along one axis: `count` bins upward
// and then downward, `step` apart; -1 when none.
int32_t SearchAxis(const ColourBin* bins, int32_t bin, int32_t step, int32_t component) {
  // Splits the walk at the pixel's level: a component of 0x35 has level 3 and gives n = 4, so 12
  // steps upward are tried before 4 downward. A hit upward therefore wins even when a lower bin is
  // closer.
  const int32_t n = ((component >> 4) + 1) & 15;
  for (int32_t i = 1; i <= 16 - n; ++i) {
    const int32_t b = bin + i * step;
    if (b >= 0 && b < kBinCount && bins[b].index < kPaletteColours) return bins[b].index;
  }
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t b = bin - i * step;
    if (b >= 0 && b < kBinCount && bins[b].index < kPaletteColours) return bins[b].index;
  }
  return -1;
}

}  // namespace

void InitDisplayHeader(uint8_t header[kDisplayHeaderBytes], int32_t width, int32_t lines,
                       int32_t screenBits) {
  std::memset(header, 0, kDisplayHeaderBytes);
  PutI32(header, 40);
  PutI32(header + 4, width);
  PutI32(header + 8, lines);
  PutU16(header + 12, 1);
  PutU16(header + 14, 8);
  PutI32(header + 20, static_cast<int32_t>(DibRowBytes(width, 8)) * lines);
  PutI32(header + 32, screenBits <= 8 ? kPaletteColours : 256);
}

void PutColourEntry(uint8_t header[kDisplayHeaderBytes], int index, const ColourEntry& c) {
  uint8_t* e = header + 40 + 4 * index;
  e[0] = c.blue;
  e[1] = c.green;
  e[2] = c.red;
  e[3] = c.extra;
}

void ConvertToGrey8(uint8_t* pixels, int32_t width, int32_t lines, int32_t screenBits,
                    int32_t dropout, uint8_t header[kDisplayHeaderBytes]) {
  const int32_t p = screenBits > 8 ? 256 : kPaletteColours;
  const uint32_t inRow = DibRowBytes(width, 24), outRow = DibRowBytes(width, 8);
  for (int32_t y = 0; y < lines; ++y) {
    const uint8_t* in = pixels + static_cast<size_t>(y) * inRow;
    uint8_t* out = pixels + static_cast<size_t>(y) * outRow;
    for (int32_t x = 0; x < width; ++x) {
      // With 216 colours, greys from 215 up share the last entry: 230 is stored as 215 and shown
      // as 255, while 100 is shown as 100 * 255 / 215 = 118.
      const int32_t g = HalftoneGrey(in + 3 * x, 0, dropout);
      out[x] = static_cast<uint8_t>(g < p - 1 ? g : p - 1);
    }
  }
  for (int32_t k = 0; k < p; ++k) {
    const uint8_t v = static_cast<uint8_t>(k * 255 / (p - 1));
    PutColourEntry(header, k, ColourEntry{v, v, v, 1});
  }
}

bool ConvertToPalette8(uint8_t* pixels, int32_t width, int32_t lines,
                       uint8_t header[kDisplayHeaderBytes]) {
  std::unique_ptr<ColourBin[]> bins(new (std::nothrow) ColourBin[kBinCount]);
  if (!bins) return false;
  for (int32_t b = 0; b < kBinCount; ++b) bins[b] = {0, kNoIndex};
  const uint32_t inRow = DibRowBytes(width, 24), outRow = DibRowBytes(width, 8);

  // About 50 x 100 samples, the hundred along the longer side.
  int32_t rowStep, colStep;
  // An image 800 wide and 1000 high is sampled at every 10th row and 16th column, 100 x 50 points.
  if (lines > width) {
    rowStep = lines / 100;
    colStep = width / 50;
  } else {
    rowStep = lines / 50;
    colStep = width / 100;
  }
  // A step of 0, as a small image gives, would keep the loops below from ending.
  if (rowStep < 1) rowStep = 1;
  if (colStep < 1) colStep = 1;
  for (int32_t y = 0; y < lines; y += rowStep) {
    const uint8_t* row = pixels + static_cast<size_t>(y) * inRow;
    for (int32_t x = 0; x < width; x += colStep) ++bins[ColourBinOf(row + 3 * x)].count;
  }

  // The 216 fullest bins; once the counted ones are used up, the empty ones
  // in bin order (the first of equal counts wins).
  for (int32_t i = 0; i < kPaletteColours; ++i) {
    // A bin is found in every round, since 216 picks cannot use up 4096 bins.
    int32_t best = -1;
    for (int32_t b = 0; b < kBinCount; ++b) {
      if (bins[b].index != kNoIndex) continue;
      if (best < 0 || bins[b].count > bins[best].count) best = b;
    }
    bins[best].count = 0;
    bins[best].index = i;
    // The colour is the bin's lower corner: bin 0xA53 becomes red 160, green 80, blue 48.
    PutColourEntry(header, i,
                   ColourEntry{static_cast<uint8_t>((best & 15) << 4),
                               static_cast<uint8_t>(((best >> 4) & 15) << 4),
                               static_cast<uint8_t>((best >> 8) << 4), 1});
  }

  for (int32_t y = 0; y < lines; ++y) {
    const uint8_t* in = pixels + static_cast<size_t>(y) * inRow;
    uint8_t* out = pixels + static_cast<size_t>(y) * outRow;
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* px = in + 3 * x;
      const int32_t bin = ColourBinOf(px);
      int32_t index = bins[bin].index < kPaletteColours ? bins[bin].index : -1;
      // A bin without a colour borrows one along blue, then green, then red; the first axis with a
      // hit decides.
      if (index < 0) index = SearchAxis(bins.get(), bin, 1, px[0]);
      if (index < 0) index = SearchAxis(bins.get(), bin, 16, px[1]);
      if (index < 0) index = SearchAxis(bins.get(), bin, 256, px[2]);
      if (index < 0) {
        // With no hit, the pixel repeats its converted left neighbour, or at the start of a row
        // the pixel above, located with the 8-bit row length because that row is already
        // converted. The first row has nothing above it and takes the last palette entry.
        if (y == 0)
          index = kPaletteColours - 1;
        else if (x > 0)
          index = out[x - 1];
        else
          index = pixels[static_cast<size_t>(y - 1) * outRow];
      }
      // Written last: for the first pixel of the image it overwrites the blue byte that the lookup
      // needs.
      out[x] = static_cast<uint8_t>(index);
    }
  }
  return true;
}

uint16_t PaletteColourCount(const uint8_t* header, size_t headerBytes) {
  if (header == nullptr || headerBytes < 12) return 0;
  int32_t bits;
  const int32_t size = GetI32(header);
  if (size == 12) {
    bits = GetU16(header + 10);
  } else {
    // 36 bytes are needed to cover the colours-used field at offset 32.
    if (headerBytes < 36) return 0;
    const int32_t used = GetI32(header + 32);
    if (used != 0) return static_cast<uint16_t>(used);
    bits = GetU16(header + 14);
  }
  switch (bits) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

std::vector<PaletteColour> PreviewPaletteEntries(const uint8_t* header, size_t headerBytes,
                                                 int32_t screenBits,
                                                 const PaletteColour systemEntries[256]) {
  std::vector<PaletteColour> entries;
  if (header == nullptr || headerBytes < 40 || GetI32(header) != 40) return entries;
  uint32_t n = PaletteColourCount(header, headerBytes);
  // Only as many colours as the table holds.
  const size_t tableRoom = (headerBytes - 40) / 4;
  if (n > tableRoom) n = static_cast<uint32_t>(tableRoom);
  if (n == 0) return entries;
  // 216 colours plus 40 system entries fill the 256 exactly; a table of 256 gets only its first
  // 236 in, with no room for the last 20 system entries.
  const bool withSystem = screenBits <= 8 && n > 16;
  if (withSystem)
    for (int i = 0; i < 20; ++i) entries.push_back(systemEntries[i]);
  for (uint32_t i = 0; i < n && entries.size() < 256; ++i) {
    const uint8_t* e = header + 40 + 4 * i;
    entries.push_back(PaletteColour{e[2], e[1], e[0], 0});
  }
  if (withSystem)
    for (int i = 236; i < 256 && entries.size() < 256; ++i) entries.push_back(systemEntries[i]);
  return entries;
}

void FitDestination(int32_t sourceWidth, int32_t sourceHeight, int32_t* destWidth,
                    int32_t* destHeight) {
  // Sizes of zero or less leave the destination as it is and keep the divisions below valid.
  if (sourceWidth <= 0 || sourceHeight <= 0 || *destWidth <= 0 || *destHeight <= 0) return;
  const float r = static_cast<float>(sourceWidth) / static_cast<float>(sourceHeight);
  const float d = static_cast<float>(*destWidth) / static_cast<float>(*destHeight);
  // Only the side that is too long for the source's shape changes: 2000 x 1000 into 400 x 400
  // gives 400 x 200, and 1000 x 2000 gives 200 x 400.
  if (r > d)
    *destHeight = static_cast<int32_t>(static_cast<float>(*destWidth) / r + 0.5f);
  else if (r < d)
    *destWidth = static_cast<int32_t>(static_cast<float>(*destHeight) * r + 0.5f);
}

}  // namespace qv
