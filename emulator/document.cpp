#include "document.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace qv::emu {
namespace {

struct Header {
  uint32_t width = 0, height = 0;
  int channels = 0;
  std::streamoff dataStart = 0;
};

// The P5/P6 header with a maximum value of 255, comments allowed.
bool ReadHeader(std::ifstream& in, const std::string& path, Header* h, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = "document " + path + ": " + why;
    return false;
  };
  if (!in) return fail("cannot open it");
  char magic[2] = {};
  in.read(magic, 2);
  if (!in || magic[0] != 'P' || (magic[1] != '5' && magic[1] != '6'))
    return fail("not a binary PGM (P5) or PPM (P6) picture");
  h->channels = magic[1] == '5' ? 1 : 3;
  auto next = [&](uint32_t* v) {
    in >> std::ws;
    while (in.peek() == '#') {
      std::string comment;
      std::getline(in, comment);
      in >> std::ws;
    }
    long long x = -1;
    in >> x;
    if (!in || x < 0 || x > 65535) return false;
    *v = static_cast<uint32_t>(x);
    return true;
  };
  uint32_t maxval = 0;
  if (!next(&h->width) || !next(&h->height) || !next(&maxval))
    return fail("damaged header");
  if (h->width == 0 || h->height == 0) return fail("no pixels");
  if (maxval != 255) return fail("only a maximum value of 255 is read");
  in.get();  // the one whitespace byte after the header
  if (uint64_t(h->width) * h->height > kMaxDocumentPixels)
    return fail("larger than " + std::to_string(kMaxDocumentPixels >> 20) + " megapixels");
  h->dataStart = in.tellg();
  return true;
}

// The picture pixels under scanned pixel i of one axis, from `first` on, with
// their weights, and the weight of the white lid beyond the picture. `scale`
// is picture pixels per scanned pixel: a scanned pixel spans [i, i + 1) *
// scale in picture pixels.
void AxisTaps(uint32_t i, double scale, uint32_t size, int32_t* first,
              std::vector<double>* w, double* white) {
  w->clear();
  *white = 0;
  *first = 0;
  if (scale >= 1) {
    // Reducing: the area average of the pixels under the footprint.
    double a = i * scale, b = (i + 1) * scale;
    int64_t k0 = static_cast<int64_t>(std::floor(a));
    int64_t k1 = static_cast<int64_t>(std::ceil(b));  // one past
    *first = static_cast<int32_t>(std::min<int64_t>(k0, size));
    for (int64_t k = k0; k < k1; ++k) {
      double overlap = (std::min<double>(b, k + 1) - std::max<double>(a, k)) / scale;
      if (overlap <= 0) continue;
      if (k >= size) *white += overlap;
      else w->push_back(overlap);
    }
    return;
  }
  // Enlarging: linear between the two nearest pixel centres, held at the
  // picture's edges; a pixel whose centre lies beyond the picture is white.
  double centre = (i + 0.5) * scale;
  if (centre >= size) {
    *white = 1;
    *first = static_cast<int32_t>(size);
    return;
  }
  double c = centre - 0.5;
  if (c <= 0) {
    w->push_back(1);
    return;
  }
  int64_t k0 = static_cast<int64_t>(std::floor(c));
  double f = c - k0;
  *first = static_cast<int32_t>(k0);
  if (k0 + 1 >= size) {
    w->push_back(1);
  } else {
    w->push_back(1 - f);
    w->push_back(f);
  }
}

}  // namespace

bool Document::Check(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  Header h;
  if (!ReadHeader(in, path, &h, error)) return false;
  in.seekg(0, std::ios::end);
  uint64_t have = static_cast<uint64_t>(in.tellg() - h.dataStart);
  uint64_t want = uint64_t(h.width) * h.height * h.channels;
  if (have < want) {
    if (error)
      *error = "document " + path + ": truncated (" + std::to_string(have) + " of " +
               std::to_string(want) + " pixel bytes)";
    return false;
  }
  return true;
}

bool Document::Load(const std::string& path, std::string* error) {
  data_.clear();
  width_ = height_ = 0;
  channels_ = 0;
  std::ifstream in(path, std::ios::binary);
  Header h;
  if (!ReadHeader(in, path, &h, error)) return false;
  std::vector<uint8_t> data(size_t(h.width) * h.height * h.channels);
  in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (static_cast<size_t>(in.gcount()) != data.size()) {
    if (error)
      *error = "document " + path + ": truncated (" + std::to_string(in.gcount()) + " of " +
               std::to_string(data.size()) + " pixel bytes)";
    return false;
  }
  width_ = h.width;
  height_ = h.height;
  channels_ = h.channels;
  data_ = std::move(data);
  return true;
}

void Document::RenderLine(uint32_t y, uint32_t x0, uint32_t width, uint32_t xres,
                          uint32_t yres, double dpi, std::vector<uint8_t>* out) const {
  out->assign(size_t(width) * 4, 255);
  if (data_.empty() || xres == 0 || yres == 0 || !(dpi > 0)) return;

  // The picture lines under this scanned line, blended into one line of
  // the picture's width (white where the lid shows below the picture).
  int32_t rowFirst;
  std::vector<double> rowWeights;
  double rowWhite;
  AxisTaps(y, dpi / yres, height_, &rowFirst, &rowWeights, &rowWhite);
  if (rowWeights.empty()) return;

  // Only the picture columns this line's pixels reach.
  const double xScale = dpi / xres;
  std::vector<int32_t> colFirst(width);
  std::vector<std::vector<double>> colWeights(width);
  std::vector<double> colWhite(width);
  int64_t lo = width_, hi = 0;
  for (uint32_t i = 0; i < width; ++i) {
    AxisTaps(x0 + i, xScale, width_, &colFirst[i], &colWeights[i], &colWhite[i]);
    if (!colWeights[i].empty()) {
      lo = std::min<int64_t>(lo, colFirst[i]);
      hi = std::max<int64_t>(hi, colFirst[i] + int64_t(colWeights[i].size()));
    }
  }
  if (lo >= hi) return;

  const int ch = channels_;
  std::vector<double> line(size_t(hi - lo) * ch, 255.0 * rowWhite);
  for (size_t r = 0; r < rowWeights.size(); ++r) {
    const uint8_t* src = data_.data() + (size_t(rowFirst) + r) * width_ * ch + size_t(lo) * ch;
    double w = rowWeights[r];
    for (size_t k = 0; k < line.size(); ++k) line[k] += w * src[k];
  }

  for (uint32_t i = 0; i < width; ++i) {
    if (colWeights[i].empty()) continue;  // white
    double v[3] = {255.0 * colWhite[i], 255.0 * colWhite[i], 255.0 * colWhite[i]};
    const double* src = line.data() + size_t(colFirst[i] - lo) * ch;
    for (size_t t = 0; t < colWeights[i].size(); ++t)
      for (int c = 0; c < ch; ++c) v[c] += colWeights[i][t] * src[t * ch + c];
    uint8_t* px = out->data() + size_t(i) * 4;
    auto byte = [](double d) {
      return static_cast<uint8_t>(std::min(255.0, std::max(0.0, std::floor(d + 0.5))));
    };
    if (ch == 1) {
      px[0] = px[1] = px[2] = px[3] = byte(v[0]);
    } else {
      for (int c = 0; c < 3; ++c) px[c] = byte(v[c]);
      px[3] = static_cast<uint8_t>((px[0] * 30 + px[1] * 59 + px[2] * 11) / 100);
    }
  }
}

}  // namespace qv::emu
