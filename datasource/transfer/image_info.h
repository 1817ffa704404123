// What the source tells an application about the image it is going to
// deliver: the TW_IMAGEINFO computed from the current capabilities, the
// fixed palettes of each image mode and the writers that put them into a
// DIB colour table or a TW_PALETTE8, and the bitmap information header
// with its colour-table arithmetic.
#pragma once

#include <cstdint>

#include "capability_set.h"
#include "scan_record.h"
#include "twain_protocol.h"

namespace qv {

// TWAIN constants the image triplets use.
enum : TW_UINT16 { TWPA_RGB = 0, TWPF_CHOCOLATE = 0, TWCP_NONE = 0 };

// The current whole resolution (dpi) of one axis: the single value from
// command level 3 on and for the user interface's request, the list's
// current item below (RequestResolution).
int32_t CurrentResolution(const CapabilitySet& caps, const ScanRecord& record, bool horizontal);

// Width and length in pixels, resolutions, bits and pixel type of the image
// the current capabilities describe. The size is at least 1 x 1.
TW_IMAGEINFO ImageInfoFromCapabilities(CapabilitySet& caps, const ScanRecord& record);

// Bytes of one DIB row: bits rounded up to whole 32-bit words. 0 when the
// width or the bit count is not positive or the row would not fit 32 bits.
uint32_t DibRowBytes(int32_t width, int32_t bitsPerPixel);

// Palette entries of the current image mode: 2 black and white, 256 grey,
// 0 colour.
int ColorCount(CapabilitySet& caps);

class PaletteWriter {
 public:
  virtual ~PaletteWriter() = default;
  virtual void SetEntry(int index, uint8_t b0, uint8_t b1, uint8_t b2) = 0;
};

// Fills a DIB colour table: RGBQUAD {blue b0, green b1, red b2, 0}, four
// bytes per entry, `entries` entries at most.
class RgbQuadWriter : public PaletteWriter {
 public:
  RgbQuadWriter(uint8_t* table, int entries) : table_(table), entries_(entries) {}
  void SetEntry(int index, uint8_t b0, uint8_t b1, uint8_t b2) override;

 private:
  uint8_t* table_;
  int entries_;
};

// Fills a TW_PALETTE8; creating it sets NumColors to the image mode's count
// and PaletteType to TWPA_RGB.
class Palette8Writer : public PaletteWriter {
 public:
  Palette8Writer(TW_PALETTE8* palette, CapabilitySet& caps);
  void SetEntry(int index, uint8_t b0, uint8_t b1, uint8_t b2) override;

 private:
  TW_PALETTE8* palette_;
};

// The fixed palette of the current image mode: black and white in the
// order of ICAP_PIXELFLAVOR, 256 greys, nothing for colour.
void FillPalette(PaletteWriter& writer, CapabilitySet& caps);

// BITMAPINFOHEADER, kept as plain fields and moved to and from its 40
// little-endian bytes explicitly.
struct BitmapInfoHeader {
  uint32_t biSize = 40;
  int32_t biWidth = 0;
  int32_t biHeight = 0;
  uint16_t biPlanes = 1;
  uint16_t biBitCount = 0;
  uint32_t biCompression = 0;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};
enum : uint32_t { kBitmapInfoHeaderBytes = 40, kBitmapFileHeaderBytes = 14 };

void WriteBitmapInfoHeader(const BitmapInfoHeader& h, uint8_t out[kBitmapInfoHeaderBytes]);
BitmapInfoHeader ReadBitmapInfoHeader(const uint8_t in[kBitmapInfoHeaderBytes]);

// biClrUsed when set, else 2 / 16 / 256 for 1 / 4 / 8 bits, else 0; the
// byte count is four per entry. Capped at 256 entries so that a header read
// back from memory can never size more than a 256-entry table.
uint16_t ColorTableEntries(const BitmapInfoHeader& h);
uint16_t ColorTableBytes(const BitmapInfoHeader& h);

// Little-endian stores used by the header writers.
inline void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace qv
