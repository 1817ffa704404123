#include "win32_color_match.h"

#include <cstring>

#include "dd_interface.h"
#include "swap_red_blue.h"

namespace qv {
namespace {

// The band's header: width from the row length (rows are padded to four
// bytes, so rowBytes / 3 pixels fill exactly rowBytes; a pixel more than the
// image holds only ever covers padding), bottom-up, uncompressed 24 bits.
bool BandHeader(uint32_t rowBytes, uint32_t count, BITMAPINFOHEADER* h) {
  if (rowBytes == 0 || rowBytes % 4 != 0 || count == 0 ||
      static_cast<uint64_t>(rowBytes) * count > 0x7FFFFFFFu)
    return false;
  std::memset(h, 0, sizeof *h);
  h->biSize = sizeof *h;
  h->biWidth = static_cast<LONG>(rowBytes / 3);
  h->biHeight = static_cast<LONG>(count);
  h->biPlanes = 1;
  h->biBitCount = 24;
  h->biCompression = BI_RGB;
  h->biSizeImage = rowBytes * count;
  return true;
}

// The file of the device context's colour space: its LOGCOLORSPACE, or the
// device context's ICM profile when the colour space cannot be read.
bool ScreenProfile(HDC screen, char path[MAX_PATH]) {
  LOGCOLORSPACEA lcs;
  std::memset(&lcs, 0, sizeof lcs);
  HCOLORSPACE cs = GetColorSpace(screen);
  if (cs && GetLogColorSpaceA(cs, &lcs, sizeof lcs) && lcs.lcsFilename[0]) {
    std::memcpy(path, lcs.lcsFilename, MAX_PATH);
    path[MAX_PATH - 1] = 0;
    return true;
  }
  DWORD size = MAX_PATH;
  return GetICMProfileA(screen, &size, path) && path[0];
}

}  // namespace

int GdiColorMatch(HDC screen, BITMAPINFOHEADER* header, void* pixels,
                  const char* scannerProfilePath) {
  if (!screen || !header || !pixels || !scannerProfilePath || header->biBitCount != 24 ||
      header->biWidth <= 0 || header->biHeight == 0)
    return 0;
  const int width = header->biWidth;
  const int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;

  // The scanner's colour space, calibrated RGB from its profile.
  LOGCOLORSPACEA scanner;
  std::memset(&scanner, 0, sizeof scanner);
  static_assert(sizeof scanner == 328, "LOGCOLORSPACEA");
  scanner.lcsSignature = 0x50534F43;  // LCS_SIGNATURE, 'PSOC'
  scanner.lcsVersion = 0x400;
  scanner.lcsSize = sizeof scanner;
  scanner.lcsCSType = LCS_CALIBRATED_RGB;
  scanner.lcsIntent = LCS_GM_BUSINESS;
  if (std::strlen(scannerProfilePath) >= sizeof scanner.lcsFilename) return 0;
  std::strcpy(scanner.lcsFilename, scannerProfilePath);
  char screenProfile[MAX_PATH] = {0};
  if (!ScreenProfile(screen, screenProfile)) return 0;

  int result = 0;
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bitmap = mem ? CreateCompatibleBitmap(screen, width, height) : nullptr;
  HCOLORSPACE space = bitmap ? CreateColorSpaceA(&scanner) : nullptr;
  if (space) {
    HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
    HCOLORSPACE oldSpace = SetColorSpace(mem, space);
    SetICMProfileA(mem, screenProfile);
    SetICMMode(mem, ICM_ON);
    // The system converts from the scanner's space to the screen's here.
    const BITMAPINFO* info = reinterpret_cast<const BITMAPINFO*>(header);
    const bool drawn = StretchDIBits(mem, 0, 0, width, height, 0, 0, width, height, pixels, info,
                                     DIB_RGB_COLORS, SRCCOPY) != 0 &&
                       GdiFlush();
    SetICMMode(mem, ICM_OFF);
    if (oldSpace) SetColorSpace(mem, oldSpace);
    SelectObject(mem, oldBitmap);
    if (drawn)
      result = GetDIBits(mem, bitmap, 0, static_cast<UINT>(height), pixels,
                         reinterpret_cast<BITMAPINFO*>(header), DIB_RGB_COLORS);
  }
  if (space) DeleteColorSpace(space);
  if (bitmap) DeleteObject(bitmap);
  if (mem) DeleteDC(mem);
  return result;
}

int CurrentOsType() {
  OSVERSIONINFOA v;
  std::memset(&v, 0, sizeof v);
  v.dwOSVersionInfoSize = sizeof v;
  const bool known = GetVersionExA(&v) != 0;
  return OsTypeFromVersion(known, v.dwPlatformId, v.dwMajorVersion, v.dwMinorVersion);
}

std::string IcmLibrary::DefaultPath() {
  char buf[MAX_PATH] = {0};
  const UINT n = GetSystemDirectoryA(buf, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return std::string();
  std::string s(buf, n);
  if (s.back() != '\\') s += '\\';
  return s + "ICMRT20A.DLL";
}

bool IcmLibrary::Load(const std::string& fullPath) {
  Free();
  // Only a full path: a bare name would let any folder on the search path
  // (the application's, the current one) supply the library.
  const bool full = fullPath.size() > 2 &&
                    ((fullPath[1] == ':' && (fullPath[2] == '\\' || fullPath[2] == '/')) ||
                     (fullPath[0] == '\\' && fullPath[1] == '\\'));
  if (!full) return false;
  module_ = LoadLibraryExA(fullPath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module_) return false;
  entry_ = reinterpret_cast<DoColorMatch2Proc>(
      reinterpret_cast<void*>(GetProcAddress(module_, "DoColorMatch2")));
  if (!entry_) Free();
  return entry_ != nullptr;
}

void IcmLibrary::Free() {
  if (module_) FreeLibrary(module_);
  module_ = nullptr;
  entry_ = nullptr;
}

ColorMatchBinding::ColorMatchBinding() : osType_(CurrentOsType()) {
  if (osType_ == kOsWin98) library_.Load(IcmLibrary::DefaultPath());
}

bool Win32ColorMatcher::Match(uint8_t* rows, uint32_t rowBytes, uint32_t count) {
  BITMAPINFOHEADER h;
  if (!rows || !BandHeader(rowBytes, count, &h)) return false;
  if (osType_ == kOsWin98 && !icmEntry_) return false;
  char profile[sizeof record_.iccProfileName + 1] = {0};
  std::memcpy(profile, record_.iccProfileName, sizeof record_.iccProfileName);
  HDC screen = GetDC(nullptr);
  if (!screen) return false;
  bool ok;
  if (osType_ == kOsWin98) {
    ok = icmEntry_(screen, &h, rows, profile, 0, kDoColorMatchFlags) == 0;
  } else {
    const std::string path = profileFolder_ + profile;
    SwapRedBlue(rows, static_cast<int32_t>(rowBytes), static_cast<int32_t>(count));
    ok = system_(screen, &h, rows, path.c_str()) != 0;
    SwapRedBlue(rows, static_cast<int32_t>(rowBytes), static_cast<int32_t>(count));
  }
  ReleaseDC(nullptr, screen);
  return ok;
}

bool Win32ProfileCheckHost::FileExists(const std::string& path) {
  const DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

void Win32ProfileCheckHost::ShowError(const std::string& text) {
  // The caption is the product name, string 5 of the module this code is in.
  // (VirtualQuery finds it on every system the source runs on.)
  MEMORY_BASIC_INFORMATION m;
  HMODULE self = nullptr;
  if (VirtualQuery(reinterpret_cast<const void*>(&CurrentOsType), &m, sizeof m))
    self = static_cast<HMODULE>(m.AllocationBase);
  char caption[128] = {0};
  if (!self || LoadStringA(self, 5, caption, sizeof caption) <= 0)
    std::strcpy(caption, "ORVEX Quiral Scan FB");
  MessageBoxA(owner_, text.c_str(), caption, MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

}  // namespace qv
