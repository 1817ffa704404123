// De-screening and the unsharp mask through the whole stack: the stand-in
// source manager, QVSRCE.DS, QVDEVM.DLL, QVCOMX.DLL and the QVSCANIO
// stand-in over the emulated scanner. The settings come from the QVSRCE.INI
// installed in the driver folder. Each image, by memory strips, native DIB
// and BMP file, must equal the filters applied here to the emulator's whole
// pattern at once (at the scan resolution the settings choose).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "band_resampler.h"
#include "driver_folder.h"
#include "emulator.h"
#include "message_box_hook.h"
#include "scan_record.h"
#include "scan_test_support.h"
#include "strip_filter.h"

namespace qv {
namespace test {
namespace {

// ---- the reference: the filters over the whole pattern ----

// The pattern as rows of the filters' layout (top-down, red-green-blue,
// each row padded to four bytes).
struct Rows {
  int width = 0, height = 0, channels = 0;
  uint32_t stride = 0;
  std::vector<uint8_t> bytes;
};

Rows PatternRows(TW_UINT16 pixelType, int width, int height) {
  Rows r;
  r.width = width;
  r.height = height;
  r.channels = pixelType == TWPT_RGB ? 3 : 1;
  r.stride = (static_cast<uint32_t>(width) * r.channels * 8 + 31) / 32 * 4;
  r.bytes.assign(static_cast<size_t>(r.stride) * height, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < r.channels; ++c)
        r.bytes[static_cast<size_t>(y) * r.stride + static_cast<size_t>(x) * r.channels + c] =
            emu::PatternSample(x, y, r.channels == 3 ? c : 3);
  return r;
}

ScalingDescriptor GeometryOf(const Rows& in, const Rows& out) {
  ScalingDescriptor g;
  g.inWidth = in.width;
  g.inHeight = in.height;
  g.inBytesPerLine = static_cast<int32_t>(in.stride);
  g.outWidth = out.width;
  g.outHeight = out.height;
  g.outBytesPerLine = static_cast<int32_t>(out.stride);
  g.bitsPerPixel = static_cast<int16_t>(8 * in.channels);
  return ScalingDescriptor(g);
}

Rows Filter(const Rows& image, const FilterParams& p, FilterMode mode) {
  Rows out = image;
  StripFilter f(GeometryOf(image, image), p, mode);
  ImageStrip in{const_cast<uint8_t*>(image.bytes.data()), image.width, image.height, image.stride,
                static_cast<int16_t>(8 * image.channels)};
  ImageStrip o{out.bytes.data(), 0, 0, 0, 0};
  EXPECT_EQ(kFilterOk, f.Process(in, o));
  return out;
}

Rows Resample(const Rows& image, int width, int height) {
  Rows out;
  out.width = width;
  out.height = height;
  out.channels = image.channels;
  out.stride = (static_cast<uint32_t>(width) * out.channels * 8 + 31) / 32 * 4;
  out.bytes.assign(static_cast<size_t>(out.stride) * height, 0);
  BandResampler r(GeometryOf(image, out), 4);
  ImageStrip in{const_cast<uint8_t*>(image.bytes.data()), image.width, image.height, image.stride,
                static_cast<int16_t>(8 * image.channels)};
  ImageStrip o{out.bytes.data(), 0, 0, 0, 0};
  EXPECT_EQ(kResampleOk, r.Process(in, o));
  return out;
}

Image AsImage(const Rows& r) {
  Image img;
  img.width = r.width;
  img.height = r.height;
  img.channels = r.channels;
  for (int y = 0; y < r.height; ++y) {
    const uint8_t* row = &r.bytes[static_cast<size_t>(y) * r.stride];
    img.samples.insert(img.samples.end(), row, row + r.width * r.channels);
  }
  return img;
}

// ---- the settings ----

// One de-screening row of our own: requests up to 100 dpi scan at 200 dpi
// and are reduced by two, with parameters that differ from the built-in
// table's. And the unsharp mask's settings.
constexpr int kScanDpi = 200;
constexpr uint32_t kSmRadius = 6, kShRadius = 12, kUnsharpRadius = 12;
constexpr int32_t kShStrength = 150, kShClipping = 6, kUnsharpStrength = 150, kUnsharpClipping = 5;

void WriteSettings(const std::string& ini) {
  WritePrivateProfileStringA("MAXCNT", "MaxCnt", "1", ini.c_str());
  WritePrivateProfileStringA("ID0", "OutResolution", "100", ini.c_str());
  WritePrivateProfileStringA("ID0", "InResolution", std::to_string(kScanDpi).c_str(), ini.c_str());
  WritePrivateProfileStringA("ID0", "SmRadius", std::to_string(kSmRadius).c_str(), ini.c_str());
  WritePrivateProfileStringA("ID0", "ShStrength", std::to_string(kShStrength).c_str(), ini.c_str());
  WritePrivateProfileStringA("ID0", "ShRadius", std::to_string(kShRadius).c_str(), ini.c_str());
  WritePrivateProfileStringA("ID0", "ShClipping", std::to_string(kShClipping).c_str(), ini.c_str());
  WritePrivateProfileStringA("Other Settings", "Radius", std::to_string(kUnsharpRadius).c_str(),
                             ini.c_str());
  WritePrivateProfileStringA("Other Settings", "Strength",
                             std::to_string(kUnsharpStrength).c_str(), ini.c_str());
  WritePrivateProfileStringA("Other Settings", "Clipping",
                             std::to_string(kUnsharpClipping).c_str(), ini.c_str());
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini.c_str());  // to the file now
}

constexpr TW_UINT16 kCapDescreening = 0x800A;

class PostScanTest : public ScanFixture {
 protected:
  void SetUp() override {
    ini_ = DriverFile("QVSRCE.INI");
    // The source's message boxes carry the product's caption.
    ASSERT_TRUE(AnswerMessageBoxes("ORVEX Quiral Scan FB"));
    ScanFixture::SetUp();
    WriteSettings(ini_);
  }
  void TearDown() override {
    ScanFixture::TearDown();
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini_.c_str());
    DeleteFileA(ini_.c_str());
    StopAnsweringMessageBoxes();
  }

  // The user interface's request for the unsharp mask: the main dialog's
  // Unsharp Mask box writes the scan record's unsharpMask, which no TWAIN
  // triplet reaches. The test writes it where the user interface would,
  // in the record the source shares with it (reached through the address
  // of its profile name, which the source exports).
  void RequestUnsharpMask(bool on) {
    typedef LPSTR(WINAPI * ProfileNameFn)(LPCSTR);
    HMODULE ds = GetModuleHandleA("QVSRCE.DS");
    ASSERT_NE(nullptr, ds);
    ProfileNameFn name = reinterpret_cast<ProfileNameFn>(
        reinterpret_cast<void*>(GetProcAddress(ds, "UIGetIcmProfileName")));
    ASSERT_NE(nullptr, name);
    char* profile = name("");
    ASSERT_NE(nullptr, profile);
    ScanRecord* record = reinterpret_cast<ScanRecord*>(profile - offsetof(ScanRecord, iccProfileName));
    record->unsharpMask = on ? 1 : 0;
  }

  // The request with de-screening on or off (it is switched off first:
  // the resolutions cannot be changed while it is on).
  void Request(TW_UINT16 pixelType, int dpi, double rightInches, TW_UINT16 mechanism,
               bool descreen) {
    ASSERT_TRUE(SetOne(kCapDescreening, TWTY_BOOL, 0));
    Configure(pixelType, dpi, rightInches, mechanism);
    if (descreen) {
      ASSERT_TRUE(SetOne(kCapDescreening, TWTY_BOOL, 1));
    }
  }

  std::string ini_;
};

struct PostCase {
  const char* name;
  TW_UINT16 pixelType;
  bool descreen;
};
const PostCase kCases[] = {
    {"DescreenedRgb", TWPT_RGB, true},
    {"DescreenedGrey", TWPT_GRAY, true},
    {"UnsharpRgb", TWPT_RGB, false},
    {"UnsharpGrey", TWPT_GRAY, false},
};

class PostProcessedScan : public PostScanTest, public ::testing::WithParamInterface<PostCase> {};

// 1.25 x 0.25 inches at 100 dpi: 125 x 25 pixels delivered. De-screening
// scans 250 x 50 pixels at 200 dpi, smooths and sharpens them and reduces
// them by two; the unsharp mask works on the 125 x 25 pixels as scanned.
TEST_P(PostProcessedScan, MemoryNativeAndFileEqualTheWholePatternProcessedAtOnce) {
  const PostCase& k = GetParam();
  constexpr int kDpi = 100, kWidth = 125, kHeight = 25;
  constexpr double kRight = 1.25;
  Rows want;
  if (k.descreen) {
    const int f = kScanDpi / kDpi;
    FilterParams smooth;
    smooth.radius = kSmRadius;
    FilterParams sharpen;
    sharpen.strength = kShStrength;
    sharpen.radius = kShRadius;
    sharpen.clipping = kShClipping;
    want = PatternRows(k.pixelType, f * kWidth, f * kHeight);
    want = Filter(want, smooth, FilterMode::Smoothing);
    want = Filter(want, sharpen, FilterMode::UnsharpMask);
    want = Resample(want, kWidth, kHeight);
  } else {
    FilterParams unsharp;
    unsharp.strength = kUnsharpStrength;
    unsharp.radius = kUnsharpRadius;
    unsharp.clipping = kUnsharpClipping;
    want = Filter(PatternRows(k.pixelType, kWidth, kHeight), unsharp, FilterMode::UnsharpMask);
  }
  const Image wanted = AsImage(want);
  // The filters change the pattern: an unprocessed scan cannot pass.
  {
    const Image plain = PatternImage(k.pixelType, kWidth, kHeight);
    ASSERT_NE(plain.samples, wanted.samples);
  }
  RequestUnsharpMask(!k.descreen);

  // Memory strips of four lines: the bands and the strip cache are used.
  Request(k.pixelType, kDpi, kRight, TWSX_MEMORY, k.descreen);
  ASSERT_EQ(MSG_XFERREADY, EnableWithoutUi());
  TW_IMAGEINFO info{};
  ASSERT_EQ(TWRC_SUCCESS, Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info));
  EXPECT_EQ(kWidth, info.ImageWidth);
  EXPECT_EQ(kHeight, info.ImageLength);
  EXPECT_EQ(kDpi, info.XResolution.Whole);
  Image strips;
  ASSERT_TRUE(MemoryImage(info, 4 * want.stride, &strips));
  ExpectSameImage(wanted, strips, "memory");
  EXPECT_EQ(0, EndTransfer());
  Disable();

  Request(k.pixelType, kDpi, kRight, TWSX_NATIVE, k.descreen);
  ASSERT_EQ(MSG_XFERREADY, EnableWithoutUi());
  Image native;
  ASSERT_TRUE(NativeImage(&native));
  ExpectSameImage(wanted, native, "native");
  EXPECT_EQ(0, EndTransfer());
  Disable();

  Request(k.pixelType, kDpi, kRight, TWSX_FILE, k.descreen);
  ASSERT_EQ(MSG_XFERREADY, EnableWithoutUi());
  const std::string file = BinFolder() + "\\postprocess_scan_test.bmp";
  DeleteFileA(file.c_str());
  ASSERT_EQ(TWRC_XFERDONE, FileTransfer(file));
  Image fromFile;
  ASSERT_TRUE(ReadBmpFile(file, &fromFile));
  ExpectSameImage(wanted, fromFile, "file");
  DeleteFileA(file.c_str());
  EXPECT_EQ(0, EndTransfer());
  Disable();

  EXPECT_TRUE(AnsweredBoxes().empty()) << AnsweredBoxes().front().text;
}

INSTANTIATE_TEST_SUITE_P(Kinds, PostProcessedScan, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PostCase>& i) { return i.param.name; });

// The settings' one row covers requests up to 100 dpi: 150 dpi has no scan
// resolution, and each transfer shows message 36 without scanning.
TEST_F(PostScanTest, ARequestAboveTheDescreeningRowsShowsMessage36) {
  const char kText[] = "Cannot support this resolution with De-Screening ON.";
  for (TW_UINT16 mechanism : {TWSX_MEMORY, TWSX_NATIVE, TWSX_FILE}) {
    SCOPED_TRACE(mechanism);
    AnsweredBoxes().clear();
    Request(TWPT_RGB, 150, 1.0, mechanism, true);
    ASSERT_EQ(MSG_XFERREADY, EnableWithoutUi());
    TW_UINT16 rc = TWRC_SUCCESS;
    if (mechanism == TWSX_MEMORY) {
      std::vector<uint8_t> buffer(0x10000);
      TW_IMAGEMEMXFER mx{};
      mx.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
      mx.Memory.Length = static_cast<TW_UINT32>(buffer.size());
      mx.Memory.TheMem = buffer.data();
      rc = Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &mx);
      EXPECT_EQ(0u, mx.Rows);
    } else if (mechanism == TWSX_NATIVE) {
      Image none;
      EXPECT_FALSE(NativeImage(&none, &rc));
    } else {
      const std::string file = BinFolder() + "\\postprocess_refused.bmp";
      rc = FileTransfer(file);
      EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(file.c_str()));
    }
    EXPECT_EQ(TWRC_FAILURE, rc);
    ASSERT_EQ(1u, AnsweredBoxes().size());
    EXPECT_EQ(0u, AnsweredBoxes()[0].text.find(kText)) << AnsweredBoxes()[0].text;
    EndTransfer();
    Disable();
  }
}

}  // namespace
}  // namespace test
}  // namespace qv
