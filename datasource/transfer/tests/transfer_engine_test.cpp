// The three transfers end to end over a device that scans a known pattern:
// memory strips stitched by YOffset, the native DIB and the BMP file agree
// with each other and with the pattern; buffers are never overrun; cancel,
// device errors and file errors end the image cleanly.
#include "transfer_engine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "container_bytes.h"
#include "strip_filter.h"
#include "band_resampler.h"
#include "transfer_fakes.h"
#include "transfer_hook.h"
#include "image_triplets.h"
#include "transfer_triplets.h"

namespace qv {
namespace test {
namespace {

constexpr uint8_t kGuard = 0xA5;
constexpr size_t kGuardBytes = 64;

struct Rig {
  Rig(TW_UINT16 pixelType, uint32_t w, uint32_t h, int bpp)
      : device(w, h, bpp), engine(device, memory, files, host) {
    SetImage(caps, record, pixelType, static_cast<int32_t>(w), static_cast<int32_t>(h));
    device.host = &host;
  }

  TransferArgs Args(TW_MEMREF data) {
    return TransferArgs{engine, caps, &record, memory, host, state, false, fileName.c_str(),
                        MSG_GET, data, &condition};
  }
  TW_UINT16 Memory(TW_IMAGEMEMXFER* mx) { return ImageMemXferTriplet(Args(mx)); }
  TW_UINT16 File() { return ImageFileXferTriplet(Args(nullptr)); }
  TW_UINT16 Native(TW_HANDLE* h) { return ImageNativeXferTriplet(Args(h)); }

  // Runs memory strips into a buffer of `length` bytes with guard bytes
  // behind it until the image is done or a call does not answer SUCCESS.
  // Rows land in `image` at their YOffset.
  struct Strips {
    std::vector<TW_UINT16> codes;
    std::vector<TW_IMAGEMEMXFER> fields;
    std::vector<Bytes> image;
    bool guardsIntact = true;
  };
  Strips RunStrips(uint32_t length, int maxCalls = 1000) {
    Strips s;
    s.image.assign(imageLines != 0 ? imageLines : device.height, Bytes());
    Bytes buffer(length + kGuardBytes, 0);
    for (int call = 0; call < maxCalls; ++call) {
      std::memset(buffer.data(), 0x11, length);
      std::memset(buffer.data() + length, kGuard, kGuardBytes);
      TW_IMAGEMEMXFER mx{};
      mx.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
      mx.Memory.Length = length;
      mx.Memory.TheMem = buffer.data();
      const TW_UINT16 rc = Memory(&mx);
      s.codes.push_back(rc);
      s.fields.push_back(mx);
      for (size_t i = length; i < buffer.size(); ++i) s.guardsIntact &= buffer[i] == kGuard;
      if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) break;
      EXPECT_LE(static_cast<uint64_t>(+mx.Rows) * +mx.BytesPerRow, length);
      EXPECT_EQ(+mx.BytesWritten, +mx.Rows * +mx.BytesPerRow);
      for (uint32_t r = 0; r < mx.Rows; ++r) {
        const size_t y = mx.YOffset + r;
        if (y >= s.image.size()) {
          ADD_FAILURE() << "row beyond the image: " << y;
          continue;
        }
        EXPECT_TRUE(s.image[y].empty()) << "row " << y << " delivered twice";
        const uint8_t* p = buffer.data() + static_cast<size_t>(r) * mx.BytesPerRow;
        s.image[y].assign(p, p + mx.BytesPerRow);
      }
      if (rc == TWRC_XFERDONE) break;
    }
    return s;
  }

  CapabilitySet caps;
  ScanRecord record;
  FakeGlobalMemory memory;
  MemoryFiles files;
  TestHost host;
  PatternDevice device;
  TransferEngine engine;
  int32_t state = 600;
  std::string fileName = "scan.bmp";
  TW_UINT16 condition = 0;
  uint32_t imageLines = 0;  // lines of the image when they differ from the device's
};

// The rows of a packed DIB, top line first.
std::vector<Bytes> DibRowsTopDown(GlobalMemory& mem, MemHandle h, uint32_t* bitsOut = nullptr) {
  std::vector<Bytes> rows;
  const uint8_t* p = static_cast<const uint8_t*>(mem.Lock(h));
  const uint32_t size = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
  const int32_t width = static_cast<int32_t>(p[4] | p[5] << 8 | p[6] << 16 | static_cast<uint32_t>(p[7]) << 24);
  const int32_t height = static_cast<int32_t>(p[8] | p[9] << 8 | p[10] << 16 | static_cast<uint32_t>(p[11]) << 24);
  const uint16_t bits = static_cast<uint16_t>(p[14] | p[15] << 8);
  const uint32_t colours = bits == 1 ? 2 : bits == 8 ? 256 : 0;
  const uint32_t stride = (static_cast<uint32_t>(width) * bits + 31) / 32 * 4;
  const uint8_t* pixels = p + size + 4 * colours;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* r = pixels + static_cast<size_t>(height - 1 - y) * stride;
    rows.emplace_back(r, r + stride);
  }
  mem.Unlock(h);
  if (bitsOut) *bitsOut = bits;
  return rows;
}

// An independent reading of a BMP file's bytes: the headers by their
// offsets, the rows bottom-up.
struct Bmp {
  bool ok = false;
  uint32_t fileSize = 0, offBits = 0;
  int32_t width = 0, height = 0;
  uint16_t bits = 0;
  std::vector<Bytes> rowsTopDown;
};
uint32_t Le32(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
Bmp ReadBmp(const Bytes& b) {
  Bmp m;
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return m;
  m.fileSize = Le32(b, 2);
  m.offBits = Le32(b, 10);
  m.width = static_cast<int32_t>(Le32(b, 18));
  m.height = static_cast<int32_t>(Le32(b, 22));
  m.bits = static_cast<uint16_t>(b[28] | b[29] << 8);
  const uint32_t stride = (static_cast<uint32_t>(m.width) * m.bits + 31) / 32 * 4;
  if (m.fileSize != b.size() || m.offBits + stride * static_cast<uint32_t>(m.height) != b.size()) return m;
  for (int32_t y = 0; y < m.height; ++y) {
    const size_t at = m.offBits + static_cast<size_t>(m.height - 1 - y) * stride;
    m.rowsTopDown.emplace_back(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + stride));
  }
  m.ok = true;
  return m;
}

struct Kind {
  const char* name;
  TW_UINT16 pixelType;
  int bpp;
};
const Kind kKinds[] = {{"bw", TWPT_BW, 1}, {"grey", TWPT_GRAY, 8}, {"rgb", TWPT_RGB, 24}};
constexpr uint32_t kOddWidth = 37, kHeight = 23;

// Memory rows reversed and red-blue swapped are the native rows, which are
// the file's rows; all of them are the pattern.
TEST(Transfers, MemoryNativeAndFileAgreeWithThePattern) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.name);
    Rig rig(k.pixelType, kOddWidth, kHeight, k.bpp);
    const uint32_t stride = Stride(kOddWidth, k.bpp);

    // Memory: three lines and a few bytes per strip.
    Rig::Strips s = rig.RunStrips(3 * stride + 5);
    EXPECT_TRUE(s.guardsIntact);
    ASSERT_EQ(s.codes.back(), TWRC_XFERDONE);
    ASSERT_EQ(s.codes.size(), (kHeight + 2) / 3);
    for (size_t i = 0; i + 1 < s.codes.size(); ++i) EXPECT_EQ(s.codes[i], TWRC_SUCCESS);
    EXPECT_EQ(+s.fields[0].Columns, kOddWidth);
    EXPECT_EQ(+s.fields[0].BytesPerRow, stride);
    EXPECT_EQ(rig.device.mode, kAcquireMemory);
    for (uint32_t y = 0; y < kHeight; ++y) EXPECT_EQ(s.image[y], PatternRow(kOddWidth, k.bpp, y)) << y;

    // Native.
    TW_HANDLE h = nullptr;
    ASSERT_EQ(rig.Native(&h), TWRC_XFERDONE);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(rig.device.mode, kAcquireBitmap);
    uint32_t bits = 0;
    const std::vector<Bytes> native = DibRowsTopDown(rig.memory, ToMemHandle(h), &bits);
    EXPECT_EQ(bits, static_cast<uint32_t>(k.bpp));
    ASSERT_EQ(native.size(), kHeight);
    for (uint32_t y = 0; y < kHeight; ++y) EXPECT_EQ(native[y], Swapped(s.image[y], k.bpp)) << y;
    rig.memory.Free(ToMemHandle(h));

    // File.
    ASSERT_EQ(rig.File(), TWRC_XFERDONE);
    EXPECT_EQ(rig.device.mode, kAcquireFile);
    const Bmp bmp = ReadBmp(rig.files.files["scan.bmp"]);
    ASSERT_TRUE(bmp.ok);
    EXPECT_EQ(bmp.width, static_cast<int32_t>(kOddWidth));
    EXPECT_EQ(bmp.height, static_cast<int32_t>(kHeight));
    EXPECT_EQ(bmp.offBits, 54u + (k.bpp == 1 ? 8u : k.bpp == 8 ? 1024u : 0u));
    for (uint32_t y = 0; y < kHeight; ++y) EXPECT_EQ(bmp.rowsTopDown[y], native[y]) << y;
    EXPECT_EQ(rig.memory.LiveBlocks(), 0u);
    EXPECT_TRUE(rig.host.messages.empty());
    // Each transfer told the session the size it promised, so that the
    // device scans exactly that; every meter shown was closed.
    using Size = std::pair<int32_t, int32_t>;
    const std::vector<Size> sizes(3, Size(kOddWidth, kHeight));
    EXPECT_EQ(rig.host.outputSizes, sizes);
    EXPECT_EQ(rig.host.progressShown, 3);
    EXPECT_EQ(rig.host.progressClosed, 3);
    EXPECT_EQ(rig.host.ends, std::vector<bool>(3, false));
  }
}

// The file as another program reads it: python's struct module on the
// bytes a real file holds (host build only).
TEST(Transfers, BmpFileReadByPython) {
#if defined(_WIN32)
  GTEST_SKIP() << "python3 runs on the host";
#else
  Rig rig(TWPT_RGB, 5, 3, 24);
  StdioFileSystem disk;
  TransferEngine engine(rig.device, rig.memory, disk, rig.host);
  const std::string name = testing::TempDir() + "qv_xfer_python.bmp";
  DibImage d(rig.memory);
  ASSERT_TRUE(engine.TransferToFile(rig.caps, rig.record, d, name.c_str()));
  // Prints size, offset, width, height, bits, then the top row's first pixel
  // in red-green-blue and the bottom row's last pixel.
  const std::string script =
      "import struct,sys\n"
      "b=open(sys.argv[1],'rb').read()\n"
      "t,size,r1,r2,off=struct.unpack('<2sIHHI',b[:14])\n"
      "hs,w,h,planes,bits=struct.unpack('<IiiHH',b[14:30])\n"
      "assert t==b'BM' and size==len(b) and hs==40 and planes==1\n"
      "stride=(w*bits+31)//32*4\n"
      "top=b[off+(h-1)*stride:off+h*stride]\n"
      "bot=b[off:off+stride]\n"
      "print(size,off,w,h,bits,top[2],top[1],top[0],bot[3*(w-1)+2],bot[3*(w-1)+1],bot[3*(w-1)])\n";
  const std::string scriptFile = testing::TempDir() + "qv_xfer_read.py";
  std::ofstream(scriptFile) << script;
  FILE* p = popen(("python3 " + scriptFile + " " + name).c_str(), "r");
  ASSERT_NE(p, nullptr);
  char line[256] = {};
  const bool got = std::fgets(line, sizeof line, p) != nullptr;
  const int status = pclose(p);
  if (!got && status != 0) GTEST_SKIP() << "python3 not available";
  // 5 pixels of 3 bytes: rows of 16 bytes, 3 rows: 54 + 48.
  char expected[256];
  std::snprintf(expected, sizeof expected, "102 54 5 3 24 %d %d %d %d %d %d\n", Red(0, 0), Green(0, 0),
                Blue(0, 0), Red(4, 2), Green(4, 2), Blue(4, 2));
  EXPECT_STREQ(line, expected);
  std::remove(name.c_str());
  std::remove(scriptFile.c_str());
#endif
}

// A 24-bit file: the scan's last band, the bottom of the image, lies right
// behind the headers; the first band at the end of the file.
TEST(Transfers, FileBandsFillFromTheEnd) {
  // 700 pixels: 2100 bytes a row, 31 rows per 65536-byte band, 3 bands.
  Rig rig(TWPT_RGB, 700, 70, 24);
  ASSERT_EQ(rig.File(), TWRC_XFERDONE);
  ASSERT_EQ(rig.device.calls, 3);
  for (uint32_t size : rig.device.sizes) EXPECT_EQ(size, 31u * 2100u);
  const Bytes& b = rig.files.files["scan.bmp"];
  ASSERT_EQ(b.size(), 54u + 70u * 2100u);
  EXPECT_EQ(b[54], Blue(0, 69));  // bottom line, first pixel, blue first
  EXPECT_EQ(b[56], Red(0, 69));
  EXPECT_EQ(b[b.size() - 2100], Blue(0, 0));
}

TEST(Transfers, StripsArePlannedForTheSmallerOfTheBufferAndTheLimit) {
  struct Case {
    uint32_t width, length, rowsPerStrip;
  } cases[] = {
      {10000, 60000, 2},            // 30000 bytes a line: two fit
      {1000, 200000, 131072 / 3000}, // more than the limit offered: 43 lines
      {1000, 131072, 43},
      {1000, 3000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    Rig rig(TWPT_RGB, c.width, 90, 24);
    Rig::Strips s = rig.RunStrips(c.length);
    EXPECT_TRUE(s.guardsIntact);
    ASSERT_EQ(s.codes.back(), TWRC_XFERDONE);
    EXPECT_EQ(+s.fields[0].Rows, c.rowsPerStrip);
    for (uint32_t size : rig.device.sizes) EXPECT_LE(size, 131072u);
    for (const TW_IMAGEMEMXFER& mx : s.fields) EXPECT_LE(+mx.BytesWritten, 131072u);
    EXPECT_EQ(s.image[89], PatternRow(c.width, 24, 89));
  }
}

TEST(Transfers, BufferTooSmallForOneLineFailsWithTooWideAndNextImageIsClean) {
  Rig rig(TWPT_RGB, 10000, 4, 24);
  Rig::Strips s = rig.RunStrips(20000);
  ASSERT_EQ(s.codes.size(), 1u);
  EXPECT_EQ(s.codes[0], TWRC_FAILURE);
  EXPECT_EQ(rig.condition, TWCC_OPERATIONERROR);
  EXPECT_EQ(rig.host.messages, std::vector<int>{16});
  EXPECT_EQ(rig.device.calls, 0);  // nothing scanned into a buffer that holds no line
  EXPECT_FALSE(rig.engine.imageInProgress());
  s = rig.RunStrips(30000);
  EXPECT_EQ(s.codes.back(), TWRC_XFERDONE);
  EXPECT_EQ(s.image[3], PatternRow(10000, 24, 3));
}

TEST(Transfers, UnusableApplicationBuffersAreRefusedBeforeScanning) {
  Rig rig(TWPT_GRAY, 8, 4, 8);
  Bytes buffer(64);
  struct Case {
    const char* name;
    TW_UINT32 flags, length;
    void* mem;
  } cases[] = {
      {"null TheMem", TWMF_APPOWNS | TWMF_POINTER, 64, nullptr},
      {"no pointer or handle flag", TWMF_APPOWNS, 64, buffer.data()},
      {"both flags", TWMF_POINTER | TWMF_HANDLE, 64, buffer.data()},
      {"zero length", TWMF_POINTER, 0, buffer.data()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TW_IMAGEMEMXFER mx{};
    mx.Memory.Flags = c.flags;
    mx.Memory.Length = c.length;
    mx.Memory.TheMem = c.mem;
    rig.condition = 0;
    EXPECT_EQ(rig.Memory(&mx), TWRC_FAILURE);
    EXPECT_EQ(rig.condition, TWCC_BADVALUE);
  }
  EXPECT_EQ(rig.Memory(nullptr), TWRC_FAILURE);
  EXPECT_EQ(rig.condition, TWCC_BADVALUE);
  EXPECT_EQ(rig.device.inits, 0);

  // A handle whose block is smaller than the Length claimed.
  MemHandle small = rig.memory.Alloc(16);
  TW_IMAGEMEMXFER mx{};
  mx.Memory.Flags = TWMF_HANDLE;
  mx.Memory.Length = 64;
  mx.Memory.TheMem = ToTwHandle(small);
  EXPECT_EQ(rig.Memory(&mx), TWRC_FAILURE);
  EXPECT_EQ(rig.condition, TWCC_BADVALUE);
  rig.memory.Free(small);
}

TEST(Transfers, StripIntoAHandleBuffer) {
  Rig rig(TWPT_GRAY, 8, 4, 8);
  MemHandle h = rig.memory.Alloc(64);
  TW_IMAGEMEMXFER mx{};
  mx.Memory.Flags = TWMF_APPOWNS | TWMF_HANDLE;
  mx.Memory.Length = 64;
  mx.Memory.TheMem = ToTwHandle(h);
  ASSERT_EQ(rig.Memory(&mx), TWRC_XFERDONE);
  EXPECT_EQ(+mx.Rows, 4u);
  EXPECT_EQ(rig.memory.LockCount(h), 0);
  const uint8_t* p = static_cast<const uint8_t*>(rig.memory.Lock(h));
  EXPECT_EQ(Bytes(p + 24, p + 32), PatternRow(8, 8, 3));
  rig.memory.Unlock(h);
  rig.memory.Free(h);
}

TEST(Transfers, ImageInfoOrAbandonMidImage) {
  Rig rig(TWPT_GRAY, 8, 10, 8);
  Rig::Strips s = rig.RunStrips(3 * 8, 2);  // two strips of three lines
  ASSERT_EQ(s.codes, (std::vector<TW_UINT16>{TWRC_SUCCESS, TWRC_SUCCESS}));

  // DAT_IMAGEINFO describes the image and does not restart it.
  TW_IMAGEINFO info{};
  const ImageTripletArgs a{rig.caps, &rig.record, 600, MSG_GET, &info, &rig.condition};
  EXPECT_EQ(ImageInfoTriplet(a), TWRC_SUCCESS);
  EXPECT_EQ(+info.ImageLength, 10);
  s = rig.RunStrips(3 * 8, 1);
  EXPECT_EQ(+s.fields[0].YOffset, 6u);
  EXPECT_EQ(s.image[6], PatternRow(8, 8, 6));
  EXPECT_EQ(rig.device.inits, 1);

  // MSG_ENDXFER / MSG_RESET in the middle: the device is stopped and the
  // next strip is the first of a new image.
  rig.engine.AbandonImage();
  EXPECT_EQ(rig.device.aborts, 1);
  s = rig.RunStrips(100);
  EXPECT_EQ(rig.device.inits, 2);
  EXPECT_EQ(+s.fields[0].YOffset, 0u);
  EXPECT_EQ(s.codes.back(), TWRC_XFERDONE);
  EXPECT_EQ(s.image[0], PatternRow(8, 8, 0));
}

TEST(Transfers, CancelInTheMiddle) {
  // Memory: Cancel pressed during the device's second call.
  {
    Rig rig(TWPT_RGB, kOddWidth, kHeight, 24);
    rig.device.cancelAtCall = 2;
    Rig::Strips s = rig.RunStrips(4 * 112);
    ASSERT_EQ(s.codes, (std::vector<TW_UINT16>{TWRC_SUCCESS, TWRC_CANCEL}));
    EXPECT_TRUE(rig.host.messages.empty());
    EXPECT_EQ(rig.device.aborts, 1);
    EXPECT_EQ(rig.host.ends, std::vector<bool>{true});
    EXPECT_FALSE(rig.engine.imageInProgress());
    rig.device.cancelAtCall = 0;
    s = rig.RunStrips(4 * 112);
    EXPECT_EQ(s.codes.back(), TWRC_XFERDONE);
    EXPECT_EQ(+s.fields[0].YOffset, 0u);
    for (uint32_t y = 0; y < kHeight; ++y) EXPECT_EQ(s.image[y], PatternRow(kOddWidth, 24, y));
  }
  // File: cancelled during the second band; no file stays.
  {
    Rig rig(TWPT_RGB, 700, 70, 24);
    rig.device.cancelAtCall = 2;
    EXPECT_EQ(rig.File(), TWRC_CANCEL);
    EXPECT_EQ(rig.files.files.count("scan.bmp"), 0u);
    EXPECT_TRUE(rig.host.messages.empty());
    EXPECT_EQ(rig.device.aborts, 1);
    rig.device.cancelAtCall = 0;
    EXPECT_EQ(rig.File(), TWRC_XFERDONE);
    EXPECT_TRUE(ReadBmp(rig.files.files["scan.bmp"]).ok);
  }
  // Native: the one device call is cancelled; a null handle, no block left.
  {
    Rig rig(TWPT_GRAY, kOddWidth, kHeight, 8);
    rig.device.cancelAtCall = 1;
    TW_HANDLE h = reinterpret_cast<TW_HANDLE>(1);
    EXPECT_EQ(rig.Native(&h), TWRC_CANCEL);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(rig.memory.LiveBlocks(), 0u);
  }
}

// The progress window's Cancel works between strips: pressed while the
// source dispatches its messages after strip 2, the next call cancels.
TEST(Transfers, CancelBetweenStripsThroughTheProgressWindow) {
  Rig rig(TWPT_GRAY, 8, 10, 8);
  rig.record.progressWindow = 0x1234;
  rig.host.cancelAtPump = 2;
  Rig::Strips s = rig.RunStrips(2 * 8);
  EXPECT_EQ(s.codes, (std::vector<TW_UINT16>{TWRC_SUCCESS, TWRC_SUCCESS, TWRC_CANCEL}));
  EXPECT_EQ(rig.device.calls, 2);
  EXPECT_EQ(rig.device.aborts, 1);
  EXPECT_EQ(rig.host.progressClosed, 1);
  EXPECT_TRUE(rig.host.messages.empty());
}

// A device error at block k is a failure with its message, never a cancel;
// no file and no handle are left; the next scan works.
TEST(Transfers, DeviceErrorAtBlockK) {
  {
    Rig rig(TWPT_RGB, kOddWidth, kHeight, 24);
    rig.device.failAtCall = 3;
    rig.device.error = 14;
    Rig::Strips s = rig.RunStrips(2 * 112);
    ASSERT_EQ(s.codes.size(), 3u);
    EXPECT_EQ(s.codes[2], TWRC_FAILURE);
    EXPECT_EQ(rig.condition, TWCC_OPERATIONERROR);
    EXPECT_EQ(rig.host.messages, std::vector<int>{14});
    EXPECT_FALSE(rig.engine.imageInProgress());
    rig.device.failAtCall = 0;
    s = rig.RunStrips(2 * 112);
    EXPECT_EQ(s.codes.back(), TWRC_XFERDONE);
    EXPECT_EQ(s.image[kHeight - 1], PatternRow(kOddWidth, 24, kHeight - 1));
  }
  {
    Rig rig(TWPT_RGB, 700, 70, 24);
    rig.device.failAtCall = 2;
    rig.device.error = 0;  // no code left: the file transfer's own
    EXPECT_EQ(rig.File(), TWRC_FAILURE);
    EXPECT_EQ(rig.host.messages, std::vector<int>{4});
    EXPECT_EQ(rig.files.files.count("scan.bmp"), 0u);
    rig.device.failAtCall = 0;
    EXPECT_EQ(rig.File(), TWRC_XFERDONE);
  }
  {
    Rig rig(TWPT_BW, kOddWidth, kHeight, 1);
    rig.device.failAtCall = 1;
    rig.device.error = 9;
    TW_HANDLE h = reinterpret_cast<TW_HANDLE>(1);
    EXPECT_EQ(rig.Native(&h), TWRC_FAILURE);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(rig.condition, TWCC_OPERATIONERROR);
    EXPECT_EQ(rig.host.messages, std::vector<int>{9});
    EXPECT_EQ(rig.memory.LiveBlocks(), 0u);
    rig.device.failAtCall = 0;
    ASSERT_EQ(rig.Native(&h), TWRC_XFERDONE);
    EXPECT_EQ(DibRowsTopDown(rig.memory, ToMemHandle(h))[5], PatternRow(kOddWidth, 1, 5));
    rig.memory.Free(ToMemHandle(h));
  }
  // The feeder running out of paper during a native scan takes the page back.
  {
    Rig rig(TWPT_GRAY, 8, 4, 8);
    rig.record.pageCounter = 3;
    rig.device.failAtCall = 1;
    rig.device.error = 13;
    TW_HANDLE h = nullptr;
    EXPECT_EQ(rig.Native(&h), TWRC_FAILURE);
    EXPECT_EQ(+rig.record.pageCounter, 2);
  }
}

TEST(Transfers, DeviceThatClaimsMoreRowsThanAskedIsRefused) {
  Rig rig(TWPT_GRAY, 8, 10, 8);
  rig.device.extraRows = 5;
  Rig::Strips s = rig.RunStrips(2 * 8);
  EXPECT_EQ(s.codes.back(), TWRC_FAILURE);
  EXPECT_TRUE(s.guardsIntact);
  EXPECT_EQ(rig.host.messages, std::vector<int>{22});
  EXPECT_EQ(rig.device.aborts, 1);
}

TEST(Transfers, DeviceRowLengthPlansTheStrips) {
  // The device reports rows 8 bytes longer than the image information's;
  // strips are planned with the device's length, which it also fills.
  Rig rig(TWPT_GRAY, 8, 10, 8);
  rig.device.extraRowBytes = 8;
  Rig::Strips s = rig.RunStrips(3 * 8 + 4);
  EXPECT_TRUE(s.guardsIntact);
  EXPECT_EQ(+s.fields[0].BytesPerRow, 16u);
  EXPECT_EQ(+s.fields[0].Rows, 1u);
  EXPECT_EQ(s.codes.back(), TWRC_XFERDONE);
  // The DIB has no room for such rows: the native transfer refuses them.
  TW_HANDLE h = nullptr;
  EXPECT_EQ(rig.Native(&h), TWRC_FAILURE);
  EXPECT_EQ(h, nullptr);
}

TEST(Transfers, FileWriteFailureLeavesNoFileAndDrainsTheDevice) {
  Rig rig(TWPT_RGB, 700, 70, 24);
  rig.files.failWrite = 4;  // two header writes, then the second band
  EXPECT_EQ(rig.File(), TWRC_FAILURE);
  EXPECT_EQ(rig.host.messages, std::vector<int>{24});
  EXPECT_EQ(rig.files.files.count("scan.bmp"), 0u);
  EXPECT_EQ(rig.device.aborts, 1);
  EXPECT_EQ(rig.device.calls, 4);  // two bands, then two calls that drain
  rig.files.failWrite = 0;
  EXPECT_EQ(rig.File(), TWRC_XFERDONE);

  rig.files.failCreate = true;
  EXPECT_EQ(rig.File(), TWRC_FAILURE);
  EXPECT_EQ(rig.host.messages.back(), 4);
}

// A post-processor that holds lines back and gives them out at the end:
// the extra lines of the last band wait in the cache and come out over the
// following calls, never more than the application's buffer holds.
TEST(Transfers, PostProcessedLinesNeverPassTheApplicationBuffer) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.name);
    Rig rig(k.pixelType, kOddWidth, kHeight, k.bpp);
    HoldBackProcessor post(7);
    rig.engine.SetPostProcessor(&post);
    const uint32_t stride = Stride(kOddWidth, k.bpp);
    Rig::Strips s = rig.RunStrips(3 * stride + 1);
    EXPECT_TRUE(s.guardsIntact);
    ASSERT_EQ(s.codes.back(), TWRC_XFERDONE);
    for (const TW_IMAGEMEMXFER& mx : s.fields) EXPECT_LE(+mx.Rows, 3u);
    for (size_t i = 0; i + 1 < s.codes.size(); ++i) EXPECT_EQ(s.codes[i], TWRC_SUCCESS);
    for (uint32_t y = 0; y < kHeight; ++y) EXPECT_EQ(s.image[y], PatternRow(kOddWidth, k.bpp, y)) << y;
    EXPECT_EQ(post.releases, 1);

    TW_HANDLE h = nullptr;
    ASSERT_EQ(rig.Native(&h), TWRC_XFERDONE);
    const std::vector<Bytes> native = DibRowsTopDown(rig.memory, ToMemHandle(h));
    for (uint32_t y = 0; y < kHeight; ++y) EXPECT_EQ(native[y], Swapped(s.image[y], k.bpp)) << y;
    rig.memory.Free(ToMemHandle(h));

    ASSERT_EQ(rig.File(), TWRC_XFERDONE);
    const Bmp bmp = ReadBmp(rig.files.files["scan.bmp"]);
    ASSERT_TRUE(bmp.ok);
    for (uint32_t y = 0; y < kHeight; ++y) EXPECT_EQ(bmp.rowsTopDown[y], native[y]) << y;
    EXPECT_EQ(post.releases, 3);
  }
}

TEST(Transfers, FailedFlipOrFilterIsAFailure) {
  Rig rig(TWPT_GRAY, 8, 6, 8);
  HoldBackProcessor post(2);
  rig.engine.SetPostProcessor(&post);
  // The DIB's two blocks succeed; the flip's work row does not.
  rig.memory.FailAllocationAfter(2);
  TW_HANDLE h = reinterpret_cast<TW_HANDLE>(1);
  EXPECT_EQ(rig.Native(&h), TWRC_FAILURE);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(rig.host.messages, std::vector<int>{8});
  EXPECT_EQ(rig.memory.LiveBlocks(), 0u);
  EXPECT_EQ(post.releases, 1);

  rig.memory.FailAllocationAfter(-1);
  post.failCode = 36;
  Rig::Strips s = rig.RunStrips(64);
  EXPECT_EQ(s.codes.back(), TWRC_FAILURE);
  EXPECT_EQ(rig.host.messages.back(), 36);
}

// A post-processing failure that is no shortage of memory shows the
// message of a transfer that failed without a code of its own: memory 9,
// file 4, native 0; never 8 ("could not allocate memory").
TEST(Transfers, PostProcessingFailuresThatAreNotMemoryShowTheTransfersOwnMessage) {
  const struct {
    const char* name;
    int failCode;
    uint32_t extraLines;
  } cases[] = {
      {"a filter refusing its parameters", kPostFailed, 0},
      {"lines beyond the image", 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(TWPT_GRAY, 8, 6, 8);
    HoldBackProcessor post(2);
    post.failCode = c.failCode;
    post.extraLines = c.extraLines;
    rig.engine.SetPostProcessor(&post);
    Rig::Strips s = rig.RunStrips(64);
    EXPECT_EQ(s.codes.back(), TWRC_FAILURE);
    EXPECT_EQ(rig.host.messages.back(), 9);
    EXPECT_EQ(rig.File(), TWRC_FAILURE);
    EXPECT_EQ(rig.host.messages.back(), 4);
    TW_HANDLE h = nullptr;
    EXPECT_EQ(rig.Native(&h), TWRC_FAILURE);
    EXPECT_EQ(rig.host.messages.back(), 0);
    EXPECT_EQ(rig.host.messages.size(), 3u);
  }
}

// The native scan shows "Processing data" once the image is in, when it is
// post-processed or colour-matched, and not for a preview.
TEST(Transfers, TheProcessingTextFollowsANativeScanThatIsProcessed) {
  const struct {
    const char* name;
    bool unsharp, matching, preview;
    int shown;
  } cases[] = {
      {"unsharp mask", true, false, false, 1},
      {"colour matching", false, true, false, 1},
      {"preview", true, false, true, 0},
      {"nothing to process", false, false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(TWPT_GRAY, 8, 6, 8);
    HoldBackProcessor post(2);
    if (c.unsharp) rig.engine.SetPostProcessor(&post);
    rig.record.unsharpMask = c.unsharp ? 1 : 0;
    rig.record.colorMatching = c.matching ? 1 : 0;
    rig.record.preview = c.preview ? 1 : 0;
    TW_HANDLE h = nullptr;
    ASSERT_EQ(rig.Native(&h), TWRC_XFERDONE);
    EXPECT_EQ(rig.host.processingShown, c.shown);
    rig.memory.Free(ToMemHandle(h));
  }
}

class RecordingMatcher : public ColorMatcher {
 public:
  bool Match(uint8_t* rows, uint32_t rowBytes, uint32_t count) override {
    calls.push_back(count);
    seen.insert(seen.end(), rows, rows + static_cast<size_t>(rowBytes) * count);
    return !fail;
  }
  std::vector<uint32_t> calls;
  Bytes seen;
  bool fail = false;
};

TEST(Transfers, ColourMatchingSeesRedGreenBlueInEveryMechanism) {
  Rig rig(TWPT_RGB, 5, 4, 24);
  rig.record.colorMatching = 1;
  RecordingMatcher m;
  rig.engine.SetColorMatcher(&m);
  Rig::Strips s = rig.RunStrips(1000);
  ASSERT_EQ(s.codes.back(), TWRC_XFERDONE);
  Bytes topDown;
  for (uint32_t y = 0; y < 4; ++y) {
    const Bytes r = PatternRow(5, 24, y);
    topDown.insert(topDown.end(), r.begin(), r.end());
  }
  EXPECT_EQ(m.seen, topDown);
  m.seen.clear();
  TW_HANDLE h = nullptr;
  ASSERT_EQ(rig.Native(&h), TWRC_XFERDONE);
  Bytes bottomUp;
  for (uint32_t y = 4; y-- > 0;) {
    const Bytes r = PatternRow(5, 24, y);
    bottomUp.insert(bottomUp.end(), r.begin(), r.end());
  }
  EXPECT_EQ(m.seen, bottomUp);
  // And the DIB is blue-green-red again afterwards.
  EXPECT_EQ(DibRowsTopDown(rig.memory, ToMemHandle(h))[0], Swapped(PatternRow(5, 24, 0), 24));
  rig.memory.Free(ToMemHandle(h));

  m.fail = true;
  EXPECT_EQ(rig.File(), TWRC_FAILURE);
  EXPECT_EQ(rig.files.files.count("scan.bmp"), 0u);
  // Grey images are not matched.
  Rig grey(TWPT_GRAY, 5, 4, 8);
  grey.record.colorMatching = 1;
  grey.engine.SetColorMatcher(&m);
  EXPECT_EQ(grey.File(), TWRC_XFERDONE);
}

TEST(Transfers, TripletsCheckStateAndMessage) {
  Rig rig(TWPT_GRAY, 8, 4, 8);
  TW_IMAGEMEMXFER mx{};
  TW_HANDLE h = nullptr;
  for (int32_t state : {400, 500}) {
    rig.state = state;
    EXPECT_EQ(rig.Memory(&mx), TWRC_FAILURE);
    EXPECT_EQ(rig.condition, TWCC_SEQERROR);
    EXPECT_EQ(rig.File(), TWRC_FAILURE);
    EXPECT_EQ(rig.Native(&h), TWRC_FAILURE);
    EXPECT_EQ(rig.condition, TWCC_SEQERROR);
  }
  rig.state = 600;
  TransferArgs a = rig.Args(&h);
  a.msg = MSG_SET;
  EXPECT_EQ(ImageNativeXferTriplet(a), TWRC_FAILURE);
  EXPECT_EQ(rig.condition, TWCC_BADPROTOCOL);
  EXPECT_EQ(rig.Native(nullptr), TWRC_FAILURE);
  EXPECT_EQ(rig.condition, TWCC_BADVALUE);
  EXPECT_EQ(rig.device.inits, 0);

  // No file name was set up: a failure with the file transfer's message.
  rig.fileName.clear();
  EXPECT_EQ(rig.File(), TWRC_FAILURE);
  EXPECT_EQ(rig.host.messages, std::vector<int>{4});
}

TEST(Transfers, MemoryTransferWithoutDialogFeedsFromAnEnabledFeeder) {
  Rig rig(TWPT_GRAY, 8, 4, 8);
  rig.record.optionUnit = 0;
  rig.caps.feederEnabled.SetCurrent16(1);
  rig.caps.autoFeed.SetCurrent16(0);
  EXPECT_EQ(rig.RunStrips(64).codes.back(), TWRC_XFERDONE);
  EXPECT_TRUE(rig.caps.autoFeed.IsTrue());
}

// ---------------------------------------------------------------------------
// The transfers with the data source's own post-processing: the device scans
// the area the post-processing asks for, and every mechanism delivers the
// filters applied to the whole scanned pattern at once.

// The pattern as the device scans it in memory order (top-down, red-green-
// blue), `width` x `lines`.
Bytes ScannedPattern(uint32_t width, uint32_t lines, int bpp) {
  Bytes b;
  for (uint32_t y = 0; y < lines; ++y) {
    const Bytes r = PatternRow(width, bpp, y);
    b.insert(b.end(), r.begin(), r.end());
  }
  return b;
}

// One strip filter over a whole image.
Bytes FilterWhole(const Bytes& image, uint32_t width, uint32_t lines, int bpp,
                  const FilterParams& p, FilterMode mode) {
  ScalingDescriptor g;
  g.inWidth = g.outWidth = static_cast<int32_t>(width);
  g.inHeight = g.outHeight = static_cast<int32_t>(lines);
  g.inBytesPerLine = g.outBytesPerLine = static_cast<int32_t>(Stride(width, bpp));
  g.bitsPerPixel = static_cast<int16_t>(bpp);
  g = ScalingDescriptor(g);
  Bytes out(image.size());
  StripFilter f(g, p, mode);
  ImageStrip in{const_cast<uint8_t*>(image.data()), g.inWidth, g.inHeight,
                Stride(width, bpp), static_cast<int16_t>(bpp)};
  ImageStrip o{out.data(), 0, 0, 0, 0};
  EXPECT_EQ(f.Process(in, o), kFilterOk);
  return out;
}

Bytes ResampleWhole(const Bytes& image, uint32_t inW, uint32_t inH, uint32_t outW, uint32_t outH,
                    int bpp) {
  ScalingDescriptor g;
  g.inWidth = static_cast<int32_t>(inW);
  g.inHeight = static_cast<int32_t>(inH);
  g.inBytesPerLine = static_cast<int32_t>(Stride(inW, bpp));
  g.outWidth = static_cast<int32_t>(outW);
  g.outHeight = static_cast<int32_t>(outH);
  g.outBytesPerLine = static_cast<int32_t>(Stride(outW, bpp));
  g.bitsPerPixel = static_cast<int16_t>(bpp);
  g = ScalingDescriptor(g);
  Bytes out(static_cast<size_t>(outH) * Stride(outW, bpp));
  BandResampler r(g, 4);
  ImageStrip in{const_cast<uint8_t*>(image.data()), g.inWidth, g.inHeight,
                static_cast<uint32_t>(g.inBytesPerLine), static_cast<int16_t>(bpp)};
  ImageStrip o{out.data(), 0, 0, 0, 0};
  EXPECT_EQ(r.Process(in, o), kResampleOk);
  return out;
}

// The scanned pattern of a width x lines image asked at 100 dpi, processed
// at once as a whole image. De-screening scans it at 300 dpi (the first row
// of the built-in table: smoothing radius 8, sharpening 100 %, radius 10,
// clipping 10) and reduces by 3; the unsharp mask works at the image's own
// size with the settings' defaults (radius 8, strength 200 %, clipping 3).
Bytes ProcessedAtOnce(uint32_t width, uint32_t lines, int bpp, bool descreen) {
  if (!descreen) {
    FilterParams unsharp;
    unsharp.strength = 200;
    unsharp.radius = 8;
    unsharp.clipping = 3;
    return FilterWhole(ScannedPattern(width, lines, bpp), width, lines, bpp, unsharp,
                       FilterMode::UnsharpMask);
  }
  const uint32_t inW = 3 * width, inH = 3 * lines;
  FilterParams smooth;
  smooth.radius = 8;
  FilterParams sharpen;
  sharpen.strength = 100;
  sharpen.radius = 10;
  sharpen.clipping = 10;
  Bytes b = FilterWhole(ScannedPattern(inW, inH, bpp), inW, inH, bpp, smooth, FilterMode::Smoothing);
  b = FilterWhole(b, inW, inH, bpp, sharpen, FilterMode::UnsharpMask);
  return ResampleWhole(b, inW, inH, width, lines, bpp);
}

std::vector<Bytes> RowsOf(const Bytes& image, uint32_t rowBytes) {
  std::vector<Bytes> rows;
  for (size_t at = 0; at + rowBytes <= image.size(); at += rowBytes)
    rows.emplace_back(image.begin() + static_cast<long>(at),
                      image.begin() + static_cast<long>(at + rowBytes));
  return rows;
}

// A rig whose device follows the record, as the device module does, and
// whose record holds what the device parameters write for the request:
// width x lines pixels at `dpi`.
struct PostRig : Rig {
  PostRig(TW_UINT16 pixelType, uint32_t w, uint32_t h, int bpp, int32_t dpi)
      : Rig(pixelType, w, h, bpp), imageWidth(w), post(ini) {
    caps.xResolution.SetCurrentWhole(dpi);
    caps.yResolution.SetCurrentWhole(dpi);
    caps.frame.Right = Fix32FromHundredths(static_cast<int32_t>(w) * 100 / dpi);
    caps.frame.Bottom = Fix32FromHundredths(static_cast<int32_t>(h) * 100 / dpi);
    device.followRecord = &record;
    engine.SetPostProcessor(&post);
    imageLines = h;
    Request(dpi);
  }
  // The record as the device parameters leave it before each scan.
  void Request(int32_t dpi) {
    record.xResolution = record.yResolution = dpi;
    record.xScale = record.yScale = 100;
    record.frameLeft = record.frameTop = 0;
    record.frameWidth = static_cast<int32_t>(imageWidth) * 100 / dpi;
    record.frameHeight = static_cast<int32_t>(imageLines) * 100 / dpi;
    record.devicePixelWidth = static_cast<int32_t>(imageWidth);
    record.devicePixelLines = static_cast<int32_t>(imageLines);
  }
  uint32_t imageWidth;
  FakeIniStore ini;
  TransferPostProcessor post;
};

struct PostCase {
  const char* name;
  TW_UINT16 pixelType;
  int bpp;
  bool descreen;
};
const PostCase kPostCases[] = {
    {"grey descreened", TWPT_GRAY, 8, true},
    {"rgb descreened", TWPT_RGB, 24, true},
    {"grey unsharp", TWPT_GRAY, 8, false},
    {"rgb unsharp", TWPT_RGB, 24, false},
};

// 41 x 30 pixels asked at 100 dpi. De-screening scans them at 300 dpi (the
// first row of the built-in table: smoothing radius 8, sharpening 100 %,
// radius 10, clipping 10), 123 x 90 pixels, and reduces by 3. The unsharp
// mask works at the image's own size with the settings' defaults (radius
// 8, strength 200 %, clipping 3).
TEST(PostProcessedTransfers, EveryMechanismDeliversTheWholeImageProcessedAtOnce) {
  constexpr uint32_t kW = 41, kH = 30;
  for (const PostCase& k : kPostCases) {
    SCOPED_TRACE(k.name);
    const uint32_t inW = k.descreen ? 3 * kW : kW, inH = k.descreen ? 3 * kH : kH;
    const Bytes want = ProcessedAtOnce(kW, kH, k.bpp, k.descreen);
    const uint32_t stride = Stride(kW, k.bpp);
    const std::vector<Bytes> wantRows = RowsOf(want, stride);
    ASSERT_EQ(wantRows.size(), kH);
    // The filters change the pattern, so agreeing with it shows nothing.
    EXPECT_NE(wantRows[kH / 2], PatternRow(kW, k.bpp, kH / 2));

    PostRig rig(k.pixelType, kW, kH, k.bpp, 100);
    if (k.descreen) rig.record.descreening = 1; else rig.record.unsharpMask = 1;

    // The image information promises the requested size.
    TW_IMAGEINFO info{};
    ASSERT_EQ(ImageInfoTriplet(ImageTripletArgs{rig.caps, &rig.record, 600, MSG_GET, &info,
                                                &rig.condition}),
              TWRC_SUCCESS);
    EXPECT_EQ(info.ImageWidth, static_cast<TW_INT32>(kW));
    EXPECT_EQ(info.ImageLength, static_cast<TW_INT32>(kH));

    // Memory strips into buffers of one line, a few lines and more than
    // the limit.
    for (uint32_t length : {stride, 3 * stride + 5, 0x30000u}) {
      SCOPED_TRACE(length);
      rig.Request(100);
      Rig::Strips s = rig.RunStrips(length);
      EXPECT_TRUE(s.guardsIntact);
      ASSERT_EQ(s.codes.back(), TWRC_XFERDONE) << rig.host.messages.size();
      EXPECT_EQ(rig.device.width, inW);
      EXPECT_EQ(rig.device.height, inH);
      EXPECT_EQ(rig.device.scannedResolution, k.descreen ? 300 : 100);
      for (const TW_IMAGEMEMXFER& mx : s.fields) {
        EXPECT_EQ(+mx.BytesPerRow, stride);
        EXPECT_EQ(+mx.Columns, kW);
        EXPECT_LE(+mx.BytesWritten, length);
      }
      for (uint32_t y = 0; y < kH; ++y) EXPECT_EQ(s.image[y], wantRows[y]) << y;
    }

    // Native: the DIB has the requested geometry.
    rig.Request(100);
    TW_HANDLE h = nullptr;
    ASSERT_EQ(rig.Native(&h), TWRC_XFERDONE);
    uint32_t bits = 0;
    const std::vector<Bytes> native = DibRowsTopDown(rig.memory, ToMemHandle(h), &bits);
    EXPECT_EQ(bits, static_cast<uint32_t>(k.bpp));
    ASSERT_EQ(native.size(), kH);
    for (uint32_t y = 0; y < kH; ++y) EXPECT_EQ(native[y], Swapped(wantRows[y], k.bpp)) << y;
    rig.memory.Free(ToMemHandle(h));

    // File.
    rig.Request(100);
    ASSERT_EQ(rig.File(), TWRC_XFERDONE);
    const Bmp bmp = ReadBmp(rig.files.files["scan.bmp"]);
    ASSERT_TRUE(bmp.ok);
    EXPECT_EQ(bmp.width, static_cast<int32_t>(kW));
    EXPECT_EQ(bmp.height, static_cast<int32_t>(kH));
    for (uint32_t y = 0; y < kH; ++y) EXPECT_EQ(bmp.rowsTopDown[y], native[y]) << y;

    EXPECT_TRUE(rig.host.messages.empty());
    EXPECT_EQ(rig.memory.LiveBlocks(), 0u);
  }
}

// The native DIB of a de-screened image is made band by band: the device
// is asked for a band of scanned rows at a time (never the whole scan,
// which is larger than the DIB), and the bands' output, each filtered
// top-down, lands bottom-up in the DIB. 1000 pixels wide, the image takes
// several of the post-processing's bands of 64 KiB output and many device
// calls, and still equals the whole scan processed at once. The unsharp
// mask alone keeps the geometry: the device scans the whole image into the
// DIB in one call and the filter works there in place.
TEST(PostProcessedTransfers, NativeDibsEqualTheWholeImageProcessedAtOnce) {
  const struct {
    const char* name;
    TW_UINT16 pixelType;
    int bpp;
    uint32_t lines;
    bool descreen;
  } cases[] = {
      {"rgb descreened, 3 bands", TWPT_RGB, 24, 70, true},
      {"grey descreened, 3 bands", TWPT_GRAY, 8, 150, true},
      {"rgb unsharp", TWPT_RGB, 24, 70, false},
  };
  constexpr uint32_t kW = 1000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t stride = Stride(kW, c.bpp);
    const std::vector<Bytes> wantRows = RowsOf(ProcessedAtOnce(kW, c.lines, c.bpp, c.descreen), stride);
    ASSERT_EQ(wantRows.size(), c.lines);
    PostRig rig(c.pixelType, kW, c.lines, c.bpp, 100);
    if (c.descreen) rig.record.descreening = 1; else rig.record.unsharpMask = 1;
    TW_HANDLE h = nullptr;
    ASSERT_EQ(rig.Native(&h), TWRC_XFERDONE);
    const std::vector<Bytes> native = DibRowsTopDown(rig.memory, ToMemHandle(h));
    ASSERT_EQ(native.size(), c.lines);
    for (uint32_t y = 0; y < c.lines; ++y) EXPECT_EQ(native[y], Swapped(wantRows[y], c.bpp)) << y;
    rig.memory.Free(ToMemHandle(h));
    if (c.descreen) {
      const uint32_t scanRow = Stride(3 * kW, c.bpp);
      EXPECT_GT(rig.device.sizes.size(), 10u);
      for (uint32_t size : rig.device.sizes) EXPECT_EQ(size, kFileBandBytes / scanRow * scanRow);
    } else {
      EXPECT_EQ(rig.device.sizes, std::vector<uint32_t>{stride * c.lines});
    }
    EXPECT_TRUE(rig.host.messages.empty());
    EXPECT_EQ(rig.memory.LiveBlocks(), 0u);
  }
}

// A file band of 65536 bytes holds 8 output lines of 8000 bytes but only
// 2 scanned lines of 23996 bytes: the device's rows, not the file's, size
// what it is asked for.
TEST(PostProcessedTransfers, FileBandsAreAskedInTheDevicesRows) {
  PostRig rig(TWPT_RGB, 2666, 40, 24, 100);
  rig.record.descreening = 1;
  ASSERT_EQ(rig.File(), TWRC_XFERDONE);
  ASSERT_FALSE(rig.device.sizes.empty());
  for (uint32_t size : rig.device.sizes) EXPECT_EQ(size, 2u * Stride(3 * 2666, 24));
  const Bmp bmp = ReadBmp(rig.files.files["scan.bmp"]);
  ASSERT_TRUE(bmp.ok);
  EXPECT_EQ(bmp.width, 2666);
  EXPECT_EQ(bmp.height, 40);
}

TEST(PostProcessedTransfers, ARequestAboveTheDescreeningTableIsRefusedBeforeScanning) {
  // 900 dpi: above the last row (800 dpi) of the built-in table.
  PostRig rig(TWPT_GRAY, 90, 45, 8, 900);
  rig.record.descreening = 1;
  Rig::Strips s = rig.RunStrips(4096);
  EXPECT_EQ(s.codes.back(), TWRC_FAILURE);
  TW_HANDLE h = nullptr;
  rig.Request(900);
  EXPECT_EQ(rig.Native(&h), TWRC_FAILURE);
  rig.Request(900);
  EXPECT_EQ(rig.File(), TWRC_FAILURE);
  EXPECT_EQ(rig.host.messages, std::vector<int>(3, 36));
  EXPECT_EQ(rig.device.inits, 0);
  EXPECT_EQ(rig.memory.LiveBlocks(), 0u);
}

// A device that scans the image's size instead of the de-screening area
// would have its rows read with the wrong length: the transfer fails.
TEST(PostProcessedTransfers, DeviceIgnoringTheDescreeningAreaIsRefused) {
  PostRig rig(TWPT_GRAY, 41, 30, 8, 100);
  rig.record.descreening = 1;
  rig.device.followRecord = nullptr;
  Rig::Strips s = rig.RunStrips(4096);
  EXPECT_EQ(s.codes.back(), TWRC_FAILURE);
  TW_HANDLE h = nullptr;
  rig.Request(100);
  EXPECT_EQ(rig.Native(&h), TWRC_FAILURE);
  rig.Request(100);
  EXPECT_EQ(rig.File(), TWRC_FAILURE);
  EXPECT_EQ(rig.host.messages, std::vector<int>(3, 22));
  EXPECT_EQ(rig.device.aborts, 3);
  EXPECT_EQ(rig.memory.LiveBlocks(), 0u);
}

// The request as the user interface leaves it in the record: 50 dpi at
// 200 percent (100 dpi in effect), the 41 x 30 pixels from 0.20 inch
// across and 0.10 inch down.
void UiRequest(ScanRecord& r) {
  r.xResolution = r.yResolution = 50;
  r.xScale = r.yScale = 200;
  r.frameLeft = 20;
  r.frameTop = 10;
  r.frameWidth = 41;
  r.frameHeight = 30;
  r.devicePixelX = 20;
  r.devicePixelY = 10;
  r.devicePixelWidth = 41;
  r.devicePixelLines = 30;
}

// The record is packed: its fields are compared by value.
std::vector<int32_t> RequestFields(const ScanRecord& r) {
  return {r.xResolution, r.yResolution, r.xScale, r.yScale,
          r.devicePixelX, r.devicePixelY, r.devicePixelWidth, r.devicePixelLines};
}
void ExpectUiRequest(const ScanRecord& r) {
  EXPECT_EQ(RequestFields(r), (std::vector<int32_t>{50, 50, 200, 200, 20, 10, 41, 30}));
}

// With the user interface shown nothing rewrites the record's resolution,
// scale and device area between the pages of a feeder acquisition: the
// next page is fitted from what the record holds. De-screening scans each
// page at 300 dpi (the row of 100 dpi in effect): 123 x 90 pixels from 60,
// 30. Once the page is over the record holds the request again, so that
// the second page scans exactly as the first (not at 360 dpi, the row of a
// 300 dpi request).
TEST(PostProcessedTransfers, EachPageScansTheRequestAndTheRecordKeepsIt) {
  enum Mech { kMemory, kNative, kFile };
  const struct {
    const char* name;
    Mech mech;
  } kMechs[] = {{"memory", kMemory}, {"native", kNative}, {"file", kFile}};
  for (const auto& m : kMechs) {
    SCOPED_TRACE(m.name);
    PostRig rig(TWPT_GRAY, 41, 30, 8, 100);
    rig.record.descreening = 1;
    UiRequest(rig.record);
    for (int page = 1; page <= 2; ++page) {
      SCOPED_TRACE(page);
      TW_UINT16 rc = TWRC_FAILURE;
      if (m.mech == kMemory) {
        rc = rig.RunStrips(4096).codes.back();
      } else if (m.mech == kNative) {
        TW_HANDLE h = nullptr;
        rc = rig.Native(&h);
        if (h) rig.memory.Free(ToMemHandle(h));
      } else {
        rc = rig.File();
      }
      ASSERT_EQ(rc, TWRC_XFERDONE);
      EXPECT_EQ(rig.device.scannedResolution, 300);
      EXPECT_EQ(rig.device.width, 123u);
      EXPECT_EQ(rig.device.height, 90u);
      EXPECT_EQ(rig.device.scannedX, 60);
      EXPECT_EQ(rig.device.scannedY, 30);
      ExpectUiRequest(rig.record);
      // What post-processing took in stays for the record's readers.
      EXPECT_EQ(+rig.record.filterInputXResolution, 300);
    }
    EXPECT_TRUE(rig.host.messages.empty());
    EXPECT_EQ(rig.memory.LiveBlocks(), 0u);
  }
}

// An image given up after its first strip, a cancel and a set-up that the
// de-screening refuses (an area of one hundredth of an inch has too few
// lines) also leave the request in the record.
TEST(PostProcessedTransfers, AnImageEndedEarlyLeavesTheRequestInTheRecord) {
  {
    SCOPED_TRACE("abandoned");
    PostRig rig(TWPT_GRAY, 41, 30, 8, 100);
    rig.record.descreening = 1;
    UiRequest(rig.record);
    Rig::Strips s = rig.RunStrips(Stride(41, 8), 1);
    ASSERT_EQ(s.codes.back(), TWRC_SUCCESS);
    EXPECT_EQ(+rig.record.xResolution, 300);  // the device is still scanning
    rig.engine.AbandonImage();
    ExpectUiRequest(rig.record);
  }
  {
    SCOPED_TRACE("cancelled");
    PostRig rig(TWPT_GRAY, 41, 30, 8, 100);
    rig.record.descreening = 1;
    UiRequest(rig.record);
    rig.device.cancelAtCall = 1;
    Rig::Strips s = rig.RunStrips(Stride(41, 8));
    EXPECT_EQ(s.codes.back(), TWRC_CANCEL);
    ExpectUiRequest(rig.record);
  }
  {
    SCOPED_TRACE("refused");
    PostRig rig(TWPT_GRAY, 41, 30, 8, 100);
    rig.record.descreening = 1;
    UiRequest(rig.record);
    rig.record.frameHeight = 1;
    rig.record.devicePixelLines = 30;
    EXPECT_EQ(rig.RunStrips(4096).codes.back(), TWRC_FAILURE);
    EXPECT_EQ(rig.host.messages, std::vector<int>{41});
    EXPECT_EQ(rig.device.inits, 0);
    rig.record.frameHeight = 30;
    ExpectUiRequest(rig.record);
  }
}

}  // namespace
}  // namespace test
}  // namespace qv
