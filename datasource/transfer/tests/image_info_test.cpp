// Image information, layout in every unit, palettes of every pixel type and
// flavour, RGB response, the DIB holder's header bytes, row flipping and the
// colour-matching chunks.
#include "image_info.h"

#include <gtest/gtest.h>

#include <cstring>

#include "dib_image.h"
#include "image_triplets.h"
#include "row_operations.h"
#include "transfer_fakes.h"
#include "transfer_triplets.h"

namespace qv {
namespace test {
namespace {

// Fixture that holds a capability set and a scan record prepared by SetImage for one pixel type
// and size. The arguments it builds refer to its own members, so it must outlive each call, and a
// refused call leaves its code in condition.
struct Caps {
  explicit Caps(TW_UINT16 pixelType = TWPT_RGB, int32_t w = 100, int32_t h = 200) {
    SetImage(caps, record, pixelType, w, h);
  }
  ImageTripletArgs Args(TW_UINT16 msg, void* data, int32_t state = 600) {
    return ImageTripletArgs{caps, &record, state, msg, data, &condition};
  }
  CapabilitySet caps;
  ScanRecord record;
  TW_UINT16 condition = 0;
};

// The expected size is the frame in inches times dpi times scaling, with the fraction dropped:
// 1.01 inches at 75 dpi is 75.75, so 75 pixels, and 3.33 inches is 249.75, so 249. A frame of zero
// width still counts as one pixel.
TEST(ImageInfo, SizeFromFrameResolutionAndScaling) {
  struct Case {
    const char* name;
    int32_t xres, yres, xscale, yscale, right, bottom, width, length;
  } cases[] = {
      {"300 x 150 dpi, 1 x 2 inches", 300, 150, 100, 100, 100, 200, 300, 300},
      {"narrower than a pixel", 100, 100, 100, 100, 0, 50, 1, 50},
      {"scaled 250 % and 50 %", 200, 200, 250, 50, 100, 100, 500, 100},
      {"truncating", 75, 75, 100, 100, 101, 333, 75, 249},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Caps k;
    k.caps.xResolution.SetCurrentWhole(c.xres);
    k.caps.yResolution.SetCurrentWhole(c.yres);
    k.caps.xScaling.SetCurrentWhole(c.xscale);
    k.caps.yScaling.SetCurrentWhole(c.yscale);
    k.caps.frame.Right = Fix32FromHundredths(c.right);
    k.caps.frame.Bottom = Fix32FromHundredths(c.bottom);
    const TW_IMAGEINFO info = ImageInfoFromCapabilities(k.caps, k.record);
    // The unary plus passes a promoted copy of the field, so the macro does not bind a reference
    // to a structure member, which would matter if the structure is packed.
    EXPECT_EQ(+info.ImageWidth, c.width);
    EXPECT_EQ(+info.ImageLength, c.length);
    EXPECT_EQ(+info.XResolution.Whole, c.xres);
    EXPECT_EQ(+info.YResolution.Whole, c.yres);
  }
}

TEST(ImageInfo, ForcedOutputSizeOutsidePreviews) {
  Caps k;
  k.record.forcedOutputWidth = 640;
  k.record.forcedOutputLines = 480;
  EXPECT_EQ(ImageInfoFromCapabilities(k.caps, k.record).ImageWidth, 640);
  // A preview ignores the forced size, so the width falls back to the 100 pixels of the frame.
  k.record.preview = 1;
  EXPECT_EQ(ImageInfoFromCapabilities(k.caps, k.record).ImageWidth, 100);
  k.record.preview = 0;
  // With the forced line count at 0 the length comes from the frame again, although a forced width
  // is still set.
  k.record.forcedOutputLines = 0;
  EXPECT_EQ(ImageInfoFromCapabilities(k.caps, k.record).ImageLength, 200);
}

TEST(ImageInfo, BitsByPixelType) {
  struct Case {
    TW_UINT16 type;
    int16_t spp, bits[3], bpp, pixelType;
  } cases[] = {{TWPT_BW, 1, {1, 0, 0}, 1, 0}, {TWPT_GRAY, 1, {8, 0, 0}, 8, 1},
               {TWPT_RGB, 3, {8, 8, 8}, 24, 2}};
  for (const Case& c : cases) {
    Caps k(c.type);
    TW_IMAGEINFO info{};
    ASSERT_EQ(ImageInfoTriplet(k.Args(MSG_GET, &info)), TWRC_SUCCESS);
    EXPECT_EQ(+info.SamplesPerPixel, c.spp);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(+info.BitsPerSample[i], c.bits[i]);
    EXPECT_EQ(+info.BitsPerSample[3], 0);
    EXPECT_EQ(+info.BitsPerPixel, c.bpp);
    EXPECT_EQ(+info.PixelType, c.pixelType);
    EXPECT_EQ(+info.Planar, 0);
    EXPECT_EQ(+info.Compression, 0);
  }
  Caps k;
  TW_IMAGEINFO info{};
  // Each of these refusals differs from the accepted call in one argument, so the condition code
  // shows which check answered: the state 500, then the message, then the null pointer.
  EXPECT_EQ(ImageInfoTriplet(k.Args(MSG_GET, &info, 500)), TWRC_FAILURE);
  EXPECT_EQ(k.condition, TWCC_SEQERROR);
  EXPECT_EQ(ImageInfoTriplet(k.Args(MSG_SET, &info)), TWRC_FAILURE);
  EXPECT_EQ(k.condition, TWCC_BADPROTOCOL);
  EXPECT_EQ(ImageInfoTriplet(k.Args(MSG_GET, nullptr)), TWRC_FAILURE);
  EXPECT_EQ(k.condition, TWCC_BADVALUE);
}

TEST(ImageLayout, GetInEveryUnit) {
  // Frame 1.00 .. 3.00 inches across, 0.50 .. 2.50 down, at 200 x 100 dpi,
  // x scaled 150 %.
  Caps k;
  k.caps.xResolution.SetCurrentWhole(200);
  k.caps.yResolution.SetCurrentWhole(100);
  k.caps.xScaling.SetCurrentWhole(150);
  k.caps.frame.Left = Fix32FromHundredths(100);
  k.caps.frame.Right = Fix32FromHundredths(300);
  k.caps.frame.Top = Fix32FromHundredths(50);
  k.caps.frame.Bottom = Fix32FromHundredths(250);
  k.caps.documentNumber = 4;
  struct Case {
    TW_UINT16 unit;
    float left, top, right, bottom;
  } cases[] = {
      {TWUN_INCHES, 1.0f, 0.5f, 3.0f, 2.5f},
      {TWUN_CENTIMETERS, 2.54f, 1.27f, 7.62f, 6.35f},
      {TWUN_PIXELS, 300.0f, 50.0f, 900.0f, 250.0f},
  };
  // One frame is read in three units. Across, 200 dpi at 150 % makes 300 pixels per inch, so 1.00
  // and 3.00 inches become 300 and 900; down, 100 dpi turns 0.50 and 2.50 inches into 50 and 250.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    ASSERT_EQ(k.caps.units.SelectCurrentByValue(c.unit), 0);
    TW_IMAGELAYOUT l{};
    ASSERT_EQ(ImageLayoutTriplet(k.Args(MSG_GET, &l)), TWRC_SUCCESS);
    EXPECT_NEAR(Fix32ToFloat(l.Frame.Left), c.left, 0.01);
    EXPECT_NEAR(Fix32ToFloat(l.Frame.Top), c.top, 0.01);
    EXPECT_NEAR(Fix32ToFloat(l.Frame.Right), c.right, 0.01);
    EXPECT_NEAR(Fix32ToFloat(l.Frame.Bottom), c.bottom, 0.01);
    EXPECT_EQ(+l.DocumentNumber, 4u);
  }
  // The default frame is the physical area, 8.50 x 11.70 inches, in pixels.
  TW_IMAGELAYOUT l{};
  ASSERT_EQ(ImageLayoutTriplet(k.Args(MSG_GETDEFAULT, &l)), TWRC_SUCCESS);
  // The unit is still pixels from the last case of the loop, and the horizontal scaling still
  // applies: 8.50 x 300 is 2550, and 11.70 x 100 is 1170.
  EXPECT_NEAR(Fix32ToFloat(l.Frame.Right), 8.5f * 300, 0.5);
  EXPECT_NEAR(Fix32ToFloat(l.Frame.Bottom), 11.7f * 100, 0.5);
}

TEST(ImageLayout, SetConvertsToInchesAndChecksTheArea) {
  Caps k;
  k.caps.units.SelectCurrentByValue(TWUN_CENTIMETERS);
  TW_IMAGELAYOUT l{};
  l.Frame.Left = Fix32FromFloat(0.0f);
  l.Frame.Top = Fix32FromFloat(2.54f);
  l.Frame.Right = Fix32FromFloat(2.54f);
  l.Frame.Bottom = Fix32FromFloat(5.08f);
  l.DocumentNumber = 2;
  l.PageNumber = 3;
  l.FrameNumber = 5;
  ASSERT_EQ(ImageLayoutTriplet(k.Args(MSG_SET, &l)), TWRC_SUCCESS);
  // 2.54 cm has to land on exactly 100 hundredths. One hundredth less would give Whole 0 and a
  // large fraction.
  EXPECT_EQ(+k.caps.frame.Right.Whole, 1);
  EXPECT_EQ(+k.caps.frame.Right.Frac, 0);
  EXPECT_EQ(+k.caps.frame.Bottom.Whole, 2);
  EXPECT_EQ(+k.caps.frameNumber, 5u);
  TW_IMAGELAYOUT back{};
  ASSERT_EQ(ImageLayoutTriplet(k.Args(MSG_GET, &back)), TWRC_SUCCESS);
  EXPECT_NEAR(Fix32ToFloat(back.Frame.Right), 2.54f, 0.001);

  // Pixels at 100 dpi: 150 pixels are 1.50 inches.
  k.caps.units.SelectCurrentByValue(TWUN_PIXELS);
  l.Frame.Top = Fix32FromWhole(0);
  l.Frame.Right = Fix32FromWhole(150);
  l.Frame.Bottom = Fix32FromWhole(100);
  ASSERT_EQ(ImageLayoutTriplet(k.Args(MSG_SET, &l)), TWRC_SUCCESS);
  EXPECT_EQ(+k.caps.frame.Right.Whole, 1);
  EXPECT_EQ(+k.caps.frame.Right.Frac, 32768);  // 50 x 655.36

  // This copy of the last accepted frame is compared bytewise after each refusal, which shows that
  // a bad request changes no edge.
  const TW_FRAME kept = k.caps.frame;
  struct Bad {
    const char* name;
    int left, top, right, bottom;
  } bad[] = {{"left equals right", 50, 0, 50, 10},
             {"beyond the physical width (850 pixels)", 0, 0, 851, 10},
             {"top below bottom", 0, 20, 10, 10},
             {"negative", -5, 0, 10, 10}};
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    l.Frame.Left = Fix32FromWhole(b.left);
    l.Frame.Top = Fix32FromWhole(b.top);
    l.Frame.Right = Fix32FromWhole(b.right);
    l.Frame.Bottom = Fix32FromWhole(b.bottom);
    EXPECT_EQ(ImageLayoutTriplet(k.Args(MSG_SET, &l)), TWRC_FAILURE);
    EXPECT_EQ(k.condition, TWCC_BADVALUE);
    EXPECT_EQ(std::memcmp(&k.caps.frame, &kept, sizeof kept), 0);
  }
  // A reset takes no data, so null is valid here. The frame returns to 8.50 x 11.70 inches, of
  // which the whole parts are compared.
  ASSERT_EQ(ImageLayoutTriplet(k.Args(MSG_RESET, nullptr)), TWRC_SUCCESS);
  EXPECT_EQ(+k.caps.frame.Right.Whole, 8);
  EXPECT_EQ(+k.caps.frame.Bottom.Whole, 11);
  EXPECT_EQ(ImageLayoutTriplet(k.Args(MSG_GETCURRENT, &l)), TWRC_FAILURE);
  EXPECT_EQ(k.condition, TWCC_BADPROTOCOL);
}

// Flavour 0 puts black first in the two-entry palette and flavour 1 puts white first. Grey runs
// from 0 to 255, and colour has no entries at all.
TEST(Palettes, EveryPixelTypeAndFlavour) {
  struct Case {
    TW_UINT16 type, flavour;
    int count;
    uint8_t first, last;
  } cases[] = {{TWPT_BW, 0, 2, 0x00, 0xFF}, {TWPT_BW, 1, 2, 0xFF, 0x00},
               {TWPT_GRAY, 0, 256, 0, 255}, {TWPT_RGB, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    // The trace number joins both values: the type in the tens and the flavour in the units.
    SCOPED_TRACE(c.type * 10 + c.flavour);
    Caps k(c.type);
    k.caps.pixelFlavor.SelectCurrentByValue(c.flavour);
    TW_PALETTE8 p;
    // The filler makes a field that the call fails to write stand out, since 0xEE is not an
    // expected value of the fields checked for the black and white case.
    std::memset(&p, 0xEE, sizeof p);
    ASSERT_EQ(Palette8Triplet(k.Args(MSG_GET, &p, 400)), TWRC_SUCCESS);
    EXPECT_EQ(+p.NumColors, c.count);
    EXPECT_EQ(+p.PaletteType, 0);
    if (c.count > 0) {
      EXPECT_EQ(+p.Colors[0].Index, 0);
      EXPECT_EQ(+p.Colors[0].Channel1, c.first);
      EXPECT_EQ(+p.Colors[0].Channel3, c.first);
      const TW_ELEMENT8& e = p.Colors[c.count - 1];
      EXPECT_EQ(+e.Index, c.count - 1);
      EXPECT_EQ(+e.Channel2, c.last);
    }
    if (c.count == 256) {
      for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(+p.Colors[i].Index, i);
        EXPECT_EQ(+p.Colors[i].Channel1, i);
      }
    }
    // The DIB's colour table holds the same entries as RGBQUADs.
    FakeGlobalMemory mem;
    DibImage d(mem);
    ASSERT_EQ(d.BuildHeader(k.caps, k.record), 1);
    // Each entry adds four bytes to the 40 of the header: 48 in all for black and white, 1064 for
    // grey and 40 for colour.
    EXPECT_EQ(d.headerBytes(), 40u + 4u * c.count);
    const uint8_t* h = d.LockHeader();
    for (int i = 0; i < c.count; ++i) {
      EXPECT_EQ(h[40 + 4 * i], +p.Colors[i].Channel1);
      EXPECT_EQ(h[40 + 4 * i + 2], +p.Colors[i].Channel3);
      EXPECT_EQ(h[40 + 4 * i + 3], 0);
    }
    d.Unlock();
  }
  Caps k;
  TW_PALETTE8 p{};
  EXPECT_EQ(Palette8Triplet(k.Args(MSG_SET, &p)), TWRC_FAILURE);
  EXPECT_EQ(k.condition, TWCC_BADPROTOCOL);
}

TEST(DibImage, HeaderFieldsForAnOddWidthBlackAndWhiteImage) {
  Caps k(TWPT_BW, 37, 23);
  FakeGlobalMemory mem;
  DibImage d(mem);
  // Before any header is built the holder reports a width of -1, which tells an empty holder from
  // a real image.
  EXPECT_EQ(d.info().ImageWidth, -1);
  ASSERT_EQ(d.AllocateNative(k.caps, k.record), 1);
  EXPECT_EQ(mem.LiveBlocks(), 1u);
  // 37 bits in 8 bytes a row, 23 rows.
  EXPECT_EQ(d.imageBytes(), 184u);
  // The block is 16 bytes longer than header, table and pixels together: 40 + 8 + 184 + 16 = 248.
  EXPECT_EQ(mem.Size(d.dib()), 40u + 8u + 184u + 16u);
  const uint8_t* h = d.LockHeader();
  // Little-endian fields: width 37 at offset 4, height 23 at 8, one plane at 12, one bit at 14,
  // image size 184 at 20 and two colours used at 32. The positive height marks a bottom-up bitmap.
  const uint8_t expected[40] = {40, 0, 0, 0, 37, 0, 0, 0, 23, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0,
                                184, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(h, expected, 40), 0);
  d.Unlock();
  BitmapInfoHeader r;
  d.ReadHeader(&r);
  EXPECT_EQ(r.biSizeImage, 184u);
  EXPECT_EQ(ColorTableBytes(r), 8u);
  // The pixels start after the 40-byte header and the 8-byte table. The expression takes two
  // locks, so two unlocks follow.
  EXPECT_EQ(d.LockBits() - d.LockHeader(), 48);
  d.Unlock();
  d.Unlock();
  // Release passes the block to the caller: the holder forgets the handle while the block stays
  // alive, so the test has to free it.
  const MemHandle given = d.Release();
  EXPECT_EQ(d.dib(), 0u);
  EXPECT_EQ(mem.LiveBlocks(), 1u);
  mem.Free(given);
}

TEST(DibImage, FailuresLeaveNoBlock) {
  Caps k(TWPT_RGB, 10, 10);
  FakeGlobalMemory mem;
  DibImage d(mem);
  // The argument is the number of allocations that still succeed: 1 lets the header through and
  // fails the next, 0 fails the first, and -1 turns the failures off.
  mem.FailAllocationAfter(1);  // the header block, not the pixels
  EXPECT_EQ(d.AllocateNative(k.caps, k.record), 0);
  EXPECT_EQ(d.dib(), 0u);
  EXPECT_EQ(mem.LiveBlocks(), 0u);
  // An image too large for 32-bit sizes: 30000 x 30000 x 3 bytes.
  mem.FailAllocationAfter(-1);
  // A row takes 90000 bytes, and 60000 rows make 5400000000, more than 32 bits can hold. The build
  // has to report failure and leave no block behind.
  k.record.forcedOutputWidth = 30000;
  k.record.forcedOutputLines = 60000;
  EXPECT_EQ(d.BuildHeader(k.caps, k.record), 0);
  EXPECT_EQ(mem.LiveBlocks(), 0u);
}

TEST(DibImage, FreeWithPreviewFreesTheRecordsOtherBlock) {
  Caps k(TWPT_GRAY, 4, 4);
  FakeGlobalMemory mem;
  DibImage d(mem);
  ASSERT_EQ(d.AllocateNative(k.caps, k.record), 1);
  // The record names a second, separate block here, so the call has to free both and clear the
  // record's handle.
  k.record.previewImage = StoreHandle32(mem.Alloc(8));
  d.FreeWithPreview(k.record);
  EXPECT_EQ(+k.record.previewImage, 0u);
  EXPECT_EQ(mem.LiveBlocks(), 0u);
  // The record naming the DIB itself: freed once.
  ASSERT_EQ(d.AllocateNative(k.caps, k.record), 1);
  k.record.previewImage = StoreHandle32(d.dib());
  d.FreeWithPreview(k.record);
  EXPECT_EQ(mem.LiveBlocks(), 0u);
}

// A nonzero biClrUsed overrides the count implied by the bits, so 17 stays 17 at 8 bits. 100000 is
// cut to 256 entries, whose 1024 bytes fit the 16-bit result; 400000 would not.
TEST(ColorTable, EntriesFromHeader) {
  struct Case {
    uint16_t bits;
    uint32_t used;
    uint16_t entries;
  } cases[] = {{1, 0, 2}, {4, 0, 16}, {8, 0, 256}, {24, 0, 0}, {16, 0, 0}, {8, 17, 17}, {8, 100000, 256}};
  for (const Case& c : cases) {
    BitmapInfoHeader h;
    h.biBitCount = c.bits;
    h.biClrUsed = c.used;
    EXPECT_EQ(ColorTableEntries(h), c.entries);
    EXPECT_EQ(ColorTableBytes(h), c.entries * 4);
  }
}

TEST(RgbResponse, GetSetResetAndStates) {
  Caps k;
  // The three tables get different contents so that exchanged channels would show: entry 10 is 95
  // in red, 245 in green and 5 in blue.
  for (int i = 0; i < 256; ++i) {
    k.record.toneTables[kToneBlue][i] = static_cast<uint8_t>(i / 2);
    k.record.toneTables[kToneGreen][i] = static_cast<uint8_t>(255 - i);
    k.record.toneTables[kToneRed][i] = static_cast<uint8_t>(i ^ 0x55);
  }
  TW_ELEMENT8 r[256];
  ASSERT_EQ(RgbResponseTriplet(k.Args(MSG_GET, r, 500)), TWRC_SUCCESS);
  EXPECT_EQ(+r[10].Index, 10);
  EXPECT_EQ(+r[10].Channel1, 10 ^ 0x55);
  EXPECT_EQ(+r[10].Channel2, 245);
  EXPECT_EQ(+r[10].Channel3, 5);
  ASSERT_EQ(RgbResponseTriplet(k.Args(MSG_GETDEFAULT, r, 600)), TWRC_SUCCESS);
  // The default is the identity whatever the record holds; the green table itself has 55 at this
  // place.
  EXPECT_EQ(+r[200].Channel2, 200);

  EXPECT_EQ(RgbResponseTriplet(k.Args(MSG_SET, r, 500)), TWRC_FAILURE);
  EXPECT_EQ(k.condition, TWCC_SEQERROR);
  // A constant per channel shows which table each one reaches: 1 goes to red, 2 to green and 3 to
  // blue.
  for (int i = 0; i < 256; ++i) r[i] = {static_cast<uint8_t>(i), 1, 2, 3};
  ASSERT_EQ(RgbResponseTriplet(k.Args(MSG_SET, r, 400)), TWRC_SUCCESS);
  EXPECT_EQ(k.record.toneTables[kToneRed][7], 1);
  EXPECT_EQ(k.record.toneTables[kToneBlue][7], 3);
  ASSERT_EQ(RgbResponseTriplet(k.Args(MSG_RESET, nullptr, 400)), TWRC_SUCCESS);
  EXPECT_EQ(k.record.toneTables[kToneGreen][77], 77);

  EXPECT_EQ(RgbResponseTriplet(k.Args(MSG_GET, nullptr, 400)), TWRC_FAILURE);
  EXPECT_EQ(k.condition, TWCC_BADVALUE);
  // State 300 lies below the accepted range, so even a read with a valid buffer is refused.
  EXPECT_EQ(RgbResponseTriplet(k.Args(MSG_GET, r, 300)), TWRC_FAILURE);
  EXPECT_EQ(k.condition, TWCC_SEQERROR);
  EXPECT_EQ(RgbResponseTriplet(k.Args(MSG_GETCURRENT, r, 400)), TWRC_FAILURE);
  EXPECT_EQ(k.condition, TWCC_BADPROTOCOL);
}

// The first bytes of each line carry its number, so the flipped strip must count down. One line
// takes the early return, four lines swap in pairs, and five leave the middle one alone.
TEST(FlipRows, OddAndEvenLineCountsAndAFailedWorkRow) {
  for (int lines : {1, 4, 5}) {
    Bytes data;
    for (int i = 0; i < lines; ++i) data.insert(data.end(), {uint8_t(i), uint8_t(i), 9, 9});
    ImageStrip s;
    s.data = data.data();
    s.lines = lines;
    s.bytesPerLine = 4;
    FakeGlobalMemory mem;
    ASSERT_EQ(FlipRows(mem, &s), 1);
    for (int i = 0; i < lines; ++i) EXPECT_EQ(data[4 * i], lines - 1 - i);
    EXPECT_EQ(mem.LiveBlocks(), 0u);
  }
  Bytes data = {1, 1, 1, 1, 2, 2, 2, 2};
  ImageStrip s;
  s.data = data.data();
  s.lines = 2;
  s.bytesPerLine = 4;
  FakeGlobalMemory mem;
  // The work row is the first allocation, so this makes the flip fail before a line has moved.
  mem.FailAllocationAfter(0);
  EXPECT_EQ(FlipRows(mem, &s), 0);
  EXPECT_EQ(data[0], 1);
}

TEST(ColorMatchPass, ChunksOfAtMostTwoMillionBytes) {
  // Records the row count of each call and the first byte the matcher sees, which shows both the
  // chunking and the byte order at that moment.
  class Counting : public ColorMatcher {
   public:
    bool Match(uint8_t* rows, uint32_t, uint32_t count) override {
      counts.push_back(count);
      first.push_back(rows[0]);
      return true;
    }
    std::vector<uint32_t> counts;
    Bytes first;
  } m;
  // 3000-byte rows: 666 rows make 1998000 bytes.
  Bytes data(3000u * 1500u, 0);
  data[0] = 7;  // blue of the first pixel; matched as red-green-blue
  ASSERT_TRUE(ColorMatchPass(m, data.data(), 3000, 1500, true));
  // 2000000 / 3000 gives 666 rows for a full chunk. Two of them cover 1332 of the 1500 rows, and
  // the last call gets the remaining 168.
  EXPECT_EQ(m.counts, (std::vector<uint32_t>{666, 666, 168}));
  // During the match the 7 sits in the third byte and the red value 0 comes first.
  EXPECT_EQ(m.first[0], 0);
  EXPECT_EQ(data[0], 7);  // swapped back
}

}  // namespace
}  // namespace test
}  // namespace qv
