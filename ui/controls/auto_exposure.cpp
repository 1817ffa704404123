/*
 * Measures the exposure of a preview selection and turns exposure settings into one 256-entry tone
 * table per colour channel. RunAutoExposure validates the image header, clips the selection, has
 * AnalyzeExposure fill the colour state, and stores the limited results as slider values.
 * BuildExposureToneTables combines such values with the colour state's gains, offsets and grey
 * balance. Nothing is kept between calls; the colour state and slider table passed in carry the
 * results.
 */
#include "auto_exposure.h"

#include <cmath>

#include "exposure_analysis.h"

namespace qv {

namespace {

// The factor is 1 / log10(2), which makes this a base-2 logarithm: one unit is a doubling of
// light.
double Log2Of(double x) { return 3.3219281 * std::log10(x); }

int32_t Le32(const uint8_t* p) {
  return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

AutoExposureRegion ClipExposureRegion(const UiRect& sel, int32_t width, int32_t height) {
  AutoExposureRegion r;
  if (sel.IsEmpty()) {
    r.width = width;
    r.height = height;
    return r;
  }
  int32_t left = sel.left, top = sel.top;
  const int32_t right = sel.right < width ? sel.right : width;
  const int32_t bottom = sel.bottom < height ? sel.bottom : height;
  // The right edge is already limited, so a selection from -50 to 120 on a width of 100 becomes 0
  // to 100. One from 20 to 150 is not too wide after the cut and keeps its left edge, giving 20 to
  // 100.
  if (right - left > width) left = right - width;
  if (bottom - top > height) top = bottom - height;
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  r.left = left;
  r.top = top;
  // A selection wholly beyond the image, such as 120 to 150 on a width of 100, gets width 0 and
  // not a negative one.
  r.width = right > left ? right - left : 0;
  r.height = bottom > top ? bottom - top : 0;
  return r;
}

int16_t AutoExposureMode(int32_t optionUnit, int32_t docSource) {
  if (optionUnit != 1) return kExposurePositiveFrom255;
  if (docSource == 1) return kExposureNegative;
  if (docSource == 2) return kExposurePositiveFrom230;
  return kExposurePositiveFrom255;
}

float ScreenGammaFromLevel(int32_t level) {
  for (int i = 0; i <= 20; ++i) {
    const double g = 1.0 + 0.1 * i;
    // Level 128 gives gamma 1.0 and level 174 gives 1.8. The levels run from 128 to 203, so a
    // level outside that span falls through to 1.0.
    const int32_t l = static_cast<int32_t>(std::lround(255.0 * std::pow(128.0 / 255.0, 1.0 / g)));
    if (l == level) return static_cast<float>(g);
  }
  return 1.0f;
}

bool RunAutoExposure(const AutoExposureInput& in, SliderTable* t, ColourState* colour) {
  if (!in.dib || in.dibSize < 40) return false;
  const int32_t width = Le32(in.dib + 4);
  const int32_t height = Le32(in.dib + 8);
  const int bits = in.dib[14] | in.dib[15] << 8;
  // The upper limits keep width and height within the int16_t fields of the region filled below.
  if (bits != 24 || width <= 0 || height <= 0 || width > 0x7FFF || height > 0x7FFF) return false;
  // DIB rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and a stride of 16.
  const int32_t stride = (width * 3 + 3) / 4 * 4;
  // The subtraction cannot wrap, because blocks under 40 bytes were refused above.
  if (static_cast<size_t>(stride) * static_cast<size_t>(height) > in.dibSize - 40) return false;

  const AutoExposureRegion a = ClipExposureRegion(in.selection, width, height);
  ExposureRegion region;
  region.width = static_cast<int16_t>(width);
  region.rows = static_cast<int16_t>(height);
  region.stride = static_cast<int16_t>(stride);
  region.left = static_cast<int16_t>(a.left);
  region.top = static_cast<int16_t>(a.top);
  region.right = static_cast<int16_t>(a.left + a.width);
  region.bottom = static_cast<int16_t>(a.top + a.height);
  region.pixels = in.dib + 40;

  int16_t highlight = 0, shadow = 0;
  float gamma = 1.0f;
  // The first write to the colour state, so it has to stay behind all the checks that return
  // false.
  AnalyzeExposure(colour->gains, colour->offsets, &highlight, &shadow, &gamma,
                  colour->greyBalance, &region, AutoExposureMode(in.optionUnit, in.docSource),
                  1.8f, ScreenGammaFromLevel(in.screenCalibrationLevel));

  SliderEntry* e = t->e;
  const int32_t h = Clamp(highlight, e[kSliderHighlight].minimum, e[kSliderHighlight].maximum);
  const int32_t s = Clamp(shadow, e[kSliderShadow].minimum, e[kSliderShadow].maximum);
  // The slider holds hundredths, rounded: gamma 1.8 becomes 180.
  int32_t g = static_cast<int32_t>(gamma * 100.0 + 0.5);
  g = Clamp(g, e[kSliderGamma].minimum, e[kSliderGamma].maximum);
  // Colour matching overrides the measured gamma with 1.0, after the slider's limits were applied.
  if (in.colorMatchingActive) g = 100;
  // Exposure in stops, about 0 at highlight 245 and rising as the highlight falls. Highlight 122
  // gives 1.006, stored below as 10 tenths.
  double ex = -0.05772 - Log2Of(h / 255.0);
  if (ex < -1.0) ex = -1.0;
  if (ex > 2.0) ex = 2.0;
  e[kSliderHighlight].current = h;
  e[kSliderShadow].current = s;
  e[kSliderGamma].current = g;
  e[kSliderExposure].current = static_cast<int32_t>(10.0 * ex);
  for (int i = 0; i <= 3; ++i) e[i].previous = e[i].current;
  return true;
}

void BuildExposureToneTables(const ColourState& colour, float exposure, float gammaIn,
                             int16_t highlight, int16_t shadow, int16_t intensity,
                             const uint8_t masterMap[256], const uint8_t channelMaps[3][256],
                             uint8_t tables[3][256]) {
  (void)exposure;  // the highlight already carries it
  // The slider ranges; a value loaded from a damaged file must not divide by
  // zero or stretch over an empty span.
  double g = gammaIn;
  // Written as a negation so that a NaN also ends up at 0.5.
  if (!(g >= 0.5)) g = 0.5;
  if (g > 5.0) g = 5.0;
  const int32_t h = Clamp(highlight, 61, 490);
  const int32_t s = Clamp(shadow, 0, 60);
  // Shifts the curve so that an input at the highlight level lands on about 245 whatever the
  // gamma.
  const double bh = -0.05772 - Log2Of(h / 255.0) / g;
  const double c = s == 0 ? 0.0 : 0.5 + 255.0 * std::exp2(Log2Of(s / 255.0) / g + bh);
  // The slope e and the offset f form a straight line that takes the shadow's level c to 8 and
  // leaves 245 at 245. With shadow 0, c is 0 and the slope is 237/245.
  const double e = 237.0 / (245.0 - c);
  const double f = 8.0 - c * e;
  for (int ch = 0; ch < 3; ++ch) {
    const double gain = UsableGain(colour.gains[ch]);
    // Intensity is a percentage: at 100 the whole grey balance is subtracted, at 50 half of it.
    const double hc = colour.offsets[ch] - intensity * colour.greyBalance[ch] * 0.01;
    uint8_t* out = tables[ch];
    // Level 0 has no logarithm, so its entry is set directly; a negative gain inverts the channel
    // and makes it 255.
    out[0] = colour.gains[ch] < 0.0f ? 255 : 0;
    for (int i = 1; i < 256; ++i) {
      double y = e * (0.5 + 255.0 * std::exp2((Log2Of(i / 255.0) / gain + hc) / g + bh)) + f;
      if (!(y >= 0.0)) y = 0.0;
      if (y > 255.0) y = 255.0;
      out[i] = static_cast<uint8_t>(y);
    }
    // The master map is applied first, then the channel's own map; swapping them would change the
    // result.
    for (int i = 0; i < 256; ++i) out[i] = channelMaps[ch][masterMap[out[i]]];
  }
}

void BuildExposureToneTables(const float gains[3], const float offsets[3],
                             const float balances[3], float exposure, float gamma,
                             int16_t highlight, int16_t shadow, int16_t intensity,
                             const uint8_t masterMap[256], const uint8_t channelMaps[3][256],
                             uint8_t tables[3][256]) {
  // Only the three triples matter here; the other fields keep their defaults and are not read by
  // the call below.
  ColourState c;
  for (int i = 0; i < 3; ++i) {
    c.gains[i] = gains[i];
    c.offsets[i] = offsets[i];
    c.greyBalance[i] = balances[i];
  }
  BuildExposureToneTables(c, exposure, gamma, highlight, shadow, intensity, masterMap, channelMaps,
                          tables);
}

}  // namespace qv
