/*
 * Checks how image data becomes BMP file bytes, by two routes, and how scan options are parsed.
 * The first two tests drive StripImage: Begin fixes size and depth, Place copies strips in, and
 * BmpFromStrips makes the file. The third feeds a hand-made bitmap block to BmpFromPackedDib, and
 * the last runs ParseCommandLine and PageFileName.
 */
#include "bmp_image.h"

#include <gtest/gtest.h>

#include <cstring>

#include "command_line.h"

namespace qvscan {
namespace {

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  // The top byte is made unsigned first: as an int, 0x80 or more shifted by 24 would reach the
  // sign bit.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

TEST(StripImageTest, StripsOutOfOrderLandAtTheirOffsetsAndColourRowsBecomeBgrBottomUp) {
  StripImage img;
  ASSERT_TRUE(img.Begin(3, 2, 24));
  const uint8_t row1[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const uint8_t row0[12] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 0xAA, 0xAA, 0xAA};
  // Row 1 goes in before row 0 and with another stride: 9 bytes unpadded against 12 with three
  // 0xAA bytes, which must not reach the file.
  ASSERT_TRUE(img.Place(0, 1, 3, 1, 9, row1, sizeof row1));
  ASSERT_TRUE(img.Place(0, 0, 3, 1, 12, row0, sizeof row0));
  EXPECT_EQ(2u, img.rowsFilled());
  const std::vector<uint8_t> bmp = BmpFromStrips(img, 300);
  // 14 + 40 header bytes, rows of 9 bytes padded to 12.
  ASSERT_EQ(54u + 24u, bmp.size());
  EXPECT_EQ('B', bmp[0]);
  EXPECT_EQ(78u, U32(bmp, 2));
  EXPECT_EQ(54u, U32(bmp, 10));
  EXPECT_EQ(3u, U32(bmp, 18));
  EXPECT_EQ(2u, U32(bmp, 22));
  EXPECT_EQ(11811u, U32(bmp, 38));  // 300 dpi in pixels per metre
  const uint8_t want[24] = {3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0,           // image row 1
                            12, 11, 10, 15, 14, 13, 18, 17, 16, 0, 0, 0};  // image row 0
  EXPECT_EQ(0, std::memcmp(want, bmp.data() + 54, sizeof want));
}

TEST(StripImageTest, RefusesStripsOutsideTheImageOrTheirBuffer) {
  StripImage img;
  ASSERT_TRUE(img.Begin(10, 4, 1));  // 2 bytes a row
  const uint8_t data[8] = {0xFF, 0xC0, 0xFF, 0xC0, 0xFF, 0xC0, 0xFF, 0xC0};
  struct Case { uint32_t x, y, columns, rows, stride; size_t size; } bad[] = {
      {0, 3, 10, 2, 2, 8},   // past the last row
      {8, 0, 10, 1, 2, 8},   // past the right edge
      {3, 0, 5, 1, 2, 8},    // not on a byte boundary
      {0, 0, 10, 4, 2, 7},   // the buffer is one byte short
      {0, 0, 10, 2, 1, 8},   // stride below the row's bytes
  };
  // Each case breaks one rule. The third ends at column 8 of 10, so only its start inside a byte
  // can refuse it.
  for (const Case& c : bad) {
    EXPECT_FALSE(img.Place(c.x, c.y, c.columns, c.rows, c.stride, data, c.size)) << c.x << c.y;
  }
  // Refused strips count no rows. The full strip that follows needs exactly 4 x 2 = 8 bytes.
  EXPECT_EQ(0u, img.rowsFilled());
  EXPECT_TRUE(img.Place(0, 0, 10, 4, 2, data, 8));
  EXPECT_FALSE(img.Begin(0, 4, 8));
  EXPECT_FALSE(img.Begin(4, 4, 16));
}

TEST(BmpFromPackedDibTest, PrefixesAFileHeaderAndRejectsHeadersThatOverrunTheBlock) {
  // 2 x 2 at 8 bits: 40 header bytes, 256 colours, rows padded to 4.
  std::vector<uint8_t> dib(40 + 1024 + 8, 0);
  // Little-endian fields: header size 40, width 2, height 2, one plane, 8 bits. The colour count
  // stays 0, which at 8 bits means a full table of 256 four-byte entries.
  dib[0] = 40;
  dib[4] = 2;
  dib[8] = 2;
  dib[12] = 1;
  dib[14] = 8;
  dib[40 + 1024] = 0x5A;
  std::vector<uint8_t> out;
  std::string error;
  ASSERT_TRUE(BmpFromPackedDib(dib.data(), dib.size(), &out, &error)) << error;
  ASSERT_EQ(14u + dib.size(), out.size());
  EXPECT_EQ(14u + 40u + 1024u, U32(out, 10));
  EXPECT_EQ(0x5A, out[14 + 40 + 1024]);
  EXPECT_FALSE(BmpFromPackedDib(dib.data(), dib.size() - 1, &out, &error));
  dib[16] = 1;  // compressed
  EXPECT_FALSE(BmpFromPackedDib(dib.data(), dib.size(), &out, &error));
}

TEST(ScanOptionsTest, ParsesTheScanOptionsAndRefusesBadValues) {
  Options o;
  std::string error;
  ASSERT_TRUE(ParseCommandLine({"--xfer", "memory", "--pixel", "gray", "--dpi", "150", "--frame",
                                "0.5,1,2.25,3", "--pages", "2", "--out", "a.bmp", "scan"},
                               &o, &error)) << error;
  EXPECT_EQ(Transfer::kMemory, o.scan.transfer);
  EXPECT_EQ(Pixel::kGray, o.scan.pixel);
  EXPECT_EQ(150.0, o.scan.dpi);
  EXPECT_TRUE(o.scan.hasFrame);
  EXPECT_EQ(2.25, o.scan.frame[2]);
  EXPECT_EQ(2, o.scan.pages);
  EXPECT_FALSE(o.scan.showUi);
  ASSERT_EQ(1u, o.commands.size());
  EXPECT_EQ(CommandKind::kScan, o.commands[0].kind);
  const std::vector<std::vector<std::string>> bad = {
      {"--xfer", "fax", "scan"}, {"--dpi", "0", "scan"},        {"--pages", "1.5", "scan"},
      {"--frame", "2,0,1,1"},    {"--frame", "0,0,1"},           {"--out"}};
  for (const auto& args : bad) EXPECT_FALSE(ParseCommandLine(args, &o, &error)) << args[0];
  // o still holds a command from an earlier parse, so a count of two shows that parsing starts a
  // new list.
  ASSERT_TRUE(ParseCommandLine({"scan", "--ui", "close"}, &o, &error)) << error;
  EXPECT_TRUE(o.scan.showUi);
  EXPECT_EQ(2u, o.commands.size());
  // Page 1 keeps the name as given. Later numbers go before the extension, and the dot in dir.x/a
  // does not start one.
  EXPECT_EQ("a.bmp", PageFileName("a.bmp", 1));
  EXPECT_EQ("a-3.bmp", PageFileName("a.bmp", 3));
  EXPECT_EQ("dir.x/a-2", PageFileName("dir.x/a", 2));
}

}  // namespace
}  // namespace qvscan
