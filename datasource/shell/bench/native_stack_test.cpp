// The whole stack in one native process (the benchmark's rig), checked
// against the emulator's pattern: the frame's size in pixels from the
// application's TW_FIX32 edges, and the pages of a feeder acquisition.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "native_stack.h"

namespace qv {
namespace bench {
namespace {

// A grey image from memory strips, placed by their offsets; false on a
// failed transfer (its return code in *rc).
bool GreyStrips(NativeStack& s, const TW_IMAGEINFO& info, std::vector<uint8_t>* image,
                TW_UINT16* rc) {
  std::vector<uint8_t> buffer(0x8000);
  image->assign(size_t(info.ImageWidth) * info.ImageLength, 0);
  for (;;) {
    TW_IMAGEMEMXFER mx{};
    mx.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
    mx.Memory.Length = static_cast<TW_UINT32>(buffer.size());
    mx.Memory.TheMem = buffer.data();
    *rc = s.Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &mx);
    if (*rc != TWRC_SUCCESS && *rc != TWRC_XFERDONE) return false;
    if (mx.Columns != static_cast<TW_UINT32>(info.ImageWidth) ||
        mx.YOffset + mx.Rows > static_cast<TW_UINT32>(info.ImageLength)) {
      ADD_FAILURE() << "strip outside the image at " << mx.YOffset;
      return false;
    }
    for (TW_UINT32 r = 0; r < mx.Rows; ++r) {
      std::copy_n(buffer.data() + size_t(r) * mx.BytesPerRow, info.ImageWidth,
                  image->data() + size_t(mx.YOffset + r) * info.ImageWidth);
    }
    if (*rc == TWRC_XFERDONE) return true;
  }
}

// The emulator's grey channel, from its pattern function.
void ExpectPattern(const std::vector<uint8_t>& image, int width, int height) {
  ASSERT_EQ(image.size(), size_t(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      ASSERT_EQ(+image[size_t(y) * width + x], +emu::PatternSample(x, y, 3)) << x << "," << y;
    }
  }
}

void Negotiate(NativeStack& s, int dpi) {
  ASSERT_TRUE(s.SetOne(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY));
  ASSERT_TRUE(s.SetOne(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_GRAY));
  ASSERT_TRUE(s.SetOne(ICAP_XRESOLUTION, TWTY_FIX32, Fix32Item(dpi)));
  ASSERT_TRUE(s.SetOne(ICAP_YRESOLUTION, TWTY_FIX32, Fix32Item(dpi)));
  ASSERT_TRUE(s.SetOne(0x8008, TWTY_UINT16, 1));  // neutral tone tables
  ASSERT_TRUE(s.SetOne(CAP_INDICATORS, TWTY_BOOL, 0));
}

// Edges in hundredths of an inch that are not exact in TW_FIX32 (1.01 in is
// 1 + 655/65536) still give the pixels of the hundredths: width x dpi / 100.
TEST(NativeStack, FrameEdgesInHundredthsGiveTheirPixels) {
  struct Case {
    int dpi;
    double left, right;
    int width;
  };
  const Case cases[] = {
      {100, 0, 1.01, 101}, {100, 0, 0.01, 1},    {300, 0, 1.01, 303},
      {75, 0, 1.01, 75},   {100, 0.33, 1.34, 101}, {150, 0.07, 0.70, 94},
  };
  NativeStack s;
  ASSERT_TRUE(s.Open());
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dpi << " dpi " << c.left << ".." << c.right);
    Negotiate(s, c.dpi);
    ASSERT_TRUE(s.SetFrame(c.left, 0, c.right, 0.1));
    ASSERT_TRUE(s.EnableWithoutUi());
    TW_IMAGEINFO info{};
    ASSERT_EQ(TWRC_SUCCESS, s.Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info));
    EXPECT_EQ(info.ImageWidth, c.width);
    EXPECT_EQ(info.ImageLength, c.dpi / 10);
    std::vector<uint8_t> image;
    TW_UINT16 rc;
    ASSERT_TRUE(GreyStrips(s, info, &image, &rc)) << rc;
    // The strips start at the frame's left edge on the device.
    const int x0 = static_cast<int>(c.left * 100 + 0.5) * c.dpi / 100;
    for (int x = 0; x < info.ImageWidth; ++x) {
      ASSERT_EQ(+image[x], +emu::PatternSample(x0 + x, 0, 3)) << x;
    }
    EXPECT_EQ(s.EndTransfer(), 0);
    ASSERT_TRUE(s.Disable());
  }
}

emu::EmulatorConfig FeederScanner(int sheets) {
  emu::EmulatorConfig c = emu::DefaultEmulatorConfig();
  c.optionUnit = emu::OptionUnitKind::kFeeder;
  c.feederSheets = sheets;
  // A sheet of 1 x 0.5 inches (400 x 200 at the base resolution of 400).
  c.feederMaxWidth = 400;
  c.feederMaxHeight = 200;
  return c;
}

// A memory transfer given up between its strips takes its progress meter
// with it, whichever triplet gives it up.
TEST(NativeStack, AnImageGivenUpMidTransferClosesItsMeter) {
  const struct {
    const char* name;
    TW_UINT16 dg, dat, msg;
  } cases[] = {
      {"reset", DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET},
      {"disable", DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS},
      {"close", DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NativeStack s;
    ASSERT_TRUE(s.Open());
    Negotiate(s, 100);
    ASSERT_TRUE(s.SetOne(CAP_INDICATORS, TWTY_BOOL, 1));
    ASSERT_TRUE(s.SetFrame(0, 0, 2, 2));
    ASSERT_TRUE(s.EnableWithoutUi());
    std::vector<uint8_t> buffer(0x1000);
    TW_IMAGEMEMXFER mx{};
    mx.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
    mx.Memory.Length = static_cast<TW_UINT32>(buffer.size());
    mx.Memory.TheMem = buffer.data();
    ASSERT_EQ(TWRC_SUCCESS, s.Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &mx));
    const std::vector<std::string> during = s.MeterLog();
    ASSERT_FALSE(during.empty());
    ASSERT_EQ("create", during.front());
    ASSERT_EQ(0, std::count(during.begin(), during.end(), "destroy"));
    TW_PENDINGXFERS pending{};
    TW_USERINTERFACE ui{0, 0, nullptr};
    TW_IDENTITY self{};
    std::strcpy(self.ProductName, "ORVEX Quiral Scan FB");
    void* data = c.dat == DAT_PENDINGXFERS   ? static_cast<void*>(&pending)
                 : c.dat == DAT_USERINTERFACE ? static_cast<void*>(&ui)
                                              : static_cast<void*>(&self);
    s.Call(c.dg, c.dat, c.msg, data);
    const std::vector<std::string> log = s.MeterLog();
    EXPECT_EQ(1, std::count(log.begin(), log.end(), "destroy"));
  }
}

// Three sheets: each page is the whole sheet at 100 dpi (1 x 0.5 inches:
// 100 x 50 pixels), and more pages are announced until the feeder is found
// empty. The source then announces one more, which the scanner answers
// with "feeder out of paper" (13), and the acquisition ends there.
TEST(NativeStack, FeederPagesUntilTheFeederIsEmpty) {
  NativeStack s(FeederScanner(3));
  ASSERT_TRUE(s.Open());
  Negotiate(s, 100);
  ASSERT_TRUE(s.SetOne(CAP_FEEDERENABLED, TWTY_BOOL, 1));
  ASSERT_TRUE(s.SetOne(CAP_AUTOFEED, TWTY_BOOL, 1));
  ASSERT_TRUE(s.SetOne(CAP_XFERCOUNT, TWTY_INT16, 3));
  ASSERT_TRUE(s.EnableWithoutUi());
  for (int page = 1; page <= 3; ++page) {
    SCOPED_TRACE(page);
    TW_IMAGEINFO info{};
    ASSERT_EQ(TWRC_SUCCESS, s.Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info));
    EXPECT_EQ(info.ImageWidth, 100);
    EXPECT_EQ(info.ImageLength, 50);
    std::vector<uint8_t> image;
    TW_UINT16 rc;
    ASSERT_TRUE(GreyStrips(s, info, &image, &rc)) << rc;
    ExpectPattern(image, 100, 50);
    EXPECT_EQ(s.EndTransfer(), -1);
  }
  EXPECT_EQ(s.scanner().State().sheetsLeft, 0);
  TW_IMAGEINFO info{};
  ASSERT_EQ(TWRC_SUCCESS, s.Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info));
  std::vector<uint8_t> image;
  TW_UINT16 rc;
  EXPECT_FALSE(GreyStrips(s, info, &image, &rc));
  EXPECT_EQ(s.MessagesShown().back(), 13);
  EXPECT_EQ(s.EndTransfer(), 0);
  EXPECT_TRUE(s.Disable());
}

// Without the feeder a transfer count of several pages still gives one.
TEST(NativeStack, OnePageFromTheFlatbedWhateverTheCount) {
  NativeStack s(FeederScanner(3));
  ASSERT_TRUE(s.Open());
  Negotiate(s, 100);
  ASSERT_TRUE(s.SetOne(CAP_XFERCOUNT, TWTY_INT16, 3));
  ASSERT_TRUE(s.SetFrame(0, 0, 0.5, 0.2));
  ASSERT_TRUE(s.EnableWithoutUi());
  TW_IMAGEINFO info{};
  ASSERT_EQ(TWRC_SUCCESS, s.Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info));
  std::vector<uint8_t> image;
  TW_UINT16 rc;
  ASSERT_TRUE(GreyStrips(s, info, &image, &rc)) << rc;
  ExpectPattern(image, 50, 20);
  EXPECT_EQ(s.EndTransfer(), 0);
  EXPECT_EQ(s.scanner().State().sheetsLeft, 3);
  // Back in state 5: no further image.
  EXPECT_EQ(s.Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_FAILURE);
}

}  // namespace
}  // namespace bench
}  // namespace qv
