// The acquisition engine end to end over the emulator: every image mode and
// transfer mode against the emulator's pattern at the same device
// coordinates, the parameter block, the limits, progress, the feeder, faults
// in the data phase and aborts.
#include <gtest/gtest.h>

#include <cstring>

#include "emulator.h"
#include "scan_error.h"
#include "session_rig.h"

namespace qv::dm::test {
namespace {

// Buffers are filled with this before a call and the expected image is built on the same fill, so
// a comparison also fails when the session writes where no image byte belongs. A grey row of 37
// pixels in 40 bytes must keep three bytes of 0xCD at its end.
constexpr uint8_t kSentinel = 0xCD;

// A flatbed 1000 x 1200 pixels at 400 dpi, scanned at 400 dpi so that device
// pixels are the emulator's coordinates.
emu::EmulatorConfig SmallFlatbed() {
  emu::EmulatorConfig c;
  // The two limits are repeated as the default maxW and maxH of ExpectedImage. Change them
  // together, or the cases cut at an edge are compared with the wrong repeated pixels.
  c.flatbedMaxWidth = 1000;
  c.flatbedMaxHeight = 1200;
  return c;
}

// The defaults ask for a small grey scan at the origin. Image mode 0 is black and white, 2 grey
// and 5 colour; a dropout of 1 to 3 picks one colour channel for a grey scan, and 0 picks none.
struct Request {
  int imageMode = 2;
  uint32_t width = 64, lines = 10, x = 0, y = 0;
  int dropout = 0;
  bool invert = false, preview = false;
};

// Opens the session while it is constructed, so the emulator must be configured, faults included,
// before the rig exists. The outcome is kept in a field because gtest's ASSERT macros cannot be
// used in a constructor.
struct ScanRig : SessionRig {
  explicit ScanRig(const emu::EmulatorConfig& c = SmallFlatbed()) : SessionRig(c) {
    opened = session.Open() == 1;
  }

  // Overwrites resolution, scale, gamma and threshold on each call, so a test makes its own
  // changes to those after Set, and a second Set puts a changed xScale back to 100. Fields not
  // listed here, such as feederMode, keep what they had.
  void Set(const Request& q) {
    ScanRecord& r = *record;
    r.imageMode = q.imageMode;
    r.devicePixelWidth = static_cast<int32_t>(q.width);
    r.devicePixelLines = static_cast<int32_t>(q.lines);
    r.devicePixelX = static_cast<int32_t>(q.x);
    r.devicePixelY = static_cast<int32_t>(q.y);
    r.xResolution = r.yResolution = 400;
    r.xScale = r.yScale = 100;
    r.gamma = 220;
    r.threshold = -1;
    r.mono = q.imageMode != 5;
    r.dropoutColor = q.dropout;
    r.invert = q.invert;
    r.preview = q.preview;
  }

  InitAcquireResult Init(int mode, AcquireProgressProc progress = nullptr) {
    InitAcquireResult out;
    std::memset(&out, 0, sizeof out);
    session.InitAcquire(mode, progress, &out);
    return out;
  }

  // Acquires the whole image in calls of `rowsPerCall` rows, each into a
  // buffer of exactly that size filled with the sentinel; the buffers are
  // concatenated.
  std::vector<uint8_t> Scan(uint32_t rowBytes, uint32_t rowsPerCall, std::vector<AcquireResult>* results) {
    std::vector<uint8_t> all;
    // The bound ends the loop if the session never reports a failure or the end of the image, so
    // that such a fault shows as a failed check and not as a hang.
    for (int call = 0; call < 1000; ++call) {
      std::vector<uint8_t> buffer(size_t(rowBytes) * rowsPerCall, kSentinel);
      AcquireResult out;
      std::memset(&out, 0, sizeof out);
      session.AcquireImage(buffer.data(), static_cast<uint32_t>(buffer.size()), &out);
      results->push_back(out);
      // The whole buffer is kept even when the last call fills only part of it. 30 lines in calls
      // of 7 give five buffers, 35 rows long in all, and the five spare rows must still hold the
      // sentinel. The result is stored before the stop test, so results.back() is the call that
      // failed or finished.
      all.insert(all.end(), buffer.begin(), buffer.end());
      if (out.status != kAcquireOk || out.endOfImage) break;
    }
    return all;
  }

  bool opened = false;
};

// The naive reference: what row j (image line) of the request looks like,
// from the emulator's pattern at the device coordinates, with the area cut
// at the maximum width and height repeating the last pixel and line.
std::vector<uint8_t> ExpectedRow(const Request& q, int mode, uint32_t j, uint32_t maxW, uint32_t maxH) {
  uint32_t scanH = std::min(q.lines, maxH - q.y);
  uint32_t dy = q.y + std::min(j, scanH - 1);
  std::vector<uint8_t> row;
  if (q.imageMode == 0) {
    // Black and white is scanned in whole bytes: the width is rounded up to a multiple of 8, or
    // down to what still fits when that passes the edge. 20 pixels at x = 987 become 24, which
    // would end at 1011, so only (1000 - 987) / 8 * 8 = 8 are scanned.
    uint32_t scanW = (q.width + 7) / 8 * 8;
    if (q.x + scanW > maxW) scanW = (maxW - q.x) / 8 * 8;
    for (uint32_t b = 0; b < scanW / 8; ++b) {
      uint8_t v = 0;
      for (int bit = 0; bit < 8; ++bit)
        if (emu::PatternBit(q.x + b * 8 + bit, dy)) v |= uint8_t(0x80 >> bit);
      // Inversion comes before the padding below, which copies the finished byte, so repeated
      // bytes are inverted as well.
      row.push_back(q.invert ? uint8_t(~v) : v);
    }
    // The missing pixels are made up in whole bytes that repeat the last one. With 8 of 20 pixels
    // scanned, pad is 12 and two bytes are added, for three in all. At least 8 pixels must fit
    // between x and the edge, or row.back() would have nothing to repeat.
    uint32_t pad = scanW < q.width ? q.width - scanW : 0;
    for (uint32_t k = 0; k < (pad + 7) / 8; ++k) row.push_back(row.back());
    return row;
  }
  // Grey and colour need no rounding. 20 pixels from x = 990 leave scanW at 10, and pixels 10 to
  // 19 repeat device column 999.
  uint32_t scanW = std::min(q.width, maxW - q.x);
  for (uint32_t i = 0; i < q.width; ++i) {
    uint32_t dx = q.x + std::min(i, scanW - 1);
    if (q.imageMode == 5) {
      // The memory transfer expects red first; the bitmap and file transfers expect blue first.
      // The channel numbers of the pattern run red, green, blue from 0.
      if (mode == kAcquireMemory) {
        for (int c = 0; c < 3; ++c) row.push_back(emu::PatternSample(dx, dy, c));
      } else {
        for (int c = 2; c >= 0; --c) row.push_back(emu::PatternSample(dx, dy, c));
      }
    } else {
      // Dropout 1, 2 or 3 reads pattern channel 0, 1 or 2, and any other value reads channel 3,
      // the plain grey one.
      int channel = q.dropout >= 1 && q.dropout <= 3 ? q.dropout - 1 : 3;
      uint8_t v = emu::PatternSample(dx, dy, channel);
      // Preview darkens by an eleventh in integer arithmetic: 252 gives 252 - 22 = 230. The three
      // brightest values are spelled out because the formula would give 230, 231 and 232 for 253,
      // 254 and 255, not the 231, 232 and 234 expected.
      if (q.preview) v = v <= 252 ? uint8_t(v - v / 11) : v == 253 ? 231 : v == 254 ? 232 : 234;
      row.push_back(v);
    }
  }
  return row;
}

// Builds the image call by call with the same buffer size as Scan, since row order depends on
// where the calls divide the image. One pass over the whole image could not reproduce the bitmap
// and file layouts.
std::vector<uint8_t> ExpectedImage(const Request& q, int mode, uint32_t rowBytes, uint32_t rowsPerCall,
                                   uint32_t maxW = 1000, uint32_t maxH = 1200) {
  std::vector<uint8_t> all;
  for (uint32_t first = 0; first < q.lines; first += rowsPerCall) {
    uint32_t rows = std::min(rowsPerCall, q.lines - first);
    std::vector<uint8_t> buffer(size_t(rowBytes) * rowsPerCall, kSentinel);
    for (uint32_t i = 0; i < rows; ++i) {
      uint32_t slot = mode == kAcquireMemory ? i : rows - 1 - i;
      std::vector<uint8_t> row = ExpectedRow(q, mode, first + i, maxW, maxH);
      std::memcpy(buffer.data() + size_t(slot) * rowBytes, row.data(), row.size());
    }
    all.insert(all.end(), buffer.begin(), buffer.end());
  }
  return all;
}

struct ImageCase {
  const char* name;
  Request q;
  // The row length InitAcquire must report, padded to a multiple of four bytes: 21 colour pixels
  // are 63 bytes and give 64, and 1001 black and white pixels are 126 bytes and give 128.
  uint32_t rowBytes;
};

TEST(Acquisition, EveryImageModeAndTransferModePixelForPixel) {
  auto req = [](int imageMode, uint32_t w, uint32_t l, uint32_t x, uint32_t y, int dropout = 0,
                bool invert = false, bool preview = false) {
    Request q;
    q.imageMode = imageMode;
    q.width = w;
    q.lines = l;
    q.x = x;
    q.y = y;
    q.dropout = dropout;
    q.invert = invert;
    q.preview = preview;
    return q;
  };
  const ImageCase cases[] = {
      {"grey", req(2, 37, 30, 11, 7), 40},
      {"grey preview", req(2, 40, 12, 0, 100, 0, false, true), 40},
      {"grey red dropout", req(2, 33, 9, 5, 3, 1), 36},
      {"grey blue dropout", req(2, 33, 9, 5, 3, 3), 36},
      {"grey cut at the right edge", req(2, 20, 8, 990, 0), 20},
      {"grey cut at the bottom", req(2, 16, 12, 0, 1195), 16},
      // 300 bytes a line give 217 lines a block; from line 983 the glass
      // ends after exactly one block, and the rows past it repeat its last.
      {"grey cut at a block's end, one line short", req(2, 300, 218, 0, 983), 300},
      {"grey cut at a block's end, two lines short", req(2, 300, 219, 0, 983), 300},
      {"colour", req(5, 21, 40, 13, 17), 64},
      {"colour cut at the right edge", req(5, 7, 5, 996, 50), 24},
      {"black and white", req(0, 11, 20, 3, 9), 4},
      {"black and white 1001 wide, cut to 1000", req(0, 1001, 3, 0, 0), 128},
      {"black and white inverted", req(0, 29, 6, 17, 2, 0, true), 4},
      {"black and white cut and padded", req(0, 20, 5, 987, 0), 4},
  };
  const int modes[] = {kAcquireBitmap, kAcquireMemory, kAcquireFile};
  for (const ImageCase& c : cases) {
    for (int mode : modes) {
      // One pass takes the image in a single call and the other in calls of 7 rows, which puts
      // call boundaries inside the scanner's blocks. For images of fewer than 7 lines, the second
      // pass checks a buffer larger than the image.
      for (uint32_t rowsPerCall : {c.q.lines, 7u}) {
        SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(mode) + " rows/call " +
                     std::to_string(rowsPerCall));
        // A new rig for each combination keeps the acquisition state of one scan from hiding a
        // fault in the next.
        ScanRig rig;
        ASSERT_TRUE(rig.opened);
        rig.Set(c.q);
        InitAcquireResult init = rig.Init(mode);
        ASSERT_EQ(init.status, 1u);
        EXPECT_EQ(init.bytesPerRow, c.rowBytes);
        EXPECT_EQ(init.width, c.q.width);
        EXPECT_EQ(init.height, c.q.lines);
        std::vector<AcquireResult> results;
        std::vector<uint8_t> image = rig.Scan(init.bytesPerRow, rowsPerCall, &results);
        ASSERT_FALSE(results.empty());
        EXPECT_EQ(results.back().status, 1u);
        EXPECT_EQ(results.back().endOfImage, 1u);
        EXPECT_EQ(image, ExpectedImage(c.q, mode, c.rowBytes, rowsPerCall));
        // The session must have read each reply to its end; a byte left here would stand in front
        // of the next command's acknowledgement.
        EXPECT_EQ(rig.emu.Pending(), 0u);
      }
    }
  }
}

TEST(Acquisition, ColourOrderByteFollowsTheTransferMode) {
  const struct { int mode; uint8_t colourByte; } cases[] = {
      {kAcquireBitmap, 0x23}, {kAcquireMemory, 0x13}, {kAcquireFile, 0x23}};
  for (const auto& c : cases) {
    ScanRig rig;
    Request q;
    q.imageMode = 5;
    rig.Set(q);
    ASSERT_EQ(rig.Init(c.mode).status, 1u);
    std::vector<AcquireResult> results;
    rig.Scan(192, 10, &results);
    // Byte 24 is the first after six 32-bit values. It must agree with the pixel order ExpectedRow
    // uses: 0x13 goes with red first, 0x23 with blue first.
    EXPECT_EQ(rig.emu.State().parameters[24], c.colourByte);
  }
}

// Least significant byte first, built by shifts so the result does not depend on the host's byte
// order. 63750 is 0xF906 and gives 06 F9 00 00.
std::vector<uint8_t> Le32(uint32_t v) {
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// Checks the 64 bytes sent to the scanner against blocks written out by hand: six 32-bit values,
// then 14 single bytes. A case names just the record fields it changes, so a difference from the
// first case's bytes shows what those fields control.
TEST(Acquisition, ParameterBlockBytes) {
  struct Case {
    const char* name;
    std::function<void(ScanRecord*)> edit;
    std::vector<uint8_t> expected;  // bytes 0..37; the rest must be zero
  };
  auto block = [](uint32_t xres, uint32_t yres, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                  std::vector<uint8_t> tail) {
    std::vector<uint8_t> b;
    for (uint32_t v : {xres, yres, x, y, w, h}) {
      std::vector<uint8_t> le = Le32(v);
      b.insert(b.end(), le.begin(), le.end());
    }
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
  };
  // Grey 100 x 10 at (8, 4): line 100 bytes, 255 lines a block.
  // tail: mode bits option draft lpb gamma bright coef halftone threshold aas sharp mirror neg
  const Case cases[] = {
      {"grey defaults", [](ScanRecord*) {},
       block(400, 400, 8, 4, 100, 10, {0x00, 8, 0, 0, 255, 2, 0, 0, 0x01, 0, 0, 0, 0, 0})},
      {"scaled resolution", [](ScanRecord* r) { r->xScale = 50; r->yScale = 150; },
       block(200, 600, 8, 4, 100, 10, {0x00, 8, 0, 0, 255, 2, 0, 0, 0x01, 0, 0, 0, 0, 0})},
      {"green dropout, gamma 1.0, brightness, sharpness, draft",
       [](ScanRecord* r) {
         // Green dropout appears as 0x20 in the mode byte. Brightness -700 is expected as 0xFE,
         // which is -2 in a signed byte, and sharpness 999 as 1.
         r->dropoutColor = 2;
         r->gamma = 100;
         r->brightness = -700;
         r->sharpness = 999;
         r->draftMode = 1;
       },
       block(400, 400, 8, 4, 100, 10, {0x20, 8, 0, 1, 255, 1, 0xFE, 0, 0x01, 0, 0, 1, 0, 0})},
      {"gamma 2.8 and halftone dither B with segmentation",
       [](ScanRecord* r) {
         // The gammaCode set below must have no effect: without valid user tone tables the byte
         // comes from gamma, and 280 gives 0x10. The threshold of -1 left by Set goes out as 110
         // here, not as the 0 of the default case.
         r->gamma = 280;
         r->halftone = 5;
         r->autoAreaSegmentation = 1;
         r->gammaCode = 4;
       },
       block(400, 400, 8, 4, 100, 10, {0x00, 8, 0, 0, 255, 0x10, 0, 0, 0x90, 110, 1, 0, 0, 0})},
      {"text enhancement and threshold",
       [](ScanRecord* r) {
         // These values differ from what is sent: threshold 0x180 goes out as its low byte 0x80,
         // and mirror 7 as 1. Text enhancement together with segmentation gives 0x03 for the
         // halftone and 2 for the segmentation byte.
         r->textEnhancement = 1;
         r->autoAreaSegmentation = 1;
         r->threshold = 0x180;
         r->gamma = 250;
         r->mirror = 7;
         r->negativeFilm = 1;
       },
       block(400, 400, 8, 4, 100, 10, {0x00, 8, 0, 0, 255, 0x20, 0, 0, 0x03, 0x80, 2, 0, 1, 1})},
      {"user tone tables keep the gamma code",
       [](ScanRecord* r) {
         // With the tables valid, gammaCode 3 is sent although the record's gamma of 220 would
         // give 2, and brightness 1000 goes out as 0.
         r->userToneTablesValid = 1;
         r->gammaCode = 3;
         r->brightness = 1000;
       },
       block(400, 400, 8, 4, 100, 10, {0x00, 8, 0, 0, 255, 3, 0, 0, 0x01, 0, 0, 0, 0, 0})},
      {"colour coefficients",
       [](ScanRecord* r) { r->colorCoefficientsValid = 1; },
       block(400, 400, 8, 4, 100, 10, {0x00, 8, 0, 0, 255, 2, 0, 1, 0x01, 0, 0, 0, 0, 0})},
      {"wide grey line: 2550 bytes give 25 lines a block",
       [](ScanRecord* r) { r->devicePixelWidth = 2550; r->devicePixelX = 0; r->xScale = 300; },
       block(1200, 400, 0, 4, 2550, 10, {0x00, 8, 0, 0, 25, 2, 0, 0, 0x01, 0, 0, 0, 0, 0})},
      {"black and white 1001 wide is scanned 1008 wide",
       [](ScanRecord* r) {
         // At 800 dpi the glass is 2000 pixels wide, so the rounding from 1001 up to 1008
         // survives. At 400 dpi the same width would be cut to 1000.
         r->imageMode = 0;
         r->devicePixelWidth = 1001;
         r->devicePixelX = 0;
         r->xScale = 200;
       },
       block(800, 400, 0, 4, 1008, 10, {0x00, 1, 0, 0, 255, 2, 0, 0, 0x01, 0, 0, 0, 0, 0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanRig rig;
    Request q;
    q.width = 100;
    q.lines = 10;
    q.x = 8;
    q.y = 4;
    rig.Set(q);
    // The edit has to follow Set, which would overwrite gamma, threshold and scale, and to precede
    // Init, so that the acquisition is set up from the changed record.
    c.edit(rig.record.get());
    InitAcquireResult init = rig.Init(kAcquireMemory);
    ASSERT_EQ(init.status, 1u);
    std::vector<uint8_t> buffer(size_t(init.bytesPerRow) * 10);
    AcquireResult out;
    rig.session.AcquireImage(buffer.data(), static_cast<uint32_t>(buffer.size()), &out);
    EXPECT_EQ(out.status, 1u);
    std::vector<uint8_t> sent(rig.emu.State().parameters, rig.emu.State().parameters + 64);
    std::vector<uint8_t> expected = c.expected;
    // Filling up with zeros makes the comparison cover bytes 38 to 63 too, so a stray value behind
    // the last field fails the test.
    expected.resize(64, 0);
    EXPECT_EQ(sent, expected);
  }
}

TEST(Acquisition, ToneTablesAndCoefficientsGoFirstAndShapeTheImage) {
  ScanRig rig;
  Request q;
  q.imageMode = 5;
  q.width = 9;
  q.lines = 4;
  q.x = 30;
  q.y = 40;
  rig.Set(q);
  ScanRecord& r = *rig.record;
  r.userToneTablesValid = 1;
  r.gammaCode = 3;
  for (int v = 0; v < 256; ++v) {
    // Each colour gets a different function, so swapped tables or channels change the pixels.
    // Index 2 is red and index 0 blue, the reverse of the order in which the tables are sent.
    r.toneTables[2][v] = uint8_t(255 - v);  // red
    r.toneTables[1][v] = uint8_t(v / 2);    // green
    r.toneTables[0][v] = uint8_t(v ^ 0x55); // blue
  }
  r.colorCoefficientsValid = 1;
  for (int i = 0; i < 9; ++i) r.colorCoefficients[i] = uint8_t(0x10 + i);
  InitAcquireResult init = rig.Init(kAcquireMemory);
  ASSERT_EQ(init.status, 1u);
  std::vector<uint8_t> image(size_t(init.bytesPerRow) * 4);
  AcquireResult out;
  rig.session.AcquireImage(image.data(), static_cast<uint32_t>(image.size()), &out);
  ASSERT_EQ(out.status, 1u);
  // The log starts with the opening of the session, so the list begins with its reset and identity
  // request. The fixed log indices below count from there and shift if the opening sends more or
  // fewer commands.
  EXPECT_EQ(Commands(rig.emu),
            (std::vector<std::string>{"ESC @", "FS I", "FS F", "ESC z", "ESC z param", "ESC z",
                                      "ESC z param", "ESC z", "ESC z param", "ESC m",
                                      "ESC m param", "FS W", "FS W param", "FS F", "FS G"}));
  // The tables go red, green, blue, each as its letter and 256 entries.
  const auto& log = rig.emu.Log();
  EXPECT_EQ(log[4].sent.size(), 257u);
  EXPECT_EQ(log[4].sent[0], 'R');
  EXPECT_EQ(log[4].sent[1], 255);
  EXPECT_EQ(log[6].sent[0], 'G');
  EXPECT_EQ(log[8].sent[0], 'B');
  EXPECT_EQ(log[10].sent, (std::vector<uint8_t>{0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18}));
  // The expected pixels use the tone tables alone; the coefficients are checked by the bytes sent.
  // Rows are bytesPerRow apart, 28 bytes for 27 bytes of pixels.
  for (uint32_t j = 0; j < 4; ++j)
    for (uint32_t i = 0; i < 9; ++i) {
      const uint8_t* px = image.data() + j * init.bytesPerRow + i * 3;
      EXPECT_EQ(px[0], uint8_t(255 - emu::PatternSample(30 + i, 40 + j, 0)));
      EXPECT_EQ(px[1], uint8_t(emu::PatternSample(30 + i, 40 + j, 1) / 2));
      EXPECT_EQ(px[2], uint8_t(emu::PatternSample(30 + i, 40 + j, 2) ^ 0x55));
    }
}

// InitAcquire judges sizes and offsets on their own, not against the glass: 16368 pixels pass on a
// flatbed 1000 wide. The sum of offset and size counts too, so 65000 + 600 is refused. An unusable
// image mode is refused with no error code, so callers must look at the status, not just at
// GetError.
TEST(Acquisition, LimitCodes) {
  struct Case {
    const char* name;
    int imageMode;
    int64_t width, lines, x, y;
    uint32_t status;
    int code;
  };
  const Case cases[] = {
      {"16368 wide is accepted", 2, 16368, 10, 0, 0, 1, 0},
      {"16369 wide", 2, 16369, 10, 0, 0, 2, kErrAreaForResolution},
      {"65536 lines", 2, 100, 65536, 0, 0, 2, kErrAreaForResolution},
      {"negative width", 2, -1, 10, 0, 0, 2, kErrAreaForResolution},
      {"offset 65000 and width 600", 2, 600, 10, 65000, 0, 2, kErrOffsetRange},
      {"y offset and lines beyond 65535", 2, 100, 600, 0, 65000, 2, kErrOffsetRange},
      {"x beyond 65535", 2, 1, 1, 65536, 0, 2, kErrOffsetRange},
      {"widest colour row", 5, 16368, 1, 0, 0, 1, 0},
      {"image mode 3 is not a pixel format", 3, 100, 10, 0, 0, 2, kScanOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanRig rig;
    Request q;
    rig.Set(q);
    rig.record->imageMode = c.imageMode;
    rig.record->devicePixelWidth = static_cast<int32_t>(c.width);
    rig.record->devicePixelLines = static_cast<int32_t>(c.lines);
    rig.record->devicePixelX = static_cast<int32_t>(c.x);
    rig.record->devicePixelY = static_cast<int32_t>(c.y);
    InitAcquireResult init = rig.Init(kAcquireBitmap);
    EXPECT_EQ(init.status, c.status);
    EXPECT_EQ(rig.session.GetError(), c.code);
    if (c.status == 2) {
      // A refused request sends nothing and acquires nothing.
      uint8_t buffer[64];
      AcquireResult out;
      rig.emu.ClearLog();
      rig.session.AcquireImage(buffer, sizeof buffer, &out);
      EXPECT_EQ(out.status, 2u);
      EXPECT_TRUE(rig.emu.Log().empty());
    }
  }
}

TEST(Acquisition, RowsPerCallAndEndOfImage) {
  ScanRig rig;
  Request q;
  q.width = 8;
  q.lines = 250;
  rig.Set(q);
  InitAcquireResult init = rig.Init(kAcquireMemory);
  std::vector<AcquireResult> results;
  rig.Scan(init.bytesPerRow, 100, &results);
  ASSERT_EQ(results.size(), 3u);
  // The third call has room for 100 rows but reports the 50 left, and only that call carries the
  // end flag.
  const uint32_t rows[] = {100, 100, 50}, ends[] = {0, 0, 1};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(results[i].status, 1u);
    EXPECT_EQ(results[i].rows, rows[i]);
    EXPECT_EQ(results[i].endOfImage, ends[i]);
  }
  // A buffer smaller than one row is refused.
  rig.Init(kAcquireMemory);
  // Eight grey pixels make a row of 8 bytes, so 7 is the largest size that must be refused.
  uint8_t small[7];
  AcquireResult out;
  rig.session.AcquireImage(small, sizeof small, &out);
  EXPECT_EQ(out.status, 2u);
}

// The progress callback receives a percentage and no context pointer, so what it records has to be
// global. Each scan that is checked clears it first.
std::vector<int> g_progress;
void QV_STDCALL RecordProgress(int percent) { g_progress.push_back(percent); }

TEST(Acquisition, ProgressEveryFiveRowsAndOnceAtTheEnd) {
  ScanRig rig;
  Request q;
  q.width = 8;
  q.lines = 20;
  rig.Set(q);
  g_progress.clear();
  InitAcquireResult init = rig.Init(kAcquireBitmap, RecordProgress);
  std::vector<AcquireResult> results;
  rig.Scan(init.bytesPerRow, 20, &results);
  EXPECT_EQ(g_progress, (std::vector<int>{0, 25, 50, 75, 100}));
  // In calls of 8 rows the count restarts at each call's first row.
  g_progress.clear();
  init = rig.Init(kAcquireBitmap, RecordProgress);
  results.clear();
  rig.Scan(init.bytesPerRow, 8, &results);
  EXPECT_EQ(g_progress, (std::vector<int>{0, 25, 40, 65, 80, 100}));
}

TEST(Acquisition, BlocksAreAcknowledgedAndTheLastIsNot) {
  ScanRig rig;
  Request q;
  q.width = 2550;
  q.lines = 60;  // 25 lines a block: two full blocks and a last one of 10 lines
  rig.Set(q);
  rig.record->xScale = 300;  // 1200 dpi keeps 2550 pixels inside the flatbed
  InitAcquireResult init = rig.Init(kAcquireMemory);
  ASSERT_EQ(init.status, 1u);
  std::vector<AcquireResult> results;
  rig.Scan(init.bytesPerRow, 60, &results);
  ASSERT_EQ(results.back().status, 1u);
  const auto& log = rig.emu.Log();
  // The last three log entries must be the start and two acknowledgements. An acknowledgement of
  // the third block would move the start one place further back and fail the check of its command.
  const emu::Exchange& start = log[log.size() - 3];
  EXPECT_EQ(start.command, "FS G");
  // Start reply: STX, ready, 25 x 2550 bytes a block, 2 full blocks, 10 x 2550.
  std::vector<uint8_t> head(start.reply.begin(), start.reply.begin() + 14);
  std::vector<uint8_t> expected = {0x02, 0x00};
  for (uint32_t v : {63750u, 2u, 25500u}) {
    std::vector<uint8_t> le = Le32(v);
    expected.insert(expected.end(), le.begin(), le.end());
  }
  EXPECT_EQ(head, expected);
  EXPECT_EQ(log[log.size() - 2].sent, (std::vector<uint8_t>{0x06}));
  EXPECT_EQ(log[log.size() - 1].sent, (std::vector<uint8_t>{0x06}));
  EXPECT_EQ(rig.emu.State().blocksSent, 3);
}

TEST(Acquisition, FeederSheetIsEjectedAtThePageEnd) {
  struct Case {
    const char* name;
    int allPages;
    bool ejected;
  };
  const Case cases[] = {{"one page", 0, true}, {"all pages", 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    emu::EmulatorConfig config = SmallFlatbed();
    config.optionUnit = emu::OptionUnitKind::kFeeder;
    config.feederMaxWidth = 1000;
    config.feederMaxHeight = 1400;
    config.feederSheets = 2;
    ScanRig rig(config);
    ASSERT_EQ(rig.record->optionUnit, 0);
    ASSERT_EQ(rig.session.EnableOption(1), 1);
    ASSERT_TRUE(rig.session.FeedSheet());
    Request q;
    q.y = 1300;  // inside the feeder's area, beyond the flatbed's
    rig.Set(q);
    rig.record->feederMode = 1;
    // With all pages requested the session leaves the sheet in the feeder and sends no FF; with a
    // single page it must eject the sheet itself.
    rig.record->adfAllPages = c.allPages;
    InitAcquireResult init = rig.Init(kAcquireMemory);
    std::vector<AcquireResult> results;
    rig.Scan(init.bytesPerRow, 10, &results);
    EXPECT_EQ(results.back().status, 1u);
    EXPECT_EQ(rig.emu.State().parameters[26], 1);
    EXPECT_EQ(Count(rig.emu, "FF"), c.ejected ? 1 : 0);
    EXPECT_EQ(rig.emu.State().sheetLoaded, !c.ejected);
  }
}

TEST(Acquisition, JamReportedAfterTheEject) {
  emu::EmulatorConfig config = SmallFlatbed();
  config.optionUnit = emu::OptionUnitKind::kFeeder;
  config.feederSheets = 1;
  // The image has arrived in full before the eject fails, so the last call reports both the end of
  // the image and a failure. A caller that tests the end flag alone would miss the jam.
  config.faults = {{emu::FaultKind::kJam, "FF", 0}};  // the eject jams
  ScanRig rig(config);
  ASSERT_TRUE(rig.session.FeedSheet());
  Request q;
  rig.Set(q);
  rig.record->feederMode = 1;
  InitAcquireResult init = rig.Init(kAcquireMemory);
  std::vector<AcquireResult> results;
  rig.Scan(init.bytesPerRow, 10, &results);
  EXPECT_EQ(results.back().status, 2u);
  EXPECT_EQ(results.back().endOfImage, 1u);
  EXPECT_EQ(rig.session.GetError(), kErrPaperJam);
}

TEST(Acquisition, WarmUpBeforeTheStart) {
  struct Case {
    const char* level;
    int fsG;      // start commands sent
    bool notice;  // the warm-up notice was shown
  };
  // Level 7 waits before the start; level 6 only after a not-ready reply.
  const Case cases[] = {{"B7", 1, true}, {"B6", 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    emu::EmulatorConfig config = SmallFlatbed();
    config.commandLevel = c.level;
    ScanRig rig(config);
    rig.emu.StartWarmUp(3);
    Request q;
    rig.Set(q);
    // An arbitrary window value: the host must get it back with one repaint request for each start
    // command sent.
    rig.record->progressWindow = 0x1234;
    InitAcquireResult init = rig.Init(kAcquireMemory);
    std::vector<AcquireResult> results;
    std::vector<uint8_t> image = rig.Scan(init.bytesPerRow, 10, &results);
    EXPECT_EQ(results.back().status, 1u);
    EXPECT_EQ(Count(rig.emu, "FS G"), c.fsG);
    EXPECT_EQ(rig.host.notices, (std::vector<bool>{true, false}));
    EXPECT_EQ(rig.host.repaints, std::vector<uint32_t>(c.fsG, 0x1234));
    EXPECT_EQ(image, ExpectedImage(q, kAcquireMemory, init.bytesPerRow, 10));
  }
}

struct FaultCase {
  const char* name;
  std::vector<emu::Fault> faults;
  bool unused;
  int code;
};

TEST(Acquisition, FaultsInTheDataPhase) {
  using F = emu::FaultKind;
  // The number after the command name says which occurrence fails, counted from 0; -1 means each
  // one. Faults up to the first start reply end in kErrNotReady. After an error byte the code
  // depends on what the scanner then shows, and may be kScanOk although the call fails.
  const FaultCase cases[] = {
      {"parameter block refused", {{F::kWrongAck, "FS W param", 0}}, false, kErrNotReady},
      {"no start reply", {{F::kNoReply, "FS G", 0}}, false, kErrNotReady},
      {"start reply without STX", {{F::kGarbage, "FS G", 0, -1, 0x03}}, false, kErrNotReady},
      {"still not ready after the wait", {{F::kNotReady, "FS G", -1}}, false, kErrNotReady},
      {"not ready, then garbage", {{F::kNotReady, "FS G", 0}, {F::kGarbage, "FS G", 1, -1, 0x40}},
       false, kErrImageData},
      {"block size larger than the buffer", {{F::kBadBlockSize, "FS G", 0, -1, 0x7FFFFFFF}}, false,
       kErrImageData},
      {"block size not a whole number of lines", {{F::kBadBlockSize, "FS G", 0, -1, 2549}}, false,
       kErrImageData},
      {"error byte, nothing found", {{F::kErrorByte, "block", 1}}, false, kScanOk},
      {"error byte with a paper jam", {{F::kJam, "block", 1}}, false, kErrPaperJam},
      {"short block", {{F::kShortReply, "block", 1, -1, 0, 100}}, false, kErrImageData},
      {"no block", {{F::kNoReply, "block", 2}}, false, kErrImageData},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    emu::EmulatorConfig config = SmallFlatbed();
    config.optionUnit = emu::OptionUnitKind::kFeeder;
    // At this level no lamp check precedes the start, so the not-ready faults are met by the wait
    // and second FS G that follow a not-ready reply.
    config.commandLevel = "B6";
    config.faults = c.faults;
    ScanRig rig(config);
    Request q;
    q.width = 2550;
    q.lines = 60;
    rig.Set(q);
    rig.record->xScale = 300;
    InitAcquireResult init = rig.Init(kAcquireMemory);
    std::vector<AcquireResult> results;
    rig.Scan(init.bytesPerRow, 60, &results);
    EXPECT_EQ(results.back().status, 2u);
    EXPECT_EQ(rig.session.GetError(), c.code);
    // The session left the scanner and the port in step: no reply bytes
    // wait unread, and the next scan on a healthy scanner starts cleanly.
    EXPECT_EQ(rig.emu.Pending(), 0u);
    rig.emu.MutableConfig().faults.clear();
    // The jam is a state of the emulator, not just a fault in its list, so clearing the list would
    // leave it in place.
    rig.emu.SetJam(false);
    ASSERT_EQ(rig.session.ResetScanner(), true);
    EXPECT_EQ(rig.emu.State().writesOverUnread, 0);
    Request small;
    rig.Set(small);
    init = rig.Init(kAcquireMemory);
    results.clear();
    std::vector<uint8_t> image = rig.Scan(init.bytesPerRow, 10, &results);
    EXPECT_EQ(results.back().status, 1u);
    EXPECT_EQ(image, ExpectedImage(small, kAcquireMemory, init.bytesPerRow, 10));
  }
}

// A byte too many after the parameter block's acknowledgement lands in front
// of the start reply, which is refused; the failed call empties the port, so
// the next reset is answered at once.
TEST(Acquisition, StrayByteBeforeTheStartReplyIsDrained) {
  emu::EmulatorConfig config = SmallFlatbed();
  config.commandLevel = "B6";  // no lamp check in front of the start
  config.faults = {{emu::FaultKind::kLongReply, "FS W param", 0}};
  ScanRig rig(config);
  Request q;
  rig.Set(q);
  InitAcquireResult init = rig.Init(kAcquireMemory);
  std::vector<AcquireResult> results;
  rig.Scan(init.bytesPerRow, 10, &results);
  EXPECT_EQ(results.back().status, 2u);
  EXPECT_EQ(rig.session.GetError(), kErrNotReady);
  EXPECT_EQ(rig.emu.Pending(), 0u);
  // A successful reset alone would prove little, since ReadAck passes over one wrong byte and
  // ResetScanner drains and tries again. The empty port above and exactly one more ESC @ show that
  // the failed scan had already cleaned up.
  const int resets = Count(rig.emu, "ESC @");
  ASSERT_TRUE(rig.session.ResetScanner());
  EXPECT_EQ(Count(rig.emu, "ESC @"), resets + 1);
}

TEST(Acquisition, AbortBeforeTheStartSendsNothing) {
  ScanRig rig;
  Request q;
  rig.Set(q);
  rig.Init(kAcquireMemory);
  rig.emu.ClearLog();
  rig.session.Abort();
  EXPECT_TRUE(rig.emu.Log().empty());
}

struct AbortCase {
  const char* name;
  uint32_t rowsBeforeAbort;
  bool cancelled;  // CAN went out (the next block was a full one)
};

// After 10 rows the session holds the first block and the next is a full one, so CAN stops the
// transfer. After 30 rows it holds the second block and just the 10-line block is to come: no CAN
// is expected, yet the port must end up empty.
TEST(Acquisition, AbortMidPageAndAtTheLastBlock) {
  // 25 lines a block, 60 lines: blocks of 25, 25 and 10.
  const AbortCase cases[] = {
      {"first block", 10, true},
      {"second block read, last block next", 30, false},
  };
  for (const AbortCase& c : cases) {
    SCOPED_TRACE(c.name);
    emu::EmulatorConfig config = SmallFlatbed();
    config.optionUnit = emu::OptionUnitKind::kFeeder;
    config.feederSheets = 2;
    ScanRig rig(config);
    ASSERT_TRUE(rig.session.FeedSheet());
    Request q;
    q.width = 2550;
    q.lines = 60;
    rig.Set(q);
    rig.record->xScale = 300;
    rig.record->feederMode = 1;
    InitAcquireResult init = rig.Init(kAcquireMemory);
    std::vector<uint8_t> buffer(size_t(init.bytesPerRow) * c.rowsBeforeAbort);
    AcquireResult out;
    rig.session.AcquireImage(buffer.data(), static_cast<uint32_t>(buffer.size()), &out);
    ASSERT_EQ(out.status, 1u);
    // Counted just before the abort, so that the difference shows only the ejects that Abort
    // causes.
    int ejectsBefore = Count(rig.emu, "FF");
    rig.session.Abort();
    EXPECT_EQ(rig.emu.State().cancelled, c.cancelled);
    EXPECT_EQ(Count(rig.emu, "CAN"), c.cancelled ? 1 : 0);
    // A cancelled feeder page is ejected.
    EXPECT_EQ(Count(rig.emu, "FF") - ejectsBefore, c.cancelled ? 1 : 0);
    EXPECT_EQ(rig.emu.Pending(), 0u);
    rig.session.Abort();  // a second abort sends nothing more
    EXPECT_EQ(Count(rig.emu, "CAN"), c.cancelled ? 1 : 0);

    // The next scan starts cleanly.
    if (!rig.emu.State().sheetLoaded) {
      ASSERT_TRUE(rig.session.FeedSheet());
    }
    Request next;
    next.x = 5;
    rig.Set(next);
    rig.record->feederMode = 1;
    // The aborted scan used the memory transfer; taking the next one as a bitmap also shows that
    // row order is set up afresh.
    init = rig.Init(kAcquireBitmap);
    std::vector<AcquireResult> results;
    std::vector<uint8_t> image = rig.Scan(init.bytesPerRow, 10, &results);
    EXPECT_EQ(results.back().status, 1u);
    EXPECT_EQ(image, ExpectedImage(next, kAcquireBitmap, init.bytesPerRow, 10));
  }
}

// The callback gets no context, so the session goes through a global. It points into the test's
// local rig and must be set back to null before the rig is destroyed.
FsScannerSession* g_abortSession = nullptr;
int g_abortAt = -1;
void QV_STDCALL AbortFromProgress(int percent) {
  if (percent == g_abortAt && g_abortSession) g_abortSession->Abort();
}

TEST(Acquisition, AbortFromTheProgressCallbackFinishesTheCallFromTheBuffer) {
  ScanRig rig;
  Request q;
  q.width = 2550;
  q.lines = 60;
  rig.Set(q);
  rig.record->xScale = 300;
  g_abortSession = &rig.session;
  // Progress comes every five rows, and 5 of 60 lines is 8 percent after integer division. The
  // abort therefore comes on the second report, while AcquireImage is still copying lines of the
  // first block.
  g_abortAt = 8;  // lines done 5 of 60
  InitAcquireResult init = rig.Init(kAcquireMemory, AbortFromProgress);
  std::vector<uint8_t> buffer(size_t(init.bytesPerRow) * 60);
  AcquireResult out;
  rig.session.AcquireImage(buffer.data(), static_cast<uint32_t>(buffer.size()), &out);
  g_abortSession = nullptr;
  EXPECT_EQ(out.status, 1u);
  // The interrupted call still reports success and 60 rows, filled from what the block buffer
  // holds. The missing end flag is the one sign in this result that the page was not completed.
  EXPECT_EQ(out.endOfImage, 0u);
  EXPECT_EQ(out.rows, 60u);
  EXPECT_EQ(Count(rig.emu, "CAN"), 1);
  // The transfer ends with the single CAN after two blocks; the third, shorter one is never sent.
  EXPECT_EQ(rig.emu.State().blocksSent, 2);
  EXPECT_EQ(rig.emu.Pending(), 0u);
}

}  // namespace
}  // namespace qv::dm::test

namespace qv::dm::test {
namespace {

// The paper-size call reads the identity again; a base resolution of 0 in
// that reply must not reach the scan's divisions.
TEST(Acquisition, ZeroBaseResolutionAfterReidentifyFailsTheParameterStep) {
  ScanRig rig;
  Request q;
  rig.Set(q);
  // Changed after the rig has opened the session, so the session first works with a usable
  // resolution and meets the 0 in the identity that GetPaperSize reads again.
  rig.emu.MutableConfig().baseResolution = 0;
  int w, h;
  EXPECT_EQ(rig.session.GetPaperSize(1, &w, &h), kErrNoReply);
  InitAcquireResult init = rig.Init(kAcquireMemory);
  // InitAcquire still accepts the request; the failure comes in AcquireImage, before FS W is sent,
  // so the scanner never gets a parameter block built from the zero.
  ASSERT_EQ(init.status, 1u);
  std::vector<uint8_t> buffer(size_t(init.bytesPerRow) * q.lines);
  AcquireResult out;
  rig.session.AcquireImage(buffer.data(), static_cast<uint32_t>(buffer.size()), &out);
  EXPECT_EQ(out.status, 2u);
  EXPECT_EQ(rig.session.GetError(), kErrNotReady);
  EXPECT_EQ(Count(rig.emu, "FS W"), 0);
}

}  // namespace
}  // namespace qv::dm::test
