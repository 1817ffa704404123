// Writes each field through the structure and checks the bytes at the offset
// the other modules use, so a field that moves shows up here even where the
// static_asserts are not compiled in the same way.
#include "scan_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

// One scalar field under test. The macros below leave offset at 0 and Cases() fills it in, so a
// case is usable only after that.
struct FieldCase {
  const char* name;
  size_t offset;
  size_t width;
  std::function<void(qv::ScanRecord&)> write;  // stores 0x11223344 truncated to width
};

// The field name becomes the label shown in failures. The value fits signed and unsigned fields
// alike, so previewImage and progressWindow can use this macro too.
#define I32(f) {#f, 0, 4, [](qv::ScanRecord& r) { r.f = 0x11223344; }}
// 0x3344 fits a signed 16-bit field, and its bytes 44 33 are the first two of the four-byte
// pattern.
#define I16(f) {#f, 0, 2, [](qv::ScanRecord& r) { r.f = 0x3344; }}
#define U8(f) {#f, 0, 1, [](qv::ScanRecord& r) { r.f = 0x44; }}

// Pairs fields with offsets purely by position, so a new field needs its offset at the same place
// in the second list: optionUnit is second in one and takes 16, second in the other.
std::vector<FieldCase> Cases() {
  std::vector<FieldCase> c = {
      I32(commandLevel), I32(optionUnit), I32(sourceCount), I32(flatbedMaxWidth),
      I32(flatbedMaxHeight), I32(optionMaxWidth), I32(optionMaxHeight),
      I32(builtInCalibrationCount), I32(halftoneCount), I32(resolutionCount),
      I32(dropoutColor), I32(pixelType), I32(imageMode), I32(bitsPerSample),
      I32(xScale), I32(yScale), I32(xResolution), I32(yResolution), I32(frameWidth),
      I32(frameHeight), I32(frameLeft), I32(frameTop), I32(units), U8(invert),
      I32(brightness), I32(outputDeviceIndex), I32(outputDeviceSpare), I32(halftone),
      I32(sharpness), I16(contrast), I16(gamma), I32(draftMode), I32(bwOption),
      I32(documentSource), I32(pageCounter), U8(feederMode), I32(userToneTablesValid),
      I32(colorCoefficientsValid), I32(textEnhancement), I32(autoAreaSegmentation),
      I32(mirror), I32(adfAllPages), I32(preview), I32(prescanPass),
      I32(batchScanRunning), I32(mono), I32(previewImage), I32(forcedOutputWidth),
      I32(forcedOutputLines), U8(negativeFilm), U8(focusPosition), U8(focusMode),
      U8(adfPresent), U8(duplexPresent), U8(colorMatching), U8(marqueePresent),
      I32(devicePixelWidth), I32(devicePixelLines), I32(devicePixelX), I32(devicePixelY),
      U8(descreening), I16(threshold), I16(gammaCode), I32(paperWidth), I32(paperHeight),
      U8(unsharpMask), I32(filterInputXResolution), I32(filterInputYResolution),
      I32(unsharpRadius), I32(unsharpStrength), I32(unsharpClipping), I32(progressWindow),
  };
  // Offsets from the record's definition, in the order of the list above.
  const size_t offsets[] = {
      0, 16, 24, 28, 32, 36, 40, 78, 82, 214, 234, 238, 242, 246, 254, 258, 262, 266,
      270, 274, 278, 282, 286, 290, 298, 302, 306, 310, 314, 318, 320, 324, 328, 332,
      336, 340, 348, 356, 360, 364, 368, 376, 380, 384, 388, 392, 1452, 1474, 1478,
      1494, 1520, 1521, 1522, 1523, 1524, 1654, 1662, 1666, 1670, 1674, 1682, 1686,
      1688, 1690, 1694, 1714, 1752, 1756, 1760, 1764, 1768, 1772,
  };
  // ASSERT macros need a function returning void, so a count mismatch is only recorded here, and
  // the loop stops at the end of the shorter list.
  EXPECT_EQ(c.size(), sizeof(offsets) / sizeof(offsets[0]));
  for (size_t i = 0; i < c.size() && i < sizeof(offsets) / sizeof(offsets[0]); ++i)
    c[i].offset = offsets[i];
  return c;
}

TEST(ScanRecordLayout, EveryScalarFieldLandsAtItsOffsetLittleEndian) {
  const unsigned char le[4] = {0x44, 0x33, 0x22, 0x11};
  for (const FieldCase& fc : Cases()) {
    qv::ScanRecord r;
    // The pattern has no zero byte, so on a cleared record a stray or shifted write shows up as a
    // nonzero byte.
    std::memset(&r, 0, sizeof r);
    fc.write(r);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&r);
    for (size_t i = 0; i < fc.width; ++i)
      EXPECT_EQ(b[fc.offset + i], le[i]) << fc.name << " byte " << i;
    // Nothing outside the field was touched.
    for (size_t i = 0; i < sizeof r; ++i)
      if (i < fc.offset || i >= fc.offset + fc.width)
        ASSERT_EQ(b[i], 0) << fc.name << " wrote byte " << i;
  }
}

TEST(ScanRecordLayout, ArraysStartAtTheirOffsets) {
  qv::ScanRecord r;
  std::memset(&r, 0, sizeof r);
  const unsigned char* b = reinterpret_cast<const unsigned char*>(&r);
  // The last element checks both start and element size: 86 + 4 * 31 = 210, so it fills bytes 210
  // to 213, just before resolutionCount at 214.
  r.resolutionList[31] = 0xA1B2C3D4;
  EXPECT_EQ(b[86 + 4 * 31], 0xD4);
  EXPECT_EQ(b[86 + 4 * 31 + 3], 0xA1);
  std::strcpy(r.commandLevelText, "B7");
  EXPECT_EQ(b[4], 'B');
  EXPECT_EQ(b[5], '7');
  // Seven characters and the zero fill the array exactly; one more would run into optionUnit.
  std::strcpy(r.modelCodeName, "ABCDEFG");
  EXPECT_EQ(b[8], 'A');
  EXPECT_EQ(b[14], 'G');
  r.toneTables[qv::kToneBlue][0] = 1;
  r.toneTables[qv::kToneGreen][0] = 2;
  // The tables start 256 bytes apart, at 412, 668 and 924, which puts the last red entry at byte
  // 1179.
  r.toneTables[qv::kToneRed][255] = 3;
  EXPECT_EQ(b[412], 1);
  EXPECT_EQ(b[668], 2);
  EXPECT_EQ(b[924 + 255], 3);
  r.colorCoefficients[8] = 9;
  EXPECT_EQ(b[1436 + 8], 9);
  std::strcpy(r.iccProfileName, "PROFILE.ICM");
  EXPECT_EQ(b[1698], 'P');
  r.colorMatrix[0] = 1.0f;  // IEEE single 1.0 = 00 00 80 3F
  EXPECT_EQ(b[1716 + 2], 0x80);
  EXPECT_EQ(b[1716 + 3], 0x3F);
  // Element 8 starts at 1716 + 32 = 1748, and its sign byte comes last, at 1751.
  r.colorMatrix[8] = -2.0f;  // C0000000
  EXPECT_EQ(b[1716 + 32 + 3], 0xC0);
  EXPECT_EQ(sizeof r, 1792u);
}

// The same 32 bits, 0xFFFFFFFE, widen to -2 as a window handle but stay positive as a memory
// handle.
TEST(ScanRecordLayout, WindowHandlesWidenWithSignExtension) {
  EXPECT_EQ(qv::LoadWindowHandle32(0x00012345u), uintptr_t{0x12345});
  EXPECT_EQ(static_cast<intptr_t>(qv::LoadWindowHandle32(0xFFFFFFFEu)), intptr_t{-2});
  EXPECT_EQ(qv::LoadMemoryHandle32(0xFFFFFFFEu), uintptr_t{0xFFFFFFFEu});
  EXPECT_TRUE(qv::HandleFits32(0xFFFFFFFFu));
#if UINTPTR_MAX > 0xFFFFFFFFu
  // Shifting by 32 is undefined for a 32-bit uintptr_t, hence the guard. Here the helper's two
  // 16-bit shifts leave 1, so the handle is refused.
  EXPECT_FALSE(qv::HandleFits32(uintptr_t{1} << 32));
#endif
}

}  // namespace
