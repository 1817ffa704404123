/*
 * Does the arithmetic behind the colour wheel and the eyedropper. A wheel point becomes three
 * components in WheelColourAt, which SetColourWheel stores in the colour state. A preview point
 * becomes a packed colour in PreviewPixel, which SamplePick splits into channels.
 * GreyBalanceFromColour and LevelsFromPick turn channel levels into balance, highlight, exposure
 * or shadow, working in base-2 logarithms as the offsets do.
 */
#include "colour_state.h"

#include <cmath>


namespace qv {

namespace {

constexpr double kWheelRadius = 62.0;
constexpr double kPi = 3.14159265358979323846;

// Points outside the wheel's radius of 62 give more than 255; a distance of 70 comes to 288 and is
// cut here.
int32_t Lowered(int32_t v) { return v > 255 ? 255 : v; }

int32_t Full(double r) { return static_cast<int32_t>(0.5 + 255.0 * r / kWheelRadius); }
// The weaker component grows with the angle phi, from 0 at 0 degrees to the full value at 60. At
// radius 62 and 30 degrees it is 128.
int32_t Part(double r, double phi) {
  return static_cast<int32_t>(0.5 + 255.0 * (r / kWheelRadius) * (phi / 60.0));
}

double Log2Of(double x) { return 3.3219281 * std::log10(x); }

int32_t Le32(const uint8_t* p) {
  return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
}
int Le16(const uint8_t* p) { return p[0] | p[1] << 8; }

}  // namespace

double UsableGain(float gain) {
  // A gain of 0 (a damaged settings file) would divide by zero; it counts as 1.
  return (gain == 0.0f || !std::isfinite(gain)) ? 1.0 : gain;
}

int32_t WheelCoordinate(int32_t v) {
  // The correction for values below 1 makes the rounding symmetric under truncation: 256 gives 62,
  // -256 gives -62 and 0 gives 0.
  const int32_t k = v < 1 ? 256 : 0;
  return (62 * v + 128 - k) / 256;
}

WheelColour WheelColourAt(int32_t x, int32_t y) {
  WheelColour w;
  const double r = std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y);
  double theta;
  if (x == 0)
    theta = y == 0 ? 0.0 : (y > 0 ? 90.0 : -90.0);
  else
    theta = std::atan2(static_cast<double>(y), static_cast<double>(x)) * 180.0 / kPi;
  // The small step back puts an exact sector border into the lower sector: 60 degrees falls in
  // sector 0, where red and green are then equal. Angles at or below 0 are moved up by a full
  // turn, and exactly 0 is set to sector 0 by hand.
  double a = theta - 0.005;
  if (theta <= 0.0) a += 360.0;
  int sector = theta == 0.0 ? 0 : static_cast<int>(a / 60.0);
  const int32_t f = Full(r);
  int32_t* c = w.rgb;
  switch (sector) {
    case 0:
    case 6: c[0] = f; c[1] = Part(r, theta); c[2] = 0; w.zero = 2; break;
    // The point (0, 62) lies at 90 degrees and arrives here: red 128, green 255, blue 0.
    case 1: c[0] = Part(r, 120.0 - theta); c[1] = f; c[2] = 0; w.zero = 2; break;
    case 2: c[0] = 0; c[1] = f; c[2] = Part(r, theta - 120.0); w.zero = 0; break;
    case 3: c[0] = 0; c[1] = Part(r, -120.0 - theta); c[2] = f; w.zero = 0; break;
    case 4: c[0] = Part(r, theta + 120.0); c[1] = 0; c[2] = f; w.zero = 1; break;
    default: c[0] = f; c[1] = 0; c[2] = Part(r, -theta); w.zero = 1; break;
  }
  if (x == 0 && y == 0) {
    // The centre has no single zero component; the index 3 makes SetColourWheel turn on all three
    // switches.
    c[0] = c[1] = c[2] = 0;
    w.zero = 3;
  }
  for (int i = 0; i < 3; ++i) c[i] = Lowered(c[i]);
  return w;
}

bool SetColourWheel(ColourState* s, int32_t x, int32_t y) {
  const WheelColour w = WheelColourAt(x, y);
  bool changed = false;
  for (int i = 0; i < 3; ++i) {
    const int32_t d = w.rgb[i] - s->colorBalance[i];
    // Each component is judged alone against its stored value: from 128, a move to 131 is ignored
    // and one to 132 is stored. The stored triple can therefore mix old and new components.
    if (d > 3 || d < -3) {
      s->colorBalance[i] = w.rgb[i];
      changed = true;
    }
  }
  if (changed) {
    for (int i = 0; i < 3; ++i) s->colorSwitches[i] = (w.zero == 3 || w.zero == i) ? 1 : 0;
  }
  return changed;
}

int32_t PreviewPixel(const uint8_t* dib, size_t size, int32_t x, int32_t y) {
  if (!dib || size < 40) return 0;
  const int32_t width = Le32(dib + 4);
  const int32_t height = Le32(dib + 8);
  const int bits = Le16(dib + 14);
  if (width <= 0 || height <= 0 || width > 0x7FFFFF || bits <= 0 || bits > 32) return 0;
  const size_t stride = (3 * static_cast<size_t>(width) + 3) / 4 * 4;
  const size_t table = bits < 24 ? (size_t{1} << bits) * 4 : 0;
  if (x < 0) x = 0;
  if (x > width - 1) x = width - 1;
  if (y < 1) y = 1;
  if (y > height) y = height;
  // Rows are stored bottom up, so y = 1, the top row, is the last one in the block.
  const size_t at = 40 + table + static_cast<size_t>(height - y) * stride + 3 * static_cast<size_t>(x);
  if (at + 3 > size) return 0;
  // A 24-bit DIB stores blue, green, red, which puts blue in the high byte and red in the low one.
  return dib[at] * 65536 + dib[at + 1] * 256 + dib[at + 2];
}

PickedColour SamplePick(const uint8_t* dib, size_t size, int32_t x, int32_t y) {
  PickedColour p;
  p.packed = PreviewPixel(dib, size, x, y);
  if (!dib || size < 40) return p;
  const int32_t width = Le32(dib + 4);
  const int32_t height = Le32(dib + 8);
  // Outside these bounds r, g and b stay 0 while packed still holds the nearest edge pixel. The
  // bounds are strict, so column 0 also reads as black.
  if (x > 0 && x < width && y > 0 && y < height) {
    p.b = (p.packed >> 16) & 0xFF;
    p.g = (p.packed >> 8) & 0xFF;
    p.r = p.packed & 0xFF;
  }
  return p;
}

void GreyBalanceFromColour(const float gains[3], const float offsets[3], float balances[3],
                           int32_t red, int32_t green, int32_t blue) {
  // A channel at 0 has no finite log: it counts as level 1, the darkest one
  // that has, so a black pick gives finite levels (an infinite or undefined
  // one would blank the channel's tone table at any intensity).
  const int32_t v[3] = {red < 1 ? 1 : red, green < 1 ? 1 : green, blue < 1 ? 1 : blue};
  double l[3];
  for (int c = 0; c < 3; ++c) l[c] = offsets[c] + Log2Of(v[c] / 255.0) / UsableGain(gains[c]);
  // Green's own balance is always 0. With gains of 1 and no offsets, red 255 against green 128
  // gives red about 0.994; subtracting that in the tone tables at intensity 100 brings red to
  // green's level.
  for (int c = 0; c < 3; ++c) balances[c] = static_cast<float>(l[c] - l[1]);
}

void LevelsFromPick(float* exposure, float* gamma, int32_t* highlight, int32_t* shadow,
                    const float gains[3], const float offsets[3], int32_t green, int kind) {
  (void)gamma;  // a pick never changes the gamma
  if (kind != 2 && kind != 3) return;
  const double b = offsets[1] + Log2Of(green / 255.0) / UsableGain(gains[1]);
  // The log and power round trip lands a hair below whole levels (a pick of
  // 200 would give 199.9999999); the small lift keeps truncation exact.
  double level = 255.0 * std::exp2(b) + 1e-6;
  // The limits match those in BuildExposureToneTables. With gain 1 and offset 0, green 245 gives
  // highlight 245 and an exposure of about 0.
  if (kind == 2) {
    if (!(level >= 61.0)) level = 61.0;  // also a black pick (log of 0)
    if (level > 490.0) level = 490.0;
    *highlight = static_cast<int32_t>(level);
    double e = -0.05772 - b;
    // A black pick with a positive gain makes b minus infinity, so the exposure stops at 2.0 while
    // the highlight stops at 61.
    if (!(e >= -1.0)) e = -1.0;
    if (e > 2.0) e = 2.0;
    *exposure = static_cast<float>(e);
  } else {
    // A black pick ends at shadow 0, and picks brighter than level 60 all give 60.
    if (!(level >= 0.0)) level = 0.0;
    if (level > 60.0) level = 60.0;
    *shadow = static_cast<int32_t>(level);
  }
}

}  // namespace qv
