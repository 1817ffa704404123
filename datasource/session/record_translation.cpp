/*
 * Moves a scan request between the record and the capability set and works out what the device is
 * asked for. One direction copies a request of the user interface into the capabilities; the other
 * fills the record in numbered steps, where later steps read what earlier ones wrote. Resolution
 * and scaling must be fitted before the de-screening check and the device area, which both use
 * their product. A failing step returns its code at once, so the record may be partly updated.
 */
#include "record_translation.h"

#include <cmath>
#include <cstdlib>

#include "fix32.h"
#include "scan_error.h"

namespace qv {

namespace {

// Limit on the effective resolution, dpi times scaling: 600 dpi at 150 percent counts as 900 and
// is refused.
constexpr int32_t kDescreenMaxDpi = 800;

int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : v));
}

// The valid part of the record's resolution list, or 0 when it is unusable.
int32_t ResolutionCount(const ScanRecord& record) {
  const int32_t n = record.resolutionCount;
  return n >= 1 && n <= 30 ? n : 0;
}

// The range test comes before the narrowing cast: without it 65537 would become 1 and could select
// a wrong entry.
bool Selects(CapEnum& list, int32_t value) {
  return value >= 0 && value <= 0xFFFF && list.SelectCurrentByValue(static_cast<uint16_t>(value)) == 0;
}

}  // namespace

int32_t ToPercent(int32_t a, int32_t b) {
  if (b == 0) return 0;
  return Clamp32(static_cast<int64_t>(a) * 100 / b);
}

// Gives the effective resolution: 300 dpi at 50 percent are 150. Truncation can make it 0, so
// check before dividing by it.
int32_t FromPercent(int32_t a, int32_t b) { return Clamp32(static_cast<int64_t>(a) * b / 100); }

// Each stage builds one curve and looks the present table values up in it, so gamma acts on the
// result of brightness and contrast. All three tables get the same curve.
void BuildToneTables(bool neutral, int32_t brightness, int32_t contrast, int32_t gamma,
                     uint8_t tables[3][256]) {
  for (int t = 0; t < 3; ++t) {
    for (int i = 0; i < 256; ++i) tables[t][i] = static_cast<uint8_t>(i);
  }
  if (neutral) return;
  if (contrast < -1000 || contrast > 1000) contrast = 0;
  if (brightness < -1000 || brightness > 1000) brightness = 0;
  // |h| <= 127, so l is at least 1.
  const int32_t h = contrast * 127 / 1000;
  // Contrast cuts h off both ends of the input range and stretches the rest over 0..255. At 500, h
  // is 63 and l is 129: input 63 gives 0, 128 gives 128 and 192 gives 255. A negative contrast
  // flattens the curve instead.
  const int32_t l = 255 - 2 * h;
  const int32_t o = brightness * 127 / 1000;
  uint8_t v[256];
  for (int i = 0; i < 256; ++i) {
    int32_t x = (255 * i - 255 * h) / l + o;
    v[i] = static_cast<uint8_t>(x < 0 ? 0 : (x > 255 ? 255 : x));
  }
  for (int t = 0; t < 3; ++t) {
    for (int i = 0; i < 256; ++i) tables[t][i] = v[tables[t][i]];
  }
  if (gamma < 50 || gamma > 300 || gamma == 100) return;
  uint8_t w[256];
  for (int i = 0; i < 256; ++i) {
    // Gamma above 100 lifts the middle tones: at 200 the exponent is 0.5 and input 64 becomes 128,
    // while 0 and 255 stay.
    double y = std::pow(i / 255.0, 100.0 / gamma) * 255.0;
    if (y > 255.0) y = 255.0;
    w[i] = static_cast<uint8_t>(static_cast<int>(y + 0.5));
  }
  for (int t = 0; t < 3; ++t) {
    for (int i = 0; i < 256; ++i) tables[t][i] = w[tables[t][i]];
  }
}

void SelectToneTables(ScanRecord& record, const CapabilitySet& caps, bool neutral) {
  BuildToneTables(true, 0, 0, 0, record.toneTables);
  record.userToneTablesValid = 1;
  if (!neutral) {
    BuildToneTables(false, caps.brightness.CurrentWhole(), caps.contrast.CurrentWhole(),
                    caps.gamma.CurrentWhole(), record.toneTables);
  }
}

// Works on the product of resolution and scaling and splits it anew. From command level 3 the
// first and last list entries bound a continuous range; below that, only the listed values can be
// chosen.
bool FitResolution(const ScanRecord& record, int32_t* resolution, int32_t* scaling) {
  const int32_t count = ResolutionCount(record);
  if (count == 0) return false;
  const int64_t r = *resolution < 0 ? 0 : *resolution;
  const int64_t s = *scaling < 0 ? 0 : *scaling;

  if (record.commandLevel >= 3) {
    const int64_t first = record.resolutionList[0];
    const int64_t last = record.resolutionList[count - 1];
    if (first == 0 || last == 0) return false;
    const int64_t p = r * s;
    const int64_t e = p / 100;
    int64_t newR, newS;
    if (e < first) {
      newR = first;
      newS = p / first;
      if (newS < 50) newS = 50;
    } else if (e > last) {
      // Beyond the end the scaling makes up the difference up to its limit: with a last entry of
      // 600, 1200 dpi at 100 percent becomes 600 at 200.
      newR = last;
      newS = p / last;
      if (newS > 200) newS = 200;
    } else {
      // Inside the range the scaling is folded into the resolution: 300 dpi at 50 percent becomes
      // 150 dpi at 100.
      newR = e;
      newS = (p + e / 2) / e;
    }
    *resolution = Clamp32(newR);
    *scaling = Clamp32(newS);
    return true;
  }

  for (int32_t i = 0; i < count; ++i) {
    if (record.resolutionList[i] == 0) return false;
  }
  const int64_t a = r * s;
  // Errors are in dpi times percent, so 30000 stands for 300 dpi. If every entry is further off
  // than that, none is chosen and the answer is still true.
  int64_t best = 30000;
  int64_t bestR = r, bestS = s;
  for (int32_t i = 0; i < count; ++i) {
    const int64_t c = record.resolutionList[i];
    // The percentage, rounded with an exact half going down. For 250 dpi at 100 percent, an entry
    // of 150 gives 167 with error 50 and one of 300 gives 83 with error 100, so 150 is chosen.
    int64_t d = ((a * 100 / c) + 49) / 100;
    if (d < 50) d = 50;
    if (d > 200) d = 200;
    const int64_t error = std::llabs(a - d * c);
    // On equal errors the scaling nearer 100 wins: 300 dpi at 100 percent is met by 150 at 200 and
    // by 300 at 100, and the second is taken.
    if (error < best || (error == best && std::llabs(d - 100) < std::llabs(bestS - 100))) {
      bestR = c;
      bestS = d;
      best = error;
    }
  }
  *resolution = Clamp32(bestR);
  *scaling = Clamp32(bestS);
  return true;
}

// Fields are written as soon as each value passes, so a failure leaves the earlier ones updated. A
// size below one pixel is raised to 1, not refused.
int ComputeDeviceArea(ScanRecord& record, int32_t width, int32_t height, int32_t left,
                      int32_t top) {
  const int64_t xd = FromPercent(record.xResolution, record.xScale);
  const int64_t yd = FromPercent(record.yResolution, record.yScale);
  // An effective resolution of 0 would make every later size division fail.
  if (xd <= 0 || yd <= 0) return kErrAreaForResolution;

  int64_t w = static_cast<int64_t>(width) * xd / 100;
  if (w < 1) w = 1;
  if (w > kMaxDeviceWidth) {
    record.devicePixelWidth = static_cast<int32_t>(kMaxDeviceWidth);
    return kErrAreaForResolution;
  }
  record.devicePixelWidth = static_cast<int32_t>(w);

  int64_t lines = static_cast<int64_t>(height) * yd / 100;
  if (lines < 1) lines = 1;
  if (lines > kMaxDeviceLines) {
    record.devicePixelLines = static_cast<int32_t>(kMaxDeviceLines);
    return kErrAreaForResolution;
  }
  record.devicePixelLines = static_cast<int32_t>(lines);

  // A frame left or above the origin has no place on the device either.
  const int64_t x = static_cast<int64_t>(left) * xd / 100;
  if (x > kMaxDeviceLines || x < 0) return kErrOffsetRange;
  record.devicePixelX = static_cast<int32_t>(x);
  int64_t y = static_cast<int64_t>(top) * yd / 100;
  if (y < 0) return kErrOffsetRange;
  if (y > kMaxDeviceLines) {
    record.devicePixelY = static_cast<int32_t>(kMaxDeviceLines);
    return kErrOffsetRange;
  }
  record.devicePixelY = static_cast<int32_t>(y);

  // A frame one hundredth of an inch high scans the one line through the
  // middle of what it would have covered.
  if (height == 1 && lines != 1) {
    // At 300 dpi the strip covers 3 lines and y moves by 1; at 600 dpi it covers 6 and y moves by
    // 2. The offset is tested again because this shift can carry it past the limit.
    y += (lines + 1) / 2 - 1;
    if (y > kMaxDeviceLines) return kErrOffsetRange;
    record.devicePixelY = static_cast<int32_t>(y);
    record.devicePixelLines = 1;
  }
  return 0;
}

void RecordToCapabilities(const ScanRecord& record, CapabilitySet& caps, bool uiShown) {
  // Whether the request about to be scanned is the user interface's.
  caps.uiRequest = uiShown;
  // The flag above is set in both cases, so a request without the user interface also clears one
  // left by an earlier scan.
  if (!uiShown) return;
  caps.autoFeed.SetCurrent16(record.documentSource != 0 ? 1 : 0);
  if (record.documentSource == 0) {
    caps.SetPhysicalSize(record.flatbedMaxWidth, record.flatbedMaxHeight);
  } else {
    caps.SetPhysicalSize(record.optionMaxWidth, record.optionMaxHeight);
  }
  // A value missing from a list (the 3 the simple dialog writes after a
  // scan) leaves the member as it is.
  Selects(caps.pixelType, record.pixelType);
  Selects(caps.bitDepth, record.bitsPerSample);
  caps.SetFrame({record.xResolution, record.yResolution, record.xScale, record.yScale,
                 record.frameLeft, record.frameTop, record.frameWidth, record.frameHeight});
  caps.brightness.SetCurrentWhole(record.brightness);
  if (record.halftone >= 0) caps.halftones.SetCurrentIndex(static_cast<uint32_t>(record.halftone));
  caps.sharpness.SetCurrentWhole(record.sharpness);
  switch (record.units) {
    case 0: caps.units.SelectCurrentByValue(TWUN_INCHES); break;
    case 1: caps.units.SelectCurrentByValue(TWUN_PIXELS); break;
    case 2: caps.units.SelectCurrentByValue(TWUN_CENTIMETERS); break;
    default: break;
  }
}

int CapabilitiesToRecord(ScanRecord& r, CapabilitySet& caps, const SessionState& session,
                         bool shown, ColorSetup& color) {
  // 1. The feeder mode of this scan.
  if (shown) caps.feederEnabled.SetCurrent16(0);
  // Starting from 0 drops the mode of an earlier scan. With the user interface only autoFeed
  // counts below, since feederEnabled has just been cleared.
  r.feederMode = 0;
  if (caps.autoFeed.IsTrue() || caps.feederEnabled.IsTrue()) {
    r.feederMode = (r.duplexPresent && r.documentSource == 2) ? 2 : 1;
  }

  const uint16_t toneMode = caps.toneTableMode.CurrentItem16();  // 0x8005
  // 2. The application's draft mode and film adapter.
  if (!shown) {
    r.draftMode = caps.draftMode.IsTrue() ? 1 : 0;
    if (r.optionUnit == 1) {
      if (caps.lightPath.CurrentItem16() == 0) {
        r.feederMode = 0;
        r.documentSource = 0;
      } else {
        r.negativeFilm = caps.negativeFilm.CurrentItem16() != 0 ? 1 : 0;
        r.feederMode = 1;
        r.documentSource = 1;
      }
    }
  }
  // 3.
  r.gammaCode = (shown || toneMode != 0 || caps.gammaCodeSwitch.CurrentItem16() != 0) ? 4 : 3;

  // 4. Tone tables, threshold and colour coefficients of the application.
  if (!shown) {
    if (caps.pixelType.CurrentItem16() == TWPT_BW) {
      SelectToneTables(r, caps, true);
      int32_t t = caps.threshold.CurrentWhole();
      if (t < 0) t = 0;
      if (t > 255) t = 255;
      // The exponent 5/9 raises middle thresholds: 128 becomes 173, while 0 and 255 stay.
      if (toneMode != 0) t = static_cast<int32_t>(std::pow(t / 255.0, 5.0 / 9.0) * 255.0);
      r.threshold = static_cast<int16_t>(t);
    } else {
      r.threshold = -1;
      if (toneMode == 0) {
        SelectToneTables(r, caps, caps.neutralToneTables.CurrentItem16() != 0);
      } else if (toneMode == 1) {
        SelectToneTables(r, caps, true);
      }
    }
    r.userToneTablesValid = 1;
    r.colorCoefficientsValid = 0;
    if (caps.pixelType.CurrentItem16() == TWPT_RGB) {
      const uint16_t coeffSource = caps.colorCoefficientSource.CurrentItem16();  // 0x8009
      // Tone mode 2 takes the model's coefficients and mode 1 the neutral ones, whatever the
      // source capability says. In mode 0 the source decides: 0 for the model's, 1 for the neutral
      // ones.
      if ((toneMode == 0 && coeffSource == 0) || toneMode == 2) {
        color.ModelCoefficients(r);
      } else if (toneMode == 1 || coeffSource == 1) {
        color.NeutralCoefficients(r);
      }
      r.colorCoefficientsValid = 1;
    }
    r.descreening = caps.descreening.IsTrue() ? 1 : 0;
    r.prescanPass = toneMode == 1 ? 1 : 0;
  }

  // 5. Brightness and inversion. The brightness capability keeps its
  // -1000..1000 scale for both pixel flavours: the device inverts the
  // result, the brightness value is the same.
  const int32_t b = caps.brightness.CurrentWhole();
  r.invert = caps.pixelFlavor.CurrentItem16() == 1 ? 1 : 0;
  // For the application step 4 has set this flag, so brightness and gamma are written here only
  // for a user interface request whose tables are not marked valid.
  if (r.userToneTablesValid == 0) {
    r.brightness = (b >= -1000 && b <= 1000) ? b : 0;
    r.gamma = static_cast<int16_t>(caps.gamma.CurrentWhole());
  }

  // 6. Halftone.
  const uint32_t halftone = caps.halftones.CurrentIndex();
  r.halftone = static_cast<int32_t>(halftone);
  if (!shown) {
    r.textEnhancement = halftone == 8 ? 1 : 0;
    r.autoAreaSegmentation = halftone == 9 ? 1 : 0;
  }

  // 7.
  r.sharpness = shown ? 0 : 500;
  r.imageMode = caps.ImageMode();
  r.mono = (r.imageMode == 0 || r.imageMode == 2) ? 1 : 0;
  if (!shown) r.colorMatching = 0;

  // 8. Resolution and scaling. The user interface's request is the record
  // at every command level; the application's is the single values from
  // command level 3 (where the negotiation keeps them) and the lists below.
  int32_t xs, ys, xr, yr;
  if (shown) {
    xs = r.xScale;
    ys = r.yScale;
    xr = r.xResolution;
    yr = r.yResolution;
  } else {
    xs = caps.xScaling.CurrentWhole();
    ys = caps.yScaling.CurrentWhole();
    if (r.commandLevel >= 3) {
      xr = caps.xResolution.CurrentWhole();
      yr = caps.yResolution.CurrentWhole();
    } else {
      xr = caps.xResolutionList.CurrentItem16();
      yr = caps.yResolutionList.CurrentItem16();
    }
  }
  // The axes are fitted separately in local copies, so a failure of either leaves the record's
  // resolution and scaling untouched.
  if (!FitResolution(r, &xr, &xs) || !FitResolution(r, &yr, &ys)) return kErrModelUnsupported;
  r.xResolution = xr;
  r.xScale = xs;
  r.yResolution = yr;
  r.yScale = ys;

  // 9.
  if (r.descreening && FromPercent(r.xResolution, r.xScale) > kDescreenMaxDpi) {
    return kErrDescreenResolution;
  }

  // 10. The application's frame, limited to the physical size.
  if (!shown) {
    TW_FRAME& f = caps.frame;
    const int32_t left = Fix32ToHundredths(f.Left);
    const int32_t top = Fix32ToHundredths(f.Top);
    int64_t width = static_cast<int64_t>(Fix32ToHundredths(f.Right)) - left;
    int64_t height = static_cast<int64_t>(Fix32ToHundredths(f.Bottom)) - top;
    const int32_t physWidth = Fix32ToHundredths(caps.physicalWidth.current());
    const int32_t physHeight = Fix32ToHundredths(caps.physicalHeight.current());
    // Only the size is limited, not left or top, so a frame with an offset can still reach past
    // the physical edge.
    if (width > physWidth) width = physWidth;
    if (height > physHeight) height = physHeight;
    f.Right = Fix32FromHundredths(Clamp32(left + width));
    f.Bottom = Fix32FromHundredths(Clamp32(top + height));
    const int code = ComputeDeviceArea(r, Clamp32(width), Clamp32(height), left, top);
    if (code != 0) return code;
    // The record's frame is always in hundredths of an inch (its units
    // field is 0), whichever unit the application negotiated.
    const int32_t xd = FromPercent(r.xResolution, r.xScale);
    const int32_t yd = FromPercent(r.yResolution, r.yScale);
    // Computed back from whole pixels, so the frame states what is scanned and not what was asked:
    // 333 hundredths at 150 dpi are 499 pixels, which give 332.
    r.frameWidth = ToPercent(r.devicePixelWidth, xd);
    r.frameHeight = ToPercent(r.devicePixelLines, yd);
    r.frameLeft = ToPercent(r.devicePixelX, xd);
    r.frameTop = ToPercent(r.devicePixelY, yd);
  }

  // 11.
  if (session.outputImageWidth != 0 && session.outputImageHeight != 0) {
    r.devicePixelWidth = session.outputImageWidth;
    r.devicePixelLines = session.outputImageHeight;
  }
  // 12.
  if (r.forcedOutputWidth < 0 || r.forcedOutputWidth > kMaxDeviceLines ||
      r.forcedOutputLines < 0 || r.forcedOutputLines > kMaxDeviceLines) {
    return kErrAreaTooLarge;
  }
  // Coming last, a forced size wins over the session's. It needs both values and is ignored for a
  // preview, though the range check above still applies.
  if (r.forcedOutputWidth != 0 && r.forcedOutputLines != 0 && r.preview == 0) {
    r.devicePixelWidth = r.forcedOutputWidth;
    r.devicePixelLines = r.forcedOutputLines;
  }
  // 13.
  if (r.colorMatching && !color.ProfileAvailable(r)) return kErrSilent;
  return 0;
}

}  // namespace qv
