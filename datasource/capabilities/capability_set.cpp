/*
 * Holds the values a TWAIN source negotiates and keeps them in step with the open device.
 * InitFromDevice gives the lists their items and the members their opening values from a
 * ScanRecord, then lets LoadIniDefaults replace some current values, so it has to run before the
 * lists can be queried. Find hands out pointers into this same object, which means that a change
 * made through one is what ImageMode and RequestResolution see next. OnDeviceClosed empties the
 * device's lists, and the next InitFromDevice fills them again.
 */
#include "capability_set.h"

#include <cstddef>

namespace qv {

// The list is published through CAP_SUPPORTEDCAPS in this order. A new ID needs a larger
// kSupportedCapCount and a case in Find: an entry too many does not compile, while one too few
// leaves a trailing 0 that would be announced as a capability.
const uint16_t kSupportedCaps[kSupportedCapCount] = {
    0x1007, 0x1002, 0x1003, 0x100B, 0x1005, 0x100E, 0x0001, 0x112B, 0x1101, 0x1103,
    0x1108, 0x1109, 0x110C, 0x1112, 0x1111, 0x111F, 0x0101, 0x1123, 0x0102, 0x0103,
    0x1118, 0x1119, 0x1124, 0x1125, 0x1120, 0x1116, 0x1117, 0x0100, 0x1009, 0x1110,
    0x1114, 0x111A, 0x111C, 0x100F, 0x1008, 0x111E, 0x8001, 0x8002, 0x8003, 0x8004,
    0x8005, 0x8007, 0x8008, 0x8009, 0x800A, 0x800B, 0x800C};

// The position of a name is its item index, so the INI value Halftones=3 selects "Mode C (Net
// Screen)". Reordering the names would change what stored settings mean.
const char* const kHalftoneNames[kHalftoneNameCount] = {
    "None",
    "Mode A (Hard tone)",
    "Mode B (Soft tone)",
    "Mode C (Net Screen)",
    "Dither A (4x4 Bayer)",
    "Dither B (4x4 Spiral)",
    "Dither C (4x4 Net Screen)",
    "Dither D (8x4 Net Screen)",
    "Text Enhancement Technology",
    "Auto Area Segmentation"};

namespace {

// The layout the user interface relies on, in the 32-bit product.
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(CapInt16) == 12 && sizeof(CapBool) == 12, "16-bit member size");
static_assert(sizeof(CapFix32) == 16, "TW_FIX32 member size");
static_assert(sizeof(CapEnumUInt16) == 28 && sizeof(CapEnumStr32) == 28, "list member size");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The offsets follow from the member sizes: the frame takes 16 bytes and the three counters 12,
// which puts xferCount at 28, and five 12-byte members later brightness stands at 88. An insertion
// or a changed size ahead of a checked member stops the 32-bit build.
static_assert(offsetof(CapabilitySet, xferCount) == 28, "CapabilitySet::xferCount");
static_assert(offsetof(CapabilitySet, brightness) == 88, "CapabilitySet::brightness");
static_assert(offsetof(CapabilitySet, feederEnabled) == 280, "CapabilitySet::feederEnabled");
static_assert(offsetof(CapabilitySet, supportedCaps) == 412, "CapabilitySet::supportedCaps");
// From supportedCaps at 412, three lists of 28 bytes (supportedCaps, units, bitDepth) lead to 412
// + 84 = 496, the place where the user interface reads the pixel type.
static_assert(offsetof(CapabilitySet, pixelType) == 496, "CapabilitySet::pixelType");
static_assert(offsetof(CapabilitySet, halftones) == 916, "CapabilitySet::halftones");
static_assert(offsetof(CapabilitySet, reserved) == 944, "CapabilitySet::reserved");
#pragma GCC diagnostic pop
#endif

const uint16_t kUnits[] = {TWUN_INCHES, TWUN_CENTIMETERS, TWUN_PIXELS};
const uint16_t kBitDepth8[] = {8};
const uint16_t kBitDepth18[] = {1, 8};
const uint16_t kPixelTypes[] = {TWPT_BW, TWPT_GRAY, TWPT_RGB};
const uint16_t kZeroOne[] = {0, 1};
const uint16_t kZeroOneTwo[] = {0, 1, 2};
const uint16_t kXferMechs[] = {TWSX_MEMORY, TWSX_NATIVE, TWSX_FILE};
const uint16_t kZero[] = {0};
const uint16_t kOne[] = {1};

// N is deduced from the array, so the item count cannot drift from the table; a plain pointer
// would not compile here.
template <size_t N>
void FillList(CapEnum& list, TW_UINT16 capId, const uint16_t (&values)[N]) {
  list.InitFromValues(capId, values, N);
}

// Current and default start out equal. Later changes by LoadIniDefaults or SetFrame touch only the
// current value, so the default set here is still there for a reset.
void SetBoth16(Cap16& member, int32_t value) {
  member.SetCurrent16(value);
  member.SetDefault16(value);
}

void SetBothWhole(CapFix32& member, int32_t value) {
  member.SetCurrentWhole(value);
  member.SetDefaultWhole(value);
}

// Copies the leading entries of the record's list into a dpi list. A negative count gives an empty
// list and a count of 1000 gives 30 items, so a bad record cannot drive the loop past the array.
void FillResolutionList(CapEnumFix32& list, TW_UINT16 capId, const ScanRecord& record) {
  int32_t count = record.resolutionCount;
  if (count < 0) count = 0;
  if (count > 30) count = 30;  // the record's list holds 32 entries
  list.Init(capId, static_cast<uint32_t>(count));
  for (uint32_t j = 0; j < list.Count(); ++j) {
    list.SetItemFix32(j, Fix32FromWhole(static_cast<uint16_t>(record.resolutionList[j])));
  }
  // Both selections need the items in place, so they follow the loop. LoadIniDefaults may still
  // move the current item to 75, while the default stays at 300.
  list.SelectDefaultByValue(300);
  list.SelectCurrentByValue(300);
}

}  // namespace

// The list answers only for an application's request below level 3, and only while it has items;
// after OnDeviceClosed the single value is used instead. At level 2, opened without INI keys on a
// device offering 75 dpi, an application gets 75 and the user interface gets 300.
int32_t RequestResolution(const CapabilitySet& caps, int32_t commandLevel, bool horizontal) {
  const CapEnumFix32& list = horizontal ? caps.xResolutionList : caps.yResolutionList;
  if (commandLevel < 3 && !caps.uiRequest && list.Count() > 0) return list.CurrentItem16();
  return horizontal ? caps.xResolution.CurrentWhole() : caps.yResolution.CurrentWhole();
}

// Reads just the two ends of the list, so it depends on ascending entries: {75, 150, 300, 600}
// gives 75 and 600. The outputs are written only when the answer is true. A count above 30 is
// refused here, whereas FillResolutionList cuts it to 30.
bool DeviceResolutionRange(const ScanRecord& record, int32_t* lowest, int32_t* highest) {
  const int32_t count = record.resolutionCount;
  if (count < 1 || count > 30) return false;
  const int32_t lo = static_cast<uint16_t>(record.resolutionList[0]);
  const int32_t hi = static_cast<uint16_t>(record.resolutionList[count - 1]);
  // A list with one entry passes, with lowest equal to highest.
  if (lo <= 0 || hi < lo) return false;
  *lowest = lo;
  *highest = hi;
  return true;
}

// The document, page and frame numbers get their 1 here and not in InitFromDevice, so reopening
// the device does not reset them.
CapabilitySet::CapabilitySet()
    : frame{{0, 0}, {0, 0}, {0, 0}, {0, 0}},
      documentNumber(1),
      pageNumber(1),
      frameNumber(1),
      reserved(0) {}

// The members are destroyed in reverse order of declaration.
CapabilitySet::~CapabilitySet() = default;

// The returned pointer refers to a member of this set and must not outlive it. The frame is a
// plain TW_FRAME and not a CapMember, hence the separate flag; an unknown ID leaves both fields
// unset and found() false.
FoundCap CapabilitySet::Find(TW_UINT16 capId, int32_t commandLevel) {
  FoundCap r;
  switch (capId) {
    case ICAP_FRAMES: r.frame = true; return r;
    case CAP_XFERCOUNT: r.member = &xferCount; break;
    case ICAP_MAXFRAMES: r.member = &maxFrames; break;
    case ICAP_IMAGEFILEFORMAT: r.member = &imageFileFormat; break;
    case QVCAP_CUSTOM8001: r.member = &custom8001; break;
    case QVCAP_SCANNERNAME: r.member = &scannerName; break;
    case ICAP_BRIGHTNESS: r.member = &brightness; break;
    case ICAP_CONTRAST: r.member = &contrast; break;
    case ICAP_GAMMA: r.member = &gamma; break;
    case ICAP_XSCALING: r.member = &xScaling; break;
    case ICAP_YSCALING: r.member = &yScaling; break;
    case ICAP_PHYSICALHEIGHT: r.member = &physicalHeight; break;
    case ICAP_PHYSICALWIDTH: r.member = &physicalWidth; break;
    case ICAP_THRESHOLD: r.member = &threshold; break;
    case ICAP_XRESOLUTION:
      // The two branches have unrelated pointer types, so one is cast to the common base to let
      // the conditional compile. Level 2 gets the list, level 3 the single value.
      r.member = commandLevel < 3 ? static_cast<CapMember*>(&xResolutionList) : &xResolution;
      break;
    case ICAP_YRESOLUTION:
      r.member = commandLevel < 3 ? static_cast<CapMember*>(&yResolutionList) : &yResolution;
      break;
    case QVCAP_DESCREENLIMIT: r.member = &descreenLimit; break;
    case CAP_FEEDERENABLED: r.member = &feederEnabled; break;
    case CAP_FEEDERLOADED: r.member = &feederLoaded; break;
    case CAP_FEEDPAGE: r.member = &feedPage; break;
    case CAP_AUTOFEED: r.member = &autoFeed; break;
    case CAP_INDICATORS: r.member = &indicators; break;
    case CAP_UICONTROLLABLE: r.member = &uiControllable; break;
    case CAP_DEVICEONLINE: r.member = &deviceOnline; break;
    case CAP_CLEARPAGE: r.member = &clearPage; break;
    case QVCAP_FILMADAPTER: r.member = &filmAdapter; break;
    case QVCAP_DRAFTMODE: r.member = &draftMode; break;
    case QVCAP_DESCREENING: r.member = &descreening; break;
    case CAP_SUPPORTEDCAPS: r.member = &supportedCaps; break;
    case ICAP_UNITS: r.member = &units; break;
    case ICAP_BITDEPTH: r.member = &bitDepth; break;
    case ICAP_PIXELTYPE: r.member = &pixelType; break;
    case ICAP_PIXELFLAVOR: r.member = &pixelFlavor; break;
    case ICAP_XFERMECH: r.member = &xferMech; break;
    case ICAP_COMPRESSION: r.member = &compression; break;
    case ICAP_BITORDER: r.member = &bitOrder; break;
    case ICAP_PLANARCHUNKY: r.member = &planarChunky; break;
    case ICAP_ORIENTATION: r.member = &orientation; break;
    case ICAP_LIGHTPATH: r.member = &lightPath; break;
    case QVCAP_NEGATIVEFILM: r.member = &negativeFilm; break;
    case QVCAP_TONETABLEMODE: r.member = &toneTableMode; break;
    case QVCAP_GAMMACODE: r.member = &gammaCodeSwitch; break;
    case QVCAP_NEUTRALTONES: r.member = &neutralToneTables; break;
    case QVCAP_COLORCOEFFSOURCE: r.member = &colorCoefficientSource; break;
    case ICAP_HALFTONES: r.member = &halftones; break;
    default: break;  // includes the native resolutions: listed, not held
  }
  return r;
}

// Lists are filled before an item is selected in them, and the INI defaults come last because the
// steps before them would overwrite those values.
void CapabilitySet::InitFromDevice(const ScanRecord& record, IniStore& ini) {
  FillList(supportedCaps, CAP_SUPPORTEDCAPS, kSupportedCaps);

  autoFeed.SetCurrent16(0);
  SetBoth16(clearPage, 0);
  SetBoth16(feederEnabled, 0);
  SetBoth16(feederLoaded, 0);
  SetBoth16(feedPage, 0);
  SetBoth16(indicators, 1);
  // Read-only values get their default too, so that MSG_GETDEFAULT and a
  // reset answer what the source offers rather than the initial 0.
  SetBoth16(uiControllable, 1);
  SetBoth16(deviceOnline, 1);
  // In TWAIN a transfer count of -1 means that the application accepts any number of images.
  SetBoth16(xferCount, -1);

  if (record.commandLevel < 6) {
    FillList(bitDepth, ICAP_BITDEPTH, kBitDepth8);
  } else {
    FillList(bitDepth, ICAP_BITDEPTH, kBitDepth18);
  }
  // From level 6 the list starts with 1, so 8 is chosen by value and not by position. This sets
  // the default only; the current depth is selected in LoadIniDefaults.
  bitDepth.SelectDefaultByValue(8);

  // The current value comes from the record but the default is 0, so a reset need not return to
  // the value found at open.
  brightness.SetCurrentWhole(record.brightness);
  brightness.SetDefaultWhole(0);
  contrast.SetCurrentWhole(record.contrast);
  contrast.SetDefaultWhole(0);
  SetBothWhole(gamma, 220);

  // The count bounds an index into kHalftoneNames, so it is held to 0 through 10: -3 gives an
  // empty list and 12 gives ten names.
  int32_t halftoneCount = record.halftoneCount;
  if (halftoneCount < 0) halftoneCount = 0;
  if (halftoneCount > static_cast<int32_t>(kHalftoneNameCount)) halftoneCount = kHalftoneNameCount;
  halftones.Init(ICAP_HALFTONES, static_cast<uint32_t>(halftoneCount));
  for (uint32_t j = 0; j < halftones.Count(); ++j) halftones.SetString(j, kHalftoneNames[j]);

  SetBoth16(custom8001, 257);
  SetBoth16(draftMode, 0);
  SetBoth16(filmAdapter, 0);
  SetBoth16(descreening, 0);
  SetBothWhole(descreenLimit, 800);

  FillList(lightPath, ICAP_LIGHTPATH, kZeroOne);
  FillList(negativeFilm, QVCAP_NEGATIVEFILM, kZeroOne);
  FillList(toneTableMode, QVCAP_TONETABLEMODE, kZeroOneTwo);
  FillList(gammaCodeSwitch, QVCAP_GAMMACODE, kZeroOne);
  FillList(neutralToneTables, QVCAP_NEUTRALTONES, kZeroOneTwo);
  FillList(colorCoefficientSource, QVCAP_COLORCOEFFSOURCE, kZeroOneTwo);

  SetBoth16(imageFileFormat, TWFF_BMP);
  SetBoth16(maxFrames, 1);

  SetPhysicalSize(record.frameWidth, record.frameHeight);

  FillList(pixelFlavor, ICAP_PIXELFLAVOR, kZeroOne);
  FillList(pixelType, ICAP_PIXELTYPE, kPixelTypes);
  pixelType.SelectDefaultByValue(TWPT_RGB);
  pixelType.SelectCurrentByValue(TWPT_RGB);
  SetBothWhole(threshold, 128);
  FillList(units, ICAP_UNITS, kUnits);
  FillList(xferMech, ICAP_XFERMECH, kXferMechs);
  // Default and current differ on purpose of the protocol values set here: a session starts with
  // memory transfer, and a reset goes to native.
  xferMech.SelectDefaultByValue(TWSX_NATIVE);
  xferMech.SelectCurrentByValue(TWSX_MEMORY);
  FillList(compression, ICAP_COMPRESSION, kZero);
  FillList(bitOrder, ICAP_BITORDER, kOne);
  FillList(planarChunky, ICAP_PLANARCHUNKY, kZero);
  FillList(orientation, ICAP_ORIENTATION, kZero);

  // Lists and single values are both filled whatever the command level, since Find and
  // RequestResolution choose between them at each call.
  FillResolutionList(xResolutionList, ICAP_XRESOLUTION, record);
  FillResolutionList(yResolutionList, ICAP_YRESOLUTION, record);
  SetBothWhole(xResolution, 300);
  SetBothWhole(yResolution, 300);
  SetBothWhole(xScaling, 100);
  SetBothWhole(yScaling, 100);

  // Sets the frame to the record's full size at 300 dpi and 100 percent. It must stay ahead of
  // LoadIniDefaults, or an INI resolution of 600 would be put back to 300.
  SetFrame({300, 300, 100, 100, 0, 0, record.frameWidth, record.frameHeight});
  reserved = 0;

  LoadIniDefaults(record, ini);
}

// Reads the seven keys before changing anything, so an incomplete section cannot be half applied.
// A key stored as 32767 equals kIniMissing and counts as absent. Defaults are left alone.
void CapabilitySet::LoadIniDefaults(const ScanRecord& record, IniStore& ini) {
  static const char kSection[] = "Capability";
  const int xRes = ini.GetInt(kSection, "xResolution", kIniMissing);
  const int unitValue = ini.GetInt(kSection, "Units", kIniMissing);
  const int depth = ini.GetInt(kSection, "BitDepth", kIniMissing);
  const int type = ini.GetInt(kSection, "PixelType", kIniMissing);
  const int halftone = ini.GetInt(kSection, "Halftones", kIniMissing);
  const int gammaValue = ini.GetInt(kSection, "Gamma", kIniMissing);
  const int colorCorrect = ini.GetInt(kSection, "ColorCorrect", kIniMissing);

  if (xRes == kIniMissing || unitValue == kIniMissing || depth == kIniMissing ||
      type == kIniMissing || halftone == kIniMissing || gammaValue == kIniMissing ||
      colorCorrect == kIniMissing) {
    // Only the lists go to 75; the single resolutions keep the 300 that InitFromDevice gave them.
    xResolutionList.SelectCurrentByValue(75);
    yResolutionList.SelectCurrentByValue(75);
    units.SelectCurrentByValue(TWUN_INCHES);
    bitDepth.SelectCurrentByValue(8);
    pixelType.SelectCurrentByValue(TWPT_RGB);
    halftones.SetCurrentIndex(0);
    gamma.SetCurrentWhole(220);
    feederEnabled.SetCurrent16(0);
    return;
  }

  // The file is the user's: a value the device cannot use (a resolution of
  // 0 would later divide) is ignored and the member keeps its value.
  int32_t lowest = 50, highest = 9600;
  int32_t devLow, devHigh;
  // The fixed limits can only be narrowed: a device offering 50 to 1200 accepts 600 and refuses
  // 2400. With an unusable record the limits stay at 50 to 9600.
  if (DeviceResolutionRange(record, &devLow, &devHigh)) {
    if (devLow > lowest) lowest = devLow;
    if (devHigh < highest) highest = devHigh;
  }
  if (xRes >= lowest && xRes <= highest) {
    xResolution.SetCurrentWhole(xRes);
    yResolution.SetCurrentWhole(xRes);
  }
  // The range check precedes the cast because narrowing would turn 65538 into 2, a valid pixel
  // type, and -1 into 65535.
  auto select = [](CapEnum& list, int value) {
    if (value >= 0 && value <= 0xFFFF) list.SelectCurrentByValue(static_cast<uint16_t>(value));
  };
  select(units, unitValue);
  select(bitDepth, depth);
  select(pixelType, type);
  if (halftone >= 0) halftones.SetCurrentIndex(static_cast<uint32_t>(halftone));
  // Gamma is stored times 100, so the accepted range is 0.50 to 3.00.
  if (gammaValue >= 50 && gammaValue <= 300) gamma.SetCurrentWhole(gammaValue);
  feederEnabled.SetCurrent16(0);
}

// Apart from deviceOnline, the single values keep their last contents until the next
// InitFromDevice.
void CapabilitySet::OnDeviceClosed() {
  deviceOnline.SetCurrent16(0);
  CapEnum* lists[] = {&units,         &bitDepth,        &pixelType,       &pixelFlavor,
                      &halftones,     &xResolutionList, &yResolutionList, &xferMech,
                      &compression,   &supportedCaps,   &bitOrder,        &planarChunky};
  for (CapEnum* list : lists) list->FreeItems();
}

// Also resets the frame to the whole area with its origin at the top left. A height of 1170
// becomes Whole 11 with Frac 45874, the fraction being 70 x 65535 / 100 cut to an integer.
void CapabilitySet::SetPhysicalSize(int32_t width, int32_t height) {
  frame.Left = Fix32FromHundredths(0);
  frame.Top = Fix32FromHundredths(0);
  frame.Right = Fix32FromHundredths(width);
  frame.Bottom = Fix32FromHundredths(height);
  physicalWidth.SetCurrent(Fix32FromHundredths(width));
  physicalHeight.SetCurrent(Fix32FromHundredths(height));
}

void CapabilitySet::SetResolutionScaling(int32_t xRes, int32_t yRes, int32_t xScale,
                                         int32_t yScale) {
  xResolution.SetCurrentWhole(xRes);
  yResolution.SetCurrentWhole(yRes);
  xScaling.SetCurrentWhole(xScale);
  yScaling.SetCurrentWhole(yScale);
}

// The request gives an origin and a size, the frame stores edges: left 100 and width 300 make a
// right edge of 400. The sums are taken in 64 bits and then limited, so a large origin plus a
// large size ends at INT32_MAX instead of overflowing.
void CapabilitySet::SetFrame(const FrameRequest& r) {
  SetResolutionScaling(r.xResolution, r.yResolution, r.xScaling, r.yScaling);
  const int64_t right = static_cast<int64_t>(r.left) + r.width;
  const int64_t bottom = static_cast<int64_t>(r.top) + r.height;
  auto clamp32 = [](int64_t v) {
    return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : v));
  };
  frame.Left = Fix32FromHundredths(r.left);
  frame.Top = Fix32FromHundredths(r.top);
  frame.Right = Fix32FromHundredths(clamp32(right));
  frame.Bottom = Fix32FromHundredths(clamp32(bottom));
}

// Not a pure query: it moves the current bit depth to suit the pixel type, so callers should read
// the depth after this call.
int32_t CapabilitySet::ImageMode() {
  switch (pixelType.CurrentItem16()) {
    case TWPT_BW:
      // Below command level 6 the list holds only 8, and the selection then leaves 8 current
      // although the mode is still 0.
      bitDepth.SelectCurrentByValue(1);
      return 0;
    case TWPT_GRAY:
      if (bitDepth.CurrentItem16() != 8) bitDepth.SelectCurrentByValue(8);
      return 2;
    default:
      if (bitDepth.CurrentItem16() != 8) bitDepth.SelectCurrentByValue(8);
      return 5;
  }
}

}  // namespace qv
