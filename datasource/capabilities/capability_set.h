// The data source's one set of negotiable capabilities: the current image
// frame and 47 members built from the value classes, the map from capability
// IDs to members, the values given when the device is opened, the defaults
// of QVSRCE.INI [Capability], and the derived operations the scan code uses.
//
// The user interface receives this object and reads the pixel-type member
// at its fixed place (496 bytes in, in the 32-bit product), so the member
// order below is part of the interface: do not reorder, insert or remove.
#pragma once

#include <cstdint>

#include "cap_enum.h"
#include "cap_value.h"
#include "fix32.h"
#include "ini_store.h"
#include "scan_record.h"
#include "twain_protocol.h"

namespace qv {

struct NegotiationContext;  // capability_negotiation.h

// Custom capabilities of this source.
enum : TW_UINT16 {
  QVCAP_CUSTOM8001 = 0x8001,        // read-only TWTY_UINT16 257
  QVCAP_FILMADAPTER = 0x8002,       // TRUE with the film adapter installed
  QVCAP_NEGATIVEFILM = 0x8003,      // film in the adapter is negative
  QVCAP_DRAFTMODE = 0x8004,
  QVCAP_TONETABLEMODE = 0x8005,     // 0 computed, 1 neutral pre-scan, 2 as in the record
  QVCAP_GAMMACODE = 0x8007,         // non-zero: gamma code 4 instead of 3
  QVCAP_NEUTRALTONES = 0x8008,
  QVCAP_COLORCOEFFSOURCE = 0x8009,  // 0 model, 1 neutral, 2 as in the record
  QVCAP_DESCREENING = 0x800A,
  QVCAP_DESCREENLIMIT = 0x800B,     // highest effective dpi for de-screening
  QVCAP_SCANNERNAME = 0x800C,
};

enum : size_t { kSupportedCapCount = 47, kHalftoneNameCount = 10 };
extern const uint16_t kSupportedCaps[kSupportedCapCount];
// The halftone names of the source's string table (strings 130 to 139).
extern const char* const kHalftoneNames[kHalftoneNameCount];

// The reader of [Capability] answers this for a missing key.
enum : int { kIniMissing = 32767 };

// Frame and geometry request of SetFrame; lengths in hundredths of an inch.
struct FrameRequest {
  int32_t xResolution, yResolution, xScaling, yScaling;
  int32_t left, top, width, height;
};

// What Find answers: a member, the frame, or nothing (unknown ID).
struct FoundCap {
  CapMember* member = nullptr;
  bool frame = false;
  bool found() const { return member != nullptr || frame; }
};

class CapabilitySet {
 public:
  CapabilitySet();
  ~CapabilitySet();
  CapabilitySet(const CapabilitySet&) = delete;
  CapabilitySet& operator=(const CapabilitySet&) = delete;

  // The member of capId. ICAP_XRESOLUTION / ICAP_YRESOLUTION give the lists
  // below command level 3 and the single values from level 3 on.
  FoundCap Find(TW_UINT16 capId, int32_t commandLevel);

  // Fills every member once the device is open, then LoadIniDefaults.
  void InitFromDevice(const ScanRecord& record, IniStore& ini);
  // [Capability] defaults; all keys present or none used. A value outside
  // what the device offers is ignored (the member keeps its value).
  void LoadIniDefaults(const ScanRecord& record, IniStore& ini);
  // At close: CAP_DEVICEONLINE FALSE and the device's item lists released.
  void OnDeviceClosed();

  void SetPhysicalSize(int32_t width, int32_t height);  // hundredths of an inch
  void SetResolutionScaling(int32_t xRes, int32_t yRes, int32_t xScale, int32_t yScale);
  void SetFrame(const FrameRequest& request);
  // Device image mode of the current pixel type (0, 2 or 5); fixes the
  // current bit depth to match (1 for black and white where offered, else 8).
  int32_t ImageMode();

  // Pieces of DAT_CAPABILITY (capability_negotiation.cpp), for callers that
  // need one of them alone; NegotiateCapability routes every message. The
  // context's record must be set. MSG_GET answers with ranges, unit
  // conversions and device probes:
  TW_UINT16 GetSpecial(const NegotiationContext& ctx, TW_CAPABILITY* cap,
                       TW_UINT16* conditionCode);
  // MSG_SET with its range and consistency checks and its effects:
  TW_UINT16 SetChecked(const NegotiationContext& ctx, TW_CAPABILITY* cap,
                       TW_UINT16* conditionCode);
  // MSG_SET of ICAP_FRAMES in the current units:
  TW_UINT16 Frames(const NegotiationContext& ctx, TW_CAPABILITY* cap, TW_UINT16* conditionCode);

  // ---- members, in the shared layout order ----
  TW_FRAME frame;              // ICAP_FRAMES, inches
  uint32_t documentNumber;     // DAT_IMAGELAYOUT
  uint32_t pageNumber;
  uint32_t frameNumber;
  CapInt16 xferCount;          // CAP_XFERCOUNT
  CapUInt16 maxFrames;         // ICAP_MAXFRAMES
  CapUInt16 imageFileFormat;   // ICAP_IMAGEFILEFORMAT
  CapUInt16 custom8001;        // 0x8001
  CapUInt16 scannerName;       // 0x800C (answered from the device)
  CapFix32 brightness;         // ICAP_BRIGHTNESS
  CapFix32 contrast;           // ICAP_CONTRAST
  CapFix32 gamma;              // ICAP_GAMMA, Whole = gamma x 100
  CapFix32 sharpness;          // no capability ID
  CapFix32 xScaling;           // ICAP_XSCALING, Whole = percent
  CapFix32 yScaling;           // ICAP_YSCALING, Whole = percent
  CapFix32 physicalHeight;     // ICAP_PHYSICALHEIGHT, inches
  CapFix32 physicalWidth;      // ICAP_PHYSICALWIDTH, inches
  CapFix32 threshold;          // ICAP_THRESHOLD
  CapFix32 xResolution;        // ICAP_XRESOLUTION from command level 3, dpi
  CapFix32 yResolution;        // ICAP_YRESOLUTION from command level 3, dpi
  CapFix32 descreenLimit;      // 0x800B
  CapBool feederEnabled;       // CAP_FEEDERENABLED
  CapBool feederLoaded;        // CAP_FEEDERLOADED
  CapBool feedPage;            // CAP_FEEDPAGE
  CapBool autoFeed;            // CAP_AUTOFEED
  CapBool indicators;          // CAP_INDICATORS
  CapBool uiControllable;      // CAP_UICONTROLLABLE
  CapBool deviceOnline;        // CAP_DEVICEONLINE
  CapBool clearPage;           // CAP_CLEARPAGE
  CapBool filmAdapter;         // 0x8002
  CapBool draftMode;           // 0x8004
  CapBool descreening;         // 0x800A
  CapEnumUInt16 supportedCaps; // CAP_SUPPORTEDCAPS
  CapEnumUInt16 units;         // ICAP_UNITS {0, 1, 5}
  CapEnumUInt16 bitDepth;      // ICAP_BITDEPTH {8} or {1, 8}
  CapEnumUInt16 pixelType;     // ICAP_PIXELTYPE {0, 1, 2}
  CapEnumUInt16 pixelFlavor;   // ICAP_PIXELFLAVOR {0, 1}
  CapEnumUInt16 xferMech;      // ICAP_XFERMECH {2, 0, 1}
  CapEnumUInt16 compression;   // ICAP_COMPRESSION {0}
  CapEnumUInt16 bitOrder;      // ICAP_BITORDER {1}
  CapEnumUInt16 planarChunky;  // ICAP_PLANARCHUNKY {0}
  CapEnumUInt16 orientation;   // ICAP_ORIENTATION {0}
  CapEnumUInt16 lightPath;     // ICAP_LIGHTPATH {0, 1}
  CapEnumUInt16 negativeFilm;  // 0x8003 {0, 1}
  CapEnumUInt16 toneTableMode; // 0x8005 {0, 1, 2}
  CapEnumUInt16 gammaCodeSwitch;        // 0x8007 {0, 1}
  CapEnumUInt16 neutralToneTables;      // 0x8008 {0, 1, 2}
  CapEnumUInt16 colorCoefficientSource; // 0x8009 {0, 1, 2}
  CapEnumFix32 xResolutionList;  // ICAP_XRESOLUTION below command level 3
  CapEnumFix32 yResolutionList;  // ICAP_YRESOLUTION below command level 3
  CapEnumStr32 halftones;        // ICAP_HALFTONES
  int16_t reserved;
  // Set while the request came from the user interface: its resolution is
  // in the single values at every command level, where an application's
  // below command level 3 is in the lists. Behind the shared layout.
  bool uiRequest = false;
};

// The resolution of the current request in dpi: the single value, or below
// command level 3 the list's current item unless the user interface made
// the request.
int32_t RequestResolution(const CapabilitySet& caps, int32_t commandLevel, bool horizontal);

// The valid part of the device's resolution list: count entries (1 to 30),
// ascending; false when the record's count or entries are unusable.
bool DeviceResolutionRange(const ScanRecord& record, int32_t* lowest, int32_t* highest);

}  // namespace qv
