/*
 * Turns slider input into values that stay within an entry's range and keeps exposure and
 * highlight in step. InitSliderTable fills the table from constant specs and the scanner's level,
 * so it has to run before the table is used. ScrollStep and the typed-value functions only compute
 * a result; the caller stores it in current. LinkExposureSliders works on those stored values and
 * therefore comes after the store. No state is held here beyond the table passed in.
 */
#include "image_controls.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

namespace qv {

namespace {

struct SliderSpec {
  int32_t id, minimum, maximum, line, page, reset;
};

// Control id, range, steps and default of every entry; ranges only bound
// scrolling and typed values.
constexpr SliderSpec kSpecs[kImageSliderCount] = {
    {200, -10, 20, 1, 2, 0},    {210, 50, 500, 17, 34, 100}, {220, 61, 490, 15, 30, 245},
    {230, 0, 60, 1, 2, 8},      {250, 0, 255, 1, 5, 110},    {260, 0, 100, 5, 25, 0},
    {270, -100, 100, 5, 25, 0}, {600, 5, 25, 1, 0, 100},     {414, -100, 100, 1, 0, 0},
    {414, -100, 100, 1, 0, 0},  {0, 0, 0, 0, 0, 0},          {0, 0, 0, 0, 0, 0},
    {240, -2, 2, 1, 1, 0},      {0, 0, 0, 0, 0, 0},
};

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// log2(x) as the library computes it.
double Log2Of(double x) { return 3.3219281 * std::log10(x); }

}  // namespace

void InitSliderTable(SliderTable* t, int32_t level) {
  for (int i = 0; i < kImageSliderCount; ++i) {
    SliderEntry& e = t->e[i];
    const SliderSpec& s = kSpecs[i];
    e = SliderEntry();
    e.controlId = s.id;
    e.minimum = s.minimum;
    e.maximum = s.maximum;
    e.lineStep = s.line;
    e.pageStep = s.page;
    e.reset = s.reset;
    e.current = e.previous = s.reset;
  }
  // Below level 2 exposure runs over -3..3, that is -0.3 to 0.3, instead of -10..20.
  if (level < 2) {
    t->e[kSliderExposure].minimum = -3;
    t->e[kSliderExposure].maximum = 3;
  }
  const int32_t above1 = level > 1 ? 1 : 0;
  const int32_t colour = (level >= 2 && level != 4) ? 1 : 0;
  t->e[0].enabled = 1;
  for (int i : {1, 2, 3, 4, 5, 7, 12}) t->e[i].enabled = above1;
  for (int i : {6, 8, 9}) t->e[i].enabled = colour;
}

int SliderForControl(const SliderTable& t, int32_t id) {
  // Unused entries carry id 0, so a search for 0 would otherwise find one of them. Id 414 occurs
  // twice and gives index 8.
  if (id == 0) return -1;
  for (int i = 0; i < kImageSliderCount; ++i)
    if (t.e[i].controlId == id) return i;
  return -1;
}

int32_t ScrollStep(int code, int32_t thumb, int32_t pos, int32_t lo, int32_t hi, int32_t line,
                   int32_t page) {
  switch (code) {
    // A step that would pass a limit lands on it: gamma 490 plus a line of 17 gives 500, not 507.
    case kScrollLineUp: return pos - line > lo ? pos - line : lo;
    case kScrollPageUp: return pos - page > lo ? pos - page : lo;
    case kScrollLineDown: return pos + line < hi ? pos + line : hi;
    case kScrollPageDown: return pos + page < hi ? pos + page : hi;
    case kScrollTop: return lo;
    case kScrollBottom: return hi;
    case kScrollThumbPosition:
    case kScrollThumbTrack: return Clamp(thumb, lo, hi);
    default: return pos;
  }
}

void FormatSliderValue(int32_t editId, int32_t v, char* out, size_t size) {
  if (size == 0) return;
  if (editId == 776)
    std::snprintf(out, size, "%4.1f", v * 0.1);
  else
    std::snprintf(out, size, "%d", static_cast<int>(v));
}

void ConvertExposureHighlight(ExposureLevels* l, int direction) {
  if (direction == kExposureToHighlight) {
    double h = 255.0 * std::exp2(-0.05772 - l->exposure);
    if (h < 61.0) h = 61.0;
    if (h > 490.0) h = 490.0;
    // h is positive here, so adding 0.5 rounds it: exposure 1.5 gives 86.6, stored as 87.
    l->highlight = static_cast<int32_t>(h + 0.5);
  } else if (direction == kHighlightToExposure) {
    double e = -0.05772 - Log2Of(l->highlight / 255.0);
    if (!(e >= -1.0)) e = -1.0;  // also a highlight of 0 (log of 0)
    // A highlight of 0 makes the log minus infinity and e plus infinity, which ends here at 2.0.
    if (e > 2.0) e = 2.0;
    l->exposure = static_cast<float>(e);
  }
}

void LinkExposureSliders(SliderTable* t, int k) {
  ExposureLevels l;
  l.exposure = t->e[kSliderExposure].current * 0.1f;
  l.gamma = t->e[kSliderGamma].current * 0.01f;
  l.highlight = t->e[kSliderHighlight].current;
  l.shadow = t->e[kSliderShadow].current;
  // k serves both as entry index and as direction, since 0 and 2 mean the same slider in both.
  ConvertExposureHighlight(&l, k);
  // The cast truncates toward zero: highlight 200 gives exposure 0.29 and slider value 2.
  if (k == kHighlightToExposure)
    t->e[kSliderExposure].current = static_cast<int32_t>(l.exposure * 10.0f);
  else if (k == kExposureToHighlight)
    t->e[kSliderHighlight].current = l.highlight;
}

void ApplyToolsEnableRules(SliderTable* t, int32_t bits, int32_t bwOption, int32_t level) {
  const bool tonal = bits > 1 || (bits == 1 && bwOption != 0);
  if (tonal) {
    t->e[kSliderExposure].enabled = 1;
    for (int i = 1; i <= 3; ++i) t->e[i].enabled = level > 1 ? 1 : 0;
  } else {
    t->e[kSliderExposure].enabled = level == 1 ? 1 : 0;
    for (int i = 1; i <= 3; ++i) t->e[i].enabled = 0;
  }
  t->e[kSliderTwelve].enabled = (level > 1 && (bits > 1 || bwOption != 0)) ? 1 : 0;
  t->e[kSliderThreshold].enabled = (bits == 1 && bwOption == 0 && level >= 2) ? 1 : 0;
}

namespace {
TypedSliderResult TypedNumber(const SliderEntry& e, int32_t read) {
  TypedSliderResult r;
  r.value = Clamp(read, e.minimum, e.maximum);
  r.shown = r.value;
  // Compared after limiting, so typing 600 while the highlight is already 490 is no change.
  r.changed = r.value != e.current;
  return r;
}
}  // namespace

TypedSliderResult TypedToolsValue(const SliderEntry& e, bool ok, int32_t read) {
  if (ok) return TypedNumber(e, read);
  TypedSliderResult r;
  r.beep = true;
  r.value = e.current;
  // The shown 0 may differ from the value in force, which stays at current; changed stays false.
  r.shown = (0 < e.minimum || 0 > e.maximum) ? e.current : 0;
  return r;
}

TypedSliderResult TypedColorValue(const SliderEntry& e, bool ok, int32_t read) {
  if (ok) return TypedNumber(e, read);
  TypedSliderResult r;
  r.beep = true;
  r.value = r.shown = e.current;
  return r;
}

}  // namespace qv
