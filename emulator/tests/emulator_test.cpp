// The emulated scanner on the wire: reply layouts, the checks on the
// parameter block, the data phase with cancel, a document from a file, and
// the configuration file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "emulator.h"

namespace qv::emu {
namespace {

std::vector<uint8_t> Send(Emulator* e, std::vector<uint8_t> bytes) {
  e->HostWrite(bytes.data(), bytes.size());
  std::vector<uint8_t> reply(e->Pending());
  e->HostRead(reply.data(), reply.size());
  return reply;
}

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// A parameter block: grey, 8 bits, at 400 dpi.
std::vector<uint8_t> Block(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t mode = 0x00,
                           uint8_t bits = 8, uint8_t lpb = 255) {
  std::vector<uint8_t> b(64, 0);
  const uint32_t v[6] = {400, 400, x, y, w, h};
  for (int i = 0; i < 6; ++i)
    for (int k = 0; k < 4; ++k) b[i * 4 + k] = uint8_t(v[i] >> (8 * k));
  b[24] = mode;
  b[25] = bits;
  b[28] = lpb;
  return b;
}

// FS W with a block; the second acknowledgement.
uint8_t SendParameters(Emulator* e, const std::vector<uint8_t>& block) {
  if (Send(e, {0x1C, 'W'}) != std::vector<uint8_t>{0x06}) return 0;
  std::vector<uint8_t> r = Send(e, block);
  return r.size() == 1 ? r[0] : 0;
}

TEST(Emulator, IdentityLayout) {
  EmulatorConfig c;
  c.commandLevel = "B5";
  c.productName = "ABC";
  c.baseResolution = 600;
  c.identityWord8 = 0x11223344;
  c.identityWord12 = 7;
  c.flatbedMaxWidth = 5100;
  c.filmMaxHeight = 99;
  c.feederFlags = 0x30;
  Emulator e(c);
  std::vector<uint8_t> id = Send(&e, {0x1C, 'I'});
  ASSERT_EQ(id.size(), 80u);
  EXPECT_EQ(id[0], 'B');
  EXPECT_EQ(id[1], '5');
  EXPECT_EQ(Le32(&id[4]), 600u);
  EXPECT_EQ(Le32(&id[8]), 0x11223344u);
  EXPECT_EQ(Le32(&id[12]), 7u);
  EXPECT_EQ(Le32(&id[20]), 5100u);
  EXPECT_EQ(Le32(&id[40]), 99u);
  EXPECT_EQ(id[44], 0x30);
  EXPECT_EQ(std::string(id.begin() + 46, id.begin() + 62), "ABC             ");
}

TEST(Emulator, ExtendedStatusAndButton) {
  EmulatorConfig c;
  c.optionUnit = OptionUnitKind::kBoth;
  c.buttonPresses = 1;
  Emulator e(c);
  std::vector<uint8_t> ext = Send(&e, {0x1B, 'f'});
  ASSERT_EQ(ext.size(), 4u + 42u);
  EXPECT_EQ(ext[0], 0x02);
  EXPECT_EQ(ext[2] | ext[3] << 8, 42);
  EXPECT_EQ(ext[4 + 0] & 0x01, 0x01);
  EXPECT_EQ(ext[4 + 1] & 0x80, 0x80);
  EXPECT_EQ(ext[4 + 6] & 0x80, 0x80);
  EXPECT_EQ(std::string(ext.begin() + 30, ext.begin() + 46), "Quiral Scan 4100");
  EXPECT_EQ(Send(&e, {0x1B, '!'}), (std::vector<uint8_t>{0x02, 0, 1, 0, 1}));
  EXPECT_EQ(Send(&e, {0x1B, '!'}), (std::vector<uint8_t>{0x02, 0, 1, 0, 0}));
}

TEST(Emulator, ParameterBlockChecks) {
  struct Case {
    const char* name;
    std::vector<uint8_t> block;
    uint8_t answer;
  };
  std::vector<uint8_t> tail = Block(0, 0, 8, 8);
  tail[50] = 1;
  const Case cases[] = {
      {"grey inside the flatbed", Block(0, 0, 3400, 10, 0x00, 8, 19), 0x06},
      {"one pixel past the right edge", Block(1, 0, 3400, 10, 0x00, 8, 19), 0x15},
      {"past the bottom", Block(0, 4680, 8, 1), 0x15},
      {"zero lines per block", Block(0, 0, 8, 8, 0x00, 8, 0), 0x15},
      {"block above 65280 bytes", Block(0, 0, 3000, 30, 0x13, 8, 8), 0x15},
      {"colour at one bit", Block(0, 0, 8, 8, 0x13, 1), 0x15},
      {"one bit, width not a multiple of 8", Block(0, 0, 12, 8, 0x00, 1), 0x15},
      {"unknown colour mode", Block(0, 0, 8, 8, 0x40), 0x15},
      {"non-zero reserved byte", tail, 0x15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Emulator e{EmulatorConfig{}};
    EXPECT_EQ(SendParameters(&e, c.block), c.answer);
    // A refused block leaves the scanner unable to start.
    std::vector<uint8_t> start = Send(&e, {0x1C, 'G'});
    ASSERT_GE(start.size(), 14u);
    EXPECT_EQ(start[1] & 0x80, c.answer == 0x06 ? 0 : 0x80);
  }
}

TEST(Emulator, BlocksThenCancel) {
  Emulator e{EmulatorConfig{}};
  // 4 x 5 grey at (2, 3), two lines a block: blocks of 2, 2 and a last of 1.
  ASSERT_EQ(SendParameters(&e, Block(2, 3, 4, 5, 0x00, 8, 2)), 0x06);
  std::vector<uint8_t> r = Send(&e, {0x1C, 'G'});
  ASSERT_EQ(r.size(), 14u + 8 + 1);
  EXPECT_EQ(r[0], 0x02);
  EXPECT_EQ(r[1], 0x00);
  EXPECT_EQ(Le32(&r[2]), 8u);
  EXPECT_EQ(Le32(&r[6]), 2u);
  EXPECT_EQ(Le32(&r[10]), 4u);
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r[14 + j * 4 + i], PatternSample(2 + i, 3 + j, 3));
  EXPECT_EQ(r.back(), 0x00);  // error byte
  r = Send(&e, {0x06});
  ASSERT_EQ(r.size(), 9u);
  EXPECT_EQ(r[0], PatternSample(2, 5, 3));
  EXPECT_EQ(Send(&e, {0x18}), (std::vector<uint8_t>{0x06}));
  EXPECT_TRUE(e.State().cancelled);
  EXPECT_FALSE(e.State().scanning);
  EXPECT_EQ(e.Pending(), 0u);
  // After the cancel the next bytes are commands again.
  EXPECT_EQ(Send(&e, {0x1B, '@'}), (std::vector<uint8_t>{0x06}));
}

// A wrong acknowledgement at a data block is a refused block: a lone NAK
// where the block would be, and no data phase left to answer.
TEST(Emulator, RefusedBlockEndsTheDataPhase) {
  for (int at : {0, 1, 2}) {
    SCOPED_TRACE(at);
    EmulatorConfig config;
    config.faults = {{FaultKind::kWrongAck, "block", at}};
    Emulator e{config};
    ASSERT_EQ(SendParameters(&e, Block(2, 3, 4, 5, 0x00, 8, 2)), 0x06);
    std::vector<uint8_t> r = Send(&e, {0x1C, 'G'});
    for (int b = 0; b < at; ++b) {
      ASSERT_GT(r.size(), 1u);
      r = Send(&e, {0x06});
    }
    if (at == 0) r.erase(r.begin(), r.begin() + 14);  // the start reply
    EXPECT_EQ(r, (std::vector<uint8_t>{0x15}));
    EXPECT_FALSE(e.State().scanning);
    EXPECT_EQ(Send(&e, {0x1B, '@'}), (std::vector<uint8_t>{0x06}));
  }
}

// Reply bytes the host leaves unread stay queued ahead of the next reply,
// and the exchange that found them says how many there were.
TEST(Emulator, UnreadRepliesStayAheadOfTheNextReply) {
  Emulator e{EmulatorConfig{}};
  ASSERT_EQ(SendParameters(&e, Block(0, 0, 4, 5, 0x00, 8, 2)), 0x06);
  const uint8_t start[2] = {0x1C, 'G'};
  e.HostWrite(start, 2);  // start reply and the first block, nothing read
  ASSERT_EQ(e.Pending(), 14u + 8 + 1);
  const uint8_t reset[2] = {0x1B, '@'};
  e.HostWrite(reset, 2);
  EXPECT_EQ(e.Log().back().command, "ESC @");
  EXPECT_EQ(e.Log().back().unread, 14u + 8 + 1);
  EXPECT_EQ(e.State().writesOverUnread, 1);
  // The reset's acknowledgement comes behind the stale bytes.
  uint8_t first = 0;
  ASSERT_EQ(e.HostRead(&first, 1), 1u);
  EXPECT_EQ(first, 0x02);
  std::vector<uint8_t> rest(e.Pending());
  e.HostRead(rest.data(), rest.size());
  EXPECT_EQ(rest.back(), 0x06);
  // A write after every byte was read finds none.
  Send(&e, {0x1B, '@'});
  EXPECT_EQ(e.Log().back().unread, 0u);
  EXPECT_EQ(e.State().writesOverUnread, 1);
}

TEST(Emulator, DocumentFromAnImageFile) {
  std::string path = ::testing::TempDir() + "emulator_document.ppm";
  {
    std::ofstream f(path, std::ios::binary);
    f << "P6\n# a comment\n3 2\n255\n";
    const uint8_t px[18] = {10, 20, 30, 11, 21, 31, 12, 22, 32, 13, 23, 33, 14, 24, 34, 15, 25, 35};
    f.write(reinterpret_cast<const char*>(px), sizeof px);
  }
  EmulatorConfig c;
  c.imageFile = path;
  c.imageResolution = 400;  // one picture pixel a scanned pixel at 400 dpi
  Emulator e(c);
  // Colour, red-green-blue, 4 pixels from x = 1 on two lines: the fourth
  // pixel lies outside the document and is white.
  ASSERT_EQ(SendParameters(&e, Block(1, 0, 4, 2, 0x13)), 0x06);
  std::vector<uint8_t> r = Send(&e, {0x1C, 'G'});
  ASSERT_EQ(r.size(), 14u + 24 + 1);
  const std::vector<uint8_t> expected = {11, 21, 31, 12, 22, 32, 255, 255, 255, 255, 255, 255,
                                         14, 24, 34, 15, 25, 35, 255, 255, 255, 255, 255, 255};
  EXPECT_EQ(std::vector<uint8_t>(r.begin() + 14, r.end() - 1), expected);
  std::remove(path.c_str());
}

// A grey picture: a horizontal ramp with a dark rectangle on it.
std::vector<uint8_t> RampWithRectangle(uint32_t w, uint32_t h) {
  std::vector<uint8_t> px(size_t(w) * h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      bool inside = x >= w / 4 && x < w / 2 && y >= h / 3 && y < 2 * h / 3;
      px[size_t(y) * w + x] = inside ? 20 : static_cast<uint8_t>(80 + x * 150 / w);
    }
  return px;
}

void WritePgm(const std::string& path, uint32_t w, uint32_t h, const std::vector<uint8_t>& px) {
  std::ofstream f(path, std::ios::binary);
  f << "P5\n" << w << " " << h << "\n255\n";
  f.write(reinterpret_cast<const char*>(px.data()), static_cast<std::streamsize>(px.size()));
}

// A grey scan of w x h pixels from the origin at `dpi`, its data bytes.
std::vector<uint8_t> GreyScan(Emulator* e, uint32_t dpi, uint32_t w, uint32_t h) {
  std::vector<uint8_t> b = Block(0, 0, w, h, 0x00, 8, 1);
  for (int k = 0; k < 4; ++k) b[k] = b[4 + k] = uint8_t(dpi >> (8 * k));
  if (SendParameters(e, b) != 0x06) return {};
  std::vector<uint8_t> image;
  std::vector<uint8_t> r = Send(e, {0x1C, 'G'});
  if (r.size() != 14 + w + 1) return {};
  image.insert(image.end(), r.begin() + 14, r.end() - 1);
  for (uint32_t line = 1; line < h; ++line) {
    r = Send(e, {0x06});
    if (r.size() != w + 1) return {};
    image.insert(image.end(), r.begin(), r.end() - 1);
  }
  return image;
}

// The picture has a physical size: at 75 and at 150 dpi it covers the same
// part of the page, the second with twice the pixels each way, so the 150
// dpi scan averaged over 2 x 2 blocks is the 75 dpi scan.
TEST(Emulator, DocumentKeepsItsSizeAtEveryResolution) {
  std::string path = ::testing::TempDir() + "emulator_ramp.pgm";
  const uint32_t w = 240, h = 160;  // 1.2 by 0.8 inch at 200 dpi
  WritePgm(path, w, h, RampWithRectangle(w, h));
  EmulatorConfig c;
  c.imageFile = path;
  c.imageResolution = 200;
  // 0.2 inch of white lid beyond the picture on the right and below.
  Emulator e75(c), e150(c);
  std::vector<uint8_t> lo = GreyScan(&e75, 75, 105, 75);
  std::vector<uint8_t> hi = GreyScan(&e150, 150, 210, 150);
  ASSERT_EQ(lo.size(), 105u * 75);
  ASSERT_EQ(hi.size(), 210u * 150);
  int worst = 0;
  for (uint32_t y = 0; y < 75; ++y)
    for (uint32_t x = 0; x < 105; ++x) {
      int sum = 0;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) sum += hi[(2 * y + dy) * 210 + 2 * x + dx];
      worst = std::max(worst, std::abs((sum + 2) / 4 - lo[y * 105 + x]));
    }
  EXPECT_LE(worst, 1);
  // The rectangle spans picture columns 60..119 and lines 53..106: 0.3 to
  // 0.6 inch across, 0.265 to 0.535 inch down.
  EXPECT_EQ(lo[30 * 105 + 30], 20);  // 0.4, 0.4 inch: inside
  EXPECT_EQ(hi[60 * 210 + 60], 20);
  EXPECT_EQ(lo[30 * 105 + 15], 80 + 40 * 150 / 240);   // 0.2 inch: the ramp at column 40
  EXPECT_EQ(lo[30 * 105 + 100], 255);                   // 1.33 inch: the white lid
  EXPECT_EQ(lo[70 * 105 + 30], 255);                    // 0.93 inch down: the lid
  std::remove(path.c_str());
}

// Without a resolution the picture's width fills the glass: a picture half
// black, half white scans black to the middle of the glass at any
// resolution; enlarged, the edge falls between two pixels.
TEST(Emulator, DocumentFillsTheGlassByDefault) {
  std::string path = ::testing::TempDir() + "emulator_halves.pgm";
  std::vector<uint8_t> px(34 * 4, 255);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 17; ++x) px[y * 34 + x] = 0;
  WritePgm(path, 34, 4, px);  // across 3400 pixels at 400 dpi: 4 dpi
  EmulatorConfig c;
  c.imageFile = path;
  c.flatbedMaxWidth = 3400;
  c.baseResolution = 400;
  for (uint32_t dpi : {40u, 100u}) {
    SCOPED_TRACE(dpi);
    Emulator e(c);
    uint32_t glass = 3400 * dpi / 400;
    std::vector<uint8_t> line = GreyScan(&e, dpi, glass, 1);
    ASSERT_EQ(line.size(), glass);
    EXPECT_EQ(line[0], 0);
    EXPECT_EQ(line[glass / 2 - dpi / 4], 0);
    EXPECT_EQ(line[glass / 2 + dpi / 4], 255);
    EXPECT_EQ(line[glass - 1], 255);
    EXPECT_GT(line[glass / 2], 0);  // the edge blends
    EXPECT_LT(line[glass / 2 - 1], 255);
  }
  std::remove(path.c_str());
}

// Documents that cannot be scanned are refused with their reason when the
// configuration names them.
TEST(Emulator, DocumentFaults) {
  std::string doc = ::testing::TempDir() + "emulator_bad.pgm";
  std::string cfg = ::testing::TempDir() + "emulator_bad.cfg";
  struct Case {
    const char* header;
    size_t pixelBytes;
    const char* resolution;
    const char* reason;
  } cases[] = {
      {"P5\n4 4\n255\n", 15, "", "truncated"},
      {"P5\n65535 65535\n255\n", 0, "", "megapixels"},
      {"P5\n4 0\n255\n", 0, "", "no pixels"},
      {"P5\n4 4\n65535\n", 32, "", "255"},
      {"P3\n4 4\n255\n", 16, "", "binary"},
      {"P5\n4 4\n255\n", 16, "imageResolution=99999\n", "imageResolution"},
      {"P5\n4 4\n255\n", 16, "imageResolution=-3\n", "imageResolution"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.header);
    {
      std::ofstream f(doc, std::ios::binary);
      f << k.header << std::string(k.pixelBytes, '\x40');
    }
    std::ofstream(cfg) << "imageFile=" << doc << "\n" << k.resolution;
    EmulatorConfig c;
    std::string error;
    EXPECT_FALSE(LoadEmulatorConfig(cfg, &c, &error));
    EXPECT_NE(error.find(k.reason), std::string::npos) << error;
  }
  // A whole picture at resolution 0 (fill the glass) loads.
  {
    std::ofstream f(doc, std::ios::binary);
    f << "P5\n4 4\n255\n" << std::string(16, '\x40');
  }
  std::ofstream(cfg) << "imageFile=" << doc << "\nimageResolution=0\n";
  EmulatorConfig c;
  std::string error;
  EXPECT_TRUE(LoadEmulatorConfig(cfg, &c, &error)) << error;
  std::remove(doc.c_str());
  std::remove(cfg.c_str());
}

TEST(Emulator, ConfigurationFile) {
  std::string path = ::testing::TempDir() + "emulator_test.cfg";
  {
    std::ofstream f(path);
    f << "# a scanner with a feeder\n"
         "commandLevel = B4\n"
         "productName=  SCANNER NP-6300 \n"
         "baseResolution=0x258\n"
         "optionUnit=feeder\n"
         "feederSheets=3\n"
         "warmUpPolls=5\n"
         "copying=yes\n"
         "fault=noreply FS G 1\n"
         "fault=badblock FS G * 12345\n"
         "fault=short block 2 5\n"
         "fault=wrongack ESC e param 0\n";
  }
  EmulatorConfig c;
  std::string error;
  ASSERT_TRUE(LoadEmulatorConfig(path, &c, &error)) << error;
  EXPECT_EQ(c.commandLevel, "B4");
  EXPECT_EQ(c.productName, "SCANNER NP-6300 ");
  EXPECT_EQ(c.baseResolution, 600u);
  EXPECT_EQ(c.optionUnit, OptionUnitKind::kFeeder);
  EXPECT_EQ(c.feederSheets, 3);
  EXPECT_EQ(c.warmUpPolls, 5);
  EXPECT_TRUE(c.copying);
  EXPECT_FALSE(c.printing);
  ASSERT_EQ(c.faults.size(), 4u);
  EXPECT_EQ(c.faults[0].kind, FaultKind::kNoReply);
  EXPECT_EQ(c.faults[0].command, "FS G");
  EXPECT_EQ(c.faults[0].occurrence, 1);
  EXPECT_EQ(c.faults[1].occurrence, -1);
  EXPECT_EQ(c.faults[1].value, 12345u);
  EXPECT_EQ(c.faults[2].command, "block");
  EXPECT_EQ(c.faults[2].amount, 5u);
  EXPECT_EQ(c.faults[3].command, "ESC e param");

  const char* bad[] = {"colour=1\n", "baseResolution=-4\n", "copying=maybe\n", "no equals\n",
                       "fault=explode FS G 0\n", "feederFlags=256\n"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    std::ofstream(path) << text;
    EmulatorConfig untouched;
    untouched.commandLevel = "XX";
    error.clear();
    EXPECT_FALSE(LoadEmulatorConfig(path, &untouched, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(untouched.commandLevel, "XX");
  }
  std::remove(path.c_str());
  EXPECT_FALSE(LoadEmulatorConfig(path, &c, &error));
}

}  // namespace
}  // namespace qv::emu
