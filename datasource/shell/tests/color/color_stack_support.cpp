#include "color_stack_support.h"

#include <cstdio>
#include <cstring>

#include "driver_folder.h"

namespace qv {
namespace test {

namespace {

// Little-endian: bytes 01 02 00 00 give 513. The cast keeps a top byte of 0x80 or more from
// shifting into an int's sign bit.
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// Length-prefixed bytes at *pos; false when the file ends inside them.
bool Take(const std::vector<uint8_t>& bytes, size_t* pos, std::vector<uint8_t>* out) {
  if (bytes.size() - *pos < 4) return false;
  const uint32_t n = U32(&bytes[*pos]);
  *pos += 4;
  // Comparing n with what is left, rather than adding it to *pos, cannot overflow on a huge
  // length. On failure here *pos already stands past the length field.
  if (bytes.size() - *pos < n) return false;
  out->assign(bytes.begin() + *pos, bytes.begin() + *pos + n);
  *pos += n;
  return true;
}

}  // namespace

std::string TempFile(const char* name) {
  char dir[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, dir);
  // GetTempPathA ends its result with a backslash, so the name follows directly.
  return std::string(dir) + name;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  // A file that cannot be opened reads as empty, so ReadExchangeLog then returns an empty log
  // without a test failure.
  if (!f) return bytes;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  std::fclose(f);
  return bytes;
}

std::vector<LoggedExchange> ReadExchangeLog(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  std::vector<LoggedExchange> log;
  size_t pos = 0;
  while (pos < bytes.size()) {
    LoggedExchange e;
    std::vector<uint8_t> name;
    // The blocks must be taken in this order. A two-byte command with one byte sent and no reply
    // fills 4+2+4+1+4 = 15 bytes.
    if (!Take(bytes, &pos, &name) || !Take(bytes, &pos, &e.sent) || !Take(bytes, &pos, &e.reply)) {
      ADD_FAILURE() << "exchange log ends inside a record at " << pos;
      break;
    }
    e.command.assign(name.begin(), name.end());
    log.push_back(e);
  }
  return log;
}

std::vector<std::vector<uint8_t>> ParametersOf(const std::vector<LoggedExchange>& log,
                                               const std::string& prefix, size_t size) {
  std::vector<std::vector<uint8_t>> out;
  // Shorter exchanges are skipped; with size 9, an exchange of 11 sent bytes yields its bytes 2 to
  // 10.
  for (const LoggedExchange& e : log)
    if (e.command.compare(0, prefix.size(), prefix) == 0 && e.sent.size() >= size)
      out.emplace_back(e.sent.end() - size, e.sent.end());
  return out;
}

std::string ProfileFolder() { return WindowsFolder() + "\\system\\color\\"; }

ProfileFile::ProfileFile(const char* name) {
  const std::string folder = ProfileFolder();
  // The folder's parent may be missing as well (a 64-bit prefix has none).
  createdParent_ = CreateDirectoryA((WindowsFolder() + "\\system").c_str(), nullptr) != FALSE;
  // CreateDirectoryA also fails when the folder exists, so the flags mark just the folders made
  // here, and the destructor leaves others alone.
  createdFolder_ = CreateDirectoryA(folder.c_str(), nullptr) != FALSE;
  path_ = folder + name;
  FILE* f = std::fopen(path_.c_str(), "wb");
  if (f) {
    std::fputs("test profile", f);
    std::fclose(f);
  }
}

// Innermost first, because RemoveDirectoryA removes only empty folders.
ProfileFile::~ProfileFile() {
  DeleteFileA(path_.c_str());
  if (createdFolder_) RemoveDirectoryA(ProfileFolder().c_str());
  if (createdParent_) RemoveDirectoryA((WindowsFolder() + "\\system").c_str());
}

void UiScanFixture::SetUp() {
  const std::string ui = DriverFile("QVUIDL.DLL");
  // CreateDirectoryA makes one level at a time; the results are ignored because the folders may
  // already exist.
  CreateDirectoryA((WindowsFolder() + "\\TWAIN_32").c_str(), nullptr);
  CreateDirectoryA(DriverFolder().c_str(), nullptr);
  ASSERT_TRUE(CopyFileA((BinFolder() + "\\QVUIDLT.DLL").c_str(), ui.c_str(), FALSE))
      << "cannot install " << ui << ": " << GetLastError();
  uiEnabled_ = false;
  ScanFixture::SetUp();
}

void UiScanFixture::TearDown() {
  // The base goes first because Windows does not delete a DLL that is still loaded.
  ScanFixture::TearDown();
  DeleteFileA(DriverFile("QVUIDL.DLL").c_str());
}

ScanRecord* UiScanFixture::UiRecord() {
  HMODULE ui = GetModuleHandleA("QVUIDL.DLL");
  if (!ui) return nullptr;
  typedef ScanRecord*(WINAPI * RecordFn)();
  RecordFn fn = reinterpret_cast<RecordFn>(
      reinterpret_cast<void*>(GetProcAddress(ui, "TestScanRecord")));
  return fn ? fn() : nullptr;
}

FARPROC UiScanFixture::SourceExport(const char* name) {
  HMODULE ds = GetModuleHandleA("QVSRCE.DS");
  return ds ? GetProcAddress(ds, name) : nullptr;
}

TW_UINT16 UiScanFixture::FinalScanFromUi(bool colorMatching, TW_UINT16 mechanism, int dpi,
                                         int width, int height) {
  // The dialog stays up between its scans.
  if (!uiEnabled_) {
    // Runs only on the first call of a test; later calls ignore the mechanism argument.
    if (!SetOne(ICAP_XFERMECH, TWTY_UINT16, mechanism)) {
      ADD_FAILURE() << "transfer mechanism " << mechanism << " not accepted";
      return MSG_NULL;
    }
    TW_USERINTERFACE ui{TRUE, FALSE, nullptr};
    const TW_UINT16 rc = Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
    if (rc != TWRC_SUCCESS) {
      ADD_FAILURE() << "enable with the user interface: " << rc << " condition " << Status();
      return MSG_NULL;
    }
    uiEnabled_ = true;
  }
  ScanRecord* r = UiRecord();
  if (!r) {
    ADD_FAILURE() << "the user interface was not activated";
    return MSG_NULL;
  }
  // What the dialog writes before it calls UIFinalScan: the request in the
  // record's units (hundredths of an inch) and the area in device pixels.
  r->pixelType = TWPT_RGB;
  r->bitsPerSample = 8;
  r->documentSource = 0;
  r->xResolution = r->yResolution = dpi;
  r->xScale = r->yScale = 100;
  r->units = 0;
  r->frameLeft = r->frameTop = 0;
  r->frameWidth = width;
  r->frameHeight = height;
  r->devicePixelX = r->devicePixelY = 0;
  // Multiplying first keeps the precision: 12 hundredths at 300 dpi give 36 pixels, while 12 / 100
  // would already be 0.
  r->devicePixelWidth = width * dpi / 100;
  r->devicePixelLines = height * dpi / 100;
  r->colorMatching = colorMatching ? 1 : 0;
  typedef int(WINAPI * FinalScanFn)();
  FinalScanFn finalScan =
      reinterpret_cast<FinalScanFn>(reinterpret_cast<void*>(SourceExport("UIFinalScan")));
  if (!finalScan) {
    ADD_FAILURE() << "no UIFinalScan";
    return MSG_NULL;
  }
  // UIFinalScan returns 1 whatever happens, so the outcome is read from the next source message.
  finalScan();
  return NextSourceMessage();
}

}  // namespace test
}  // namespace qv
