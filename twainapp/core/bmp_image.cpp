/*
 * Builds BMP files in memory from two kinds of source. Strips go into a StripImage: Begin fixes
 * the geometry and clears the pixels, Place copies each strip to its offset and marks its rows,
 * and BmpFromStrips then writes headers, palette and flipped, padded rows. A packed DIB already
 * has the BMP layout after the file header, so BmpFromPackedDib checks its sizes and copies it
 * whole. Numbers are written byte by byte, low byte first, whatever the machine's own order or
 * alignment.
 */
#include "bmp_image.h"

#include <cstring>

namespace qvscan {

namespace {

// 256 megabytes. Both paths hold to it, which also keeps the file's 32-bit size and offset fields
// from overflowing.
constexpr uint64_t kMaxImageBytes = 256u << 20;
constexpr uint32_t kFileHeaderBytes = 14, kInfoHeaderBytes = 40;

void Put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The buffer must already have its final length, since the size field is taken from it. Bytes 6 to
// 9 are reserved and stay zero from the caller's fill.
void PutFileHeader(std::vector<uint8_t>& out, uint32_t pixelOffset) {
  out[0] = 'B';
  out[1] = 'M';
  Put32(out, 2, static_cast<uint32_t>(out.size()));
  Put32(out, 10, pixelOffset);
}

}  // namespace

bool StripImage::Begin(int32_t width, int32_t height, int bitsPerPixel) {
  if (width <= 0 || height <= 0) return false;
  if (bitsPerPixel != 1 && bitsPerPixel != 8 && bitsPerPixel != 24) return false;
  // Rows are rounded up to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes. The 64-bit
  // product cannot wrap before the limit is tested, and no member changes until all checks have
  // passed, so a refused Begin leaves an earlier image as it was.
  const uint64_t rowBytes = (uint64_t(width) * bitsPerPixel + 7) / 8;
  if (rowBytes * uint64_t(height) > kMaxImageBytes) return false;
  width_ = width;
  height_ = height;
  bits_ = bitsPerPixel;
  rowBytes_ = static_cast<uint32_t>(rowBytes);
  pixels_.assign(static_cast<size_t>(rowBytes * height), 0);
  filled_.assign(static_cast<size_t>(height), false);
  return true;
}

bool StripImage::Place(uint32_t xOffset, uint32_t yOffset, uint32_t columns, uint32_t rows,
                       uint32_t bytesPerRow, const uint8_t* data, size_t size) {
  if (bits_ == 0 || data == nullptr || columns == 0 || rows == 0) return false;
  // Widened to 64 bits so that a large offset plus a count cannot wrap round and look as if it
  // fitted.
  if (uint64_t(xOffset) + columns > uint64_t(width_)) return false;
  if (uint64_t(yOffset) + rows > uint64_t(height_)) return false;
  // The copy works on whole bytes, so a 1-bit strip may start at column 8 but not at column 4.
  if ((uint64_t(xOffset) * bits_) % 8 != 0) return false;
  const uint64_t copyBytes = (uint64_t(columns) * bits_ + 7) / 8;
  if (bytesPerRow < copyBytes) return false;
  // The last row needs only its pixels, not its padding: 3 rows with a stride of 8 and 5 bytes of
  // pixels need 8 * 2 + 5 = 21 bytes. rows is at least 1 here, so rows - 1 cannot wrap.
  if (uint64_t(bytesPerRow) * (rows - 1) + copyBytes > size) return false;
  const size_t x = static_cast<size_t>(uint64_t(xOffset) * bits_ / 8);
  for (uint32_t r = 0; r < rows; ++r) {
    std::memcpy(&pixels_[size_t(yOffset + r) * rowBytes_ + x], data + size_t(r) * bytesPerRow,
                static_cast<size_t>(copyBytes));
    // A row counts as filled once a strip reaches it, even one that covers only some of its
    // columns.
    filled_[yOffset + r] = true;
  }
  return true;
}

uint32_t StripImage::rowsFilled() const {
  uint32_t n = 0;
  for (bool f : filled_) n += f ? 1 : 0;
  return n;
}

std::vector<uint8_t> BmpFromStrips(const StripImage& image, uint32_t resolution) {
  const int bits = image.bitsPerPixel();
  const uint32_t colours = bits == 1 ? 2 : bits == 8 ? 256 : 0;
  // Rounds up to a multiple of four: 5 colour pixels make 15 bytes and a stride of 16. The padding
  // stays zero from the buffer's initial fill.
  const uint32_t stride = (image.rowBytes() + 3) & ~3u;
  const uint32_t pixelOffset = kFileHeaderBytes + kInfoHeaderBytes + colours * 4;
  const uint32_t height = static_cast<uint32_t>(image.height());
  std::vector<uint8_t> out(pixelOffset + size_t(stride) * height, 0);
  PutFileHeader(out, pixelOffset);
  const size_t h = kFileHeaderBytes;
  Put32(out, h, kInfoHeaderBytes);
  Put32(out, h + 4, static_cast<uint32_t>(image.width()));
  Put32(out, h + 8, height);
  Put16(out, h + 12, 1);
  Put16(out, h + 14, static_cast<uint32_t>(bits));
  Put32(out, h + 20, stride * height);
  // Dots per inch to pixels per metre, rounded to the nearest, as an inch is 0.0254 m: 300 gives
  // (3000000 + 127) / 254 = 11811.
  const uint32_t perMetre = static_cast<uint32_t>((uint64_t(resolution) * 10000 + 127) / 254);
  Put32(out, h + 24, perMetre);
  Put32(out, h + 28, perMetre);
  Put32(out, h + 32, colours);
  for (uint32_t i = 0; i < colours; ++i) {
    const uint8_t v = static_cast<uint8_t>(bits == 1 ? i * 255 : i);
    const size_t at = h + kInfoHeaderBytes + i * 4;
    out[at] = out[at + 1] = out[at + 2] = v;
  }
  const uint8_t* src = image.pixels().data();
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = src + size_t(y) * image.rowBytes();
    // A positive height in the header means the bottom row is stored first, so row 0 goes to the
    // last place in the file.
    uint8_t* dst = &out[pixelOffset + size_t(height - 1 - y) * stride];
    if (bits == 24) {
      for (int32_t x = 0; x < image.width(); ++x) {
        dst[3 * x] = row[3 * x + 2];
        dst[3 * x + 1] = row[3 * x + 1];
        dst[3 * x + 2] = row[3 * x];
      }
    } else {
      std::memcpy(dst, row, image.rowBytes());
    }
  }
  return out;
}

bool BmpFromPackedDib(const uint8_t* dib, size_t size, std::vector<uint8_t>* out,
                      std::string* error) {
  if (dib == nullptr || size < kInfoHeaderBytes) {
    *error = "the image is shorter than its header";
    return false;
  }
  const uint32_t headerBytes = Get32(dib);
  const int32_t width = static_cast<int32_t>(Get32(dib + 4));
  const int32_t height = static_cast<int32_t>(Get32(dib + 8));
  const uint16_t bits = Get16(dib + 14);
  const uint32_t compression = Get32(dib + 16);
  uint32_t colours = Get32(dib + 32);
  if (headerBytes < kInfoHeaderBytes || headerBytes > size || width <= 0 || height == 0 ||
      compression != 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)) {
    *error = "the image header is not an uncompressed bitmap";
    return false;
  }
  // Zero means the full palette for the depth, so 4 bits give 16 entries. Above 8 bits a zero
  // stays zero and no table is counted.
  if (colours == 0 && bits <= 8) colours = 1u << bits;
  if (colours > 256) {
    *error = "the image header claims too many colours";
    return false;
  }
  const uint64_t stride = ((uint64_t(width) * bits + 31) / 32) * 4;
  // A negative height marks a top-down DIB. It is widened before the sign changes because the
  // lowest 32-bit value has no positive counterpart.
  const uint64_t absHeight = height < 0 ? uint64_t(-int64_t(height)) : uint64_t(height);
  const uint64_t pixelOffset = uint64_t(headerBytes) + uint64_t(colours) * 4;
  const uint64_t total = pixelOffset + stride * absHeight;
  if (total > size || total > kMaxImageBytes) {
    *error = "the image is shorter than its header says";
    return false;
  }
  out->assign(kFileHeaderBytes + static_cast<size_t>(total), 0);
  // The header is copied unchanged, so a top-down DIB keeps its negative height and its rows need
  // no reordering. Bytes of the input beyond total are left out.
  std::memcpy(out->data() + kFileHeaderBytes, dib, static_cast<size_t>(total));
  PutFileHeader(*out, static_cast<uint32_t>(kFileHeaderBytes + pixelOffset));
  return true;
}

}  // namespace qvscan
