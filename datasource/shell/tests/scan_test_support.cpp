/*
 * Drives a TWAIN source through its session states and turns what it delivers into samples that
 * can be compared with the emulator's pattern. SetUp writes the emulator's configuration, then
 * opens the source manager and the source. A test goes through Configure, EnableWithoutUi, a
 * transfer, EndTransfer and Disable, and may repeat that round before TearDown closes the source.
 * Native and file images share one DIB decoder; memory strips are unpacked separately. Scenarios
 * that need a fresh process start this program again, and an environment variable tells the child
 * from its parent.
 */
#include "scan_test_support.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "emulator.h"

namespace qv {
namespace test {

namespace {

const char kProduct[] = "ORVEX Quiral Scan FB";

uint32_t U32(const uint8_t* p) {
  // The top byte is widened to unsigned first, since shifting a promoted int by 24 could reach its
  // sign bit.
  return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}

// Rounds to the nearest 1/65536 and splits the result: 1.25 becomes 81920, or 0x14000, so Whole is
// 1 and Frac is 0x4000. Frac counts upwards from Whole even below zero: -0.5 gives Whole -1 and
// Frac 0x8000.
TW_FIX32 Fix32(double v) {
  const long whole = std::lround(v * 65536.0);
  TW_FIX32 f;
  f.Whole = static_cast<TW_INT16>(whole >> 16);
  f.Frac = static_cast<TW_UINT16>(whole & 0xFFFF);
  return f;
}

// Samples of a packed DIB (header, colour table, rows bottom-up): black
// and white as the palette index, grey as the index, colour from
// blue-green-red.
bool DibSamples(const uint8_t* dib, size_t size, Image* out) {
  if (size < 40) return false;
  const uint32_t header = U32(dib);
  const int32_t width = static_cast<int32_t>(U32(dib + 4));
  const int32_t height = static_cast<int32_t>(U32(dib + 8));
  const int bits = dib[14] | dib[15] << 8;
  uint32_t colours = U32(dib + 32);
  // A colour count of 0 stands for the full table, 2 entries at 1 bit and 256 at 8 bits.
  if (colours == 0 && bits <= 8) colours = 1u << bits;
  // A negative height would mean a top-down DIB, which is refused here because the row loop
  // assumes bottom-up order.
  if (width <= 0 || height <= 0 || (bits != 1 && bits != 8 && bits != 24)) return false;
  // Rows are padded to whole 32-bit words: 125 colour pixels take 375 bytes, and the stride is
  // 376.
  const size_t stride = ((size_t(width) * bits + 31) / 32) * 4;
  const size_t pixels = header + colours * 4;
  if (pixels + stride * height > size) return false;
  out->width = width;
  out->height = height;
  out->channels = bits == 24 ? 3 : 1;
  out->samples.assign(size_t(width) * height * out->channels, 0);
  for (int y = 0; y < height; ++y) {
    // Output row 0 comes from the last stored row, so with 25 rows y = 0 reads row 24.
    const uint8_t* row = dib + pixels + size_t(height - 1 - y) * stride;
    uint8_t* o = &out->samples[size_t(y) * width * out->channels];
    for (int x = 0; x < width; ++x) {
      if (bits == 1) {
        // The leftmost pixel is the highest bit: x = 9 is bit 6 of byte 1.
        o[x] = (row[x / 8] >> (7 - x % 8)) & 1;
      } else if (bits == 8) {
        o[x] = row[x];
      } else {
        o[3 * x] = row[3 * x + 2];
        o[3 * x + 1] = row[3 * x + 1];
        o[3 * x + 2] = row[3 * x];
      }
    }
  }
  return true;
}

}  // namespace

// The samples are appended by row, pixel and channel, the same layout the readers fill. pixelType
// must be TWPT_BW, TWPT_GRAY or TWPT_RGB, since only for these does the channel count match the
// samples appended.
Image PatternImage(TW_UINT16 pixelType, int width, int height) {
  Image img;
  img.width = width;
  img.height = height;
  img.channels = pixelType == TWPT_RGB ? 3 : 1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (pixelType == TWPT_BW) {
        img.samples.push_back(static_cast<uint8_t>(emu::PatternBit(x, y)));
      } else if (pixelType == TWPT_GRAY) {
        img.samples.push_back(emu::PatternSample(x, y, 3));
      } else {
        for (int c = 0; c < 3; ++c) img.samples.push_back(emu::PatternSample(x, y, c));
      }
    }
  }
  return img;
}

// The dimensions are compared first because the sample loop indexes both images by the wanted
// size. A failed ASSERT leaves only this function; the calling test runs on.
void ExpectSameImage(const Image& want, const Image& got, const char* what) {
  ASSERT_EQ(want.width, got.width) << what;
  ASSERT_EQ(want.height, got.height) << what;
  ASSERT_EQ(want.channels, got.channels) << what;
  for (size_t i = 0; i < want.samples.size(); ++i) {
    // Turns the sample index back into a position for the message: in a colour image 125 wide,
    // sample 376 is pixel 125, so x 0, y 1, channel 1.
    const size_t pixel = i / want.channels;
    // The unary plus promotes the bytes to int, so that a failure prints numbers and not
    // characters.
    ASSERT_EQ(+want.samples[i], +got.samples[i])
        << what << ": x " << pixel % want.width << " y " << pixel / want.width << " channel "
        << i % want.channels;
  }
}

bool ReadBmpFile(const std::string& path, Image* out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<uint8_t> bytes;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  std::fclose(f);
  // 54 bytes are the 14 of the file header and the 40 of the smallest DIB header accepted, so the
  // fixed offsets read below lie inside the data.
  if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return false;
  // The size in the file header must be the real one, so a file cut short or with extra bytes at
  // its end is refused.
  if (U32(&bytes[2]) != bytes.size()) return false;
  // The pixels begin where the file header says, behind the DIB's header
  // and colour table.
  const uint32_t offset = U32(&bytes[10]);
  const uint32_t header = U32(&bytes[14]);
  const int bits = bytes[28];
  uint32_t colours = U32(&bytes[46]);
  if (colours == 0 && bits <= 8) colours = 1u << bits;
  // No gap is allowed before the pixels: an 8-bit file with a 40-byte header and a full table must
  // give 14 + 40 + 1024 = 1078. DibSamples relies on this, as it works out the pixel position from
  // the header and table alone.
  if (offset != 14 + header + colours * 4) return false;
  return DibSamples(bytes.data() + 14, bytes.size() - 14, out);
}

// A log that cannot be opened gives an empty list, just like one without commands. The counts are
// appended to unread, so it must start empty for its indexes to match those of the commands.
std::vector<std::string> LoggedCommands(const std::string& logPath, std::vector<unsigned>* unread) {
  std::vector<std::string> commands;
  FILE* f = std::fopen(logPath.c_str(), "rb");
  if (!f) return commands;
  char line[256];
  while (std::fgets(line, sizeof line, f)) {
    std::string s(line);
    // "<command> <sent> <reply> <unread>": the command may hold a blank
    // itself.
    size_t blank = s.find_last_of(' ');
    // Taken before the loop below cuts this last field off; strtoul stops at the line's newline.
    if (unread) unread->push_back(std::strtoul(s.c_str() + blank + 1, nullptr, 10));
    // Cuts three fields from the right, so "FS G 4 14 0" leaves "FS G" with its inner blank.
    for (int i = 0; i < 3; ++i) {
      blank = s.find_last_of(' ');
      s = blank == std::string::npos ? s : s.substr(0, blank);
    }
    commands.push_back(s);
  }
  std::fclose(f);
  return commands;
}

namespace {
const char kScenarioVariable[] = "QV_SESSION_SCENARIO";
}

// With no buffer the call returns the size needed, terminator included, so any non-empty value
// counts as set and 0 means the variable is absent.
bool InScenarioProcess() { return GetEnvironmentVariableA(kScenarioVariable, nullptr, 0) > 0; }

DWORD RunSelf(const std::string& filter, const char* variable, const std::string& value,
              DWORD timeoutMs) {
  char exe[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string command = std::string("\"") + exe + "\" --gtest_filter=" + filter;
  // The child gets a copy of this process's environment, so the variable is set just before the
  // start and removed just after. Left in place, it would make this process take itself for the
  // scenario child. A value it had before is not restored.
  SetEnvironmentVariableA(variable, value.c_str());
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessA(exe, &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  SetEnvironmentVariableA(variable, nullptr);
  if (!started) return 98;
  // Stays 99 when the wait does not see the child end; the child is then terminated.
  DWORD code = 99;
  if (WaitForSingleObject(process.hProcess, timeoutMs) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 99);
  } else {
    GetExitCodeProcess(process.hProcess, &code);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

// The child runs the same test body, finds the variable set and gets false here, which lets it go
// on into the scenario and keeps it from starting another child. A caller must return at once on
// true.
bool RunInOwnProcess() {
  if (InScenarioProcess()) return false;
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // For a parameterised test both names carry their instance parts, so the filter picks just the
  // one case.
  const std::string filter = std::string(info->test_suite_name()) + "." + info->name();
  const DWORD code = RunSelf(filter, kScenarioVariable, "1", 240000);
  EXPECT_NE(98u, code) << "cannot start " << filter;
  EXPECT_NE(99u, code) << "the scenario did not end";
  EXPECT_EQ(0u, code) << "scenario " << info->name() << " failed (its output is above)";
  return true;
}

void UseEmulatorConfig(const std::string& lines) {
  const std::string path = BinFolder() + "\\scan_test_emulator.conf";
  // Opening for writing empties the file, so lines from an earlier test do not carry over.
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, f);
  std::fputs(lines.c_str(), f);
  std::fclose(f);
  SetEnvironmentVariableA("QV_EMULATOR_CONFIG", path.c_str());
}

// emulatorConfig is read here, so a derived fixture sets it in its constructor or before calling
// this. The configuration has to be in place before the source is opened.
void ScanFixture::SetUp() {
  UseEmulatorConfig(emulatorConfig);
  ASSERT_TRUE(InstallDriverFolder(DeviceModule::kReal));
  ASSERT_TRUE(dsm.ok()) << "TWAIN_32.DLL is not the stand-in: " << dsm.path();
  HWND none = nullptr;
  ASSERT_EQ(TWRC_SUCCESS, dsm(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &none));
  ASSERT_EQ(TWRC_SUCCESS, OpenSource());
}

void ScanFixture::TearDown() {
  // A non-zero Id marks an open source. The disable's result is ignored, because a test that ran
  // to its end has already disabled the source; one stopped by a failed ASSERT may not have.
  if (source.Id) {
    TW_USERINTERFACE ui{FALSE, FALSE, nullptr};
    Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
    CloseSource();
  }
  HWND none = nullptr;
  dsm(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &none);
}

// The identity is cleared so that the source is chosen by product name and not by an old Id. A
// test that expects the open to fail sets Id to 0 itself, so that TearDown leaves the source
// alone.
TW_UINT16 ScanFixture::OpenSource() {
  source = TW_IDENTITY{};
  std::strcpy(source.ProductName, kProduct);
  return dsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source);
}

TW_UINT16 ScanFixture::CloseSource() {
  TW_UINT16 rc = dsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source);
  // Id is kept when the close fails, so TearDown tries again.
  if (rc == TWRC_SUCCESS) source.Id = 0;
  return rc;
}

// The container belongs to the caller: it is unlocked before the source sees it and freed here
// whatever the result.
bool ScanFixture::SetOne(TW_UINT16 cap, TW_UINT16 itemType, TW_UINT32 item) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(TW_ONEVALUE));
  TW_ONEVALUE* one = static_cast<TW_ONEVALUE*>(GlobalLock(h));
  one->ItemType = itemType;
  one->Item = item;
  GlobalUnlock(h);
  TW_CAPABILITY c{cap, TWON_ONEVALUE, h};
  const TW_UINT16 rc = Call(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &c);
  GlobalFree(h);
  return rc == TWRC_SUCCESS;
}

// Needs an open source that is not enabled. The frame is always 0.25 inches high, 25 rows at 100
// dpi and 75 at 300, so a test wanting another height sets the layout again afterwards.
void ScanFixture::Configure(TW_UINT16 pixelType, int dpi, double rightInches,
                            TW_UINT16 mechanism, bool indicators) {
  ASSERT_TRUE(SetOne(ICAP_XFERMECH, TWTY_UINT16, mechanism));
  ASSERT_TRUE(SetOne(ICAP_PIXELTYPE, TWTY_UINT16, pixelType));
  // Whole is the low half of a TW_FIX32 in memory, so 300 is passed as 0x0000012C.
  const TW_UINT32 res = static_cast<TW_UINT16>(dpi);  // fix32 with no fraction
  ASSERT_TRUE(SetOne(ICAP_XRESOLUTION, TWTY_FIX32, res));
  ASSERT_TRUE(SetOne(ICAP_YRESOLUTION, TWTY_FIX32, res));
  TW_IMAGELAYOUT layout{};
  layout.Frame.Left = Fix32(0);
  layout.Frame.Top = Fix32(0);
  layout.Frame.Right = Fix32(rightInches);
  layout.Frame.Bottom = Fix32(0.25);
  ASSERT_EQ(TWRC_SUCCESS, Call(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout));
  ASSERT_TRUE(SetOne(0x8008, TWTY_UINT16, 1));  // neutral tone tables: samples as scanned
  ASSERT_TRUE(SetOne(CAP_INDICATORS, TWTY_BOOL, indicators ? 1 : 0));
}

// Does not wait: an empty queue gives MSG_NULL. Messages are removed and never dispatched, so a
// test posts its own messages only after this has run. Those behind the first source message stay
// queued.
TW_UINT16 ScanFixture::NextSourceMessage() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TW_EVENT event{&msg, MSG_NULL};
    if (Call(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event) == TWRC_DSEVENT &&
        event.TWMessage != MSG_NULL) {
      return event.TWMessage;
    }
  }
  return MSG_NULL;
}

TW_UINT16 ScanFixture::EnableWithoutUi() {
  TW_USERINTERFACE ui{FALSE, FALSE, nullptr};
  const TW_UINT16 rc = Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
  EXPECT_EQ(TWRC_SUCCESS, rc) << "condition " << Status();
  if (rc != TWRC_SUCCESS) return MSG_NULL;
  return NextSourceMessage();
}

int ScanFixture::EndTransfer() {
  TW_PENDINGXFERS pending{};
  EXPECT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending));
  // The count is unsigned in the structure; the cast turns 0xFFFF, TWAIN's unknown number of
  // images, into -1.
  return static_cast<int16_t>(pending.Count);
}

void ScanFixture::Disable() {
  TW_USERINTERFACE ui{FALSE, FALSE, nullptr};
  EXPECT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui));
}

// Call it once the transfer is ready, with the info of that image. Rows that no strip covers keep
// the sample value 0, and ending the transfer is left to the caller.
bool ScanFixture::MemoryImage(const TW_IMAGEINFO& info, uint32_t bufferBytes, Image* out) {
  const int bits = info.BitsPerPixel;
  out->width = info.ImageWidth;
  out->height = info.ImageLength;
  out->channels = bits == 24 ? 3 : 1;
  out->samples.assign(size_t(out->width) * out->height * out->channels, 0);
  std::vector<uint8_t> buffer(bufferBytes);
  for (;;) {
    TW_IMAGEMEMXFER mx{};
    // The same buffer is lent for each strip, so its rows must be copied out before the next call.
    mx.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
    mx.Memory.Length = bufferBytes;
    mx.Memory.TheMem = buffer.data();
    const TW_UINT16 rc = Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &mx);
    if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) {
      ADD_FAILURE() << "memory transfer: " << rc << " condition " << Status();
      return false;
    }
    // Strips are placed by their offsets, wherever they come.
    if (mx.XOffset != 0 || mx.Columns != static_cast<TW_UINT32>(out->width) ||
        mx.YOffset + mx.Rows > static_cast<TW_UINT32>(out->height) ||
        mx.BytesPerRow * mx.Rows > bufferBytes) {
      ADD_FAILURE() << "strip outside the image: y " << mx.YOffset << " rows " << mx.Rows;
      return false;
    }
    for (TW_UINT32 r = 0; r < mx.Rows; ++r) {
      // Rows are stepped by BytesPerRow, which may include padding, while only the image's own
      // samples are copied.
      const uint8_t* row = buffer.data() + size_t(r) * mx.BytesPerRow;
      uint8_t* o = &out->samples[size_t(mx.YOffset + r) * out->width * out->channels];
      for (int x = 0; x < out->width * out->channels; ++x) {
        o[x] = bits == 1 ? (row[x / 8] >> (7 - x % 8)) & 1 : row[x];
      }
    }
    // The strip that comes with TWRC_XFERDONE holds rows too, so the loop ends only after copying
    // them.
    if (rc == TWRC_XFERDONE) return true;
  }
}

bool ScanFixture::NativeImage(Image* out, TW_UINT16* rcOut) {
  // Starts as a non-null dummy, so the check after a failure shows that the source itself cleared
  // the handle.
  TW_HANDLE h = reinterpret_cast<TW_HANDLE>(1);
  const TW_UINT16 rc = Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &h);
  if (rcOut) *rcOut = rc;
  if (rc != TWRC_XFERDONE) {
    EXPECT_EQ(nullptr, h) << "a failed native transfer hands over no image";
    return false;
  }
  const uint8_t* dib = static_cast<const uint8_t*>(GlobalLock(h));
  // The block may be larger than the DIB because GlobalAlloc can round up, which is why DibSamples
  // asks only that the pixels fit.
  const bool ok = dib && DibSamples(dib, GlobalSize(h), out);
  GlobalUnlock(h);
  GlobalFree(h);
  return ok;
}

TW_UINT16 ScanFixture::FileTransfer(const std::string& path) {
  TW_SETUPFILEXFER setup{};
  // The structure is zeroed and its last byte is never written, so the name stays terminated; a
  // longer path is cut.
  std::strncpy(setup.FileName, path.c_str(), sizeof setup.FileName - 1);
  setup.Format = TWFF_BMP;
  EXPECT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup));
  return Call(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr);
}

namespace {
// One set of globals serves the hook, so only one RefuseAdvancedDialog may live at a time.
HHOOK g_refuseHook = nullptr;
const char* g_refuseCaption = nullptr;
bool g_refused = false;
LRESULT CALLBACK RefuseCreation(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND && !g_refused) {
    const CBT_CREATEWNDA* c = reinterpret_cast<const CBT_CREATEWNDA*>(lParam);
    if (c->lpcs->lpszName && std::strcmp(c->lpcs->lpszName, g_refuseCaption) == 0 &&
        (c->lpcs->style & WS_MINIMIZEBOX)) {
      g_refused = true;
      // A non-zero answer to HCBT_CREATEWND makes the window's creation fail. With g_refused set,
      // later windows of the same caption pass.
      return 1;
    }
  }
  return CallNextHookEx(g_refuseHook, code, wParam, lParam);
}
}  // namespace

RefuseAdvancedDialog::RefuseAdvancedDialog(const char* caption) {
  // Only the pointer is kept, so the caption must outlive the object. It is set before the hook
  // that reads it is installed.
  g_refuseCaption = caption;
  g_refused = false;
  g_refuseHook = SetWindowsHookExA(WH_CBT, RefuseCreation, nullptr, GetCurrentThreadId());
}

RefuseAdvancedDialog::~RefuseAdvancedDialog() {
  if (g_refuseHook) UnhookWindowsHookEx(g_refuseHook);
  g_refuseHook = nullptr;
}

bool RefuseAdvancedDialog::refused() const { return g_refused; }

}  // namespace test
}  // namespace qv
