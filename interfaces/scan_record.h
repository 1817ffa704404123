// The scan-parameter record shared by the data source, the device module and
// the user interface. It crosses module boundaries by pointer, so its layout
// is fixed to the byte: 1792 bytes, little-endian, no padding between fields.
// Several 32-bit fields sit at odd or two-byte offsets and must stay there.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

#pragma pack(push, 1)
struct ScanRecord {
  int32_t commandLevel;             // 0x000 1,2,3,6,7,8 for identity B3..B8
  char commandLevelText[4];         // 0x004 "B7" and a zero
  char modelCodeName[8];            // 0x008 at most 7 chars and a zero
  int32_t optionUnit;               // 0x010 0 feeder, 1 film adapter, 2 none
  uint8_t reserved014[4];
  int32_t sourceCount;              // 0x018 1, or 2 with an option unit
  int32_t flatbedMaxWidth;          // 0x01C 1/100 inch
  int32_t flatbedMaxHeight;         // 0x020
  int32_t optionMaxWidth;           // 0x024 0 without option unit
  int32_t optionMaxHeight;          // 0x028
  uint8_t reserved02C[34];
  int32_t builtInCalibrationCount;  // 0x04E
  int32_t halftoneCount;            // 0x052
  uint32_t resolutionList[32];      // 0x056 ascending dpi
  int32_t resolutionCount;          // 0x0D6 at most 30
  uint8_t reserved0DA[16];
  int32_t dropoutColor;             // 0x0EA 0 none, 1 red, 2 green, 3 blue
  int32_t pixelType;                // 0x0EE TWAIN pixel type 0,1,2 (3 = no change)
  int32_t imageMode;                // 0x0F2 device image mode 0, 2 or 5
  int32_t bitsPerSample;            // 0x0F6
  uint8_t reserved0FA[4];
  int32_t xScale;                   // 0x0FE percent
  int32_t yScale;                   // 0x102
  int32_t xResolution;              // 0x106 dpi
  int32_t yResolution;              // 0x10A
  int32_t frameWidth;               // 0x10E 1/100 inch
  int32_t frameHeight;              // 0x112
  int32_t frameLeft;                // 0x116
  int32_t frameTop;                 // 0x11A
  int32_t units;                    // 0x11E 0 = 1/100 inch
  uint8_t invert;                   // 0x122
  uint8_t reserved123[7];
  int32_t brightness;               // 0x12A -1000..1000
  int32_t outputDeviceIndex;        // 0x12E
  int32_t outputDeviceSpare;        // 0x132
  int32_t halftone;                 // 0x136
  int32_t sharpness;                // 0x13A
  int16_t contrast;                 // 0x13E
  int16_t gamma;                    // 0x140 times 100
  uint8_t reserved142[2];
  int32_t draftMode;                // 0x144
  int32_t bwOption;                 // 0x148
  int32_t documentSource;           // 0x14C
  int32_t pageCounter;              // 0x150
  uint8_t feederMode;               // 0x154 0 none, 1 simplex, 2 duplex
  uint8_t reserved155[7];
  int32_t userToneTablesValid;      // 0x15C
  uint8_t reserved160[4];
  int32_t colorCoefficientsValid;   // 0x164
  int32_t textEnhancement;          // 0x168
  int32_t autoAreaSegmentation;     // 0x16C
  int32_t mirror;                   // 0x170
  uint8_t reserved174[4];
  int32_t adfAllPages;              // 0x178
  int32_t preview;                  // 0x17C
  int32_t prescanPass;              // 0x180
  int32_t batchScanRunning;         // 0x184
  int32_t mono;                     // 0x188
  uint8_t reserved18C[16];
  uint8_t toneTables[3][256];       // 0x19C blue, green, red
  uint8_t reserved49C[256];
  uint8_t colorCoefficients[9];     // 0x59C device order and coding
  uint8_t reserved5A5[7];
  uint32_t previewImage;            // 0x5AC HGLOBAL, see handle helpers
  uint8_t reserved5B0[18];
  int32_t forcedOutputWidth;        // 0x5C2 pixels, 0 = none
  int32_t forcedOutputLines;        // 0x5C6
  uint8_t reserved5CA[12];
  uint8_t negativeFilm;             // 0x5D6
  uint8_t reserved5D7[25];
  uint8_t focusPosition;            // 0x5F0
  uint8_t focusMode;                // 0x5F1
  uint8_t adfPresent;               // 0x5F2
  uint8_t duplexPresent;            // 0x5F3
  uint8_t colorMatching;            // 0x5F4
  uint8_t reserved5F5[129];
  uint8_t marqueePresent;           // 0x676
  uint8_t reserved677[7];
  int32_t devicePixelWidth;         // 0x67E
  int32_t devicePixelLines;         // 0x682
  int32_t devicePixelX;             // 0x686
  int32_t devicePixelY;             // 0x68A
  uint8_t reserved68E[4];
  uint8_t descreening;              // 0x692
  uint8_t reserved693[3];
  int16_t threshold;                // 0x696 0..255, -1 none
  int16_t gammaCode;                // 0x698 3 or 4
  int32_t paperWidth;               // 0x69A
  int32_t paperHeight;              // 0x69E
  char iccProfileName[16];          // 0x6A2
  uint8_t unsharpMask;              // 0x6B2
  uint8_t reserved6B3[1];
  float colorMatrix[9];             // 0x6B4 rows, coefficient / 32
  int32_t filterInputXResolution;   // 0x6D8
  int32_t filterInputYResolution;   // 0x6DC
  int32_t unsharpRadius;            // 0x6E0
  int32_t unsharpStrength;          // 0x6E4
  int32_t unsharpClipping;          // 0x6E8
  uint32_t progressWindow;          // 0x6EC HWND, 32 significant bits
  uint8_t reserved6F0[16];
};
#pragma pack(pop)

static_assert(sizeof(float) == 4, "colorMatrix needs 32-bit floats");
static_assert(sizeof(ScanRecord) == 1792, "ScanRecord is 1792 bytes in every build");

#define QV_AT(field, off) \
  static_assert(offsetof(ScanRecord, field) == (off), "ScanRecord::" #field " offset")
QV_AT(commandLevel, 0x000);
QV_AT(commandLevelText, 0x004);
QV_AT(modelCodeName, 0x008);
QV_AT(optionUnit, 0x010);
QV_AT(sourceCount, 0x018);
QV_AT(flatbedMaxWidth, 0x01C);
QV_AT(flatbedMaxHeight, 0x020);
QV_AT(optionMaxWidth, 0x024);
QV_AT(optionMaxHeight, 0x028);
QV_AT(builtInCalibrationCount, 0x04E);
QV_AT(halftoneCount, 0x052);
QV_AT(resolutionList, 0x056);
QV_AT(resolutionCount, 0x0D6);
QV_AT(dropoutColor, 0x0EA);
QV_AT(pixelType, 0x0EE);
QV_AT(imageMode, 0x0F2);
QV_AT(bitsPerSample, 0x0F6);
QV_AT(xScale, 0x0FE);
QV_AT(yScale, 0x102);
QV_AT(xResolution, 0x106);
QV_AT(yResolution, 0x10A);
QV_AT(frameWidth, 0x10E);
QV_AT(frameHeight, 0x112);
QV_AT(frameLeft, 0x116);
QV_AT(frameTop, 0x11A);
QV_AT(units, 0x11E);
QV_AT(invert, 0x122);
QV_AT(brightness, 0x12A);
QV_AT(outputDeviceIndex, 0x12E);
QV_AT(outputDeviceSpare, 0x132);
QV_AT(halftone, 0x136);
QV_AT(sharpness, 0x13A);
QV_AT(contrast, 0x13E);
QV_AT(gamma, 0x140);
QV_AT(draftMode, 0x144);
QV_AT(bwOption, 0x148);
QV_AT(documentSource, 0x14C);
QV_AT(pageCounter, 0x150);
QV_AT(feederMode, 0x154);
QV_AT(userToneTablesValid, 0x15C);
QV_AT(colorCoefficientsValid, 0x164);
QV_AT(textEnhancement, 0x168);
QV_AT(autoAreaSegmentation, 0x16C);
QV_AT(mirror, 0x170);
QV_AT(adfAllPages, 0x178);
QV_AT(preview, 0x17C);
QV_AT(prescanPass, 0x180);
QV_AT(batchScanRunning, 0x184);
QV_AT(mono, 0x188);
QV_AT(toneTables, 0x19C);
QV_AT(colorCoefficients, 0x59C);
QV_AT(previewImage, 0x5AC);
QV_AT(forcedOutputWidth, 0x5C2);
QV_AT(forcedOutputLines, 0x5C6);
QV_AT(negativeFilm, 0x5D6);
QV_AT(focusPosition, 0x5F0);
QV_AT(focusMode, 0x5F1);
QV_AT(adfPresent, 0x5F2);
QV_AT(duplexPresent, 0x5F3);
QV_AT(colorMatching, 0x5F4);
QV_AT(marqueePresent, 0x676);
QV_AT(devicePixelWidth, 0x67E);
QV_AT(devicePixelLines, 0x682);
QV_AT(devicePixelX, 0x686);
QV_AT(devicePixelY, 0x68A);
QV_AT(descreening, 0x692);
QV_AT(threshold, 0x696);
QV_AT(gammaCode, 0x698);
QV_AT(paperWidth, 0x69A);
QV_AT(paperHeight, 0x69E);
QV_AT(iccProfileName, 0x6A2);
QV_AT(unsharpMask, 0x6B2);
QV_AT(colorMatrix, 0x6B4);
QV_AT(filterInputXResolution, 0x6D8);
QV_AT(filterInputYResolution, 0x6DC);
QV_AT(unsharpRadius, 0x6E0);
QV_AT(unsharpStrength, 0x6E4);
QV_AT(unsharpClipping, 0x6E8);
QV_AT(progressWindow, 0x6EC);
#undef QV_AT

// Tone-table channel indices inside ScanRecord::toneTables.
enum ToneChannel { kToneBlue = 0, kToneGreen = 1, kToneRed = 2 };

// The record keeps window and global-memory handles in 32 bits. A window
// handle has 32 significant bits in every process and is sign-extended when
// it is widened again. A global-memory handle is checked before it is stored:
// one that does not fit is refused by the caller rather than truncated.
inline bool HandleFits32(uintptr_t h) { return (h >> 16 >> 16) == 0; }
inline uint32_t StoreHandle32(uintptr_t h) { return static_cast<uint32_t>(h); }
inline uintptr_t LoadMemoryHandle32(uint32_t v) { return static_cast<uintptr_t>(v); }
inline uintptr_t LoadWindowHandle32(uint32_t v) {
  return static_cast<uintptr_t>(static_cast<intptr_t>(static_cast<int32_t>(v)));
}

}  // namespace qv
