// Colour matching of scanned bands on Windows: through the outside library
// ICMRT20A.DLL (DoColorMatch2) on Windows 98, through the system's image
// colour management elsewhere; and the check of the scanner's profile with
// its message box.
#pragma once

#include <windows.h>

#include <string>

#include "icc_profile.h"
#include "scan_record.h"
#include "transfer_seams.h"

namespace qv {

// The outside library's entry: 0 on success, the band matched in place.
typedef int(WINAPI* DoColorMatch2Proc)(HDC dc, BITMAPINFOHEADER* header, void* pixels,
                                       LPCSTR profileName, DWORD reserved, DWORD flags);
enum : DWORD { kDoColorMatchFlags = 0x10003 };

// The system's matching of one 24-bit band (pixels in the DIB's blue,
// green, red order) from the profile at scannerProfilePath to the device
// context's colour space; non-zero on success (GetDIBits' result).
int GdiColorMatch(HDC screen, BITMAPINFOHEADER* header, void* pixels,
                  const char* scannerProfilePath);

// This system's class (GetVersionExA), as the port driver computes it.
int CurrentOsType();

// ICMRT20A.DLL and its DoColorMatch2, loaded from one full path only (never
// searched for by bare name); unloaded with the object.
class IcmLibrary {
 public:
  IcmLibrary() = default;
  ~IcmLibrary() { Free(); }
  IcmLibrary(const IcmLibrary&) = delete;
  IcmLibrary& operator=(const IcmLibrary&) = delete;
  // The library in the system folder.
  static std::string DefaultPath();
  bool Load(const std::string& fullPath);
  void Free();
  DoColorMatch2Proc entry() const { return entry_; }

 private:
  HMODULE module_ = nullptr;
  DoColorMatch2Proc entry_ = nullptr;
};

// What the data source binds for colour matching once per process: this
// system's class and, on Windows 98 only, ICMRT20A.DLL from the system
// folder. Freed with the object (at process detach).
class ColorMatchBinding {
 public:
  ColorMatchBinding();
  int osType() const { return osType_; }
  DoColorMatch2Proc entry() const { return library_.entry(); }

 private:
  int osType_;
  IcmLibrary library_;
};

// The transfers' colour matcher. Bands arrive as rows of red, green, blue,
// each row (3 x width + 3) / 4 x 4 bytes. On Windows 98 they go to the
// outside library in that order with the record's profile name; elsewhere
// they are put back into the DIB's blue, green, red order for the system
// (which reads a 24-bit DIB so) and returned as red, green, blue.
class Win32ColorMatcher : public ColorMatcher {
 public:
  typedef int (*SystemMatchProc)(HDC, BITMAPINFOHEADER*, void*, const char*);
  Win32ColorMatcher(int osType, DoColorMatch2Proc icmEntry, const ScanRecord& record,
                    std::string profileFolder, SystemMatchProc system = GdiColorMatch)
      : osType_(osType), icmEntry_(icmEntry), record_(record),
        profileFolder_(std::move(profileFolder)), system_(system) {}
  bool Match(uint8_t* rows, uint32_t rowBytes, uint32_t count) override;

 private:
  int osType_;
  DoColorMatch2Proc icmEntry_;
  const ScanRecord& record_;
  std::string profileFolder_;
  SystemMatchProc system_;
};

// The profile check's file system and message box (owned by owner, or by
// no window).
class Win32ProfileCheckHost : public ProfileCheckHost {
 public:
  explicit Win32ProfileCheckHost(HWND owner) : owner_(owner) {}
  bool FileExists(const std::string& path) override;
  void ShowError(const std::string& text) override;

 private:
  HWND owner_;
};

}  // namespace qv
