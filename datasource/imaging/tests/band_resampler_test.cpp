#include "band_resampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>
#include <vector>

#include "filter_memory.h"
#include "resample_kernel.h"
#include "resample_weights.h"

namespace {

using qv::BandResampler;
using qv::ImageStrip;
using qv::ScalingDescriptor;

int32_t Padded(int32_t width, int bitsPerPixel) { return (width * bitsPerPixel + 31) / 32 * 4; }

ScalingDescriptor Geometry(int inW, int inH, int outW, int outH, int bits) {
  ScalingDescriptor g;
  g.inWidth = inW;
  g.inHeight = inH;
  g.inBytesPerLine = Padded(inW, bits);
  g.outWidth = outW;
  g.outHeight = outH;
  g.outBytesPerLine = Padded(outW, bits);
  g.bitsPerPixel = static_cast<int16_t>(bits);
  ScalingDescriptor copy;
  copy = g;  // recomputes heightRatio
  return copy;
}

struct Image {
  int32_t width = 0, height = 0, bits = 0, bytesPerLine = 0;
  std::vector<uint8_t> bytes;

  Image(int32_t w, int32_t h, int b)
      : width(w), height(h), bits(b), bytesPerLine(Padded(w, b)),
        bytes(static_cast<size_t>(Padded(w, b)) * h) {}
  uint8_t* Line(int32_t y) { return bytes.data() + static_cast<size_t>(y) * bytesPerLine; }
  ImageStrip Strip(int32_t firstLine, int32_t lines) {
    ImageStrip s;
    s.data = Line(firstLine);
    s.width = width;
    s.lines = lines;
    s.bytesPerLine = static_cast<uint32_t>(bytesPerLine);
    s.bitsPerPixel = static_cast<int16_t>(bits);
    return s;
  }
  // The pixel bytes of every line, without the padding.
  std::vector<uint8_t> Pixels() const {
    std::vector<uint8_t> p;
    const int32_t rowBytes = width * bits / 8;
    for (int32_t y = 0; y < height; ++y)
      p.insert(p.end(), bytes.begin() + static_cast<size_t>(y) * bytesPerLine,
               bytes.begin() + static_cast<size_t>(y) * bytesPerLine + rowBytes);
    return p;
  }
};

Image RandomImage(int32_t w, int32_t h, int bits, unsigned seed) {
  Image img(w, h, bits);
  std::mt19937 rng(seed);
  for (auto& b : img.bytes) b = static_cast<uint8_t>(rng());
  return img;
}

// The whole image in one call.
Image ResampleWhole(Image& in, int outW, int outH) {
  BandResampler r(Geometry(in.width, in.height, outW, outH, in.bits), 4);
  Image out(outW, outH, in.bits);
  ImageStrip src = in.Strip(0, in.height);
  ImageStrip dst;
  dst.data = out.bytes.data();
  EXPECT_EQ(r.Process(src, dst), qv::kResampleOk);
  EXPECT_EQ(dst.lines, outH);
  EXPECT_EQ(dst.width, outW);
  EXPECT_EQ(dst.bytesPerLine, static_cast<uint32_t>(out.bytesPerLine));
  EXPECT_EQ(dst.bitsPerPixel, in.bits);
  return out;
}

// The image in bands of the given sizes; checks that every band is accepted
// and that the output lines add up to the image.
Image ResampleInBands(Image& in, int outW, int outH, const std::vector<int>& bands) {
  BandResampler r(Geometry(in.width, in.height, outW, outH, in.bits), 4);
  Image out(outW, outH, in.bits);
  int32_t inLine = 0, outLine = 0;
  for (int lines : bands) {
    ImageStrip src = in.Strip(inLine, lines);
    ImageStrip dst;
    dst.data = out.Line(outLine);
    EXPECT_EQ(r.Process(src, dst), qv::kResampleOk) << "band at line " << inLine;
    inLine += lines;
    outLine += dst.lines;
    EXPECT_LE(outLine, outH);
    if (outLine > outH) break;
  }
  EXPECT_EQ(inLine, in.height);
  EXPECT_EQ(outLine, outH);
  return out;
}

struct Ratio {
  int inW, inH, outW, outH;
};

const Ratio kRatios[] = {
    {361, 181, 301, 151},  // 360 to 300 dpi
    {120, 100, 60, 50},    // by 2
    {100, 99, 30, 30},     // by 3.3
    {90, 200, 20, 40},     // by 4.5 and 5
    {50, 60, 50, 60},      // equal
    {40, 50, 67, 80},      // enlarging
    {3, 40, 7, 25},        // three pixels wide, enlarged across, reduced down
    {2, 2, 2, 2},          // the smallest image
};

TEST(BandResampler, ConstantImageStaysConstantAtEveryRatio) {
  for (int bits : {8, 24}) {
    for (const Ratio& q : kRatios) {
      for (uint8_t level : {0, 1, 137, 254, 255}) {
        SCOPED_TRACE(testing::Message() << bits << " bits " << q.inW << "x" << q.inH
                                        << " -> " << q.outW << "x" << q.outH << " level "
                                        << int(level));
        Image in(q.inW, q.inH, bits);
        std::fill(in.bytes.begin(), in.bytes.end(), level);
        Image out = ResampleWhole(in, q.outW, q.outH);
        for (uint8_t b : out.Pixels()) ASSERT_EQ(b, level);
      }
    }
  }
}

TEST(BandResampler, EqualSizesCopyTheLines) {
  for (int bits : {8, 24}) {
    Image in = RandomImage(33, 40, bits, 7);
    EXPECT_EQ(ResampleWhole(in, 33, 40).Pixels(), in.Pixels());
    EXPECT_EQ(ResampleInBands(in, 33, 40, {5, 1 + 6, 9, 19}).Pixels(), in.Pixels());
  }
}

// Grey rows of two lines (the vertical pass is then a copy), worked out by
// hand from the table entries the horizontal plan picks.
TEST(BandResampler, HorizontalSamplesWorkedOutByHand) {
  struct Case {
    std::vector<uint8_t> line;
    int outW;
    std::vector<uint8_t> expected;
  };
  const Case cases[] = {
      // By 2 (entries 82): 10; (342*40 + 682*70)/1024 = 59.98; (342*100 +
      // 682*130)/1024 = 119.98.
      {{10, 40, 70, 100, 130}, 3, {10, 60, 120}},
      // Enlarging 2 -> 3: the middle is the mean, 127.5 rounds up.
      {{0, 255}, 3, {0, 128, 255}},
      // Enlarging 4 -> 7 (phase 32 between pixels): the cubic undershoots
      // below 0 next to the step and overshoots above 255 after it.
      {{0, 0, 255, 255}, 7, {0, 0, 0, 128, 255, 255, 255}},
      // By 4 or more: the average of p - 1 .. p + 2, clamped at the ends:
      // (0 + 0 + 40 + 80) / 4 and (250 + 3 * 210) / 4.
      {{0, 40, 80, 120, 160, 200, 240, 250, 210}, 2, {30, 220}},
  };
  for (const Case& c : cases) {
    const int inW = static_cast<int>(c.line.size());
    Image in(inW, 2, 8);
    for (int y = 0; y < 2; ++y) std::memcpy(in.Line(y), c.line.data(), c.line.size());
    Image out = ResampleWhole(in, c.outW, 2);
    for (int y = 0; y < 2; ++y)
      EXPECT_EQ(std::vector<uint8_t>(out.Line(y), out.Line(y) + c.outW), c.expected);
  }
}

TEST(BandResampler, VerticalSamplesWorkedOutByHand) {
  // One column of 5 rows reduced to 3 rows (entries 82): row 1 reads rows
  // 1..3 as (342*40 + 682*70)/1024 = 60; enlarged to 9 rows, row 1 is the
  // cubic at phase 32 around rows 0..2.
  Image in(2, 5, 8);
  const uint8_t column[] = {10, 40, 70, 100, 130};
  for (int y = 0; y < 5; ++y) in.Line(y)[0] = in.Line(y)[1] = column[y];
  Image down = ResampleWhole(in, 2, 3);
  EXPECT_EQ(down.Line(0)[0], 10);
  EXPECT_EQ(down.Line(1)[0], 60);
  EXPECT_EQ(down.Line(2)[1], 120);
  Image up = ResampleWhole(in, 2, 9);
  // (-128*10 + 640*10 + 640*40 - 128*70)/1024 = 21.25
  EXPECT_EQ(up.Line(1)[0], 21);
  EXPECT_EQ(up.Line(2)[0], 40);
  EXPECT_EQ(up.Line(8)[1], 130);
}

TEST(BandResampler, ColourAndGreyAgreeOnGrey) {
  for (const Ratio& q : kRatios) {
    SCOPED_TRACE(testing::Message() << q.inW << "x" << q.inH << " -> " << q.outW << "x"
                                    << q.outH);
    Image grey = RandomImage(q.inW, q.inH, 8, 11);
    Image colour(q.inW, q.inH, 24);
    for (int y = 0; y < q.inH; ++y)
      for (int x = 0; x < q.inW; ++x)
        for (int c = 0; c < 3; ++c) colour.Line(y)[3 * x + c] = grey.Line(y)[x];
    Image g = ResampleWhole(grey, q.outW, q.outH);
    Image c = ResampleWhole(colour, q.outW, q.outH);
    for (int y = 0; y < q.outH; ++y)
      for (int x = 0; x < q.outW; ++x)
        for (int k = 0; k < 3; ++k)
          ASSERT_EQ(c.Line(y)[3 * x + k], g.Line(y)[x]) << x << "," << y;
  }
}

TEST(BandResampler, ColourChannelsStayApart) {
  // Each channel of a colour image resamples as the grey image of that
  // channel alone.
  Image colour = RandomImage(45, 38, 24, 3);
  Image out = ResampleWhole(colour, 30, 21);
  for (int c = 0; c < 3; ++c) {
    Image grey(45, 38, 8);
    for (int y = 0; y < 38; ++y)
      for (int x = 0; x < 45; ++x) grey.Line(y)[x] = colour.Line(y)[3 * x + c];
    Image g = ResampleWhole(grey, 30, 21);
    for (int y = 0; y < 21; ++y)
      for (int x = 0; x < 30; ++x) ASSERT_EQ(out.Line(y)[3 * x + c], g.Line(y)[x]);
  }
}

TEST(BandResampler, BandsGiveTheWholeImageOutput) {
  std::mt19937 rng(5);
  for (int bits : {8, 24}) {
    for (const Ratio& q : kRatios) {
      if (q.inH < 12) continue;
      Image in = RandomImage(q.inW, q.inH, bits, 17 + q.inH);
      const std::vector<uint8_t> whole = ResampleWhole(in, q.outW, q.outH).Pixels();
      BandResampler probe(Geometry(q.inW, q.inH, q.outW, q.outH, bits), 4);
      const int least = 2 * probe.MinimumLines();
      for (int trial = 0; trial < 25; ++trial) {
        // Bands before the last of `least` lines or more; the last takes
        // what is left, down to a single line.
        std::vector<int> bands;
        for (int left = q.inH; left > 0;) {
          const int n = std::min(left, trial % 5 == 0 ? least : least + int(rng() % 12));
          bands.push_back(n);
          left -= n;
        }
        if (bands.size() < 2) continue;
        SCOPED_TRACE(testing::Message()
                     << bits << " bits " << q.inW << "x" << q.inH << " -> " << q.outW << "x"
                     << q.outH << " first band " << bands[0] << " of " << bands.size());
        ASSERT_EQ(ResampleInBands(in, q.outW, q.outH, bands).Pixels(), whole);
      }
    }
  }
}

// Every output sample worked out directly: the sum over its four-by-four
// source neighbourhood (the image's edge rows and columns repeated) of the
// vertical weight times the horizontal weight times the sample, rounded once
// at the end. The kernel's two passes and the taps it leaves out must give
// exactly this, at every ratio and on random samples.
std::vector<uint8_t> DirectResample(const Image& in, int outW, int outH) {
  const qv::ResampleWeights* table = qv::ResampleWeightTable();
  const int c = in.bits / 8;
  std::vector<uint8_t> out;
  for (int y = 0; y < outH; ++y) {
    const qv::ResamplePlanStep v = qv::VerticalPlan(y, in.height, outH);
    for (int x = 0; x < outW; ++x) {
      const qv::ResamplePlanStep h = qv::HorizontalPlan(x, in.width, outW);
      for (int s = 0; s < c; ++s) {
        int64_t sum = 0;
        for (int a = 0; a < 4; ++a) {
          const int row = std::clamp(v.position - 1 + a, 0, in.height - 1);
          for (int b = 0; b < 4; ++b) {
            const int col = std::clamp(h.position - 1 + b, 0, in.width - 1);
            sum += int64_t{table[v.entry].w[a]} * table[h.entry].w[b] *
                   in.bytes[static_cast<size_t>(row) * in.bytesPerLine + col * c + s];
          }
        }
        out.push_back(static_cast<uint8_t>(std::clamp<int64_t>((sum + 0x80000) >> 20, 0, 255)));
      }
    }
  }
  return out;
}

TEST(BandResampler, EverySampleIsTheDirectFourByFourSum) {
  const Ratio more[] = {
      {3060, 40, 2550, 33},  // a Letter line, 360 to 300 dpi
      {1650, 30, 1500, 27},  // 660 to 600 dpi
      {250, 50, 125, 25},    // by 2 exactly
  };
  for (int bits : {8, 24}) {
    for (const Ratio* list : {&kRatios[0], &more[0]}) {
      const size_t count = list == kRatios ? std::size(kRatios) : std::size(more);
      for (size_t i = 0; i < count; ++i) {
        const Ratio& q = list[i];
        SCOPED_TRACE(testing::Message() << bits << " bits " << q.inW << "x" << q.inH << " -> "
                                        << q.outW << "x" << q.outH);
        Image in = RandomImage(q.inW, q.inH, bits, 23 + q.inW);
        ASSERT_EQ(ResampleWhole(in, q.outW, q.outH).Pixels(), DirectResample(in, q.outW, q.outH));
      }
    }
  }
}

TEST(BandResampler, LastBandOfASingleOutputRowIsMade) {
  // 201 -> 51 lines: after bands of 100 and 100 lines 50 rows are made, and
  // the last line with the two held back makes the 51st.
  Image in = RandomImage(20, 201, 8, 9);
  const std::vector<uint8_t> whole = ResampleWhole(in, 10, 51).Pixels();
  EXPECT_EQ(ResampleInBands(in, 10, 51, {100, 100, 1}).Pixels(), whole);
}

TEST(BandResampler, MinimumLines) {
  struct Case {
    int inH, outH, minimum;
  };
  const Case cases[] = {{100, 100, 5}, {100, 300, 5}, {360, 300, 5},
                        {600, 300, 7}, {1000, 100, 23}};
  for (const Case& c : cases) {
    BandResampler r(Geometry(10, c.inH, 10, c.outH, 8), 4);
    EXPECT_EQ(r.MinimumLines(), c.minimum) << c.inH << " -> " << c.outH;
  }
}

TEST(BandResampler, RefusesWhatDoesNotFit) {
  Image in = RandomImage(20, 40, 8, 1);
  Image out(20, 40, 8);
  struct Case {
    const char* what;
    ScalingDescriptor geometry;
    int bits;        // of the strip
    int firstLines;  // lines of the first band
    bool noOutput;
    int expected;
  };
  const ScalingDescriptor ok = Geometry(20, 40, 10, 20, 8);  // minimum 7 lines
  const Case cases[] = {
      {"output buffer missing", ok, 8, 10, true, qv::kResampleNoMemory},
      {"16-bit pixels", ok, 16, 10, false, qv::kResampleBadLayout},
      {"1-bit pixels", ok, 1, 10, false, qv::kResampleBadLayout},
      {"input one pixel wide", Geometry(1, 40, 10, 20, 8), 8, 10, false, qv::kResampleTooSmall},
      {"output one line high", Geometry(20, 40, 10, 1, 8), 8, 10, false, qv::kResampleTooSmall},
      {"first band below the minimum", ok, 8, 6, false, qv::kResampleTooSmall},
      {"first band of 4 without reduction", Geometry(20, 40, 20, 40, 8), 8, 4, false,
       qv::kResampleTooSmall},
      {"strip of another geometry", Geometry(21, 40, 10, 20, 8), 8, 10, false,
       qv::kResampleTooSmall},
      {"more lines than the image", Geometry(20, 30, 10, 20, 8), 8, 40, false,
       qv::kResampleTooSmall},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BandResampler r(c.geometry, 4);
    ImageStrip src = in.Strip(0, c.firstLines);
    src.bitsPerPixel = static_cast<int16_t>(c.bits);
    ImageStrip dst;
    dst.data = c.noOutput ? nullptr : out.bytes.data();
    EXPECT_EQ(r.Process(src, dst), c.expected);
    EXPECT_EQ(dst.lines, 0);
  }
}

TEST(BandResampler, RefusedBandLeavesTheImageToContinue) {
  // A middle band of one line and a band past the end are refused; the
  // bands that follow still give the whole-image output.
  Image in = RandomImage(20, 40, 24, 2);
  const std::vector<uint8_t> whole = ResampleWhole(in, 15, 30).Pixels();
  BandResampler r(Geometry(20, 40, 15, 30, 24), 4);
  Image out(15, 30, 24);
  ImageStrip dst;
  ImageStrip first = in.Strip(0, 12);
  dst.data = out.Line(0);
  ASSERT_EQ(r.Process(first, dst), qv::kResampleOk);
  int outLine = dst.lines;
  ImageStrip tooShort = in.Strip(12, 1);
  dst = ImageStrip();
  dst.data = out.Line(outLine);
  EXPECT_EQ(r.Process(tooShort, dst), qv::kResampleTooSmall);
  ImageStrip pastEnd = in.Strip(12, 28);
  pastEnd.lines = 29;
  EXPECT_EQ(r.Process(pastEnd, dst), qv::kResampleTooSmall);
  ImageStrip rest = in.Strip(12, 28);
  ASSERT_EQ(r.Process(rest, dst), qv::kResampleOk);
  EXPECT_EQ(outLine + dst.lines, 30);
  EXPECT_EQ(out.Pixels(), whole);
  // The image is complete: nothing more is taken.
  ImageStrip more = in.Strip(0, 5);
  EXPECT_EQ(r.Process(more, dst), qv::kResampleTooSmall);
}

// Fails every allocation after a given number of successes.
class FailingMemory : public qv::ZeroedMemorySource {
 public:
  explicit FailingMemory(int successes) : left_(successes) {}
  void* Alloc(size_t size) override {
    if (left_ == 0) return nullptr;
    if (left_ > 0) --left_;
    return std::calloc(size ? size : 1, 1);
  }
  void Free(void* block) override { std::free(block); }
  void Allow(int successes) { left_ = successes; }

 private:
  int left_;
};

TEST(BandResampler, OutOfMemory) {
  Image in = RandomImage(30, 60, 8, 4);
  const std::vector<uint8_t> whole = ResampleWhole(in, 20, 45).Pixels();
  // The construction's three blocks, each missing in turn.
  for (int successes = 0; successes < 3; ++successes) {
    FailingMemory mem(successes);
    qv::ZeroedMemorySource* previous = qv::SetZeroedMemorySource(&mem);
    {
      BandResampler r(Geometry(30, 60, 20, 45, 8), 4);
      mem.Allow(-1);
      Image out(20, 45, 8);
      ImageStrip src = in.Strip(0, 60);
      ImageStrip dst;
      dst.data = out.bytes.data();
      EXPECT_EQ(r.Process(src, dst), qv::kResampleNoMemory);
    }
    qv::SetZeroedMemorySource(previous);
  }
  // A band whose work tables cannot be had is refused and can be given
  // again, whichever of its blocks failed.
  for (int successes = 0; successes < 3; ++successes) {
    FailingMemory mem(-1);
    qv::ZeroedMemorySource* previous = qv::SetZeroedMemorySource(&mem);
    {
      BandResampler r(Geometry(30, 60, 20, 45, 8), 4);
      Image out(20, 45, 8);
      ImageStrip dst;
      ImageStrip first = in.Strip(0, 20);
      dst.data = out.Line(0);
      ASSERT_EQ(r.Process(first, dst), qv::kResampleOk);
      const int outLine = dst.lines;
      ImageStrip rest = in.Strip(20, 40);
      dst = ImageStrip();
      dst.data = out.Line(outLine);
      mem.Allow(successes);
      EXPECT_EQ(r.Process(rest, dst), qv::kResampleNoMemory);
      EXPECT_EQ(dst.lines, 0);
      mem.Allow(-1);
      ASSERT_EQ(r.Process(rest, dst), qv::kResampleOk);
      EXPECT_EQ(outLine + dst.lines, 45);
      EXPECT_EQ(out.Pixels(), whole);
    }
    qv::SetZeroedMemorySource(previous);
  }
}

}  // namespace
