// The screen calibration dialog (template 108) and the Win32 side of its
// seams: the calibration folder's files and GammaIndex in the registry.
#include <windows.h>

#include <vector>

#include "applet_shell.h"
#include "resource.h"
#include "screen_calibration.h"
#include "win32_library.h"

namespace qv::cpl {
namespace {

const char kScreenCalKey[] = "SOFTWARE\\ORVEX\\SCREENCAL";
const char kGammaIndexValue[] = "GammaIndex";
const char kCaption[] = "Screen Calibration";

// Owns the handle. Close marks it invalid, so the destructor closes only a file that was abandoned
// before Close and never closes a handle twice.
class Win32OutputFile final : public OutputFile {
 public:
  explicit Win32OutputFile(HANDLE file) : file_(file) {}
  ~Win32OutputFile() override {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  }
  // Returns the bytes really written, 0 on failure, so a caller sees a full disk as a count below
  // size.
  size_t Write(const void* data, size_t size) override {
    DWORD written = 0;
    if (!WriteFile(file_, data, DWORD(size), &written, nullptr)) return 0;
    return written;
  }
  bool Close() override {
    // Flushing first lets a late write error show in the result, before the file is relied on. The
    // handle is closed even when the flush fails, which is why the two results are combined only
    // at the end.
    const bool ok = FlushFileBuffers(file_) != 0;
    const bool closed = CloseHandle(file_) != 0;
    file_ = INVALID_HANDLE_VALUE;
    return ok && closed;
  }

 private:
  HANDLE file_;
};

// Full paths throughout; the process's current folder is never changed.
class Win32CalibrationFolder final : public CalibrationFolder {
 public:
  bool EnsureFolder(const std::string& path) override {
    // Creates just the last folder of the path. Failure is also the normal result when the folder
    // already exists, so the attributes decide; a plain file of that name still counts as failure.
    if (CreateDirectoryA(path.c_str(), nullptr)) return true;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  }
  std::unique_ptr<OutputFile> Create(const std::string& path) override {
    // No sharing while the file is written, and a leftover of the same name is emptied first.
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return nullptr;
    return std::unique_ptr<OutputFile>(new Win32OutputFile(f));
  }
  // MoveFileExA is looked up when it is wanted: Windows 95 and 98 export it
  // as a stub that fails with ERROR_CALL_NOT_IMPLEMENTED.
  ReplaceResult Replace(const std::string& from, const std::string& to) override {
    typedef BOOL(WINAPI * MoveFileExProc)(LPCSTR, LPCSTR, DWORD);
    auto moveFileEx =
        win32::BindProc<MoveFileExProc>(GetModuleHandleA("KERNEL32.DLL"), "MoveFileExA");
    if (moveFileEx == nullptr) return kNoReplace;
    // Write-through makes the call return only once the move has reached the disk.
    if (moveFileEx(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return kReplaced;
    // The error is read straight after the failed call, before another call can change it.
    // kNoReplace means that the system lacks the function, so a caller can turn to Move and
    // Remove; kNotReplaced means that it exists but this replacement failed.
    return GetLastError() == ERROR_CALL_NOT_IMPLEMENTED ? kNoReplace : kNotReplaced;
  }
  bool Move(const std::string& from, const std::string& to) override {
    // MoveFileA fails if the target exists, so an old file has to be removed beforehand.
    return MoveFileA(from.c_str(), to.c_str()) != 0;
  }
  void Remove(const std::string& path) override { DeleteFileA(path.c_str()); }
};

class RegistryGammaIndex final : public GammaIndexStore {
 public:
  bool Read(uint32_t* value) override {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kScreenCalKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
      return false;
    DWORD type = 0, data = 0, size = sizeof data;
    const LONG r = RegQueryValueExA(key, kGammaIndexValue, nullptr, &type,
                                    reinterpret_cast<BYTE*>(&data), &size);
    RegCloseKey(key);
    // Only a 4-byte REG_DWORD is accepted. In every failing case the caller's value is left
    // untouched, so a default put there beforehand survives.
    if (r != ERROR_SUCCESS || type != REG_DWORD || size != sizeof data) return false;
    *value = data;
    return true;
  }
  // Creates the key on first use. Failure is not reported to the caller.
  void Write(uint32_t value) override {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kScreenCalKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
      return;
    DWORD data = value;
    RegSetValueExA(key, kGammaIndexValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                   sizeof data);
    RegCloseKey(key);
  }
};

// Built on the stack for each message and holding nothing but the window handle; what must last
// between messages lives in g_calibration.
class DialogView final : public CalibrationView {
 public:
  explicit DialogView(HWND dialog) : dialog_(dialog) {}
  void SetSliderRange(int low, int high) override {
    SetScrollRange(GetDlgItem(dialog_, IDC_SLIDER), SB_CTL, low, high, TRUE);
  }
  void SetSliderPosition(int position) override {
    SetScrollPos(GetDlgItem(dialog_, IDC_SLIDER), SB_CTL, position, TRUE);
  }
  void SetGammaText(const std::string& text) override {
    SetDlgItemTextA(dialog_, IDC_GAMMA, text.c_str());
  }
  // The background is not erased, because DrawBands may be told to leave out the checkerboard,
  // whose pixels must then still be on the screen.
  void InvalidateBands() override { InvalidateRect(GetDlgItem(dialog_, IDC_BANDS), nullptr, FALSE); }
  void ReportNotSaved() override {
    MessageBoxA(dialog_, LoadText(kStrCalibrationNotSaved).c_str(), kCaption,
                MB_OK | MB_ICONEXCLAMATION);
  }
  void End() override { EndDialog(dialog_, 0); }

 private:
  HWND dialog_;
};

// The position and drawn flag live as long as the applet is loaded.
CalibrationDialog g_calibration;

// Paints the grey bands at the level for the slider position each time, but the checkerboard bands
// only on request, as they do not depend on the position.
void DrawBands(const DRAWITEMSTRUCT& item, int position, bool checkerboard) {
  const RECT& r = item.rcItem;
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  const int bands = BandCount(height);
  const uint8_t level = GreyLevel(position);
  // Rectangle outlines with the pen and fills with the brush, so both need the same grey or each
  // band would show a border.
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(level, level, level));
  HBRUSH brush = CreateSolidBrush(RGB(level, level, level));
  HGDIOBJ oldPen = SelectObject(item.hDC, pen);
  HGDIOBJ oldBrush = SelectObject(item.hDC, brush);
  const int oldRop = SetROP2(item.hDC, R2_COPYPEN);
  for (int b = 0; b < bands; ++b) {
    const int top = r.top + GreyBandTop(b);
    Rectangle(item.hDC, r.left, top, r.right, top + kBandHeight);
  }
  SetROP2(item.hDC, oldRop);
  // A GDI object must not be deleted while it is selected, so the old pen and brush go back in
  // before the deletes.
  SelectObject(item.hDC, oldBrush);
  SelectObject(item.hDC, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
  if (!checkerboard || width <= 0) return;

  // Each band's pixels are set one by one in a bottom-up 32-bit DIB and put
  // on the screen in one transfer.
  std::vector<uint32_t> pixels(size_t(width) * kBandHeight);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = kBandHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  for (int b = 0; b < bands; ++b) {
    // This top is relative to the control, so the pattern does not shift with the item rectangle;
    // r.top is added only when the band is transferred.
    const int top = CheckerBandTop(b);
    // Row 0 is the top line on screen but the last in a bottom-up bitmap, so it is stored at line
    // kBandHeight - 1. At 32 bits per pixel the lines need no padding, and the index is simply
    // line * width + column.
    for (int row = 0; row < kBandHeight; ++row)
      for (int column = 0; column < width; ++column)
        pixels[size_t(kBandHeight - 1 - row) * width + column] =
            CheckerWhite(column, top + row) ? 0x00FFFFFFu : 0u;
    SetDIBitsToDevice(item.hDC, r.left, r.top + top, DWORD(width), kBandHeight, 0, 0, 0,
                      kBandHeight, pixels.data(), &info, DIB_RGB_COLORS);
  }
}

INT_PTR CALLBACK CalibrationProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogView view(dialog);
  switch (message) {
    case WM_INITDIALOG: {
      RegistryGammaIndex store;
      g_calibration.Init(view, store);
      return TRUE;
    }
    case WM_HSCROLL:
      // The low word is the scroll code; the high word is the thumb position, which Windows fills
      // in only for the thumb codes.
      g_calibration.Scroll(view, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_DRAWITEM: {
      const DRAWITEMSTRUCT* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item == nullptr || item->CtlID != IDC_BANDS) return FALSE;
      // Changes of focus or selection alone draw nothing. This BeginPaint is the
      // CalibrationDialog's own, not the Win32 call: its result decides whether the checkerboard
      // is drawn, so it is asked only when drawing really follows.
      if (item->itemAction & ODA_DRAWENTIRE)
        DrawBands(*item, g_calibration.position(), g_calibration.BeginPaint());
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        RegistryGammaIndex store;
        // Handed to Ok as the step that writes the calibration for the chosen gamma. Without the
        // Windows folder's path nothing is attempted, as the paths built on it would no longer be
        // full ones.
        g_calibration.Ok(view, store, [](double gamma) {
          Win32CalibrationFolder files;
          const std::string windows = win32::WindowsFolder();
          if (windows.empty()) return kCalNotCreated;
          return WriteScreenCalibration(files, windows, gamma, LoadText(kStrScreen));
        });
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        g_calibration.Cancel(view);
        return TRUE;
      }
      return FALSE;
    case WM_CLOSE: g_calibration.Cancel(view); return TRUE;
    default: return FALSE;
  }
}

}  // namespace

int RunScreenCalibration(HWND parent) {
  // Modal, so the call returns after the dialog has ended. The result is 1 whether the user chose
  // OK or Cancel.
  DialogBoxParamA(Module(), MAKEINTRESOURCEA(IDD_SCREENCAL), parent, CalibrationProc, 0);
  return 1;
}

}  // namespace qv::cpl
