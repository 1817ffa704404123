/*
 * Pins the size-field functions to exact numbers, with sizes held as whole hundredths: 850 is 8.50
 * inch, and 120000 in pixel units is 1200 pixels. The tests go from typed text to a value, from
 * values to display text, and then through the full refresh, the edit of one field and the change
 * of units. A target size is the source size times the magnification in percent, and multiplying
 * by the resolution gives pixels. Many expectations sit on rounding edges, lower limits or zero
 * divisors, so a changed order of arithmetic shows up here.
 */
#include "size_fields.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(SizeFields, ParseWithCommaSeparator) {
  // Digits after the second decimal are cut, not rounded, so "8,567" gives 856. A missing part
  // counts as zero, which makes an empty text a valid 0.
  struct Case { const char* text; bool ok; uint32_t value; } cases[] = {
      {"8,5", true, 850},        {"8,567", true, 856},      {"8", true, 800},
      {"8,5 inch", true, 850},   {"8 inch", false, 0},      {"", true, 0},
      {",5", true, 50},          {"8,", true, 800},         {"12a", false, 0},
      {"1,2x", false, 0},        {"8.5", false, 0},
      {"65537,00", true, 100},   // the whole part before a separator is 16-bit
      {"65537", true, 6553700},  // without one it is not
      {"42949672", true, 4294967200u},
      {"42949673", false, 0},    // x 100 no longer fits: refused
      {"123456789012", false, 0},
      // Signs, blanks in front and a second separator are not sizes; a
      // zero parses (the commit refuses it).
      {"-2,00", false, 0},       {"-0", false, 0},          {"+5", false, 0},
      {" 8", false, 0},          {"8,5,5", false, 0},       {"1e3", false, 0},
      {"0,00", true, 0},         {"0", true, 0},
  };
  for (const Case& c : cases) {
    // 12345 is none of the expected values, so a parse that returns true without writing its
    // result fails too. The output of a refused text is left unchecked.
    uint32_t v = 12345;
    EXPECT_EQ(ParseSizeText(c.text, ',', &v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(SizeFields, CanonicalFormat) {
  EXPECT_EQ(FormatSizeValue(850, kUnitInches, ','), "8,50");
  EXPECT_EQ(FormatSizeValue(5, kUnitCm, '.'), "0.05");
  // Pixel values are hundredths as well, but only whole pixels are shown: 12345 becomes 123 and
  // the rest is dropped.
  EXPECT_EQ(FormatSizeValue(12345, kUnitPixels, '.'), "123");
}

TEST(SizeFields, RefreshTextsHaveTheirSmallestValues) {
  // A size of 0 is still shown as a smallest size. In cm that is 0.01 inch converted, 0.0254, cut
  // to 0.02.
  EXPECT_EQ(RefreshInchesText(0, '.'), "0.01");
  EXPECT_EQ(RefreshInchesText(5, '.'), "0.05");
  EXPECT_EQ(RefreshInchesText(1234, ','), "12,34");
  EXPECT_EQ(RefreshCmText(0, '.'), "0.02");
  EXPECT_EQ(RefreshCmText(1, '.'), "0.02");   // 0.0254 cm
  EXPECT_EQ(RefreshCmText(4, '.'), "0.10");   // 0.1016 cm
  EXPECT_EQ(RefreshCmText(100, '.'), "2.54");
  // Hundredths of an inch times dpi / 100: 850 x 300 / 100 = 2550.
  EXPECT_EQ(RefreshPixelsText(850, 300, 1), "2550");
  EXPECT_EQ(RefreshPixelsText(850, 150, 1), "1275");
  EXPECT_EQ(RefreshPixelsText(0, 300, 1), "1");
}

TEST(SizeFields, ImageSizeUnits) {
  // The letter selects the unit words. Zero bytes are expected to show as 1, and fractions are cut
  // to two decimals, not rounded.
  struct Case { double bytes; char language; const char* text; } cases[] = {
      {1023, 'A', "1023 Bytes"},   {1024, 'A', "1.00 KB"},    {1048576, 'A', "1.00 MB"},
      {1572864, 'A', "1.50 MB"},   {4194304, 'A', "4.00 MB"},
      {4194305 + 1023, 'A', "4.00 MB"},   // past 4 MB: counted in kilobytes
      {5368709120.0, 'A', "5.00 GB"},
      {0, 'A', "1 Bytes"},         {1000, 'F', "1000 Octets"}, {2048, 'F', "2.00 Ko"},
      {1000, 'G', "1000 Byte"},    {1000, 'I', "1000 byte"},
      {6.0e12, 'A', "5587.93 GB"},    // over 4 GB at the step: no 32-bit wrap
  };
  for (const Case& c : cases)
    EXPECT_EQ(ImageSizeText(c.bytes, 8, c.language, '.'), c.text) << c.bytes;
}

TEST(SizeFields, FullRefreshInInchesAndPixels) {
  SizeRefreshInput in;
  in.sourceWidth = 850;
  in.sourceHeight = 1100;
  in.magnification = 200;
  in.resolution = 100;
  in.bitsPerPixel = 24;
  SizeRefreshTexts t = ComputeRefreshTexts(in);
  // 850 x 200 / 100 = 1700 hundredths of an inch, that is 17.00 inch.
  EXPECT_EQ(t.targetWidth, 1700u);
  EXPECT_EQ(t.targetWidthText, "17.00");
  EXPECT_EQ(t.sourceHeightText, "11.00");
  // 1700 x 2200 pixels x 3 bytes = 11220000 bytes = 10957 KB -> 10.70 MB
  EXPECT_EQ(t.imageSizeText, "10.70 MB");
  // At 100 dpi one pixel is one hundredth of an inch, so the pixel texts equal the stored numbers.
  in.units = kUnitPixels;
  t = ComputeRefreshTexts(in);
  EXPECT_EQ(t.targetWidthText, "1700");
  EXPECT_EQ(t.sourceWidthText, "850");
}

TEST(SizeFields, HighResolutionPixelsKeepATinySelection) {
  SizeRefreshInput in;
  in.sourceWidth = 1;  // 0.01 inch at 50 %: 0.005 inch
  in.sourceHeight = 100;
  in.magnification = 50;
  in.resolution = 1200;
  in.units = kUnitPixels;
  SizeRefreshTexts t = ComputeRefreshTexts(in);
  // The stored target is a whole number of hundredths, so 1 x 50 / 100 becomes 0. The pixel text
  // must not be derived from it: 1 x 50 x 1200 / 10000 = 6, where the rounded target would give
  // nothing.
  EXPECT_EQ(t.targetWidth, 0u);
  EXPECT_EQ(t.targetWidthText, "6");
  EXPECT_EQ(t.sourceWidthText, "12");
  EXPECT_EQ(t.targetHeightText, "600");
  // The depth is not set in this test, so the default of the input must count 3 bytes per pixel.
  // 10800 / 1024 = 10.546, cut to 10.54.
  EXPECT_EQ(t.imageSizeText, "10.54 KB");  // 6 x 600 pixels x 3 bytes
}

TEST(SizeFields, UnitConversions) {
  // A target field is divided by the scale: 200 x 100 / 50 = 400. The next two results round up:
  // 400 / 300 = 1.33 gives 2, and 200 / 2.54 = 78.7 gives 79.
  EXPECT_EQ(FieldPxForUnits(kTargetWidthId, 200, 50, 300, kUnitInches), 400u);
  EXPECT_EQ(FieldPxForUnits(kTargetWidthId, 200, 50, 300, kUnitPixels), 2u);
  EXPECT_EQ(FieldPxForUnits(kSourceWidthId, 200, 50, 300, kUnitCm), 79u);
  // Zero scale and zero resolution give what 1 would give for each: 200 x 100 = 20000.
  EXPECT_EQ(FieldPxForUnits(kTargetHeightId, 200, 0, 0, kUnitPixels), 20000u);  // no divide by 0
  // Hundredths of a pixel divided by dpi: 255000 / 300 = 850. With a resolution of 0, as below,
  // the value comes back undivided.
  EXPECT_EQ(ToHundredthsInch(255000, kUnitPixels, 300), 850u);
  EXPECT_EQ(ToHundredthsInch(254, kUnitCm, 300), 100u);
  EXPECT_EQ(ToHundredthsInch(850, kUnitInches, 300), 850u);
  EXPECT_EQ(ToHundredthsInch(850, kUnitPixels, 0), 850u);
  EXPECT_EQ(ChangedUnitsText(850, kUnitPixels, 300, '.'), "2550");
  EXPECT_EQ(ChangedUnitsText(20000, kUnitPixels, 300, '.'), "60000");
  EXPECT_EQ(ChangedUnitsText(0, kUnitPixels, 300, '.'), "1");
  EXPECT_EQ(ChangedUnitsText(0, kUnitInches, 300, '.'), "0.01");
  EXPECT_EQ(ChangedUnitsText(100, kUnitCm, 300, ','), "2,54");
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST(SizeFields, EditedSizeGoesToItsPartner) {
  EditedSizeInput in;
  in.fieldId = kSourceWidthId;
  in.value = 400;  // 4.00 inch at 150 %
  in.magnification = 150;
  in.resolution = 200;
  // A stale target width that the edit has to replace: 400 x 150 / 100 = 600, hence 6.00 inch and,
  // at 200 dpi, 1200 pixels.
  in.targetWidth = 999;
  in.targetHeight = 300;
  EditedSizeResult r = ApplyEditedSize(in);
  EXPECT_EQ(r.writtenId, kTargetWidthId);
  EXPECT_EQ(r.writtenText, "6.00");
  EXPECT_EQ(r.forcedOutputWidth, 1200);
  EXPECT_EQ(r.forcedOutputLines, 600);
  EXPECT_EQ(r.imageSizeText, "2.05 MB");  // 1200 x 600 x 3 bytes
  // With the lock on, the target stays and the magnification follows: 600 x 100 / 400 = 150. The
  // source height is then 300 x 100 / 150 = 200, and it is this field that gets written.
  in.sizeLock = true;
  in.targetWidth = 600;
  r = ApplyEditedSize(in);
  EXPECT_EQ(r.magnification, 150u);
  EXPECT_EQ(r.writtenId, kSourceHeightId);
  EXPECT_EQ(r.writtenText, "2.00");
  in.value = 0;  // no division by a zero size
  in.targetWidth = 0;
  r = ApplyEditedSize(in);
  EXPECT_EQ(r.magnification, 100u);
}

TEST(SizeFields, EditedTargetInPixelsAndCm) {
  EditedSizeInput in;
  in.fieldId = kTargetWidthId;
  in.units = kUnitPixels;
  in.value = 120000;  // 1200 pixels at 100 %
  in.resolution = 300;
  // In pixel units the height is already 600 pixels in hundredths, so the resolution must not be
  // applied to it again.
  in.targetHeight = 60000;
  EditedSizeResult r = ApplyEditedSize(in);
  EXPECT_EQ(r.writtenId, kSourceWidthId);
  EXPECT_EQ(r.writtenText, "1200");
  EXPECT_EQ(r.forcedOutputWidth, 1200);
  EXPECT_EQ(r.forcedOutputLines, 600);
  in.units = kUnitCm;
  in.value = 254;  // 2.54 cm at 100 dpi: 100 pixels
  in.resolution = 100;
  in.targetHeight = 508;
  r = ApplyEditedSize(in);
  EXPECT_EQ(r.forcedOutputWidth, 100);
  EXPECT_EQ(r.forcedOutputLines, 200);
  EXPECT_EQ(r.writtenText, "2.54");
}

TEST(SizeFields, RefreshAfterAPreview) {
  // A full refresh shows a zero source in cm as 0.01 inch converted, 0.02, while after a preview
  // the smallest text is 0.01 in the shown unit. From a source of 1 upwards both ways agree.
  struct Case { int32_t units; uint32_t source; const char* full; const char* preview; } cases[] = {
      {kUnitPixels, 0, "1", "0"},     // rounds to no pixel
      {kUnitInches, 0, "0.01", "0.01"},
      {kUnitCm, 0, "0.02", "0.01"},
      {kUnitCm, 1, "0.02", "0.02"},
      {kUnitCm, 100, "2.54", "2.54"},
  };
  for (const Case& c : cases) {
    SizeRefreshInput in;
    in.units = c.units;
    in.sourceWidth = c.source;
    in.sourceHeight = 100;
    in.resolution = 300;
    EXPECT_EQ(ComputeRefreshTexts(in).sourceWidthText, c.full) << c.units << " " << c.source;
    in.afterPreview = true;
    EXPECT_EQ(ComputeRefreshTexts(in).sourceWidthText, c.preview) << c.units << " " << c.source;
  }
}

TEST(SizeFields, ChangeOfUnits) {
  UnitsChangeTexts t;
  // Equal units are reported as no change, so the result is false.
  EXPECT_FALSE(ChangeUnits(850, 1100, kUnitInches, kUnitInches, 100, 300, '.', &t));
  // 8.50 x 11.00 inch at 200 %: sources 4.25 x 5.50 inch; 2.54 cm per inch.
  ASSERT_TRUE(ChangeUnits(850, 1100, kUnitInches, kUnitCm, 200, 300, ',', &t));
  EXPECT_EQ(t.targetWidth, "21,59");
  EXPECT_EQ(t.targetHeight, "27,94");
  EXPECT_EQ(t.sourceWidth, "10,79");  // 4.25 x 2.54 = 10.795
  EXPECT_EQ(t.sourceHeight, "13,97");
  // 2550 pixels at 300 dpi back to 8.50 inch.
  ASSERT_TRUE(ChangeUnits(255000, 0, kUnitPixels, kUnitInches, 100, 300, '.', &t));
  EXPECT_EQ(t.targetWidth, "8.50");
  // The height passed in is 0, and the text still shows the smallest size.
  EXPECT_EQ(t.targetHeight, "0.01");
  EXPECT_EQ(t.sourceWidth, "8.50");
  // A magnification of 0 acts as 1 percent: 850 x 100 = 85000 hundredths of an inch, x 300 / 100 =
  // 255000 pixels.
  ASSERT_TRUE(ChangeUnits(850, 0, kUnitInches, kUnitPixels, 0, 300, '.', &t));  // no scale
  EXPECT_EQ(t.sourceWidth, "255000");
}

}  // namespace
}  // namespace qv
