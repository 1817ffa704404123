#include "exposure_analysis.h"

#include <cmath>
#include <cstdint>

namespace qv {
namespace {

// The module's constants. Search fractions are in thousandths so that the
// "more than the fraction" comparisons are exact.
const int kSearchLimit = 150, kPositiveTop1 = 230, kPositiveTop2 = 255;
const int kTopPermille = 5, kBottomPermille = 5, kMedianPermille = 500;
const double kNegativeTarget1 = -4.672, kNegativeTarget2 = -0.017;
const int kMinimumTop = 25;
const int kNegativeHighlight = 245, kNegativeShadow = 8;
const double kGammaA = 0.0001, kGammaB = 0.0012;
const int kSlopeLimit = 384;
const double kGammaMax = 0.625, kGammaMin = 0.5;
const int kNegativeStart[3] = {6, 2, 1};

// The working data of one analysis.
struct Analysis {
  uint32_t histogram[3][256] = {};
  uint32_t pixelCount = 0;
  int g150 = 0;  // the search limit after display gamma
  int16_t topLevel[3] = {};
  int16_t bottomLevel[3] = {};

  void Count(const ExposureRegion* r) {
    if (!r || !r->pixels || r->width <= 0 || r->rows <= 0 || r->stride < 3 * r->width) return;
    const int y0 = r->top < 0 ? 0 : r->top;
    const int y1 = r->bottom >= r->rows ? r->rows - 1 : r->bottom;
    const int x0 = r->left < 0 ? 0 : r->left;
    const int x1 = r->right >= r->width ? r->width - 1 : r->right;
    for (int y = y0; y <= y1; ++y) {
      // Image row y (from the top) is memory row rows - 1 - y.
      const uint8_t* p = r->pixels + static_cast<int64_t>(r->rows - 1 - y) * r->stride + 3 * x0;
      for (int x = x0; x <= x1; ++x, p += 3) {
        ++histogram[kRed][p[2]];
        ++histogram[kGreen][p[1]];
        ++histogram[kBlue][p[0]];
        ++pixelCount;
      }
    }
  }

  bool Exceeds(uint64_t cumulative, int permille) const {
    return cumulative * 1000 > static_cast<uint64_t>(permille) * pixelCount;
  }

  // From `start` down to 0: the first level where more than the fraction of
  // the pixels lie at or above it; 0 when there is none.
  int TopLevelSearch(int channel, int start, int permille) const {
    if (pixelCount == 0) return 0;
    uint64_t cumulative = 0;
    for (int level = start; level >= 0; --level) {
      cumulative += histogram[channel][level];
      if (Exceeds(cumulative, permille)) return level;
    }
    return 0;
  }

  // From `start` up to below the search limit: the first level where more
  // than the fraction lie at or below it (counted from start); 0 when none.
  int BottomLevelSearch(int channel, int permille, int start) const {
    if (pixelCount == 0 || start >= g150) return 0;
    uint64_t cumulative = 0;
    for (int level = start; level < g150; ++level) {
      cumulative += histogram[channel][level];
      if (Exceeds(cumulative, permille)) return level;
    }
    return 0;
  }

  int16_t TopLevel(int channel, int start) const {
    const int level = TopLevelSearch(channel, start, kTopPermille);
    return static_cast<int16_t>(level < kMinimumTop ? kMinimumTop : level);
  }
};

double Log2Level(int level, double zeroValue) {
  return level == 0 ? zeroValue : std::log2(level / 255.0);
}

// Gamma from the highlight and shadow and the green median.
float ExposureGamma(const Analysis& analysis, int h, int s, double slopeInv, double offset,
                    double displayBasis, double screenGamma) {
  int d = h - s;
  if (d == 0) d = 1;
  const int m = analysis.BottomLevelSearch(kGreen, kMedianPermille, 0);
  int64_t mm = 0;
  if (m != 0) {
    double v = std::floor(255.0 * std::pow(10.0, std::log10(m / 255.0) / slopeInv + offset) + 0.5);
    // A steep inversion can send this far beyond any level; keep it an
    // integer the arithmetic below can hold.
    if (!(v >= 0.0)) v = 0.0;
    if (v > INT32_MAX) v = INT32_MAX;
    mm = static_cast<int64_t>(v);
  }
  const int64_t q = 65280 / d;
  const int64_t a = q > kSlopeLimit ? (q - (65280 - q * d) / (255 - d)) * s : q * s;
  const int64_t wide = (mm * q) / 256 - a / 256;
  const int16_t v = static_cast<int16_t>(static_cast<uint16_t>(wide & 0xFFFF));
  double t = kGammaA * v * v - kGammaB * v;
  if (t < kGammaMin) t = kGammaMin;
  if (t > kGammaMax) t = kGammaMax;
  return static_cast<float>((1.0 / t) * screenGamma / displayBasis);
}

}  // namespace

int GammaLevel(int level, double gamma) {
  if (level == 0) return 0;
  if (!(gamma > 0.0)) gamma = 1.0;
  return static_cast<int>(std::floor(255.0 * std::pow(level / 255.0, 1.0 / gamma) + 0.5));
}

void AnalyzeExposure(float slopeInv[3], float offset[3], int16_t* highlight, int16_t* shadow,
                     float* gamma, float balance[3], const ExposureRegion* region,
                     int16_t mode, float displayBasis, float screenGamma) {
  const double basis = displayBasis > 0.0f ? displayBasis : 1.0;
  Analysis a;
  a.Count(region);
  a.g150 = GammaLevel(kSearchLimit, basis);

  int h, s;
  if (mode == kExposureNegative) {
    for (int c = 0; c < 3; ++c) {
      a.topLevel[c] = a.TopLevel(c, a.g150);
      const int bottom =
          a.BottomLevelSearch(c, kBottomPermille, GammaLevel(kNegativeStart[c], basis));
      a.bottomLevel[c] = static_cast<int16_t>(bottom);
      const double t = Log2Level(a.topLevel[c], -8.0);
      double b = Log2Level(bottom, -9.0);
      // Top and bottom on one level leave no span to invert over; take the
      // bottom one level lower rather than divide by zero.
      if (t == b) b = Log2Level(bottom - 1, -9.0);
      const double slope = (kNegativeTarget1 - kNegativeTarget2) / (t - b);
      slopeInv[c] = static_cast<float>(1.0 / slope);
      offset[c] = static_cast<float>(kNegativeTarget1 - slope * t);
      balance[c] = 0.0f;
    }
    h = kNegativeHighlight;
    s = kNegativeShadow;
  } else {
    const int start = GammaLevel(mode == kExposurePositiveFrom255 ? kPositiveTop2 : kPositiveTop1,
                                 basis);
    for (int c = 0; c < 3; ++c) {
      slopeInv[c] = 1.0f;
      offset[c] = 0.0f;
      a.topLevel[c] = a.TopLevel(c, start);
      a.bottomLevel[c] = static_cast<int16_t>(a.BottomLevelSearch(c, kBottomPermille, 1));
    }
    h = a.topLevel[kGreen];
    s = a.bottomLevel[kGreen];
    double v[3];
    for (int c = 0; c < 3; ++c)
      v[c] = 3.321928095 * std::log(a.topLevel[c] / 255.0) / slopeInv[c] + offset[c];
    for (int c = 0; c < 3; ++c) balance[c] = static_cast<float>(v[c] - v[kGreen]);
  }
  *highlight = static_cast<int16_t>(h);
  *shadow = static_cast<int16_t>(s);
  *gamma = ExposureGamma(a, h, s, slopeInv[kGreen], offset[kGreen], basis, screenGamma);
}

}  // namespace qv
