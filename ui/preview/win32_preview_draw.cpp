/*
 * Draws the preview on its window from a working copy, so that the host's image stays unchanged.
 * RefreshPreview is the full path: it places the window, takes the marquee frames off, draws, puts
 * them back and updates the buttons. Drawing runs the copy through the processing chain and shows
 * it directly, through the 8-bit palette display or as 1-bit data. The palette pair and the
 * display header stay in PreviewDisplayState between redraws and have no destructor, so they must
 * be released when the window closes. The last functions save the image to the cache file and
 * restore it.
 */
#include "win32_preview_draw.h"

#include <cstring>
#include <vector>

#include "halftone.h"
#include "preview_cache.h"
#include "preview_dib.h"
#include "swap_red_blue.h"

namespace qv {
namespace {

typedef int(WINAPI* DoColorMatch2Fn)(HDC dc, BITMAPINFOHEADER* header, void* pixels,
                                     LPCSTR profileName, DWORD reserved, DWORD flags);
constexpr DWORD kPreviewMatchFlags = 0x10003;

// Removes the marquee frames before the image is drawn over them.
void HideFrames(PreviewDrawHost* host) {
  // The frames are XOR-drawn, so a second drawing takes them off; drawing while the flag says
  // hidden would put them on instead. Clearing the flag makes a repeated call do nothing, so
  // RefreshPreview and the drawing functions can both call this.
  if (host->HasFrames() && host->FramesShown()) {
    host->DrawFrames();
    host->SetFramesShown(false);
  }
}

// Does not look at the shown flag, so the frames must be off the window before the call: a second
// XOR drawing would erase them while the flag says shown.
void ShowFrames(PreviewDrawHost* host) {
  if (host->HasFrames()) {
    host->DrawFrames();
    host->SetFramesShown(true);
  }
}

void DrawForImageType(PreviewDrawHost* host, PreviewDisplayState* state) {
  if (host->ChainInputs().bwImageType)
    DrawBlackWhitePreview(host, state);
  else
    RenderPreview(host, state);
}

// The working copy of the preview's pixels: movable zeroed memory of the
// image size and 16 bytes, with the preview's header and geometry.
struct WorkingCopy {
  HGLOBAL memory = nullptr;
  uint8_t* pixels = nullptr;
  BITMAPINFOHEADER header = {};
  DibGeometry geometry;

  // False leaves nothing locked and nothing to free. The DIB is locked just while its header and
  // pixels are copied, and every path after a successful lock unlocks it.
  bool Make(HGLOBAL dib) {
    if (dib == nullptr) return false;
    const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(dib));
    if (p == nullptr) return false;
    // The image is the data source's: its header is checked against the
    // memory before it sizes anything. The chain works on 24 bits.
    if (!ReadDibGeometry(p, GlobalSize(dib), &geometry) || geometry.bitsPerPixel != 24) {
      GlobalUnlock(dib);
      return false;
    }
    std::memcpy(&header, p, sizeof header);
    memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, geometry.imageSize + 16);
    if (memory == nullptr) {
      GlobalUnlock(dib);
      return false;
    }
    pixels = static_cast<uint8_t*>(GlobalLock(memory));
    if (pixels == nullptr) {
      GlobalUnlock(dib);
      GlobalFree(memory);
      memory = nullptr;
      return false;
    }
    std::memcpy(pixels, p + geometry.pixelOffset, geometry.imageSize);
    GlobalUnlock(dib);
    return true;
  }
  ~WorkingCopy() {
    if (memory != nullptr) {
      GlobalUnlock(memory);
      GlobalFree(memory);
    }
  }
};

void SelectPreviewPalette(PreviewDisplayState* state, HDC dc, const uint8_t* header,
                          int32_t screenBits) {
  if (*state->palette != nullptr) {
    // A palette has to be out of the device context before it is deleted, so the one it displaced
    // is selected back first. Both slots are then cleared, and the early returns below leave them
    // null instead of naming a deleted palette.
    SelectPalette(dc, *state->replacedPalette, FALSE);
    DeleteObject(*state->palette);
    *state->palette = nullptr;
    *state->replacedPalette = nullptr;
  }
  PALETTEENTRY system[256] = {};
  GetSystemPaletteEntries(dc, 0, 256, system);
  PaletteColour systemColours[256];
  for (int i = 0; i < 256; ++i)
    systemColours[i] = {system[i].peRed, system[i].peGreen, system[i].peBlue, system[i].peFlags};
  const std::vector<PaletteColour> entries =
      PreviewPaletteEntries(header, kDisplayHeaderBytes, screenBits, systemColours);
  if (entries.empty()) return;
  std::vector<uint8_t> block(sizeof(LOGPALETTE) + entries.size() * sizeof(PALETTEENTRY));
  LOGPALETTE* lp = reinterpret_cast<LOGPALETTE*>(block.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = static_cast<WORD>(entries.size());
  PALETTEENTRY* pe = lp->palPalEntry;
  for (size_t i = 0; i < entries.size(); ++i)
    pe[i] = {entries[i].red, entries[i].green, entries[i].blue, entries[i].flags};
  HPALETTE palette = CreatePalette(lp);
  if (palette == nullptr) return;
  *state->palette = palette;
  *state->replacedPalette = SelectPalette(dc, palette, FALSE);
  if (screenBits <= 8) SetSystemPaletteUse(dc, SYSPAL_STATIC);
  RealizePalette(dc);
}

void EnableControl(HWND dialog, int id, bool on) {
  HWND control = GetDlgItem(dialog, id);
  if (control != nullptr) EnableWindow(control, on ? TRUE : FALSE);
}

}  // namespace

void RefreshPreview(PreviewDrawHost* host, PreviewDisplayState* state) {
  host->PlacePreviewWindow();
  // The frames come off here even if the drawing below returns early, for example because the
  // image is refused. ShowFrames can then draw them once and the XOR drawings stay paired.
  HideFrames(host);
  DrawForImageType(host, state);
  ShowFrames(host);

  const PreviewButtonState s = DecidePreviewButtons(host->ButtonInputs());
  HWND main = host->MainDialog();
  if (main != nullptr) {
    EnableControl(main, kIdToolsButton, s.tools);
    EnableControl(main, kIdToneButton, s.tone);
    EnableControl(main, kIdAutoExposureButton, s.autoExposure);
    EnableControl(main, kIdColorButton, s.color);
    EnableControl(main, kIdResetButton, s.reset);
    EnableControl(main, kIdAutoLocateButton, s.autoLocate);
    EnableControl(main, kIdSettingsButton, s.settings);
  }
  if (HWND color = host->ColorDialog()) {
    const int32_t intensity = host->GreyBalanceIntensity();
    HWND bar = GetDlgItem(color, kIdGreyBalanceBar);
    if (bar != nullptr) {
      SetScrollPos(bar, SB_CTL, intensity, FALSE);
      EnableWindow(bar, s.reset ? TRUE : FALSE);
    }
    // TRUE makes the number signed: -5 passes through UINT and still shows as -5.
    SetDlgItemInt(color, kIdGreyBalanceEdit, static_cast<UINT>(intensity), TRUE);
  }
  host->CloseDisabledToolDialogs();
}

// Skips the window placement and button update of RefreshPreview, and leaves it to the drawing
// functions to take the frames off.
void RefreshPreviewAfterVariation(PreviewDrawHost* host, PreviewDisplayState* state) {
  DrawForImageType(host, state);
  ShowFrames(host);
}

void ToggleInvert(PreviewDrawHost* host, PreviewDisplayState* state) {
  if (host->PreviewDib() == nullptr) return;
  state->chain.invertFlag = state->chain.invertFlag ? 0 : 1;
  RefreshPreview(host, state);
}

void RenderPreview(PreviewDrawHost* host, PreviewDisplayState* state) {
  if (host->PreviewDib() == nullptr) return;
  // Must come before DrawPreview: ChainInputs delivers the latched slider values, so without this
  // the redraw would use the positions of an earlier one.
  host->LatchSliders();
  DrawPreview(host, state);
}

void DrawPreview(PreviewDrawHost* host, PreviewDisplayState* state) {
  WorkingCopy copy;
  if (!copy.Make(host->PreviewDib())) return;
  const int32_t w = copy.geometry.width, h = copy.geometry.height;
  const PreviewChainInputs in = host->ChainInputs();
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  ProcessPreviewPixels(&state->chain, host->ToneSteps(), in, copy.pixels, w, h);
  SetCursor(previous);

  // Without the window there is nothing to draw on (a null window would
  // give the whole screen's device context).
  HWND window = host->PreviewWindow();
  if (window == nullptr) return;
  HDC dc = GetDC(window);
  if (dc == nullptr) return;
  const int32_t screenBits = GetDeviceCaps(dc, BITSPIXEL);
  // An image type below 24 bits takes the palette route at any screen depth, and so does any image
  // type on a screen of 8 bits or less.
  if (in.imageType.bitsPerPixel < 24 || screenBits <= 8) {
    DisplayPaletteDib(host, state, dc, copy.pixels, w, h, 0, 0, w, h, -1, true);
  } else {
    HideFrames(host);
    if (in.colorMatchingActive) {
      const int32_t rowBytes = static_cast<int32_t>(copy.geometry.rowBytes);
      // A 24-bit DIB stores blue first. The bytes are put in red-first order for the matching and
      // swapped back below, because SetDIBitsToDevice reads them as a DIB again; the two swaps
      // must stay paired.
      SwapRedBlue(copy.pixels, rowBytes, h);
      ScanRecord* record = host->Record();
      // One byte longer than the record's field and zeroed, so the name ends in a null even when
      // it fills the field.
      char profile[sizeof record->iccProfileName + 1] = {};
      std::memcpy(profile, record->iccProfileName, sizeof record->iccProfileName);
      if (HMODULE library = host->ColourMatchingLibrary()) {
        auto match = reinterpret_cast<DoColorMatch2Fn>(
            reinterpret_cast<void*>(GetProcAddress(library, "DoColorMatch2")));
        BITMAPINFOHEADER header = copy.header;
        if (match != nullptr) match(dc, &header, copy.pixels, profile, 0, kPreviewMatchFlags);
      } else {
        BITMAPINFOHEADER header = copy.header;
        MatchPreviewIcm(dc, &header, w, h, 24, copy.pixels, profile);
      }
      SwapRedBlue(copy.pixels, rowBytes, h);
    }
    SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(w), static_cast<DWORD>(h), 0, 0, 0,
                      static_cast<UINT>(h), copy.pixels,
                      reinterpret_cast<const BITMAPINFO*>(&copy.header), DIB_RGB_COLORS);
  }
  ReleaseDC(window, dc);
}

void DrawBlackWhitePreview(PreviewDrawHost* host, PreviewDisplayState* state) {
  if (host->PreviewDib() == nullptr) return;
  host->LatchSliders();
  WorkingCopy copy;
  if (!copy.Make(host->PreviewDib())) return;
  const int32_t w = copy.geometry.width, h = copy.geometry.height;
  // Works in place: afterwards the pixels are drawn as 1-bit rows, so copy.header no longer
  // describes them and a new header is built.
  BlackWhitePreviewPixels(&state->chain, host->ToneSteps(), host->ChainInputs(), copy.pixels, w,
                          h);
  // A 1-bit header with black and white.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[2];
  } info = {};
  info.header.biSize = sizeof info.header;
  info.header.biWidth = w;
  info.header.biHeight = h;
  info.header.biPlanes = 1;
  info.header.biBitCount = 1;
  info.header.biCompression = BI_RGB;
  info.header.biSizeImage = copy.header.biSizeImage;
  info.header.biClrUsed = 2;
  info.colours[1] = {255, 255, 255, 0};
  // Without the window there is nothing to draw on (a null window would
  // give the whole screen's device context).
  HWND window = host->PreviewWindow();
  if (window == nullptr) return;
  HDC dc = GetDC(window);
  if (dc == nullptr) return;
  HideFrames(host);
  SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(w), static_cast<DWORD>(h), 0, 0, 0,
                    static_cast<UINT>(h), copy.pixels, reinterpret_cast<const BITMAPINFO*>(&info),
                    DIB_RGB_COLORS);
  ReleaseDC(window, dc);
}

void DisplayPaletteDib(PreviewDrawHost* host, PreviewDisplayState* state, HDC dc,
                       uint8_t* pixels, int32_t width, int32_t lines, int32_t destX,
                       int32_t destY, int32_t destWidth, int32_t destHeight, int32_t index,
                       bool wholeImage) {
  const int32_t screenBits = GetDeviceCaps(dc, BITSPIXEL);
  // The header is rebuilt for each display, so the previous block is freed first. The new one
  // outlives the drawing, until the next display or a direct call of ReleaseDisplayHeader.
  ReleaseDisplayHeader(state);
  state->displayHeader = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kDisplayHeaderBytes);
  if (state->displayHeader == nullptr) return;
  uint8_t* header = static_cast<uint8_t*>(GlobalLock(state->displayHeader));
  if (header == nullptr) return;
  InitDisplayHeader(header, width, lines, screenBits);

  const PreviewChainInputs in = host->ChainInputs();
  if (in.imageType.pixelType == 1) {
    ConvertToGrey8(pixels, width, lines, screenBits, in.imageType.dropout, header);
    if (screenBits <= 8) SelectPreviewPalette(state, dc, header, screenBits);
  } else {
    ConvertToPalette8(pixels, width, lines, header);
    if (screenBits <= 8 && index < 0) PatBlt(dc, 0, 0, width, lines, WHITENESS);
    // Index 0 and a negative index set the palette; a display with a higher index draws with the
    // one already selected.
    if (index <= 0) SelectPreviewPalette(state, dc, header, screenBits);
  }
  if (wholeImage) HideFrames(host);

  int32_t srcX = 0, srcY = 0, srcW = width, srcH = lines;
  UiRect view;
  // A marquee that reaches outside the image or has its edges reversed is ignored, and the source
  // stays the whole image.
  if (!wholeImage && host->CurrentMarqueeView(&view) && view.left >= 0 && view.top >= 0 &&
      view.left <= view.right && view.top <= view.bottom && view.right < width &&
      view.bottom < lines) {
    srcX = view.left;
    // Both edges belong to the view, hence the + 1: left 10 and right 19 give a width of 10.
    srcW = view.right - view.left + 1;
    srcH = view.bottom - view.top + 1;
    srcY = lines - view.bottom;
  }
  int32_t dw = destWidth, dh = destHeight;
  FitDestination(srcW, srcH, &dw, &dh);
  state->destWidth = dw;
  state->destHeight = dh;
  const BITMAPINFO* info = reinterpret_cast<const BITMAPINFO*>(header);
  if (index < 0)
    SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(width), static_cast<DWORD>(lines), 0, 0, 0,
                      static_cast<UINT>(lines), pixels, info, DIB_RGB_COLORS);
  else
    StretchDIBits(dc, destX, destY, dw, dh, srcX, srcY, srcW, srcH, pixels, info, DIB_RGB_COLORS,
                  SRCCOPY);
  GlobalUnlock(state->displayHeader);
}

// The pixels are drawn into a memory bitmap with colour management on and read back over the
// input. That bitmap has the screen's depth, so a 16-bit screen costs low colour bits. The read
// may also write to the header, so callers pass a copy. The early returns of 0 leave the pixels as
// they were.
int MatchPreviewIcm(HDC screen, BITMAPINFOHEADER* header, int32_t width, int32_t height,
                    int32_t bits, void* pixels, const char* profileName) {
  (void)bits;
  char windows[61] = {};
  GetWindowsDirectoryA(windows, sizeof windows);
  windows[60] = 0;
  LOGCOLORSPACEA screenSpace = {}, scannerSpace = {};
  for (LOGCOLORSPACEA* s : {&screenSpace, &scannerSpace}) {
    s->lcsSignature = 0x50534F43;  // LCS_SIGNATURE, 'PSOC'
    s->lcsVersion = 0x400;
    s->lcsSize = sizeof *s;
    s->lcsCSType = LCS_CALIBRATED_RGB;
    s->lcsIntent = LCS_GM_BUSINESS;
  }
  snprintf(screenSpace.lcsFilename, sizeof screenSpace.lcsFilename,
           "%s\\system\\color\\mnb22g21.icm", windows);
  snprintf(scannerSpace.lcsFilename, sizeof scannerSpace.lcsFilename, "%s\\system\\color\\%s",
           windows, profileName);
  HCOLORSPACE current = GetColorSpace(screen);
  if (current == nullptr) return 0;
  LOGCOLORSPACEA read = {};
  // A successful read replaces the whole screen structure, file name included. Otherwise the
  // matching goes on after the message with the name built above.
  if (GetLogColorSpaceA(current, &read, sizeof read))
    screenSpace = read;
  else
    MessageBoxA(nullptr, "Can't Get ColorSpace", "", MB_OK | MB_ICONWARNING);

  HDC memory = CreateCompatibleDC(screen);
  if (memory == nullptr) return 0;
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HCOLORSPACE space = bitmap != nullptr ? CreateColorSpaceA(&scannerSpace) : nullptr;
  if (space == nullptr) {
    if (bitmap != nullptr) DeleteObject(bitmap);
    DeleteDC(memory);
    return 0;
  }
  HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
  // The colour space describes the incoming scanner pixels and the profile the screen output. Both
  // must be set before StretchDIBits, which does the conversion while ICM is on.
  SetColorSpace(memory, space);
  SetICMProfileA(memory, screenSpace.lcsFilename);
  SetICMMode(memory, ICM_ON);
  StretchDIBits(memory, 0, 0, width, height, 0, 0, width, height, pixels,
                reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS, SRCCOPY);
  SetICMMode(memory, ICM_OFF);
  // GetDIBits needs a bitmap that is not selected into a device context, so the old bitmap goes
  // back before the read.
  SelectObject(memory, oldBitmap);
  DeleteDC(memory);
  const int lines = GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), pixels,
                              reinterpret_cast<BITMAPINFO*>(header), DIB_RGB_COLORS);
  DeleteColorSpace(space);
  DeleteObject(bitmap);
  return lines;
}

// The displaced palette is selected back before the deletion. If no device context can be had, the
// palette is still deleted and the slots cleared, so a second call does nothing.
void ReleasePreviewPalette(PreviewDisplayState* state, HWND window) {
  if (*state->palette == nullptr) return;
  HDC dc = GetDC(window);
  if (dc != nullptr) {
    SelectPalette(dc, *state->replacedPalette, FALSE);
    ReleaseDC(window, dc);
  }
  DeleteObject(*state->palette);
  *state->palette = nullptr;
  *state->replacedPalette = nullptr;
}

void ReleaseDisplayHeader(PreviewDisplayState* state) {
  if (state->displayHeader == nullptr) return;
  GlobalFree(state->displayHeader);
  state->displayHeader = nullptr;
}

// The ini value is appended to the Windows folder as it stands, so it must begin with a backslash.
// None is added at the end: the cache functions append the name directly, so with the default
// folder the name must bring its own. C:\WINDOWS and the default give C:\WINDOWS\TWAIN_32\QVDRVFB.
std::string PreviewDriverFolder(ProfileStore* ini) {
  char windows[145] = {};
  GetWindowsDirectoryA(windows, sizeof windows);
  windows[144] = 0;
  char folder[81] = {};
  ini->GetString("QVTWAINds", "Qvtwain", "\\TWAIN_32\\QVDRVFB", folder, sizeof folder);
  return std::string(windows) + folder;
}

void WritePreviewCache(PreviewDrawHost* host, const char* name) {
  HGLOBAL dib = host->PreviewDib();
  if (dib == nullptr) return;
  const std::string path = PreviewDriverFolder(host->Ini()) + name;
  const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(dib));
  if (p == nullptr) {
    // The older cache file is deleted, since a later ReadPreviewCache could otherwise restore an
    // image that is no longer the current one.
    DeleteFileA(path.c_str());
    return;
  }
  WritePreviewCacheFile(path, p, GlobalSize(dib));
  GlobalUnlock(dib);
}

int ReadPreviewCache(PreviewDrawHost* host, const char* name) {
  ScanRecord* record = host->Record();
  // The old image goes even when the read below fails. The host may hold the same handle, so its
  // preview is set to null before the memory is freed.
  if (record->previewImage != 0) {
    HGLOBAL old = reinterpret_cast<HGLOBAL>(LoadMemoryHandle32(record->previewImage));
    if (host->PreviewDib() == old) host->SetPreviewDib(nullptr);
    GlobalFree(old);
    record->previewImage = 0;
  }
  const int32_t srcSize = host->Ini()->GetInt("Settings", "Src Size", 640);
  if (!PreviewCacheTrusted(srcSize, GetSystemMetrics(SM_CXSCREEN))) return 0;
  std::vector<uint8_t> bytes;
  if (!ReadPreviewCacheFile(PreviewDriverFolder(host->Ini()) + name, &bytes)) return 0;
  HGLOBAL image = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size());
  if (image == nullptr) return 0;
  // The record keeps the handle in 32 bits: one that does not fit is
  // refused rather than truncated.
  if (!HandleFits32(reinterpret_cast<uintptr_t>(image))) {
    GlobalFree(image);
    return 0;
  }
  void* p = GlobalLock(image);
  if (p == nullptr) {
    GlobalFree(image);
    return 0;
  }
  std::memcpy(p, bytes.data(), bytes.size());
  GlobalUnlock(image);
  record->previewImage = StoreHandle32(reinterpret_cast<uintptr_t>(image));
  host->SetPreviewDib(image);
  return 1;
}

}  // namespace qv
