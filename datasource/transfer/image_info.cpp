/*
 * Turns scan settings into the size, pixel format and palette of an image, and converts bitmap
 * headers between a struct and their 40-byte form. ImageInfoFromCapabilities fixes width, length
 * and depth; DibRowBytes and ColorTableEntries derive the storage from such values. FillPalette
 * chooses the colours and leaves their layout to a PaletteWriter, so one routine serves both the
 * bitmap's colour table and a TWAIN palette. ImageInfoFromCapabilities, ColorCount and FillPalette
 * each switch on ImageMode, and their cases must agree, or depth and palette no longer match.
 */
#include "image_info.h"

#include <cstring>
#include <limits>

#include "fix32.h"

namespace qv {

int32_t CurrentResolution(const CapabilitySet& caps, const ScanRecord& record, bool horizontal) {
  return RequestResolution(caps, record.commandLevel, horizontal);
}

namespace {

// extent (hundredths of an inch) x resolution x scaling / 10000, at least 1;
// a reversed frame or a product beyond 32 bits cannot size an image.
int32_t PixelsOf(int32_t extent, int32_t resolution, int32_t scaling) {
  if (extent <= 0 || resolution <= 0 || scaling <= 0) return 1;
  // The 64-bit product holds values that 32 bits cannot: 850 x 9600 x 400 is 3,264,000,000, which
  // gives 326,400 pixels. At 100 dpi and scaling 100, an extent of 125 gives 125 pixels.
  int64_t v = static_cast<int64_t>(extent) * resolution * scaling / 10000;
  if (v > std::numeric_limits<int32_t>::max()) v = std::numeric_limits<int32_t>::max();
  // A tiny extent can divide down to nothing, as 1 x 50 x 100 / 10000 does; it still counts as one
  // pixel.
  return v == 0 ? 1 : static_cast<int32_t>(v);
}

}  // namespace

TW_IMAGEINFO ImageInfoFromCapabilities(CapabilitySet& caps, const ScanRecord& record) {
  TW_IMAGEINFO info;
  std::memset(&info, 0, sizeof info);
  const int32_t xres = CurrentResolution(caps, record, true);
  const int32_t yres = CurrentResolution(caps, record, false);
  info.XResolution = Fix32FromWhole(xres);
  info.YResolution = Fix32FromWhole(yres);
  // A forced size needs both dimensions and applies only outside a preview. It is taken as it
  // stands, without frame, resolution or scaling.
  if (record.forcedOutputWidth != 0 && record.forcedOutputLines != 0 && record.preview == 0) {
    info.ImageWidth = record.forcedOutputWidth;
    info.ImageLength = record.forcedOutputLines;
  } else {
    // Edges become whole hundredths before they are subtracted, so a right edge of 1.01 inches
    // counts as 101 and keeps its last pixel at 100 dpi.
    const int32_t left = Fix32ToHundredths(caps.frame.Left);
    const int32_t right = Fix32ToHundredths(caps.frame.Right);
    const int32_t top = Fix32ToHundredths(caps.frame.Top);
    const int32_t bottom = Fix32ToHundredths(caps.frame.Bottom);
    info.ImageWidth = PixelsOf(right - left, xres, caps.xScaling.CurrentWhole());
    info.ImageLength = PixelsOf(bottom - top, yres, caps.yScaling.CurrentWhole());
  }
  info.SamplesPerPixel = 1;
  info.Planar = 0;
  info.Compression = TWCP_NONE;
  switch (caps.ImageMode()) {
    case 0:
      info.BitsPerSample[0] = 1;
      info.BitsPerPixel = 1;
      info.PixelType = TWPT_BW;
      break;
    case 2:
      info.BitsPerSample[0] = 8;
      info.BitsPerPixel = 8;
      info.PixelType = TWPT_GRAY;
      break;
    // Modes other than 0 and 2 are treated as 24-bit colour, with three samples of 8 bits.
    default:
      info.BitsPerSample[0] = info.BitsPerSample[1] = info.BitsPerSample[2] = 8;
      info.BitsPerPixel = 24;
      info.PixelType = TWPT_RGB;
      info.SamplesPerPixel = 3;
      break;
  }
  return info;
}

uint32_t DibRowBytes(int32_t width, int32_t bitsPerPixel) {
  if (width <= 0 || bitsPerPixel <= 0) return 0;
  // Rows are padded to a multiple of 4 bytes, as bitmaps require: 101 pixels at 8 bits are 808
  // bits, which round up to 26 groups of 32, or 104 bytes.
  const uint64_t bytes = (static_cast<uint64_t>(width) * bitsPerPixel + 31) / 32 * 4;
  // Zero means no usable row size; DibImage::BuildHeader refuses the image on it.
  return bytes > std::numeric_limits<uint32_t>::max() ? 0 : static_cast<uint32_t>(bytes);
}

int ColorCount(CapabilitySet& caps) {
  switch (caps.ImageMode()) {
    case 0: return 2;
    case 2: return 256;
    default: return 0;
  }
}

void RgbQuadWriter::SetEntry(int index, uint8_t b0, uint8_t b1, uint8_t b2) {
  // The bound is the number of entries the table was allocated for, so an index past it cannot
  // write into the memory behind.
  if (index < 0 || index >= entries_) return;
  uint8_t* q = table_ + 4 * index;
  q[0] = b0;
  q[1] = b1;
  q[2] = b2;
  q[3] = 0;
}

Palette8Writer::Palette8Writer(TW_PALETTE8* palette, CapabilitySet& caps) : palette_(palette) {
  palette_->NumColors = static_cast<TW_UINT16>(ColorCount(caps));
  palette_->PaletteType = TWPA_RGB;
}

void Palette8Writer::SetEntry(int index, uint8_t b0, uint8_t b1, uint8_t b2) {
  // Colors holds 256 elements whatever NumColors says, so the limit here is fixed.
  if (index < 0 || index >= 256) return;
  TW_ELEMENT8& e = palette_->Colors[index];
  e.Index = static_cast<TW_UINT8>(index);
  e.Channel1 = b0;
  e.Channel2 = b1;
  e.Channel3 = b2;
}

void FillPalette(PaletteWriter& writer, CapabilitySet& caps) {
  switch (caps.ImageMode()) {
    case 0: {
      // With chocolate flavour index 0 is black and index 1 white; any other flavour swaps them,
      // since XOR with 0xFF turns 0x00 into 0xFF and back.
      const uint8_t first = caps.pixelFlavor.CurrentItem16() == TWPF_CHOCOLATE ? 0x00 : 0xFF;
      const uint8_t second = static_cast<uint8_t>(first ^ 0xFF);
      writer.SetEntry(0, first, first, first);
      writer.SetEntry(1, second, second, second);
      break;
    }
    case 2:
      // The three bytes are equal in each grey, as in the black and white entries above, so the
      // writers' different channel orders do not matter.
      for (int i = 0; i < 256; ++i) {
        const uint8_t g = static_cast<uint8_t>(i);
        writer.SetEntry(i, g, g, g);
      }
      break;
    default:
      break;
  }
}

// Fields go to fixed offsets one by one, so padding in the struct cannot shift them.
// ReadBitmapInfoHeader uses the same offsets, and the two must change together.
void WriteBitmapInfoHeader(const BitmapInfoHeader& h, uint8_t out[kBitmapInfoHeaderBytes]) {
  Put32(out + 0, h.biSize);
  Put32(out + 4, static_cast<uint32_t>(h.biWidth));
  Put32(out + 8, static_cast<uint32_t>(h.biHeight));
  Put16(out + 12, h.biPlanes);
  Put16(out + 14, h.biBitCount);
  Put32(out + 16, h.biCompression);
  Put32(out + 20, h.biSizeImage);
  Put32(out + 24, static_cast<uint32_t>(h.biXPelsPerMeter));
  Put32(out + 28, static_cast<uint32_t>(h.biYPelsPerMeter));
  Put32(out + 32, h.biClrUsed);
  Put32(out + 36, h.biClrImportant);
}

BitmapInfoHeader ReadBitmapInfoHeader(const uint8_t in[kBitmapInfoHeaderBytes]) {
  BitmapInfoHeader h;
  h.biSize = Get32(in + 0);
  // The cast back to signed restores negative values, such as the height of a top-down bitmap.
  h.biWidth = static_cast<int32_t>(Get32(in + 4));
  h.biHeight = static_cast<int32_t>(Get32(in + 8));
  h.biPlanes = Get16(in + 12);
  h.biBitCount = Get16(in + 14);
  h.biCompression = Get32(in + 16);
  h.biSizeImage = Get32(in + 20);
  h.biXPelsPerMeter = static_cast<int32_t>(Get32(in + 24));
  h.biYPelsPerMeter = static_cast<int32_t>(Get32(in + 28));
  h.biClrUsed = Get32(in + 32);
  h.biClrImportant = Get32(in + 36);
  return h;
}

uint16_t ColorTableEntries(const BitmapInfoHeader& h) {
  // An explicit count wins over the bit depth but is capped: 1000 is read as 256, the most an
  // 8-bit index can address.
  if (h.biClrUsed != 0) return static_cast<uint16_t>(h.biClrUsed > 256 ? 256 : h.biClrUsed);
  switch (h.biBitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

uint16_t ColorTableBytes(const BitmapInfoHeader& h) {
  // The cap of 256 entries keeps this at 1024 bytes or less, well within 16 bits.
  return static_cast<uint16_t>(ColorTableEntries(h) * 4);
}

}  // namespace qv
