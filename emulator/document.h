// A document lying on the emulated scanner's glass: a binary PGM or PPM
// picture with a physical size. The picture's resolution (its pixels per
// inch) and the scan's resolution decide how many scanned pixels one picture
// pixel covers, so that one document scanned at 75 and at 150 dpi shows the
// same part of the page, the second with twice as many pixels each way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv::emu {

// The largest picture the emulator takes (its header sizes the buffer).
constexpr uint64_t kMaxDocumentPixels = uint64_t(1) << 26;
// The highest picture resolution the configuration accepts.
constexpr uint32_t kMaxDocumentResolution = 12800;

class Document {
 public:
  // Reads the picture. On failure the document stays empty and `error`
  // says why (no such file, not a binary PGM/PPM with maximum 255, too
  // large, truncated).
  bool Load(const std::string& path, std::string* error);
  // Only the header and the file's length: whether Load would succeed.
  static bool Check(const std::string& path, std::string* error);

  bool Empty() const { return data_.empty(); }
  uint32_t Width() const { return width_; }
  uint32_t Height() const { return height_; }
  int Channels() const { return channels_; }

  // Samples of one scanned line: `width` pixels from device column `x0` on
  // line `y`, at `xres` by `yres` dpi, for a picture of `dpi` pixels per
  // inch lying at the glass's origin. Each pixel is four bytes: red, green,
  // blue and grey (the luminance for a colour picture). Beyond the picture
  // the glass's lid is white. Reducing averages the picture pixels under a
  // scanned pixel (weighted by the area covered); enlarging interpolates
  // between the nearest two each way.
  void RenderLine(uint32_t y, uint32_t x0, uint32_t width, uint32_t xres, uint32_t yres,
                  double dpi, std::vector<uint8_t>* out) const;

 private:
  uint32_t width_ = 0, height_ = 0;
  int channels_ = 0;
  std::vector<uint8_t> data_;
};

}  // namespace qv::emu
