/*
 * Converts scan sizes between field texts and integers, carrying every length as an integer count
 * of hundredths so that two decimals need no floating point. The functions keep no state between
 * calls. A parsed value has the form ApplyEditedSize and ChangeUnits take: the first works out the
 * partner field and scale after an edit, the second goes through 1/100 inch to reword all four
 * fields. ComputeRefreshTexts goes the other way, from a selection in 1/100 inch to texts. Both it
 * and ApplyEditedSize end in ImageSizeText, which needs a count of whole pixels, so their scale
 * factors must be taken out first.
 */
#include "size_fields.h"

#include <cstdio>
#include <cstring>

namespace qv {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Expects hundredths from 0 to 99; the zero padding makes 12 and 5 read "12.05", not "12.5".
std::string Decimal(int64_t whole, char separator, int64_t hundredths) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%lld%c%02lld", static_cast<long long>(whole), separator,
                static_cast<long long>(hundredths));
  return buf;
}

std::string Unsigned(uint64_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(v));
  return buf;
}

}  // namespace

bool ParseSizeText(const char* text, char separator, uint32_t* value) {
  char field[12];
  std::strncpy(field, text ? text : "", 11);
  field[11] = 0;
  *value = 0;
  const size_t n = std::strlen(field);
  if (n == 0) return true;
  // A zero separator means none: strchr would otherwise find the string's terminator and report a
  // match.
  const char* sep = separator ? std::strchr(field, separator) : nullptr;
  // Without a separator every character must be a digit, even a trailing blank fails. The largest
  // number accepted is 42949672, as 42949673 times 100 passes 32 bits.
  if (!sep) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) {
      if (!IsDigit(field[i])) return false;
      v = v * 10 + static_cast<uint64_t>(field[i] - '0');
    }
    // Eleven digits can pass 32 bits; such a size is refused, not wrapped.
    if (v * 100 > UINT32_MAX) return false;
    *value = static_cast<uint32_t>(v * 100);
    return true;
  }
  uint16_t whole = 0;  // the whole part before a separator is 16-bit
  for (const char* p = field; p < sep; ++p) {
    if (!IsDigit(*p)) return false;
    whole = static_cast<uint16_t>(whole * 10 + (*p - '0'));
  }
  uint32_t hundredths = 0;
  int digits = 0;
  // A blank ends the fraction, so "1.5 cm" gives 150. Digits after the second must still be digits
  // but are dropped: "1.257" gives 125.
  for (const char* p = sep + 1; *p && *p != ' '; ++p) {
    if (!IsDigit(*p)) return false;
    if (digits < 2) hundredths = hundredths * 10 + static_cast<uint32_t>(*p - '0');
    ++digits;
  }
  // A single digit means tenths: "1.5" has to give 150, not 105.
  if (digits == 1) hundredths *= 10;
  *value = static_cast<uint32_t>(whole) * 100 + hundredths;
  return true;
}

std::string FormatSizeValue(uint32_t value, int32_t units, char separator) {
  // Pixels are shown whole, so the hundredths are cut off, not rounded.
  if (units == kUnitPixels) return Unsigned(value / 100);
  return Decimal(value / 100, separator, value % 100);
}

std::string RefreshInchesText(int64_t x, char separator) {
  int64_t whole = x / 100, hundredths = x % 100;
  if (whole == 0 && hundredths == 0) hundredths = 1;
  return Decimal(whole, separator, hundredths);
}

std::string RefreshCmText(int64_t x, char separator) {
  // x/100 inch is x * 254 / 10000 cm: 100 gives 25400, shown as 2.54. One hundredth of an inch
  // already gives 0.02, so the minimum below changes only x = 0.
  const int64_t y = x * 254;
  int64_t whole = y / 10000, hundredths = (y % 10000) / 100;
  if (whole == 0 && hundredths <= 1) hundredths = 2;
  return Decimal(whole, separator, hundredths);
}

// divisor takes out extra digits the caller left in x. At 1200 dpi, x = 50 with divisor 100 gives
// 50 * 12 / 100 = 6 pixels.
std::string RefreshPixelsText(uint64_t x, uint32_t resolution, uint32_t divisor) {
  uint64_t px = resolution % 100 != 0 ? x * resolution / 100 : x * (resolution / 100);
  if (divisor > 1) px /= divisor;
  return Unsigned(px == 0 ? 1 : px);
}

std::string ImageSizeText(double pixels, uint32_t bitsPerPixel, char language,
                          char separator) {
  // The range tests come before the cast because converting a double that does not fit uint64_t is
  // undefined. Results under one byte count as 1.
  double b = pixels * bitsPerPixel / 8.0;
  // Held in 64 bits: a large area at a high resolution passes 4 GB.
  uint64_t bytes = b >= 1.0 ? (b < 1.8e19 ? static_cast<uint64_t>(b) : UINT64_MAX) : 1;
  bool stepped = false;
  // Above 4 MB the count is kept in KB from here on, and the unit words move up one step to match.
  // 6291456 bytes become 6144, which the middle branch shows as "6.00 MB"; exactly 4194304 is not
  // stepped and shows "4.00 MB".
  if (bytes > 4194304) {
    bytes /= 1024;
    stepped = true;
  }
  const bool french = language == 'F';
  const char* big = stepped ? (french ? "Go" : "GB") : (french ? "Mo" : "MB");
  const char* mid = stepped ? (french ? "Mo" : "MB") : (french ? "Ko" : "KB");
  char buf[64];
  if (bytes >= 1048576) {
    std::snprintf(buf, sizeof buf, "%llu%c%02llu %s",
                  static_cast<unsigned long long>(bytes / 1048576), separator,
                  static_cast<unsigned long long>(bytes % 1048576 * 100 / 1048576), big);
  } else if (bytes >= 1024) {
    std::snprintf(buf, sizeof buf, "%llu%c%02llu %s",
                  static_cast<unsigned long long>(bytes / 1024), separator,
                  static_cast<unsigned long long>(bytes % 1024 * 100 / 1024), mid);
  } else {
    const char* word = stepped ? (french ? "Ko" : "KB")
                               : french ? "Octets" : language == 'G' ? "Byte"
                                                   : language == 'I' ? "byte" : "Bytes";
    std::snprintf(buf, sizeof buf, "%llu %s", static_cast<unsigned long long>(bytes), word);
  }
  return buf;
}

SizeRefreshTexts ComputeRefreshTexts(const SizeRefreshInput& in) {
  SizeRefreshTexts out;
  const uint64_t u = in.sourceWidth, v = in.sourceHeight, mag = in.magnification;
  uint64_t tw = u * mag / 100, th = v * mag / 100;
  out.targetWidth = static_cast<uint32_t>(tw);
  out.targetHeight = static_cast<uint32_t>(th);
  const uint32_t r = in.resolution;
  // A small selection at a high resolution would show 0 pixels: keep two
  // more digits and divide them off at the end.
  const bool fine =
      !in.afterPreview && r > 999 && in.units == kUnitPixels && (tw == 0 || th == 0);
  // Both sides are scaled even when only one was 0, since the image size below takes out a factor
  // of 100 for each. With source 5 and magnification 10, tw is 50 instead of 0. The out fields
  // keep the unscaled values.
  if (fine) {
    tw = u * mag;
    th = v * mag;
  }
  // Only targets carry the extra digits, so sources always use divisor 1. The fine case implies
  // pixels, so the cm and inch texts never see a scaled value.
  auto text = [&](uint64_t x, bool target) {
    if (in.afterPreview) {
      if (in.units == kUnitPixels) return Unsigned(x * r / 100);
      if (x == 0) return Decimal(0, in.separator, 1);
      if (in.units == kUnitCm) {
        const uint64_t y = x * 254;
        return Decimal(static_cast<int64_t>(y / 10000), in.separator,
                       static_cast<int64_t>(y % 10000 / 100));
      }
      return Decimal(static_cast<int64_t>(x / 100), in.separator, static_cast<int64_t>(x % 100));
    }
    switch (in.units) {
      case kUnitPixels: return RefreshPixelsText(x, r, fine && target ? 100 : 1);
      case kUnitCm: return RefreshCmText(static_cast<int64_t>(x), in.separator);
      default: return RefreshInchesText(static_cast<int64_t>(x), in.separator);
    }
  };
  out.targetWidthText = text(tw, true);
  out.sourceWidthText = text(u, false);
  out.targetHeightText = text(th, true);
  out.sourceHeightText = text(v, false);
  double pixels = (static_cast<double>(r) * static_cast<double>(th) / 100.0) *
                  (static_cast<double>(r) * static_cast<double>(tw) / 100.0);
  if (fine) pixels *= 0.0001;
  out.imageSizeText = ImageSizeText(pixels, in.bitsPerPixel, in.language, in.separator);
  return out;
}

// A target length is first divided by the scale to get back to the source. Pixel and cm values are
// then rounded up, so a nonzero length does not vanish: 1 in cm gives 353 / 254 = 1, while 0 stays
// 0.
uint32_t FieldPxForUnits(int fieldId, uint32_t previewPx, uint32_t magnification,
                         uint32_t resolution, int32_t units) {
  uint64_t p = previewPx;
  if (fieldId == kTargetWidthId || fieldId == kTargetHeightId)
    p = p * 100 / (magnification ? magnification : 1);
  switch (units) {
    case kUnitPixels: {
      const uint64_t r = resolution ? resolution : 1;
      return static_cast<uint32_t>((r + p - 1) / r);
    }
    case kUnitCm: return static_cast<uint32_t>((p * 100 + 253) / 254);
    default: return static_cast<uint32_t>(p);
  }
}

// Rounds up to undo the cut made when a cm text is formatted: 40 is shown as 1.01 cm, and 101
// gives (10100 + 253) / 254 = 40 again. Rounding down would lose a hundredth on such a trip.
uint32_t ToHundredthsInch(uint32_t value, int32_t units, uint32_t resolution) {
  const uint64_t x = value;
  switch (units) {
    case kUnitPixels: {
      const uint64_t r = resolution ? resolution : 1;
      return static_cast<uint32_t>((x + r - 1) / r);
    }
    case kUnitCm: return static_cast<uint32_t>((x * 100 + 253) / 254);
    default: return value;
  }
}

std::string ChangedUnitsText(uint32_t x, int32_t units, uint32_t resolution, char separator) {
  switch (units) {
    case kUnitPixels: {
      const uint64_t px = resolution > 100 && x > 10000
                              ? static_cast<uint64_t>(x) * (resolution / 100)
                              : static_cast<uint64_t>(x) * resolution / 100;
      // A size that comes to less than one pixel is shown as 1.
      return Unsigned(px == 0 ? 1 : px);
    }
    case kUnitCm: return RefreshCmText(x, separator);
    default: return RefreshInchesText(x, separator);
  }
}

}  // namespace qv

namespace qv {

EditedSizeResult ApplyEditedSize(const EditedSizeInput& in) {
  EditedSizeResult out;
  uint64_t mag = in.magnification ? in.magnification : 1;
  uint64_t tw = in.targetWidth, th = in.targetHeight;
  const uint64_t v = in.value;
  auto atLeast1 = [](uint64_t x) { return x ? x : 1; };
  if (in.sizeLock) {
    // Locked, the target size stays and the scale gives way. With targets 400 x 600, typing source
    // width 200 makes the scale 200 and the source height 600 * 100 / 200 = 300. A locked target
    // edit writes no partner and keeps the scale.
    if (in.fieldId == kSourceWidthId || in.fieldId == kSourceHeightId) {
      const bool width = in.fieldId == kSourceWidthId;
      mag = atLeast1(atLeast1(width ? tw : th) * 100 / atLeast1(v));
      out.writtenId = width ? kSourceHeightId : kSourceWidthId;
      out.writtenValue = static_cast<uint32_t>(atLeast1((width ? th : tw) * 100 / mag));
    }
  } else {
    // Unlocked, the scale stays and the other field of the same axis follows: at 200, target width
    // 400 writes source width 200.
    switch (in.fieldId) {
      case kTargetWidthId:
      case kTargetHeightId:
        out.writtenId = in.fieldId == kTargetWidthId ? kSourceWidthId : kSourceHeightId;
        out.writtenValue = static_cast<uint32_t>(atLeast1(v * 100 / mag));
        break;
      case kSourceWidthId:
      case kSourceHeightId:
        out.writtenId = in.fieldId == kSourceWidthId ? kTargetWidthId : kTargetHeightId;
        out.writtenValue = static_cast<uint32_t>(atLeast1(v * mag / 100));
        if (out.writtenId == kTargetWidthId) tw = out.writtenValue;
        else th = out.writtenValue;
        break;
      default: break;
    }
  }
  // tw and th held the values from before the edit; the typed one must replace them before the
  // output size is worked out.
  if (in.fieldId == kTargetWidthId) tw = v;
  if (in.fieldId == kTargetHeightId) th = v;
  out.magnification = static_cast<uint32_t>(mag);
  if (out.writtenId) out.writtenText = FormatSizeValue(out.writtenValue, in.units, in.separator);
  // The targets in hundredths of output pixels.
  const uint64_t r = in.resolution;
  // Inches need no division: 150 (1.50 inch) at 300 dpi is 45000, or 450 pixels. Pixel fields
  // already hold hundredths.
  auto toPx = [&](uint64_t x) {
    switch (in.units) {
      case kUnitPixels: return x;
      case kUnitCm: return x * r * 100 / 254;
      default: return x * r;
    }
  };
  const uint64_t twPx = toPx(tw), thPx = toPx(th);
  out.forcedOutputWidth = static_cast<int32_t>(twPx / 100);
  out.forcedOutputLines = static_cast<int32_t>(thPx / 100);
  // Each factor carries 100 too much, hence 0.0001 for the product.
  out.imageSizeText = ImageSizeText(static_cast<double>(twPx) * static_cast<double>(thPx) * 0.0001,
                                    in.bitsPerPixel, in.language, in.separator);
  return out;
}

bool ChangeUnits(uint32_t tw, uint32_t th, int32_t oldUnits, int32_t newUnits,
                 uint32_t magnification, uint32_t resolution, char separator,
                 UnitsChangeTexts* out) {
  // Returns before out is touched, so the caller's texts stay as they were.
  if (oldUnits == newUnits) return false;
  const uint64_t mag = magnification ? magnification : 1;
  const uint32_t w = ToHundredthsInch(tw, oldUnits, resolution);
  const uint32_t h = ToHundredthsInch(th, oldUnits, resolution);
  // Sources are derived from the converted targets, not from their own fields: a target of 2.54 cm
  // is 100, and at scale 200 the source is 50, shown as 0.50 inch.
  const uint32_t sw = static_cast<uint32_t>(w * 100ull / mag);
  const uint32_t sh = static_cast<uint32_t>(h * 100ull / mag);
  out->targetWidth = ChangedUnitsText(w, newUnits, resolution, separator);
  out->targetHeight = ChangedUnitsText(h, newUnits, resolution, separator);
  out->sourceWidth = ChangedUnitsText(sw, newUnits, resolution, separator);
  out->sourceHeight = ChangedUnitsText(sh, newUnits, resolution, separator);
  return true;
}

}  // namespace qv
