/*
 * Answers the layout, palette and tone-table triplets from one capability set and one scan record
 * that the calls share. The layout frame is stored in inches: a get scales it out to the current
 * unit, and a set brings the caller's values back to hundredths of an inch, checks them against
 * the physical area and only then stores them. The caller's data pointer is cast and used only
 * after the message, the null checks and, for tone tables, the state have passed. Refusals go
 * through one helper that writes the condition code, so its pointer must be valid.
 */
#include "image_triplets.h"

#include <cstring>

#include "fix32.h"
#include "image_info.h"

namespace qv {

namespace {

TW_UINT16 Fail(const ImageTripletArgs& a, TW_UINT16 condition) {
  *a.condition = condition;
  return TWRC_FAILURE;
}

// Pixels per inch of an axis: resolution x scaling / 100, integer.
int32_t PixelsPerInch(const ImageTripletArgs& a, bool horizontal) {
  const int32_t res = CurrentResolution(a.caps, *a.record, horizontal);
  // Scaling is a whole percentage. The product is formed in 64 bits and the division drops the
  // fraction: 75 dpi at 150 % gives 112, not 112.5.
  const int32_t scale = horizontal ? a.caps.xScaling.CurrentWhole() : a.caps.yScaling.CurrentWhole();
  return static_cast<int32_t>(static_cast<int64_t>(res) * scale / 100);
}

// The factor 254 x 0.01 is 2.54 centimetres per inch, so 3.00 inches become 7.62. A unit other
// than centimetres or pixels passes through as inches.
TW_FIX32 InchesToUnit(TW_FIX32 inches, uint16_t unit, int32_t pixelsPerInch) {
  switch (unit) {
    case TWUN_CENTIMETERS: return Fix32FromFloat(Fix32ToFloat(inches) * 254.0f * 0.01f);
    case TWUN_PIXELS: return Fix32FromFloat(Fix32ToFloat(inches) * static_cast<float>(pixelsPerInch));
    default: return inches;
  }
}

TW_FRAME FrameToUnit(const ImageTripletArgs& a, const TW_FRAME& f) {
  const uint16_t unit = a.caps.units.CurrentItem16();
  // The axes may differ in resolution and scaling, so left and right use nx while top and bottom
  // use ny.
  const int32_t nx = PixelsPerInch(a, true), ny = PixelsPerInch(a, false);
  TW_FRAME out;
  out.Left = InchesToUnit(f.Left, unit, nx);
  out.Right = InchesToUnit(f.Right, unit, nx);
  out.Top = InchesToUnit(f.Top, unit, ny);
  out.Bottom = InchesToUnit(f.Bottom, unit, ny);
  return out;
}

// A value in the caller's unit to hundredths of an inch; false when the
// axis has no pixel size to divide by.
bool UnitToHundredths(TW_FIX32 v, uint16_t unit, int32_t resolutionTimesScaling, int64_t* out) {
  int64_t h = Fix32ToHundredths(v);
  switch (unit) {
    case TWUN_CENTIMETERS:
      // Adding 177 rounds up once the remainder of the division by 254 reaches 77: 2.53 and 2.54
      // cm both give 100 hundredths, 2.52 cm gives 99.
      h = (h * 100 + 177) / 254;
      break;
    case TWUN_PIXELS:
      if (resolutionTimesScaling <= 0) return false;
      // The divisor is dpi times percent, left undivided so that no fraction is lost. 150 pixels
      // at 100 dpi and 100 % give (1500000 + 5000) / 10000 = 150 hundredths.
      h = (h * 100 + resolutionTimesScaling / 2) / resolutionTimesScaling;
      break;
    default:
      break;
  }
  *out = h;
  return true;
}

// Frac counts 65536ths, hence 655.36 per hundredth: 150 becomes Whole 1 and Frac 32768. The caller
// has already limited v to the physical area, so it is not negative here.
TW_FIX32 HundredthsToInches(int64_t v) {
  TW_FIX32 f;
  f.Whole = static_cast<TW_INT16>(v / 100);
  f.Frac = static_cast<TW_UINT16>(static_cast<double>(v % 100) * 655.36);
  return f;
}

TW_UINT16 SetLayout(const ImageTripletArgs& a, const TW_IMAGELAYOUT& in) {
  const uint16_t unit = a.caps.units.CurrentItem16();
  const int32_t nx = static_cast<int32_t>(
      static_cast<int64_t>(CurrentResolution(a.caps, *a.record, true)) * a.caps.xScaling.CurrentWhole());
  const int32_t ny = static_cast<int32_t>(
      static_cast<int64_t>(CurrentResolution(a.caps, *a.record, false)) * a.caps.yScaling.CurrentWhole());
  int64_t left, top, right, bottom;
  // All four edges are converted into locals first, so a refused request leaves the stored frame
  // as it was.
  if (!UnitToHundredths(in.Frame.Left, unit, nx, &left) ||
      !UnitToHundredths(in.Frame.Right, unit, nx, &right) ||
      !UnitToHundredths(in.Frame.Top, unit, ny, &top) ||
      !UnitToHundredths(in.Frame.Bottom, unit, ny, &bottom)) {
    return Fail(a, TWCC_BADVALUE);
  }
  const int64_t width = Fix32ToHundredths(a.caps.physicalWidth.current());
  const int64_t height = Fix32ToHundredths(a.caps.physicalHeight.current());
  // The strict comparisons refuse an empty frame, while one that reaches exactly to the physical
  // edge is accepted.
  if (!(0 <= left && left < right && right <= width && 0 <= top && top < bottom && bottom <= height)) {
    return Fail(a, TWCC_BADVALUE);
  }
  a.caps.frame.Left = HundredthsToInches(left);
  a.caps.frame.Top = HundredthsToInches(top);
  a.caps.frame.Right = HundredthsToInches(right);
  a.caps.frame.Bottom = HundredthsToInches(bottom);
  a.caps.documentNumber = in.DocumentNumber;
  a.caps.pageNumber = in.PageNumber;
  a.caps.frameNumber = in.FrameNumber;
  return TWRC_SUCCESS;
}

TW_FRAME PhysicalFrame(const CapabilitySet& caps) {
  TW_FRAME f;
  f.Left = Fix32FromWhole(0);
  f.Top = Fix32FromWhole(0);
  f.Right = caps.physicalWidth.current();
  f.Bottom = caps.physicalHeight.current();
  return f;
}

}  // namespace

TW_UINT16 ImageLayoutTriplet(const ImageTripletArgs& a) {
  if (a.msg != MSG_GET && a.msg != MSG_GETDEFAULT && a.msg != MSG_SET && a.msg != MSG_RESET) {
    return Fail(a, TWCC_BADPROTOCOL);
  }
  // The conversions need the device's resolutions: nothing before the open.
  if (a.record == nullptr) return Fail(a, TWCC_SEQERROR);
  if (a.msg != MSG_RESET && a.data == nullptr) return Fail(a, TWCC_BADVALUE);
  TW_IMAGELAYOUT* layout = static_cast<TW_IMAGELAYOUT*>(a.data);
  switch (a.msg) {
    case MSG_GET:
      layout->Frame = FrameToUnit(a, a.caps.frame);
      layout->DocumentNumber = a.caps.documentNumber;
      layout->PageNumber = a.caps.pageNumber;
      layout->FrameNumber = a.caps.frameNumber;
      return TWRC_SUCCESS;
    case MSG_GETDEFAULT:
      // Only the frame is filled in; the caller's document, page and frame numbers stay untouched.
      layout->Frame = FrameToUnit(a, PhysicalFrame(a.caps));
      return TWRC_SUCCESS;
    case MSG_SET:
      return SetLayout(a, *layout);
    // The message check above leaves only MSG_RESET for this branch. It restores the frame but
    // keeps the three numbers.
    default:
      a.caps.frame = PhysicalFrame(a.caps);
      return TWRC_SUCCESS;
  }
}

TW_UINT16 Palette8Triplet(const ImageTripletArgs& a) {
  if (a.msg != MSG_GET) return Fail(a, TWCC_BADPROTOCOL);
  if (a.data == nullptr) return Fail(a, TWCC_BADVALUE);
  TW_PALETTE8* palette = static_cast<TW_PALETTE8*>(a.data);
  Palette8Writer writer(palette, a.caps);
  FillPalette(writer, a.caps);
  return TWRC_SUCCESS;
}

TW_UINT16 RgbResponseTriplet(const ImageTripletArgs& a) {
  // The state is tested before the message, so an unknown message in a wrong state reports the
  // sequence error.
  if (a.state < 400 || a.state > 600 || a.record == nullptr) return Fail(a, TWCC_SEQERROR);
  if (a.msg != MSG_GET && a.msg != MSG_GETDEFAULT && a.msg != MSG_SET && a.msg != MSG_RESET) {
    return Fail(a, TWCC_BADPROTOCOL);
  }
  // The tables can be read from state 400 to 600 but changed only in 400.
  if ((a.msg == MSG_SET || a.msg == MSG_RESET) && a.state != 400) return Fail(a, TWCC_SEQERROR);
  if (a.msg != MSG_RESET && a.data == nullptr) return Fail(a, TWCC_BADVALUE);
  TW_ELEMENT8* response = static_cast<TW_ELEMENT8*>(a.data);
  uint8_t(&tables)[3][256] = a.record->toneTables;
  for (int i = 0; i < 256; ++i) {
    const uint8_t n = static_cast<uint8_t>(i);
    switch (a.msg) {
      case MSG_GET:
        response[i] = {n, tables[kToneRed][i], tables[kToneGreen][i], tables[kToneBlue][i]};
        break;
      case MSG_GETDEFAULT:
        response[i] = {n, n, n, n};
        break;
      // Entries are taken by position; the caller's Index field is not consulted.
      case MSG_SET:
        tables[kToneRed][i] = response[i].Channel1;
        tables[kToneGreen][i] = response[i].Channel2;
        tables[kToneBlue][i] = response[i].Channel3;
        break;
      default:  // neutral tables: the identity
        tables[kToneRed][i] = tables[kToneGreen][i] = tables[kToneBlue][i] = n;
        break;
    }
  }
  return TWRC_SUCCESS;
}

}  // namespace qv
