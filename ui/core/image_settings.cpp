/*
 * Moves one ImageSettings record to and from a single section of a ProfileStore, with one integer
 * key per field. Loading and saving are mirror images: they share the section name, the colour
 * names and the key builders, so a key changed on one side must change on the other. Loading
 * supplies a default for each key and repairs a few values that would be unusable; saving writes
 * the fields as they are and reports whether the writes succeeded.
 */
#include "image_settings.h"

#include <cstdio>

namespace qv {
namespace {

const char kSection[] = "ImageSetting";
// The order fixes the channel index used by the per-colour arrays: 0 is red, 1 green, 2 blue. The
// bare names are themselves keys for the colour balance, and with a prefix they name the other
// colour values.
const char* const kColors[3] = {"Red", "Green", "Blue"};

std::string Key(const char* prefix, const char* color) { return std::string(prefix) + color; }

// Sliders and locks share one numbered family: the 14 sliders take IprocValue0 to IprocValue13,
// the flags take 14 to 18. Raising kImageSliderCount would make a slider and the invert flag use
// the same key.
std::string Iproc(int i) {
  char key[24];
  std::snprintf(key, sizeof key, "IprocValue%d", i);
  return key;
}

// Only a stored 1 counts as on. A missing key, 0 or another number such as 2 gives 0.
int32_t Flag(ProfileStore* ini, const std::string& key) {
  return ini->GetInt(kSection, key.c_str(), 0) == 1 ? 1 : 0;
}

}  // namespace

ImageSettings LoadImageSettings(ProfileStore* ini, const int32_t sliderDefaults[kImageSliderCount],
                                int32_t viewWidth, int32_t viewHeight) {
  ImageSettings s;
  for (int i = 0; i < kImageSliderCount; ++i)
    s.sliders[i] = ini->GetInt(kSection, Iproc(i).c_str(), sliderDefaults[i]);
  s.fit2 = ini->GetInt(kSection, "bFit2", 0);
  for (int c = 0; c < 3; ++c) {
    s.colorBalance[c] = ini->GetInt(kSection, kColors[c], 0);
    // With no key, blue is on and red and green are off, matching the initial values of the
    // record.
    s.colorSwitches[c] = ini->GetInt(kSection, Key("sw", kColors[c]).c_str(), c == 2 ? 1 : 0) == 1;
    // The store holds whole numbers, so fractions are kept scaled: a stored 1250 becomes 1.25
    // here, and the default of 1000 becomes 1.0. The gl values use hundredths instead, so there
    // 125 becomes 1.25.
    s.fg[c] = ini->GetInt(kSection, Key("FG", kColors[c]).c_str(), 1000) * 0.001f;
    s.fyp[c] = ini->GetInt(kSection, Key("FYP", kColors[c]).c_str(), 0) * 0.001f;
    s.gl[c] = ini->GetInt(kSection, Key("GL", kColors[c]).c_str(), 0) * 0.01f;
    s.defFg[c] = ini->GetInt(kSection, Key("DefFG", kColors[c]).c_str(), 1000) * 0.001f;
    s.defFyp[c] = ini->GetInt(kSection, Key("DefFYP", kColors[c]).c_str(), 0) * 0.001f;
  }
  s.toneCurveIndex = ini->GetInt(kSection, "Gamma", 0);
  // Only the lower end is checked, as the length of the curve list is not known here.
  if (s.toneCurveIndex < 0) s.toneCurveIndex = 0;
  s.invert = Flag(ini, Iproc(14));
  s.widthLock = Flag(ini, Iproc(15));
  s.heightLock = Flag(ini, Iproc(16));
  s.scaleLock = Flag(ini, Iproc(17));
  s.sizeLock = Flag(ini, Iproc(18));
  s.magnification = ini->GetInt(kSection, "Magnification", 100);
  s.resolution = ini->GetInt(kSection, "Resolution", 72);
  // Scale and resolution divide later: a damaged file gives the defaults.
  if (s.magnification <= 0) s.magnification = 100;
  if (s.resolution <= 0) s.resolution = 72;
  s.viewWidth = ini->GetInt(kSection, "xScan", viewWidth);
  s.viewHeight = ini->GetInt(kSection, "yScan", viewHeight);
  s.viewOriginX = ini->GetInt(kSection, "xScanOff", 0);
  s.viewOriginY = ini->GetInt(kSection, "yScanOff", 0);
  s.selection.left = ini->GetInt(kSection, "SelectRect.left", 0);
  s.selection.top = ini->GetInt(kSection, "SelectRect.top", 0);
  s.selection.right = ini->GetInt(kSection, "SelectRect.right", 0);
  s.selection.bottom = ini->GetInt(kSection, "SelectRect.bottom", 0);
  return s;
}

bool SaveImageSettings(ProfileStore* ini, const ImageSettings& s) {
  // Each result is combined with &=, which does not short-circuit, so one failed write makes the
  // result false but the remaining keys are still written.
  bool ok = true;
  for (int i = 0; i < kImageSliderCount; ++i) ok &= ini->WriteInt(kSection, Iproc(i).c_str(), s.sliders[i]);
  ok &= ini->WriteInt(kSection, "bFit2", s.fit2);
  for (int c = 0; c < 3; ++c) {
    ok &= ini->WriteInt(kSection, kColors[c], s.colorBalance[c]);
    ok &= ini->WriteInt(kSection, Key("sw", kColors[c]).c_str(), s.colorSwitches[c] ? 1 : 0);
    ok &= ini->WriteInt(kSection, Key("FG", kColors[c]).c_str(), static_cast<int>(s.fg[c] * 1000));
    ok &= ini->WriteInt(kSection, Key("FYP", kColors[c]).c_str(), static_cast<int>(s.fyp[c] * 1000));
    ok &= ini->WriteInt(kSection, Key("GL", kColors[c]).c_str(), static_cast<int>(s.gl[c] * 100));
    ok &= ini->WriteInt(kSection, Key("DefFG", kColors[c]).c_str(), static_cast<int>(s.defFg[c] * 1000));
    ok &= ini->WriteInt(kSection, Key("DefFYP", kColors[c]).c_str(), static_cast<int>(s.defFyp[c] * 1000));
  }
  ok &= ini->WriteInt(kSection, "Gamma", s.toneCurveIndex);
  ok &= ini->WriteInt(kSection, Iproc(14).c_str(), s.invert ? 1 : 0);
  ok &= ini->WriteInt(kSection, Iproc(15).c_str(), s.widthLock ? 1 : 0);
  ok &= ini->WriteInt(kSection, Iproc(16).c_str(), s.heightLock ? 1 : 0);
  ok &= ini->WriteInt(kSection, Iproc(17).c_str(), s.scaleLock ? 1 : 0);
  ok &= ini->WriteInt(kSection, Iproc(18).c_str(), s.sizeLock ? 1 : 0);
  ok &= ini->WriteInt(kSection, "Magnification", s.magnification);
  ok &= ini->WriteInt(kSection, "Resolution", s.resolution);
  ok &= ini->WriteInt(kSection, "xScan", s.viewWidth);
  ok &= ini->WriteInt(kSection, "yScan", s.viewHeight);
  ok &= ini->WriteInt(kSection, "xScanOff", s.viewOriginX);
  ok &= ini->WriteInt(kSection, "yScanOff", s.viewOriginY);
  ok &= ini->WriteInt(kSection, "SelectRect.left", s.selection.left);
  ok &= ini->WriteInt(kSection, "SelectRect.top", s.selection.top);
  ok &= ini->WriteInt(kSection, "SelectRect.right", s.selection.right);
  ok &= ini->WriteInt(kSection, "SelectRect.bottom", s.selection.bottom);
  return ok;
}

}  // namespace qv
