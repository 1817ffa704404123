// TWAIN 1.x protocol declarations used by the data source, the source-manager
// stand-in and the test application: basic types, the structures that cross
// DS_Entry / DSM_Entry, and the constants. Structures are packed to two-byte
// boundaries as the protocol defines them; sizes are asserted for 32-bit
// builds, where they must match the protocol to the byte.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

// Each string type is the character limit plus room for the terminator, rounded up to an even
// size: 32 + 1 becomes 34, while 255 + 1 is already 256. As array types they decay to pointers
// when used as parameters, so sizeof gives the full size only on a member or variable.
typedef char TW_STR32[34];
typedef char TW_STR64[66];
typedef char TW_STR128[130];
typedef char TW_STR255[256];

typedef int8_t TW_INT8;
typedef int16_t TW_INT16;
typedef int32_t TW_INT32;
typedef uint8_t TW_UINT8;
typedef uint16_t TW_UINT16;
typedef uint32_t TW_UINT32;
// Two bytes wide, unlike the one-byte C++ bool and the four-byte Win32 BOOL, so a pointer to
// either of those cannot stand in for a pointer to this.
typedef uint16_t TW_BOOL;
typedef void* TW_HANDLE;   // a Windows HANDLE / HGLOBAL
typedef void* TW_MEMREF;
typedef uint8_t* TW_HUGE_PTR;

// Frac is unsigned and is added to Whole even for negative values, so -1.5 is Whole -2 with Frac
// 0x8000, not Whole -1.
struct TW_FIX32 {
  TW_INT16 Whole;
  TW_UINT16 Frac;
};

struct TW_VERSION {
  TW_UINT16 MajorNum;
  TW_UINT16 MinorNum;
  TW_UINT16 Language;
  TW_UINT16 Country;
  TW_STR32 Info;
};

struct TW_IDENTITY {
  TW_UINT32 Id;
  TW_VERSION Version;
  TW_UINT16 ProtocolMajor;
  TW_UINT16 ProtocolMinor;
  TW_UINT32 SupportedGroups;
  TW_STR32 Manufacturer;
  TW_STR32 ProductFamily;
  TW_STR32 ProductName;
};

// ConType says which container structure lies in the memory behind hContainer, so it has to be
// checked before that memory is cast. The handle is global memory and must be locked to get an
// address.
struct TW_CAPABILITY {
  TW_UINT16 Cap;
  TW_UINT16 ConType;
  TW_HANDLE hContainer;
};

// Item has four bytes whatever ItemType says; a TW_FIX32 goes in as its bit pattern, not as a
// converted number. A larger item needs a larger allocation: a 16-byte TW_FRAME placed at Item
// takes 2 + 16 = 18 bytes.
struct TW_ONEVALUE {
  TW_UINT16 ItemType;
  TW_UINT32 Item;
};

// A header followed by NumItems packed items. CurrentIndex and DefaultIndex are zero-based
// positions in ItemList, not item values.
struct TW_ENUMERATION {
  TW_UINT16 ItemType;
  TW_UINT32 NumItems;
  TW_UINT32 CurrentIndex;
  TW_UINT32 DefaultIndex;
  // Marks where the items start; the real length is set by the allocation. Three TW_UINT16 items
  // need 14 + 3 * 2 = 20 bytes, counted from this member's offset because sizeof also includes
  // this byte and a padding byte.
  TW_UINT8 ItemList[1];
};

// The five values are stored in 32 bits each whatever ItemType is, so they must be read back
// through that type; for TWTY_FIX32 they are bit patterns and cannot be compared or stepped as
// plain integers.
struct TW_RANGE {
  TW_UINT16 ItemType;
  TW_UINT32 MinValue;
  TW_UINT32 MaxValue;
  TW_UINT32 StepSize;
  TW_UINT32 DefaultValue;
  TW_UINT32 CurrentValue;
};

// Sized like TW_ENUMERATION but with a shorter header: the items begin at offset 6, so four
// TW_UINT16 items need 6 + 4 * 2 = 14 bytes.
struct TW_ARRAY {
  TW_UINT16 ItemType;
  TW_UINT32 NumItems;
  TW_UINT8 ItemList[1];
};

// Holds edges rather than a size: the width is Right - Left and the height Bottom - Top, measured
// in the current ICAP_UNITS.
struct TW_FRAME {
  TW_FIX32 Left;
  TW_FIX32 Top;
  TW_FIX32 Right;
  TW_FIX32 Bottom;
};

struct TW_IMAGELAYOUT {
  TW_FRAME Frame;
  TW_UINT32 DocumentNumber;
  TW_UINT32 PageNumber;
  TW_UINT32 FrameNumber;
};

// BitsPerSample has eight slots regardless of the pixel type, and SamplesPerPixel tells how many
// count. Chunky 24-bit RGB has 3 samples of 8 bits and BitsPerPixel 24.
struct TW_IMAGEINFO {
  TW_FIX32 XResolution;
  TW_FIX32 YResolution;
  TW_INT32 ImageWidth;
  TW_INT32 ImageLength;
  TW_INT16 SamplesPerPixel;
  TW_INT16 BitsPerSample[8];
  TW_INT16 BitsPerPixel;
  TW_BOOL Planar;
  TW_INT16 PixelType;
  TW_UINT16 Compression;
};

// Flags pairs an owner bit with an access bit. The access bit decides whether TheMem is an address
// to use directly or a handle that must be locked first.
struct TW_MEMORY {
  TW_UINT32 Flags;
  TW_UINT32 Length;
  TW_MEMREF TheMem;
};

// Describes one strip or tile of a memory transfer. BytesPerRow includes row padding, so rows are
// stepped by it and not by a width computed from Columns; 64 rows of 1000 bytes make BytesWritten
// 64000.
struct TW_IMAGEMEMXFER {
  TW_UINT16 Compression;
  TW_UINT32 BytesPerRow;
  TW_UINT32 Columns;
  TW_UINT32 Rows;
  TW_UINT32 XOffset;
  TW_UINT32 YOffset;
  TW_UINT32 BytesWritten;
  TW_MEMORY Memory;
};

// Buffer sizes in bytes for memory transfers. Preferred lies between the two limits, and
// TWON_DONTCARE32 can stand for a limit that does not apply.
struct TW_SETUPMEMXFER {
  TW_UINT32 MinBufSize;
  TW_UINT32 MaxBufSize;
  TW_UINT32 Preferred;
};

struct TW_SETUPFILEXFER {
  TW_STR255 FileName;
  TW_UINT16 Format;
  TW_INT16 VRefNum;
};

// Count is unsigned and 0xffff means that the number of remaining images is unknown, so a test for
// a negative count would never match. EOJ and Reserved name the same four bytes, and writing one
// changes the other.
struct TW_PENDINGXFERS {
  TW_UINT16 Count;
  union {
    TW_UINT32 EOJ;
    TW_UINT32 Reserved;
  };
};

struct TW_USERINTERFACE {
  TW_BOOL ShowUI;
  TW_BOOL ModalUI;
  TW_HANDLE hParent;
};

// Carries the reason for a failure. The return code of an operation only says that it failed; the
// TWCC_ value is fetched by a separate DAT_STATUS request.
struct TW_STATUS {
  TW_UINT16 ConditionCode;
  TW_UINT16 Reserved;
};

// Passes a window message to the source and brings a TWAIN message back in TWMessage, which is
// MSG_NULL when there is nothing to report.
struct TW_EVENT {
  TW_MEMREF pEvent;  // a pointer to the application's MSG
  TW_UINT16 TWMessage;
};

struct TW_ELEMENT8 {
  TW_UINT8 Index;
  TW_UINT8 Channel1;
  TW_UINT8 Channel2;
  TW_UINT8 Channel3;
};

// Colors keeps its full 256 elements, so the size is 4 + 256 * 4 = 1028 even when NumColors is
// smaller; only the first NumColors elements count.
struct TW_PALETTE8 {
  TW_UINT16 NumColors;
  TW_UINT16 PaletteType;
  TW_ELEMENT8 Colors[256];
};

// Response is the first of 2^BitsPerPixel elements, so an 8-bit table needs 256 * 4 = 1024 bytes,
// not the size of this structure. TW_GRAYRESPONSE is laid out the same way.
struct TW_RGBRESPONSE {
  TW_ELEMENT8 Response[1];
};

struct TW_GRAYRESPONSE {
  TW_ELEMENT8 Response[1];
};

#pragma pack(pop)

static_assert(sizeof(TW_STR32) == 34, "TW_STR32");
static_assert(sizeof(TW_BOOL) == 2, "TW_BOOL");
static_assert(sizeof(TW_FIX32) == 4, "TW_FIX32");
static_assert(sizeof(TW_VERSION) == 42, "TW_VERSION");
static_assert(sizeof(TW_IDENTITY) == 156, "TW_IDENTITY");
static_assert(sizeof(TW_ONEVALUE) == 6, "TW_ONEVALUE");
static_assert(sizeof(TW_RANGE) == 22, "TW_RANGE");
// The offset is checked instead of the size because code that allocates or walks the items depends
// on where the list starts.
static_assert(offsetof(TW_ENUMERATION, ItemList) == 14, "TW_ENUMERATION");
static_assert(offsetof(TW_ARRAY, ItemList) == 6, "TW_ARRAY");
static_assert(sizeof(TW_FRAME) == 16, "TW_FRAME");
static_assert(sizeof(TW_IMAGELAYOUT) == 28, "TW_IMAGELAYOUT");
static_assert(sizeof(TW_IMAGEINFO) == 42, "TW_IMAGEINFO");
static_assert(sizeof(TW_SETUPMEMXFER) == 12, "TW_SETUPMEMXFER");
static_assert(sizeof(TW_SETUPFILEXFER) == 260, "TW_SETUPFILEXFER");
static_assert(sizeof(TW_PENDINGXFERS) == 6, "TW_PENDINGXFERS");
static_assert(sizeof(TW_STATUS) == 4, "TW_STATUS");
static_assert(sizeof(TW_PALETTE8) == 1028, "TW_PALETTE8");
static_assert(sizeof(TW_ELEMENT8) == 4, "TW_ELEMENT8");
#if UINTPTR_MAX == 0xFFFFFFFFu
// Structures with handles or pointers have their protocol size in 32 bits.
static_assert(sizeof(TW_CAPABILITY) == 8, "TW_CAPABILITY");
// 4 + 4 + 4 bytes with a 32-bit pointer; an 8-byte pointer would make it 16, which is why this
// group is compiled for 32-bit builds only.
static_assert(sizeof(TW_MEMORY) == 12, "TW_MEMORY");
static_assert(sizeof(TW_IMAGEMEMXFER) == 38, "TW_IMAGEMEMXFER");
static_assert(sizeof(TW_USERINTERFACE) == 8, "TW_USERINTERFACE");
static_assert(sizeof(TW_EVENT) == 6, "TW_EVENT");
static_assert(sizeof(TW_ENUMERATION) == 16, "TW_ENUMERATION");
#endif

// Data groups.
enum : TW_UINT32 { DG_CONTROL = 0x0001, DG_IMAGE = 0x0002, DG_AUDIO = 0x0004 };

// Data argument types.
enum : TW_UINT16 {
  // An operation is chosen by data group, data type and message together. Types from 0x0101 up go
  // with DG_IMAGE and the lower ones with DG_CONTROL. The numbers cross a binary interface and
  // must not be renumbered.
  DAT_NULL = 0x0000,
  DAT_CAPABILITY = 0x0001,
  DAT_EVENT = 0x0002,
  DAT_IDENTITY = 0x0003,
  DAT_PARENT = 0x0004,
  DAT_PENDINGXFERS = 0x0005,
  DAT_SETUPMEMXFER = 0x0006,
  DAT_SETUPFILEXFER = 0x0007,
  DAT_STATUS = 0x0008,
  DAT_USERINTERFACE = 0x0009,
  DAT_XFERGROUP = 0x000a,
  DAT_TWUNKIDENTITY = 0x000b,
  DAT_CUSTOMDSDATA = 0x000c,
  DAT_DEVICEEVENT = 0x000d,
  DAT_FILESYSTEM = 0x000e,
  DAT_PASSTHRU = 0x000f,
  DAT_IMAGEINFO = 0x0101,
  DAT_IMAGELAYOUT = 0x0102,
  DAT_IMAGEMEMXFER = 0x0103,
  DAT_IMAGENATIVEXFER = 0x0104,
  DAT_IMAGEFILEXFER = 0x0105,
  DAT_CIECOLOR = 0x0106,
  DAT_GRAYRESPONSE = 0x0107,
  DAT_RGBRESPONSE = 0x0108,
  DAT_JPEGCOMPRESSION = 0x0109,
  DAT_PALETTE8 = 0x010a,
  DAT_EXTIMAGEINFO = 0x010b,
};

// Messages.
enum : TW_UINT16 {
  MSG_NULL = 0x0000,
  MSG_GET = 0x0001,
  MSG_GETCURRENT = 0x0002,
  MSG_GETDEFAULT = 0x0003,
  MSG_GETFIRST = 0x0004,
  MSG_GETNEXT = 0x0005,
  MSG_SET = 0x0006,
  MSG_RESET = 0x0007,
  MSG_QUERYSUPPORT = 0x0008,
  // This message and the three after it travel from the source to the application, opposite to the
  // requests around them.
  MSG_XFERREADY = 0x0101,
  MSG_CLOSEDSREQ = 0x0102,
  MSG_CLOSEDSOK = 0x0103,
  MSG_DEVICEEVENT = 0x0104,
  MSG_CHECKSTATUS = 0x0201,
  MSG_OPENDSM = 0x0301,
  MSG_CLOSEDSM = 0x0302,
  MSG_OPENDS = 0x0401,
  MSG_CLOSEDS = 0x0402,
  MSG_USERSELECT = 0x0403,
  MSG_DISABLEDS = 0x0501,
  MSG_ENABLEDS = 0x0502,
  MSG_ENABLEDSUIONLY = 0x0503,
  MSG_PROCESSEVENT = 0x0601,
  MSG_ENDXFER = 0x0701,
  MSG_STOPFEEDER = 0x0702,
};

// Return codes.
enum : TW_UINT16 {
  // A nonzero code is not necessarily an error: TWRC_XFERDONE reports a completed transfer, and
  // TWRC_DSEVENT and TWRC_NOTDSEVENT answer MSG_PROCESSEVENT. Testing for anything but
  // TWRC_SUCCESS would misread them.
  TWRC_SUCCESS = 0,
  TWRC_FAILURE = 1,
  TWRC_CHECKSTATUS = 2,
  TWRC_CANCEL = 3,
  TWRC_DSEVENT = 4,
  TWRC_NOTDSEVENT = 5,
  TWRC_XFERDONE = 6,
  TWRC_ENDOFLIST = 7,
  TWRC_INFONOTSUPPORTED = 8,
  TWRC_DATANOTAVAILABLE = 9,
};

// Condition codes.
enum : TW_UINT16 {
  TWCC_SUCCESS = 0,
  TWCC_BUMMER = 1,
  TWCC_LOWMEMORY = 2,
  TWCC_NODS = 3,
  TWCC_MAXCONNECTIONS = 4,
  TWCC_OPERATIONERROR = 5,
  TWCC_BADCAP = 6,
  // The values jump from 6 to 9, so the explicit numbers must stay.
  TWCC_BADPROTOCOL = 9,
  TWCC_BADVALUE = 10,
  TWCC_SEQERROR = 11,
  TWCC_BADDEST = 12,
  TWCC_CAPUNSUPPORTED = 13,
  TWCC_CAPBADOPERATION = 14,
  TWCC_CAPSEQERROR = 15,
  TWCC_DENIED = 16,
  TWCC_FILEEXISTS = 17,
  TWCC_FILENOTFOUND = 18,
  TWCC_NOTEMPTY = 19,
  TWCC_PAPERJAM = 20,
  TWCC_PAPERDOUBLEFEED = 21,
  TWCC_FILEWRITEERROR = 22,
  TWCC_CHECKDEVICEONLINE = 23,
};

// Container types.
enum : TW_UINT16 {
  TWON_ARRAY = 3,
  TWON_ENUMERATION = 4,
  TWON_ONEVALUE = 5,
  TWON_RANGE = 6,
  TWON_ICONID = 962,
  TWON_DSMID = 461,
  TWON_DSMCODEID = 63,
  TWON_DONTCARE16 = 0xffff,
};
// The wildcard is all ones at the width of its field. The widths are not interchangeable: 0xffff
// in a 32-bit field is an ordinary value.
enum : TW_UINT32 { TWON_DONTCARE32 = 0xffffffffu };
enum : TW_UINT8 { TWON_DONTCARE8 = 0xff };
enum : TW_UINT16 { TWON_PROTOCOLMAJOR = 1, TWON_PROTOCOLMINOR = 7 };

// Item types.
enum : TW_UINT16 {
  // The type fixes the item size in a container. In this order the sizes in bytes are 1, 2, 4, 1,
  // 2, 4, 2, 4, 16, 34, 66, 130 and 256.
  TWTY_INT8 = 0x0000,
  TWTY_INT16 = 0x0001,
  TWTY_INT32 = 0x0002,
  TWTY_UINT8 = 0x0003,
  TWTY_UINT16 = 0x0004,
  TWTY_UINT32 = 0x0005,
  TWTY_BOOL = 0x0006,
  TWTY_FIX32 = 0x0007,
  TWTY_FRAME = 0x0008,
  TWTY_STR32 = 0x0009,
  TWTY_STR64 = 0x000a,
  TWTY_STR128 = 0x000b,
  TWTY_STR255 = 0x000c,
};

// Memory flags of TW_MEMORY.
enum : TW_UINT32 {
  TWMF_APPOWNS = 0x0001,
  TWMF_DSMOWNS = 0x0002,
  TWMF_DSOWNS = 0x0004,
  TWMF_POINTER = 0x0008,
  TWMF_HANDLE = 0x0010,
};

// Capabilities.
enum : TW_UINT16 {
  // Ids from this value up are left to individual sources, so their meaning depends on which
  // source is open.
  CAP_CUSTOMBASE = 0x8000,
  CAP_XFERCOUNT = 0x0001,
  ICAP_COMPRESSION = 0x0100,
  ICAP_PIXELTYPE = 0x0101,
  ICAP_UNITS = 0x0102,
  ICAP_XFERMECH = 0x0103,
  CAP_AUTHOR = 0x1000,
  CAP_CAPTION = 0x1001,
  CAP_FEEDERENABLED = 0x1002,
  CAP_FEEDERLOADED = 0x1003,
  CAP_TIMEDATE = 0x1004,
  CAP_SUPPORTEDCAPS = 0x1005,
  CAP_EXTENDEDCAPS = 0x1006,
  CAP_AUTOFEED = 0x1007,
  CAP_CLEARPAGE = 0x1008,
  CAP_FEEDPAGE = 0x1009,
  CAP_REWINDPAGE = 0x100a,
  CAP_INDICATORS = 0x100b,
  CAP_SUPPORTEDCAPSEXT = 0x100c,
  CAP_PAPERDETECTABLE = 0x100d,
  CAP_UICONTROLLABLE = 0x100e,
  CAP_DEVICEONLINE = 0x100f,
  CAP_AUTOSCAN = 0x1010,
  CAP_THUMBNAILSENABLED = 0x1011,
  CAP_DUPLEX = 0x1012,
  CAP_DUPLEXENABLED = 0x1013,
  CAP_ENABLEDSUIONLY = 0x1014,
  CAP_CUSTOMDSDATA = 0x1015,
  CAP_ENDORSER = 0x1016,
  CAP_JOBCONTROL = 0x1017,
  ICAP_AUTOBRIGHT = 0x1100,
  ICAP_BRIGHTNESS = 0x1101,
  ICAP_CONTRAST = 0x1103,
  ICAP_CUSTHALFTONE = 0x1104,
  ICAP_EXPOSURETIME = 0x1105,
  ICAP_FILTER = 0x1106,
  ICAP_FLASHUSED = 0x1107,
  ICAP_GAMMA = 0x1108,
  ICAP_HALFTONES = 0x1109,
  ICAP_HIGHLIGHT = 0x110a,
  ICAP_IMAGEFILEFORMAT = 0x110c,
  ICAP_LAMPSTATE = 0x110d,
  ICAP_LIGHTSOURCE = 0x110e,
  ICAP_ORIENTATION = 0x1110,
  ICAP_PHYSICALWIDTH = 0x1111,
  ICAP_PHYSICALHEIGHT = 0x1112,
  ICAP_SHADOW = 0x1113,
  ICAP_FRAMES = 0x1114,
  ICAP_XNATIVERESOLUTION = 0x1116,
  ICAP_YNATIVERESOLUTION = 0x1117,
  ICAP_XRESOLUTION = 0x1118,
  ICAP_YRESOLUTION = 0x1119,
  ICAP_MAXFRAMES = 0x111a,
  ICAP_TILES = 0x111b,
  ICAP_BITORDER = 0x111c,
  ICAP_CCITTKFACTOR = 0x111d,
  ICAP_LIGHTPATH = 0x111e,
  ICAP_PIXELFLAVOR = 0x111f,
  ICAP_PLANARCHUNKY = 0x1120,
  ICAP_ROTATION = 0x1121,
  ICAP_SUPPORTEDSIZES = 0x1122,
  ICAP_THRESHOLD = 0x1123,
  ICAP_XSCALING = 0x1124,
  ICAP_YSCALING = 0x1125,
  ICAP_BITORDERCODES = 0x1126,
  ICAP_PIXELFLAVORCODES = 0x1127,
  ICAP_JPEGPIXELTYPE = 0x1128,
  ICAP_TIMEFILL = 0x112a,
  ICAP_BITDEPTH = 0x112b,
  ICAP_BITDEPTHREDUCTION = 0x112c,
  ICAP_UNDEFINEDIMAGESIZE = 0x112d,
  ICAP_IMAGEDATASET = 0x112e,
  ICAP_EXTIMAGEINFO = 0x112f,
  ICAP_MINIMUMHEIGHT = 0x1130,
  ICAP_MINIMUMWIDTH = 0x1131,
};

// ICAP_UNITS.
enum : TW_UINT16 {
  TWUN_INCHES = 0,
  TWUN_CENTIMETERS = 1,
  TWUN_PICAS = 2,
  TWUN_POINTS = 3,
  // There are 1440 twips to an inch, so the signed 16-bit whole part of a TW_FIX32 reaches only
  // about 22.7 inches in this unit.
  TWUN_TWIPS = 4,
  TWUN_PIXELS = 5,
};

// ICAP_PIXELTYPE.
enum : TW_UINT16 {
  TWPT_BW = 0,
  TWPT_GRAY = 1,
  TWPT_RGB = 2,
  TWPT_PALETTE = 3,
  TWPT_CMY = 4,
  TWPT_CMYK = 5,
  TWPT_YUV = 6,
  TWPT_YUVK = 7,
  TWPT_CIEXYZ = 8,
};

// ICAP_XFERMECH.
enum : TW_UINT16 { TWSX_NATIVE = 0, TWSX_FILE = 1, TWSX_MEMORY = 2 };

// ICAP_IMAGEFILEFORMAT.
enum : TW_UINT16 {
  TWFF_TIFF = 0,
  TWFF_PICT = 1,
  TWFF_BMP = 2,
  TWFF_XBM = 3,
  TWFF_JFIF = 4,
  TWFF_FPX = 5,
  TWFF_TIFFMULTI = 6,
  TWFF_PNG = 7,
  TWFF_SPIFF = 8,
  TWFF_EXIF = 9,
};

// ICAP_COMPRESSION.
enum : TW_UINT16 { TWCP_NONE = 0 };

// ICAP_BITORDER.
enum : TW_UINT16 { TWBO_LSBFIRST = 0, TWBO_MSBFIRST = 1 };

// ICAP_PIXELFLAVOR.
enum : TW_UINT16 { TWPF_CHOCOLATE = 0, TWPF_VANILLA = 1 };

// ICAP_PLANARCHUNKY.
enum : TW_UINT16 { TWPC_CHUNKY = 0, TWPC_PLANAR = 1 };

// ICAP_LIGHTPATH.
enum : TW_UINT16 { TWLP_REFLECTIVE = 0, TWLP_TRANSMISSIVE = 1 };

// ICAP_LIGHTSOURCE.
enum : TW_UINT16 {
  TWLS_RED = 0,
  TWLS_GREEN = 1,
  TWLS_BLUE = 2,
  TWLS_NONE = 3,
  TWLS_WHITE = 4,
  TWLS_UV = 5,
  TWLS_IR = 6,
};

// ICAP_FILTER.
enum : TW_UINT16 {
  TWFT_RED = 0,
  TWFT_GREEN = 1,
  TWFT_BLUE = 2,
  TWFT_NONE = 3,
  TWFT_WHITE = 4,
  // Codes 0 to 4 agree with the TWLS_ light sources, but from 5 on they differ: 5 is cyan here and
  // ultraviolet there.
  TWFT_CYAN = 5,
  TWFT_MAGENTA = 6,
  TWFT_YELLOW = 7,
  TWFT_BLACK = 8,
};

// ICAP_ORIENTATION.
enum : TW_UINT16 {
  TWOR_ROT0 = 0,
  TWOR_ROT90 = 1,
  TWOR_ROT180 = 2,
  TWOR_ROT270 = 3,
  // Aliases of the rotation codes, so a switch cannot have a case for both names of one value.
  TWOR_PORTRAIT = TWOR_ROT0,
  TWOR_LANDSCAPE = TWOR_ROT270,
};

// ICAP_SUPPORTEDSIZES.
enum : TW_UINT16 {
  TWSS_NONE = 0,
  TWSS_A4LETTER = 1,
  TWSS_B5LETTER = 2,
  TWSS_USLETTER = 3,
  TWSS_USLEGAL = 4,
  TWSS_A5 = 5,
  TWSS_B4 = 6,
  TWSS_B6 = 7,
  // The value 8 is skipped, so the size codes cannot index a gapless table.
  TWSS_USLEDGER = 9,
  TWSS_USEXECUTIVE = 10,
  TWSS_A3 = 11,
  TWSS_B3 = 12,
  TWSS_A6 = 13,
  TWSS_C4 = 14,
  TWSS_C5 = 15,
  TWSS_C6 = 16,
};

// ICAP_BITDEPTHREDUCTION.
enum : TW_UINT16 {
  TWBR_THRESHOLD = 0,
  TWBR_HALFTONE = 1,
  TWBR_CUSTHALFTONE = 2,
  TWBR_DIFFUSION = 3,
};

// Languages and countries used in identities.
enum : TW_UINT16 { TWLG_USA = 13, TWLG_ENGLISH = 2, TWCY_USA = 1 };

// The standard entry points' signatures. On 32-bit Windows they use the
// standard calling convention; the 64-bit ABI has only one.
#if defined(_WIN32)
#define TW_CALLINGSTYLE __stdcall
#else
#define TW_CALLINGSTYLE
#endif

// The meaning of data depends on dg, dat and msg, so the callee casts it only after checking all
// three. A source is called directly and needs no destination argument.
typedef TW_UINT16(TW_CALLINGSTYLE* DSENTRYPROC)(TW_IDENTITY* origin, TW_UINT32 dg,
                                                TW_UINT16 dat, TW_UINT16 msg,
                                                TW_MEMREF data);
// Here dest picks the source a request is for; it is null when the request is for the source
// manager itself.
typedef TW_UINT16(TW_CALLINGSTYLE* DSMENTRYPROC)(TW_IDENTITY* origin, TW_IDENTITY* dest,
                                                 TW_UINT32 dg, TW_UINT16 dat,
                                                 TW_UINT16 msg, TW_MEMREF data);

// Fixed-point helpers: a TW_FIX32 is Whole + Frac / 65536.
inline double Fix32ToDouble(TW_FIX32 f) { return f.Whole + f.Frac / 65536.0; }
// Scales to 1/65536 units and rounds to the nearest, halves away from zero: 0.1 gives 6553.6,
// stored as 6554. The scaled value must fit in 32 bits, so d has to lie between -32768 and just
// under 32768.
inline TW_FIX32 DoubleToFix32(double d) {
  int32_t v = static_cast<int32_t>(d * 65536.0 + (d < 0 ? -0.5 : 0.5));
  TW_FIX32 f;
  // The shift rounds down and the mask keeps the matching positive remainder: -1.5 scales to
  // -98304, which splits into -2 and 32768, and Fix32ToDouble adds these back to -1.5.
  f.Whole = static_cast<TW_INT16>(v >> 16);
  f.Frac = static_cast<TW_UINT16>(v & 0xffff);
  return f;
}
