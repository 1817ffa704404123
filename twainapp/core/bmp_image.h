// qvscan's images: the rows of a memory transfer put together by their
// strips' offsets, and BMP files written from them or from a native DIB.
// Strip geometry and DIB headers come from the source and are checked
// before they place or size anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qvscan {

// An image assembled from memory strips: rows top-down, samples as the
// source sends them (1-bit packed most significant bit first, 8-bit grey,
// or red-green-blue), each row ceil(width * bits / 8) bytes.
class StripImage {
 public:
  // False for a geometry qvscan does not write (bits other than 1, 8, 24,
  // no pixels, or more than 256 megabytes).
  bool Begin(int32_t width, int32_t height, int bitsPerPixel);
  // Copies a strip of `rows` rows of `columns` pixels at (xOffset,
  // yOffset); bytesPerRow is the strip's row stride. False, with nothing
  // copied, when the strip does not lie within the image or within `size`
  // bytes, or does not start on a byte boundary.
  bool Place(uint32_t xOffset, uint32_t yOffset, uint32_t columns, uint32_t rows,
             uint32_t bytesPerRow, const uint8_t* data, size_t size);
  // Rows that strips have filled, counted once each.
  uint32_t rowsFilled() const;

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  int bitsPerPixel() const { return bits_; }
  uint32_t rowBytes() const { return rowBytes_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }

 private:
  int32_t width_ = 0, height_ = 0;
  int bits_ = 0;
  uint32_t rowBytes_ = 0;
  std::vector<uint8_t> pixels_;
  std::vector<bool> filled_;
};

// The BMP of a strip image: rows bottom-up padded to four bytes, colour
// rows as blue-green-red, a black-and-white palette (0 black, 1 white) for
// 1 bit and a grey ramp for 8 bits. resolution in dots per inch.
std::vector<uint8_t> BmpFromStrips(const StripImage& image, uint32_t resolution);

// The BMP of a packed DIB (BITMAPINFOHEADER, colour table, pixels) of
// `size` bytes: a file header in front of the DIB's own bytes. False with
// *error when the header does not describe an uncompressed image that
// fits in `size`.
bool BmpFromPackedDib(const uint8_t* dib, size_t size, std::vector<uint8_t>* out,
                      std::string* error);

}  // namespace qvscan
