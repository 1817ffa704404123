/*
 * Turns the user's scan choices into fields of the shared ScanRecord, along two separate paths. A
 * final scan goes through WriteFinalRequestFields and then FinishFinalRequest; a preview needs
 * only WritePreviewRequestFields, which builds on the frame, resolution and scale already in the
 * record. On both paths the record's commandLevel, which is read but not changed here, decides
 * which fields get written. When the frame comes to zero device pixels, both writers return false
 * and leave the record partly filled.
 */
#include "scan_request.h"

#include <cmath>
#include <cstring>

namespace qv {

uint32_t PercentOf(uint32_t a, uint32_t b) { return a * b / 100u; }

uint32_t PercentRatio(uint32_t a, uint32_t b) { return b == 0 ? 0 : a * 100u / b; }

// The product is formed first and the fraction dropped last: 300 dpi at 150 percent gives 45000 *
// 0.01 = 450.
int32_t EffectiveResolution(int32_t resolution, int32_t scale) {
  return static_cast<int32_t>(static_cast<double>(resolution * scale) * 0.01);
}

// Products in 32-bit integers, then scaled by 0.01 in floating point.
static int32_t Truncated(int32_t e, int32_t length) {
  return static_cast<int32_t>(static_cast<double>(e * length) * 0.01);
}
// Adding 0.5 rounds offsets of 0 or more to the nearest pixel. At resolution 75, a length of 33
// gives 24.75, which is 24 as a width but 25 as an offset.
static int32_t Rounded(int32_t e, int32_t offset) {
  return static_cast<int32_t>(0.5 + static_cast<double>(e * offset) * 0.01);
}

DeviceFrame DeviceFrameOf(int32_t ex, int32_t ey, int32_t left, int32_t top, int32_t width,
                          int32_t height) {
  DeviceFrame f;
  f.width = Truncated(ex, width);
  f.lines = Truncated(ey, height);
  f.x = Rounded(ex, left);
  f.y = Rounded(ey, top);
  return f;
}

// Byte i of the scanner's coefficients holds matrix element kDeviceOrder[i].
static const int kDeviceOrder[9] = {4, 1, 7, 3, 0, 6, 5, 2, 8};

void ComputeColourCoefficients(const float matrix[9], int32_t saturation, uint8_t out[9]) {
  const int32_t a = saturation;
  double s[9];
  // Each row of this saturation matrix sums to 300 whatever the saturation, so equal red, green
  // and blue stay equal through it. Saturation 0 leaves a plain factor of 300, which the division
  // by 3 below turns into 100.
  for (int i = 0; i < 9; ++i) s[i] = (i % 4 == 0) ? 300 + 2 * a : -a;
  double q[9];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      double n = 0;
      for (int k = 0; k < 3; ++k) n += static_cast<double>(matrix[r * 3 + k]) * s[k * 3 + c];
      n /= 3.0;
      // Scales unity to 32 and adds a half away from zero, which the later integer cast completes:
      // 1.0 gives (3200 + 50) * 0.01 = 32.5, hence 32. For the identity at saturation 100 the
      // diagonal becomes 53 and the other elements -11.
      q[r * 3 + c] = n >= 0 ? (32.0 * n + 50.0) * 0.01 : (32.0 * n - 50.0) * 0.01;
    }
  }
  // A diagonal beyond the byte's magnitude moves half its excess onto the
  // row, so that the row keeps roughly its weight.
  for (int r = 0; r < 3; ++r) {
    double& d = q[r * 4];
    if (d > 127.0) {
      const int32_t k = static_cast<int32_t>((d - 127.0) * 0.5);
      // The loop also changes the diagonal itself, so d is set to 127 only afterwards. A diagonal
      // of 147.5 has an excess of 20.5, so 10 is added to the other two elements.
      for (int c = 0; c < 3; ++c) q[r * 3 + c] += k;
      d = 127.0;
    }
  }
  uint8_t coded[9];
  for (int i = 0; i < 9; ++i) {
    const int32_t c = static_cast<int32_t>(q[i]);
    // Codes sign and magnitude, not two's complement: -11 becomes 128 + 11 = 139. A value of 128
    // would read as a negative zero and is coded as 0.
    int32_t b = c >= 0 ? (c == 128 ? 0 : c) : 128 + (-c);
    coded[i] = static_cast<uint8_t>(b & 0xFF);
  }
  for (int i = 0; i < 9; ++i) out[i] = coded[kDeviceOrder[i]];
}

// No reordering is needed, because kDeviceOrder maps the diagonal positions 0, 4 and 8 onto
// diagonal elements again.
void IdentityColourCoefficients(uint8_t out[9]) {
  for (int i = 0; i < 9; ++i) out[i] = (i % 4 == 0) ? 32 : 0;
}

// A power curve that lifts the middle of the range: slider 128 gives 173, while 0 and 255 stay
// put. Negative positions are taken as 0, since pow has no real result for a negative base with
// this exponent.
int16_t ThresholdFromSlider(int32_t slider) {
  const double t = static_cast<double>(slider) / 255.0;
  return static_cast<int16_t>(255.0 * std::pow(t < 0 ? 0.0 : t, 0.5555555555555556));
}

// Multiplying before dividing keeps the small steps: 1 gives 333 and -3 gives -1000.
int32_t BrightnessFromExposure(int32_t slider) { return slider * 1000 / 3; }

const char* AdvancedTemplateFor(int32_t screenWidth, bool largeFonts) {
  if (screenWidth < 800) return "SCANBROOVA1";
  if (screenWidth <= 1000) return largeFonts ? "SCANBROOVA1L" : "SCANBROOVA2";
  return largeFonts ? "SCANBROOVA3L" : "SCANBROOVA3";
}

// Slots of ids beyond the returned count are left untouched.
int DocumentSourceStrings(int32_t optionUnit, int32_t commandLevel, int ids[3]) {
  int n = 0;
  ids[n++] = 240;  // "Flatbed"
  if (optionUnit == 0) {
    ids[n++] = 241;  // "Auto Document Feeder"
  } else if (optionUnit == 1) {
    ids[n++] = 243;  // "TPU for neg.Film"
    if (commandLevel > 3) ids[n++] = 244;  // "TPU for pos.Film"
  }
  return n;
}

// Sources 1 and 2 both stand for the attached option unit; optionUnit tells whether that is the
// feeder (0) or the film adapter (1).
bool IsFeederSource(const ScanRecord& rec, int32_t docSource) {
  return (docSource == 1 || docSource == 2) && rec.optionUnit == 0;
}

static bool IsFilmSource(const ScanRecord& rec, int32_t docSource) {
  return (docSource == 1 || docSource == 2) && rec.optionUnit == 1;
}

bool WriteFinalRequestFields(const FinalRequestInput& in, ScanRecord* rec) {
  // Both flags are cleared first, so tables or coefficients from an earlier request do not count
  // as valid on the paths that write none.
  rec->userToneTablesValid = 0;
  rec->colorCoefficientsValid = 0;
  rec->pixelType = in.pixelType;
  // Colour depths are split over three samples, 24 to 8 and 48 to 16; other depths pass unchanged.
  rec->bitsPerSample = in.bitsPerPixel == 24 ? 8 : in.bitsPerPixel == 48 ? 16 : in.bitsPerPixel;
  const bool colour = in.pixelType == 2 || in.pixelType == 3;
  rec->halftone = in.halftoneIndex;
  rec->frameLeft = in.frameLeft;
  rec->frameTop = in.frameTop;
  rec->frameWidth = in.frameWidth;
  rec->frameHeight = in.frameHeight;
  rec->forcedOutputWidth = 0;
  rec->forcedOutputLines = 0;
  const int32_t e = EffectiveResolution(in.resolution, in.scale);
  const DeviceFrame f = DeviceFrameOf(e, e, in.frameLeft, in.frameTop, in.frameWidth,
                                      in.frameHeight);
  rec->devicePixelWidth = f.width;
  rec->devicePixelLines = f.lines;
  rec->devicePixelX = f.x;
  rec->devicePixelY = f.y;
  rec->xResolution = rec->yResolution = in.resolution;
  rec->xScale = rec->yScale = in.scale;
  // The geometry, resolution and scale are already in the record at this point, but the tone
  // tables and later options are not.
  if (f.width == 0 || f.lines == 0) return false;

  if (rec->commandLevel < 2) {
    // An index outside the built-in calibrations leaves the record's earlier choice standing.
    if (in.outputDeviceIndex >= 0 && in.outputDeviceIndex < rec->builtInCalibrationCount)
      rec->outputDeviceIndex = in.outputDeviceIndex;
    rec->brightness = BrightnessFromExposure(in.exposureSlider);
    rec->outputDeviceSpare = 0;
  } else {
    uint8_t t[3][256];
    // Worked on as a copy, because the input is const and the steps below may replace or invert
    // the tables.
    std::memcpy(t, in.tables, sizeof t);
    if (in.pixelType >= 1) {
      rec->threshold = -1;
    } else {
      // The slider counts only for black and white without a halftone; other cases carry -1.
      rec->threshold = in.halftoneCode != 0 ? int16_t(-1) : ThresholdFromSlider(in.thresholdSlider);
      // Plain black and white scans through the identity; a halftone or a
      // film scan keeps the tone curve of the computed tables.
      if (in.halftoneCode == 0 && !IsFilmSource(*rec, in.docSource))
        for (int c = 0; c < 3; ++c)
          for (int i = 0; i < 256; ++i) t[c][i] = static_cast<uint8_t>(i);
    }
    // Inversion comes after the identity replacement, so it also takes effect on plain black and
    // white scans.
    if (in.invert)
      for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) t[c][i] = static_cast<uint8_t>(255 - t[c][i]);
    // Working tables are red, green, blue; the record holds blue, green, red.
    std::memcpy(rec->toneTables[kToneBlue], t[2], 256);
    std::memcpy(rec->toneTables[kToneGreen], t[1], 256);
    std::memcpy(rec->toneTables[kToneRed], t[0], 256);
    rec->userToneTablesValid = 1;
    if (colour) {
      ComputeColourCoefficients(rec->colorMatrix, in.saturation, rec->colorCoefficients);
      rec->colorCoefficientsValid = 1;
    }
    // Levels too low for one of these options leave its field as it was.
    if (rec->commandLevel > 2) rec->textEnhancement = in.bwOption == 0 ? 1 : 0;
    if (rec->commandLevel > 3) rec->autoAreaSegmentation = in.bwOption == 1 ? 1 : 0;
  }
  rec->dropoutColor = in.dropout;
  // Only the lowest bit is kept, so option 2 is stored as 0; feeder scans get 0 in any case.
  rec->bwOption = IsFeederSource(*rec, in.docSource) ? 0 : (in.bwOption & 1);
  rec->draftMode = in.scanningMode != 0 ? 1 : 0;
  // The input counts the other way round: 0 switches descreening on.
  rec->descreening = in.descreening == 0 ? 1 : 0;
  rec->sharpness = 0;
  rec->documentSource = in.docSource;
  rec->colorMatching = in.colorMatching ? 1 : 0;
  rec->preview = 0;
  rec->prescanPass = 0;
  return true;
}

void FinishFinalRequest(const FinalRequestInput& in, ScanRecord* rec) {
  std::memset(rec->reserved5B0, 0, 8);
  // Only source 1 counts as negative film, although source 2 also uses the film adapter. Below
  // level 6 the flag is not touched.
  if (rec->commandLevel >= 6)
    rec->negativeFilm = (in.docSource == 1 && rec->optionUnit == 1) ? 1 : 0;
  if (rec->xScale == 0) rec->xScale = 100;
  if (rec->yScale == 0) rec->yScale = 100;
}

// The caller must have set the frame, resolutions and scales in the record beforehand, since the
// device size is computed from them.
bool WritePreviewRequestFields(int32_t docSource, bool fastPreview, bool colorMatching,
                               ScanRecord* rec) {
  rec->pixelType = 2;
  rec->bitsPerSample = 8;
  rec->preview = 1;
  if (rec->commandLevel >= 2) {
    // Identity tables and coefficients make the scanner deliver the preview without tone or colour
    // correction.
    for (int c = 0; c < 3; ++c)
      for (int i = 0; i < 256; ++i) rec->toneTables[c][i] = static_cast<uint8_t>(i);
    rec->userToneTablesValid = 1;
    IdentityColourCoefficients(rec->colorCoefficients);
    rec->colorCoefficientsValid = 1;
    rec->textEnhancement = 0;
    rec->autoAreaSegmentation = 0;
  }
  rec->bwOption = 0;
  rec->draftMode = fastPreview ? 1 : 0;
  rec->documentSource = docSource;
  rec->colorMatching = colorMatching ? 1 : 0;
  rec->adfAllPages = 0;
  if (rec->commandLevel >= 6)
    rec->negativeFilm = (docSource == 1 && rec->optionUnit == 1) ? 1 : 0;
  // The arguments stand in the other order than on the next line, which changes nothing because
  // the two are only multiplied.
  const int32_t ex = EffectiveResolution(rec->xScale, rec->xResolution);
  const int32_t ey = EffectiveResolution(rec->yResolution, rec->yScale);
  const DeviceFrame f =
      DeviceFrameOf(ex, ey, rec->frameLeft, rec->frameTop, rec->frameWidth, rec->frameHeight);
  rec->devicePixelWidth = f.width;
  rec->devicePixelLines = f.lines;
  // The offsets keep their earlier values on this return, while the preview flag and the other
  // fields above are already set.
  if (f.width == 0 || f.lines == 0) return false;
  rec->devicePixelX = f.x;
  rec->devicePixelY = f.y;
  return true;
}

}  // namespace qv
