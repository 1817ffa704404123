/*
 * Serves one capability request of the application: it finds the member for cap->Cap, runs the
 * step that belongs to the message, and answers with a container or a condition code. Public entry
 * points go through Negotiate, which checks the context before a short-lived Negotiation is built
 * over it. Gets either let the member build its container or compute one here from the scan
 * record, the device and the current units. A set runs in a fixed order, CheckValue, the member's
 * Set, then AfterSet, and the last of these carries the new value into the scan record and related
 * capabilities.
 */
#include "capability_negotiation.h"

#include <cstring>

#include "container_bytes.h"
#include "fix32.h"

namespace qv {
namespace {

enum : int { kStatusOutOfPaper = 13, kStatusQueryFailed = 7 };
enum : int { kOptionFeeder = 0, kOptionFilmAdapter = 1 };

// Hundredths as a TW_FIX32 with Frac = remainder x 655.36, truncated or
// rounded; saturated to what a 16-bit Whole can hold.
TW_FIX32 HundredthsToFix32(int64_t v, bool rounded) {
  // The limits are the hundredths of 32767.99 and -32768.00, so the cast of whole to 16 bits below
  // cannot wrap.
  if (v > 3276799) v = 3276799;
  if (v < -3276800) v = -3276800;
  int64_t whole = v / 100, rest = v % 100;
  // Frac is unsigned and adds upwards, so a negative remainder borrows from the whole part: -150
  // splits into -1 and -50, becomes -2 and 50, and reads back as -2 + 0.5.
  if (rest < 0) {
    whole -= 1;
    rest += 100;
  }
  TW_FIX32 f;
  f.Whole = static_cast<TW_INT16>(whole);
  // Adding 50 before the division rounds to nearest: for 5 hundredths 327680 / 100 gives 3276, and
  // with the 50 it gives 3277. Even 99 hundredths stay below 65536.
  f.Frac = static_cast<TW_UINT16>((rest * 65536 + (rounded ? 50 : 0)) / 100);
  return f;
}

// A set value in hundredths (gamma) or percent (scaling).
int32_t Fix32ToStoredHundredths(TW_FIX32 f) {
  // The 0.5 undoes the truncated Frac: 2.2 arrives as {2, 13107}, whose fraction comes to 19.9997
  // hundredths, and is stored as 220 rather than 219.
  return static_cast<int32_t>(f.Whole) * 100 +
         static_cast<int32_t>(f.Frac * 100.0 / 65536.0 + 0.5);
}

bool IsReadOnly(TW_UINT16 capId, const ScanRecord& rec) {
  switch (capId) {
    case CAP_FEEDERLOADED:
    case CAP_SUPPORTEDCAPS:
    case CAP_UICONTROLLABLE:
    case CAP_DEVICEONLINE:
    case ICAP_PHYSICALWIDTH:
    case ICAP_PHYSICALHEIGHT:
    case QVCAP_CUSTOM8001:
    case QVCAP_FILMADAPTER:
    case QVCAP_DESCREENLIMIT:
    case QVCAP_SCANNERNAME:
      return true;
    case ICAP_LIGHTPATH:
      // The light path can be changed only while the record names the film adapter as option unit;
      // otherwise a set is refused and a reset does nothing.
      return rec.optionUnit != kOptionFilmAdapter;
    default:
      return false;
  }
}

class Negotiation {
 public:
  // References are taken from the context's pointers here, so caps, record and memory must not be
  // null; the device may be, and each use of dev_ tests it.
  Negotiation(NegotiationContext& ctx, TW_CAPABILITY* cap, TW_UINT16* cc)
      : caps_(*ctx.caps), rec_(*ctx.record), mem_(*ctx.memory), dev_(ctx.device),
        cap_(cap), cc_(cc) {}

  using Step = TW_UINT16 (Negotiation::*)();
  static Step StepFor(TW_UINT16 msg);
  // Finds the member of the capability and runs one step on it.
  TW_UINT16 Run(Step step);

  TW_UINT16 GetSpecial();
  TW_UINT16 GetCurrent() { return GetOne(true); }
  TW_UINT16 GetDefault() { return GetOne(false); }
  TW_UINT16 Reset();
  TW_UINT16 SetChecked();
  TW_UINT16 Frames();

 private:
  TW_UINT16 Fail(TW_UINT16 code) {
    *cc_ = code;
    return TWRC_FAILURE;
  }
  // Turns a failed get of a member into the low-memory code, the one cause CapMember allows for
  // it.
  TW_UINT16 MemberResult(TW_UINT16 rc) { return rc == TWRC_SUCCESS ? rc : Fail(TWCC_LOWMEMORY); }

  TW_UINT16 GetOne(bool current);
  TW_UINT16 CheckValue();
  TW_UINT16 AfterSet();

  TW_UINT16 AnswerOneValue(TW_UINT16 itemType, uint32_t item);
  TW_UINT16 AnswerRange(TW_FIX32 lo, TW_FIX32 hi, TW_FIX32 step, TW_FIX32 def, TW_FIX32 cur);
  TW_UINT16 AnswerFrame();
  TW_UINT16 AnswerScannerName();
  TW_UINT16 AnswerLength(const CapFix32& member, bool horizontal);
  TW_UINT16 AnswerStored(const CapFix32& member, bool current, bool rounded);

  // The resolution in use: below command level 3 the current item of the
  // list (the list is what is negotiated there) unless the user interface
  // made the request, else the single value.
  int32_t Resolution(bool horizontal) const;
  int32_t Scaling(bool horizontal) const {
    return horizontal ? caps_.xScaling.CurrentWhole() : caps_.yScaling.CurrentWhole();
  }
  int64_t ToUnits(int32_t inchHundredths, bool horizontal) const;
  bool FromUnits(int32_t h, bool horizontal, int64_t* inchHundredths) const;
  void SelectSource(bool option);
  // For CAP_FEEDERENABLED and ICAP_LIGHTPATH: whether the member selects
  // the option unit; false for every other capability.
  bool SourceSelected() const;
  bool ReadOneValue(TW_UINT16 itemType, uint32_t* item);

  CapabilitySet& caps_;
  ScanRecord& rec_;
  GlobalMemory& mem_;
  CapabilityDevice* dev_;
  TW_CAPABILITY* cap_;
  TW_UINT16* cc_;
  CapMember* member_ = nullptr;
};

int32_t Negotiation::Resolution(bool horizontal) const {
  return RequestResolution(caps_, rec_.commandLevel, horizontal);
}

int64_t Negotiation::ToUnits(int32_t inchHundredths, bool horizontal) const {
  int64_t v = inchHundredths;
  switch (caps_.units.CurrentItem16()) {
    case TWUN_CENTIMETERS:
      // Hundredths of an inch become hundredths of a centimetre: 850 gives 2159, or 21.59 cm.
      return v * 254 / 100;
    case TWUN_PIXELS:
      // Scaling is in percent, so the division by 100 removes it and the result is in hundredths
      // of a pixel: 850 at 100 percent and 300 dpi gives 255000, or 2550 pixels.
      return v * Scaling(horizontal) * Resolution(horizontal) / 100;
    default:
      return v;
  }
}

bool Negotiation::FromUnits(int32_t h, bool horizontal, int64_t* v) const {
  switch (caps_.units.CurrentItem16()) {
    // ToUnits truncates, and the 177 makes up for it: 851 goes out as 2161 and returns as 216277 /
    // 254 = 851, where 216100 / 254 would give 850.
    case TWUN_CENTIMETERS:
      *v = (static_cast<int64_t>(h) * 100 + 177) / 254;
      return true;
    case TWUN_PIXELS: {
      // The inverse of the pixel case in ToUnits, rounded by adding half the divisor: 255000 with
      // sr = 30000 gives 25515000 / 30000 = 850.
      const int64_t sr = static_cast<int64_t>(Scaling(horizontal)) * Resolution(horizontal);
      if (sr <= 0) return false;  // nothing to divide by
      *v = (sr / 2 + static_cast<int64_t>(h) * 100) / sr;
      return true;
    }
    default:
      *v = h;
      return true;
  }
}

TW_UINT16 Negotiation::AnswerOneValue(TW_UINT16 itemType, uint32_t item) {
  NewContainer c(mem_, kOneValueSize);
  if (c.bytes() == nullptr) return Fail(TWCC_LOWMEMORY);
  PutU16(c.bytes(), itemType);
  PutU32(c.bytes() + kOneValueItem, item);
  c.Publish(cap_, TWON_ONEVALUE);
  return TWRC_SUCCESS;
}

TW_UINT16 Negotiation::AnswerRange(TW_FIX32 lo, TW_FIX32 hi, TW_FIX32 step, TW_FIX32 def,
                                   TW_FIX32 cur) {
  NewContainer c(mem_, kRangeSize);
  if (c.bytes() == nullptr) return Fail(TWCC_LOWMEMORY);
  uint8_t* p = c.bytes();
  PutU16(p, TWTY_FIX32);
  PutU32(p + kRangeMin, Fix32ToItem(lo));
  PutU32(p + kRangeMax, Fix32ToItem(hi));
  PutU32(p + kRangeStep, Fix32ToItem(step));
  PutU32(p + kRangeDefault, Fix32ToItem(def));
  PutU32(p + kRangeCurrent, Fix32ToItem(cur));
  c.Publish(cap_, TWON_RANGE);
  return TWRC_SUCCESS;
}

TW_UINT16 Negotiation::AnswerFrame() {
  NewContainer c(mem_, kOneValueItem + 16);
  if (c.bytes() == nullptr) return Fail(TWCC_LOWMEMORY);
  const TW_FIX32 edges[4] = {caps_.frame.Left, caps_.frame.Top, caps_.frame.Right,
                             caps_.frame.Bottom};
  // Left and right use the horizontal scaling and resolution, top and bottom the vertical ones,
  // which matters when the units are pixels.
  const bool horizontal[4] = {true, false, true, false};
  PutU16(c.bytes(), TWTY_FRAME);
  for (int i = 0; i < 4; ++i) {
    int64_t v = ToUnits(Fix32ToHundredths(edges[i]), horizontal[i]);
    PutU32(c.bytes() + kOneValueItem + 4 * i, Fix32ToItem(HundredthsToFix32(v, false)));
  }
  c.Publish(cap_, TWON_ONEVALUE);
  return TWRC_SUCCESS;
}

TW_UINT16 Negotiation::AnswerLength(const CapFix32& member, bool horizontal) {
  int64_t v = ToUnits(Fix32ToHundredths(member.current()), horizontal);
  return AnswerOneValue(TWTY_FIX32, Fix32ToItem(HundredthsToFix32(v, false)));
}

TW_UINT16 Negotiation::AnswerScannerName() {
  // All 34 bytes are copied into the container, so the zero fill defines the bytes after the name;
  // without a device the answer is an empty string.
  char name[34] = {};
  if (dev_) dev_->GetScannerName(name);  // writes 17 bytes
  name[33] = '\0';
  NewContainer c(mem_, kOneValueItem + 34);
  if (c.bytes() == nullptr) return Fail(TWCC_LOWMEMORY);
  PutU16(c.bytes(), TWTY_STR32);
  std::memcpy(c.bytes() + kOneValueItem, name, sizeof name);
  c.Publish(cap_, TWON_ONEVALUE);
  return TWRC_SUCCESS;
}

TW_UINT16 Negotiation::GetSpecial() {
  switch (cap_->Cap) {
    case CAP_FEEDERENABLED:
      if (rec_.optionUnit != kOptionFeeder) return Fail(TWCC_BADCAP);
      break;
    case CAP_FEEDERLOADED:
      if (caps_.feederEnabled.IsTrue()) {
        if (dev_) {
          // The option is switched according to the selected document source before its status is
          // asked for; out of paper is the status that clears the flag.
          dev_->EnableOption(rec_.documentSource);
          caps_.feederLoaded.SetCurrent16(dev_->GetOptionStatus(0) != kStatusOutOfPaper);
        }
      } else {
        caps_.feederLoaded.SetCurrent16(0);
      }
      break;
    case CAP_DEVICEONLINE:
      if (dev_) {
        caps_.deviceOnline.SetCurrent16(dev_->GetOptionStatus(rec_.optionUnit) !=
                                        kStatusQueryFailed);
      }
      break;
    case ICAP_BRIGHTNESS:
    case ICAP_CONTRAST: {
      const CapFix32& m = cap_->Cap == ICAP_BRIGHTNESS ? caps_.brightness : caps_.contrast;
      return AnswerRange(Fix32FromWhole(-1000), Fix32FromWhole(1000), Fix32FromWhole(1),
                         Fix32FromWhole(0), Fix32FromWhole(m.CurrentWhole()));
    }
    case ICAP_GAMMA:
      // In TW_FIX32 terms the range is 0.5 to 3.0 in steps of about 0.1 with default 2.2. The
      // current value is held in hundredths, 220 for 2.2, and has to be converted.
      return AnswerRange({0, 0x8000}, {3, 0}, {0, 6553}, {2, 13107},
                         HundredthsToFix32(caps_.gamma.CurrentWhole(), false));
    case ICAP_XSCALING:
    case ICAP_YSCALING:
      // The bounds match those of CheckValue: 0.5 to 2.0, which is 50 to 200 percent, with a step
      // of about 0.01.
      return AnswerRange({0, 0x8000}, {2, 0}, {0, 655}, {1, 0},
                         HundredthsToFix32(Scaling(cap_->Cap == ICAP_XSCALING), true));
    case ICAP_THRESHOLD:
      return AnswerRange(Fix32FromWhole(0), Fix32FromWhole(255), Fix32FromWhole(1),
                         Fix32FromWhole(128), Fix32FromWhole(caps_.threshold.CurrentWhole()));
    case ICAP_XRESOLUTION:
    case ICAP_YRESOLUTION: {
      int32_t lo, hi;
      // The answer shows the device's own limits, while CheckValue halves the lower and doubles
      // the upper one to allow for scaling.
      if (!DeviceResolutionRange(rec_, &lo, &hi)) return Fail(TWCC_OPERATIONERROR);
      return AnswerRange(Fix32FromWhole(lo), Fix32FromWhole(hi), Fix32FromWhole(1),
                         Fix32FromWhole(300),
                         Fix32FromWhole(Resolution(cap_->Cap == ICAP_XRESOLUTION)));
    }
    case ICAP_PHYSICALWIDTH:
      return AnswerLength(caps_.physicalWidth, true);
    case ICAP_PHYSICALHEIGHT:
      return AnswerLength(caps_.physicalHeight, false);
    case ICAP_FRAMES:
      return AnswerFrame();
    case QVCAP_FILMADAPTER:
      caps_.filmAdapter.SetCurrent16(rec_.optionUnit == kOptionFilmAdapter);
      break;
    case QVCAP_SCANNERNAME:
      return AnswerScannerName();
    default:
      break;
  }
  // ICAP_FRAMES has returned by now; its member_ is null and must not get this far.
  return MemberResult(member_->Get(mem_, cap_));
}

// MSG_GETCURRENT and MSG_GETDEFAULT.
TW_UINT16 Negotiation::GetOne(bool current) {
  switch (cap_->Cap) {
    case CAP_FEEDERLOADED:  // probed for the current value
      if (!current) break;
      return GetSpecial();
    case ICAP_FRAMES:  // the current frame, also as the default
    case ICAP_PHYSICALWIDTH:
    case ICAP_PHYSICALHEIGHT:
    case QVCAP_SCANNERNAME:
      return GetSpecial();
    case ICAP_GAMMA:
      return AnswerStored(caps_.gamma, current, false);
    case ICAP_XSCALING:
      return AnswerStored(caps_.xScaling, current, true);
    case ICAP_YSCALING:
      return AnswerStored(caps_.yScaling, current, true);
    default:
      break;
  }
  return MemberResult(current ? member_->GetCurrent(mem_, cap_) : member_->GetDefault(mem_, cap_));
}

// Gamma and scalings are stored in hundredths: answer the value itself.
TW_UINT16 Negotiation::AnswerStored(const CapFix32& member, bool current, bool rounded) {
  const int32_t v = current ? member.CurrentWhole() : member.DefaultWhole();
  return AnswerOneValue(TWTY_FIX32, Fix32ToItem(HundredthsToFix32(v, rounded)));
}

TW_UINT16 Negotiation::Reset() {
  switch (cap_->Cap) {
    // Has to return before the calls on member_, which is null for frames.
    case ICAP_FRAMES:
      return TWRC_SUCCESS;
    case ICAP_XRESOLUTION:
    case ICAP_YRESOLUTION:
    case ICAP_XSCALING:
    case ICAP_YSCALING:
      // Descreening was accepted for the present resolution and scaling, so these stay locked
      // until it is off.
      if (caps_.descreening.IsTrue()) return Fail(TWCC_BADCAP);
      break;
    default:
      break;
  }
  // What the device reports or fixes has no other value to return to.
  if (IsReadOnly(cap_->Cap, rec_)) return TWRC_SUCCESS;
  // Returning to the flatbed (or to the document feeder) selects that
  // source's area in the record, as a set does.
  const bool wasOption = SourceSelected();
  member_->Reset();
  // The comparison avoids SelectSource when the source stays the same, since that call would
  // replace the negotiated frame with the whole area.
  if (SourceSelected() != wasOption) SelectSource(!wasOption);
  return TWRC_SUCCESS;
}

bool Negotiation::ReadOneValue(TW_UINT16 itemType, uint32_t* item) {
  if (cap_->ConType != TWON_ONEVALUE) return false;
  AppContainer c(mem_, cap_);
  if (!c.Has(kOneValueSize) || c.ItemType() != itemType) return false;
  *item = GetU32(c.bytes() + kOneValueItem);
  return true;
}

TW_UINT16 Negotiation::CheckValue() {
  uint32_t item = 0;
  auto fix32Within = [&](float lo, float hi) {
    if (!ReadOneValue(TWTY_FIX32, &item)) return false;
    float v = Fix32ToFloat(Fix32FromItem(item));
    return v >= lo && v <= hi;
  };
  bool ok = true;
  switch (cap_->Cap) {
    case CAP_XFERCOUNT: {
      // A 16-bit item lives in the low half of Item, whatever the high half.
      ok = ReadOneValue(TWTY_INT16, &item);
      const int16_t n = static_cast<int16_t>(item & 0xFFFFu);
      ok = ok && (n == -1 || (n >= 1 && n <= 16384));
      break;
    }
    case CAP_FEEDERENABLED: {
      AppContainer c(mem_, cap_);
      if (!c.Has(kOneValueSize)) return Fail(TWCC_BADVALUE);
      // Turning the feeder off passes with every option unit; turning it on needs the feeder to be
      // that unit.
      ok = !(GetU32(c.bytes() + kOneValueItem) != 0 && rec_.optionUnit != kOptionFeeder);
      break;
    }
    case ICAP_BRIGHTNESS:
    case ICAP_CONTRAST:
      ok = fix32Within(-1000.0f, 1000.0f);
      break;
    case ICAP_GAMMA:
      ok = fix32Within(0.5f, 3.0f);
      break;
    case ICAP_MAXFRAMES:
      ok = ReadOneValue(TWTY_UINT16, &item) && (item & 0xFFFFu) == 1;
      break;
    case ICAP_IMAGEFILEFORMAT:  // only BMP files are written
      ok = ReadOneValue(TWTY_UINT16, &item) && (item & 0xFFFFu) == TWFF_BMP;
      break;
    case ICAP_XRESOLUTION:
    case ICAP_YRESOLUTION: {
      if (caps_.descreening.IsTrue()) return Fail(TWCC_BADCAP);
      // 50 to 9600 dpi, as far as the device reaches with a scaling of
      // 50 to 200 percent: the scan makes up a resolution beyond its own
      // by scaling, and one beyond that would give fewer pixels than the
      // image information promises.
      float lo = 50.0f, hi = 9600.0f;
      int32_t devLo, devHi;
      if (!DeviceResolutionRange(rec_, &devLo, &devHi)) return Fail(TWCC_BADVALUE);
      // A device range of 200 to 1200 dpi gives 100 to 2400; one of 75 to 6000 would give 37.5 to
      // 12000 and is held to 50 to 9600.
      if (devLo / 2.0f > lo) lo = devLo / 2.0f;
      if (devHi * 2.0f < hi) hi = devHi * 2.0f;
      ok = fix32Within(lo, hi);
      break;
    }
    case ICAP_XSCALING:
    case ICAP_YSCALING:
      if (caps_.descreening.IsTrue()) return Fail(TWCC_BADCAP);
      ok = fix32Within(0.5f, 2.0f);
      break;
    case ICAP_THRESHOLD:
      ok = fix32Within(0.0f, 255.0f);
      break;
    // The rest is left to the member's Set; a list, for one, refuses a single value it does not
    // offer.
    default:
      break;
  }
  if (!ok) return Fail(TWCC_BADVALUE);
  return TWRC_SUCCESS;
}

// Takes a frame in the current units. The edges go to a local array first and are stored together
// after the last test, so a refused frame leaves the old one intact.
TW_UINT16 Negotiation::Frames() {
  if (cap_->ConType != TWON_ONEVALUE) return Fail(TWCC_BADVALUE);
  TW_FIX32 edges[4];
  {
    AppContainer c(mem_, cap_);
    if (!c.Has(kOneValueItem + 16) || c.ItemType() != TWTY_FRAME) return Fail(TWCC_BADVALUE);
    const bool horizontal[4] = {true, false, true, false};
    for (int i = 0; i < 4; ++i) {
      int32_t h = Fix32ToHundredths(Fix32FromItem(GetU32(c.bytes() + kOneValueItem + 4 * i)));
      int64_t v;
      if (!FromUnits(h, horizontal[i], &v)) return Fail(TWCC_BADVALUE);
      edges[i] = HundredthsToFix32(v, false);
    }
  }
  const float left = Fix32ToFloat(edges[0]), top = Fix32ToFloat(edges[1]);
  const float right = Fix32ToFloat(edges[2]), bottom = Fix32ToFloat(edges[3]);
  const float width = Fix32ToHundredths(caps_.physicalWidth.current()) * 0.01f;
  const float height = Fix32ToHundredths(caps_.physicalHeight.current()) * 0.01f;
  // Strict comparisons refuse an empty frame, while one that fills the whole area passes.
  // Truncated edges help there: 827 hundredths become 8.26999, just under a width of 8.27.
  if (!(left >= 0 && left < right && right <= width && top >= 0 && top < bottom &&
        bottom <= height)) {
    return Fail(TWCC_BADVALUE);
  }
  caps_.frame.Left = edges[0];
  caps_.frame.Top = edges[1];
  caps_.frame.Right = edges[2];
  caps_.frame.Bottom = edges[3];
  return TWRC_SUCCESS;
}

void Negotiation::SelectSource(bool option) {
  rec_.feederMode = option ? 1 : 0;
  rec_.documentSource = option ? 1 : 0;
  rec_.frameWidth = option ? rec_.optionMaxWidth : rec_.flatbedMaxWidth;
  rec_.frameHeight = option ? rec_.optionMaxHeight : rec_.flatbedMaxHeight;
  caps_.SetPhysicalSize(rec_.frameWidth, rec_.frameHeight);  // also the whole-area frame
}

bool Negotiation::SourceSelected() const {
  if (cap_->Cap == CAP_FEEDERENABLED) return caps_.feederEnabled.IsTrue();
  // Tests the item, not its index; an empty list reads as 0 and so counts as the flatbed.
  if (cap_->Cap == ICAP_LIGHTPATH) return caps_.lightPath.CurrentItem16() != 0;
  return false;
}

TW_UINT16 Negotiation::AfterSet() {
  switch (cap_->Cap) {
    case CAP_FEEDERENABLED:
    case ICAP_LIGHTPATH:
      SelectSource(SourceSelected());
      break;
    case CAP_CLEARPAGE:
      // Works as a command rather than a setting: the page is ejected and the flag drops back to
      // false, so the next get does not show it set.
      if (caps_.clearPage.IsTrue()) {
        if (dev_) dev_->Eject();
        caps_.clearPage.SetCurrent16(0);
      }
      break;
    case ICAP_GAMMA:
      // The member has just received the real value, such as 2.2, and is rewritten as 220, the
      // form the gets expect. This may run only once per set, or the value would grow a
      // hundredfold again.
      caps_.gamma.SetCurrentWhole(Fix32ToStoredHundredths(caps_.gamma.current()));
      break;
    case ICAP_XSCALING:
      caps_.xScaling.SetCurrentWhole(Fix32ToStoredHundredths(caps_.xScaling.current()));
      break;
    case ICAP_YSCALING:
      caps_.yScaling.SetCurrentWhole(Fix32ToStoredHundredths(caps_.yScaling.current()));
      break;
    case QVCAP_DESCREENING:
      if (caps_.descreening.IsTrue()) {
        // Dpi times percent, so the limit is scaled by 100 too. With a limit of 300, 300 dpi at
        // 100 percent gives 30000 and passes; at 150 percent 45000 is refused. Once x equals y,
        // testing x covers both axes.
        const float x = static_cast<float>(Resolution(true)) * static_cast<float>(Scaling(true));
        const float y =
            static_cast<float>(Resolution(false)) * static_cast<float>(Scaling(false));
        const float limit = 100.0f * static_cast<float>(caps_.descreenLimit.CurrentWhole());
        if (x != y || x > limit) {
          // The member's Set has already switched it on, so the refusal has to take that back.
          caps_.descreening.SetCurrent16(0);
          return Fail(QVCC_DESCREENRESOLUTION);
        }
      }
      break;
    default:
      break;
  }
  return TWRC_SUCCESS;
}

TW_UINT16 Negotiation::SetChecked() {
  if (IsReadOnly(cap_->Cap, rec_)) return Fail(TWCC_BADCAP);
  // Frames have no member, so they branch off before CheckValue and Set.
  if (cap_->Cap == ICAP_FRAMES) return Frames();
  // CheckValue has already stored its condition code; calling Fail here would overwrite a
  // TWCC_BADCAP.
  if (CheckValue() != TWRC_SUCCESS) return TWRC_FAILURE;
  if (member_->Set(mem_, cap_) != TWRC_SUCCESS) return Fail(TWCC_BADVALUE);
  return AfterSet();
}

Negotiation::Step Negotiation::StepFor(TW_UINT16 msg) {
  switch (msg) {
    case MSG_GET: return &Negotiation::GetSpecial;
    case MSG_GETCURRENT: return &Negotiation::GetCurrent;
    case MSG_GETDEFAULT: return &Negotiation::GetDefault;
    case MSG_SET: return &Negotiation::SetChecked;
    case MSG_RESET: return &Negotiation::Reset;
    default: return nullptr;  // MSG_GETFIRST, MSG_GETNEXT, MSG_QUERYSUPPORT...
  }
}

TW_UINT16 Negotiation::Run(Step step) {
  FoundCap found = caps_.Find(cap_->Cap, rec_.commandLevel);
  if (!found.found()) return Fail(TWCC_BADCAP);
  member_ = found.member;  // null for ICAP_FRAMES, which never reaches a member
  // Tested after the lookup, so an unknown capability gives TWCC_BADCAP even with an unhandled
  // message.
  if (step == nullptr) return Fail(TWCC_BADPROTOCOL);
  return (this->*step)();
}

TW_UINT16 Negotiate(NegotiationContext& ctx, TW_CAPABILITY* cap, TW_UINT16* conditionCode,
                    Negotiation::Step step) {
  TW_UINT16 ignored = 0;
  // Gives Fail a valid target when the caller wants no code.
  if (conditionCode == nullptr) conditionCode = &ignored;
  if (ctx.caps == nullptr || ctx.memory == nullptr) {
    *conditionCode = TWCC_BUMMER;
    return TWRC_FAILURE;
  }
  if (cap == nullptr) {
    *conditionCode = TWCC_BADVALUE;
    return TWRC_FAILURE;
  }
  // The members are only filled while the device is open: before MSG_OPENDS
  // and after MSG_CLOSEDS there is nothing to negotiate.
  if (ctx.record == nullptr || ctx.state < 400) {
    *conditionCode = TWCC_SEQERROR;
    return TWRC_FAILURE;
  }
  return Negotiation(ctx, cap, conditionCode).Run(step);
}

}  // namespace

TW_UINT16 NegotiateCapability(NegotiationContext& ctx, TW_UINT16 msg, TW_CAPABILITY* cap,
                              TW_UINT16* conditionCode) {
  return Negotiate(ctx, cap, conditionCode, Negotiation::StepFor(msg));
}

namespace {
// Works on a copy, so the caller's context keeps its own caps pointer.
NegotiationContext WithSet(const NegotiationContext& ctx, CapabilitySet* caps) {
  NegotiationContext c = ctx;
  c.caps = caps;
  return c;
}
}  // namespace

TW_UINT16 CapabilitySet::GetSpecial(const NegotiationContext& ctx, TW_CAPABILITY* cap,
                                    TW_UINT16* conditionCode) {
  NegotiationContext c = WithSet(ctx, this);
  // Skips the message table but goes through the same checks and lookup as NegotiateCapability.
  return Negotiate(c, cap, conditionCode, &Negotiation::GetSpecial);
}

TW_UINT16 CapabilitySet::SetChecked(const NegotiationContext& ctx, TW_CAPABILITY* cap,
                                    TW_UINT16* conditionCode) {
  NegotiationContext c = WithSet(ctx, this);
  return Negotiate(c, cap, conditionCode, &Negotiation::SetChecked);
}

TW_UINT16 CapabilitySet::Frames(const NegotiationContext& ctx, TW_CAPABILITY* cap,
                                TW_UINT16* conditionCode) {
  NegotiationContext c = WithSet(ctx, this);
  return Negotiate(c, cap, conditionCode, &Negotiation::Frames);
}

}  // namespace qv
