#include "palette_display.h"

#include <gtest/gtest.h>

#include <vector>

#include "le_bytes.h"

namespace qv {
namespace {

// Entry i of the display header's colour table as blue, green, red.
std::vector<int> Entry(const uint8_t* header, int i) {
  const uint8_t* e = header + 40 + 4 * i;
  return {e[0], e[1], e[2], e[3]};
}

TEST(PaletteDisplay, HeaderOfTheDisplay) {
  uint8_t h[kDisplayHeaderBytes];
  InitDisplayHeader(h, 5, 3, 8);
  EXPECT_EQ(GetI32(h), 40);
  EXPECT_EQ(GetI32(h + 4), 5);
  EXPECT_EQ(GetI32(h + 8), 3);
  EXPECT_EQ(h[12], 1);
  EXPECT_EQ(h[14], 8);
  EXPECT_EQ(GetI32(h + 20), 8 * 3);  // rows of 5 bytes padded to 8
  EXPECT_EQ(GetI32(h + 32), 216);
  InitDisplayHeader(h, 5, 3, 32);
  EXPECT_EQ(GetI32(h + 32), 256);
}

TEST(PaletteDisplay, GreyOnAPaletteScreenUses216Levels) {
  // Three greys 100, 214, 250 in one row (9 bytes + 3 padding).
  std::vector<uint8_t> px = {100, 100, 100, 214, 214, 214, 250, 250, 250, 1, 2, 3};
  uint8_t h[kDisplayHeaderBytes];
  InitDisplayHeader(h, 3, 1, 8);
  ConvertToGrey8(px.data(), 3, 1, 8, 0, h);
  EXPECT_EQ(px[0], 100);
  EXPECT_EQ(px[1], 214);
  EXPECT_EQ(px[2], 215);  // 215 and above show as white
  EXPECT_EQ(Entry(h, 215), (std::vector<int>{255, 255, 255, 1}));
  EXPECT_EQ(Entry(h, 100), (std::vector<int>{118, 118, 118, 1}));  // 100 x 255 / 215
  // On a true-colour screen 256 levels, entry k = k.
  px = {100, 100, 100, 214, 214, 214, 250, 250, 250, 1, 2, 3};
  ConvertToGrey8(px.data(), 3, 1, 24, 0, h);
  EXPECT_EQ(px[2], 250);
  EXPECT_EQ(Entry(h, 250), (std::vector<int>{250, 250, 250, 1}));
}

TEST(PaletteDisplay, FewColoursStillGive216EntriesFromEmptyBinsInOrder) {
  // Pixel A in bin 0x00F (blue 0xF0), pixel B in bin 0xF00 (red 0xF5).
  std::vector<uint8_t> px = {0xF0, 0x00, 0x00, 0x00, 0x00, 0xF5, 0, 0};
  uint8_t h[kDisplayHeaderBytes] = {};
  ASSERT_TRUE(ConvertToPalette8(px.data(), 2, 1, h));
  // Equal counts: the lower bin first; each entry is the bin's lowest colour.
  EXPECT_EQ(Entry(h, 0), (std::vector<int>{0xF0, 0, 0, 1}));
  EXPECT_EQ(Entry(h, 1), (std::vector<int>{0, 0, 0xF0, 1}));
  // Then the empty bins 0..14, 16..214 in order.
  EXPECT_EQ(Entry(h, 2), (std::vector<int>{0, 0, 0, 1}));
  EXPECT_EQ(Entry(h, 3), (std::vector<int>{0x10, 0, 0, 1}));
  EXPECT_EQ(Entry(h, 17), (std::vector<int>{0, 0x10, 0, 1}));    // bin 16
  EXPECT_EQ(Entry(h, 215), (std::vector<int>{0x60, 0xD0, 0, 1}));  // bin 214
  EXPECT_EQ(px[0], 0);
  EXPECT_EQ(px[1], 1);
}

TEST(PaletteDisplay, UnlistedBinSearchesBlueGreenThenRed) {
  // Palette as above (bins 15, 3840, 0..14, 16..214; every second pixel
  // sampled, so pixel 1 is not counted). Its bin 0x5A7 finds nothing along
  // blue (bins 1439..1455) or green; along red the fifth step down reaches
  // bin 167, entry 17 + 151 = 168.
  uint8_t h[kDisplayHeaderBytes] = {};
  const int w = 200;
  std::vector<uint8_t> wide(3 * w, 0);
  for (int x = 0; x < w; x += 2) {  // samples every 2nd pixel
    wide[3 * x + 0] = x % 4 == 0 ? 0xF0 : 0;
    wide[3 * x + 2] = x % 4 == 0 ? 0 : 0xF5;
  }
  wide[3 * 1 + 0] = 0x70;
  wide[3 * 1 + 1] = 0xA0;
  wide[3 * 1 + 2] = 0x50;
  ASSERT_TRUE(ConvertToPalette8(wide.data(), w, 1, h));
  EXPECT_EQ(Entry(h, 168), (std::vector<int>{0x70, 0xA0, 0, 1}));  // bin 167 = 0x0A7
  EXPECT_EQ(wide[1], 168);
}

TEST(PaletteDisplay, PixelWithNoEntryNearbyTakesItsNeighbour) {
  // 50 x 24 pixels, 240 colours of the red-0xF0 plane with green 0x10 up,
  // each five times; three black pixels at (3, 0), (0, 3), (5, 3) (bin 0,
  // count 3, never among the 216 fullest). No entry lies on black's axes.
  const int w = 50, hgt = 24, row = 152;
  std::vector<uint8_t> px(row * hgt, 0);
  for (int y = 0; y < hgt; ++y)
    for (int x = 0; x < w; ++x) {
      const int j = (y * w + x) % 240;
      uint8_t* p = &px[y * row + 3 * x];
      p[0] = static_cast<uint8_t>((j % 16) << 4);
      p[1] = static_cast<uint8_t>((1 + j / 16) << 4);
      p[2] = 0xF0;
    }
  for (auto xy : {std::pair<int, int>{3, 0}, {0, 3}, {5, 3}}) {
    uint8_t* p = &px[xy.second * row + 3 * xy.first];
    p[0] = p[1] = p[2] = 0;
  }
  uint8_t h[kDisplayHeaderBytes] = {};
  ASSERT_TRUE(ConvertToPalette8(px.data(), w, hgt, h));
  const int out = 52;  // 8-bit rows
  EXPECT_EQ(px[0 * out + 3], 215);
  EXPECT_EQ(px[3 * out + 0], px[2 * out + 0]);
  EXPECT_EQ(px[3 * out + 5], px[3 * out + 4]);
}

TEST(PaletteDisplay, ColourCountOfATable) {
  struct Case { int size, bits, used, want; } cases[] = {
      {40, 8, 0, 256}, {40, 4, 0, 16}, {40, 1, 0, 2}, {40, 24, 0, 0},
      {40, 8, 216, 216}, {12, 4, 0, 16}, {12, 8, 0, 256}};
  for (const Case& c : cases) {
    uint8_t h[40] = {};
    PutI32(h, c.size);
    if (c.size == 12) {
      h[10] = static_cast<uint8_t>(c.bits);
    } else {
      h[14] = static_cast<uint8_t>(c.bits);
      PutI32(h + 32, c.used);
    }
    EXPECT_EQ(PaletteColourCount(h, 40), c.want) << c.size << " " << c.bits;
  }
}

TEST(PaletteDisplay, LogicalPaletteKeepsTheStaticColoursOnPaletteScreens) {
  PaletteColour system[256];
  for (int i = 0; i < 256; ++i) system[i] = {static_cast<uint8_t>(i), 0, 0, 0};
  uint8_t h[kDisplayHeaderBytes];
  InitDisplayHeader(h, 1, 1, 8);  // 216 colours used
  for (int i = 0; i < 216; ++i) PutColourEntry(h, i, ColourEntry{0, static_cast<uint8_t>(i), 7, 1});
  std::vector<PaletteColour> e = PreviewPaletteEntries(h, sizeof h, 8, system);
  ASSERT_EQ(e.size(), 256u);
  EXPECT_EQ(e[19].red, 19);
  EXPECT_EQ(e[20].red, 7);
  EXPECT_EQ(e[20].green, 0);
  EXPECT_EQ(e[235].green, 215);
  EXPECT_EQ(e[235].flags, 0);
  EXPECT_EQ(e[236].red, 236);
  EXPECT_EQ(e[255].red, 255);
  // A true-colour screen: the colours alone.
  InitDisplayHeader(h, 1, 1, 24);
  EXPECT_EQ(PreviewPaletteEntries(h, sizeof h, 24, system).size(), 256u);
  // Not an information header, or no colour table: no palette.
  PutI32(h, 12);
  EXPECT_TRUE(PreviewPaletteEntries(h, sizeof h, 8, system).empty());
  uint8_t noTable[40] = {};
  PutI32(noTable, 40);
  noTable[14] = 24;
  EXPECT_TRUE(PreviewPaletteEntries(noTable, 40, 8, system).empty());
}

TEST(PaletteDisplay, DestinationFollowsTheSourceAspect) {
  struct Case { int sw, sh, dw, dh, wantW, wantH; } cases[] = {
      {200, 100, 100, 100, 100, 50}, {100, 200, 100, 100, 50, 100},
      {3, 2, 10, 10, 10, 7}, {50, 50, 80, 80, 80, 80}, {0, 10, 80, 80, 80, 80}};
  for (const Case& c : cases) {
    int w = c.dw, h = c.dh;
    FitDestination(c.sw, c.sh, &w, &h);
    EXPECT_EQ(w, c.wantW) << c.sw << "x" << c.sh;
    EXPECT_EQ(h, c.wantH) << c.sw << "x" << c.sh;
  }
}

}  // namespace
}  // namespace qv
