// The drawing of the preview on the "PREVIEW" window: the working copy of the
// preview image run through the processing chain and drawn directly, through
// the 8-bit palette display or as a 1-bit halftone; the screen's colour
// matching; the buttons that follow a redraw; and the preview cache file.
#pragma once

#include <windows.h>

#include <string>

#include "palette_display.h"
#include "preview_buttons.h"
#include "preview_chain.h"
#include "profile_store.h"
#include "scan_record.h"
#include "ui_rect.h"

namespace qv {

// The ScanUi member group of the preview drawing.
struct PreviewDisplayState {
  PreviewDisplayState() = default;
  PreviewDisplayState(const PreviewDisplayState&) = delete;
  PreviewDisplayState& operator=(const PreviewDisplayState&) = delete;

  // The preview palette and the one it replaced in the window's device
  // context live where the preview window keeps them (it releases them when
  // it closes); until told otherwise, here.
  void UsePaletteSlots(HPALETTE* preview, HPALETTE* replaced) {
    palette = preview;
    replacedPalette = replaced;
  }

  PreviewChainState chain;           // tone tables, maps, flags, invert, matrix
  HGLOBAL displayHeader = nullptr;   // kDisplayHeaderBytes, movable
  int32_t destWidth = 0, destHeight = 0;  // the fitted destination size
  HPALETTE* palette = &ownPalette;
  HPALETTE* replacedPalette = &ownReplacedPalette;

 private:
  HPALETTE ownPalette = nullptr;
  HPALETTE ownReplacedPalette = nullptr;
};

// What the drawing needs from the user-interface object.
class PreviewDrawHost {
 public:
  virtual ~PreviewDrawHost() = default;
  virtual ScanRecord* Record() = 0;
  // The preview image (packed 24-bit DIB in global memory), or null.
  virtual HGLOBAL PreviewDib() = 0;
  virtual void SetPreviewDib(HGLOBAL dib) = 0;
  virtual HWND PreviewWindow() = 0;
  virtual HWND MainDialog() = 0;
  virtual HWND ColorDialog() = 0;  // the open Color dialog, or null
  // Copies every slider's current value into its previous value.
  virtual void LatchSliders() = 0;
  // The chain's inputs with the latched slider values.
  virtual PreviewChainInputs ChainInputs() = 0;
  virtual PreviewToneSteps* ToneSteps() = 0;
  virtual PreviewButtonInputs ButtonInputs() = 0;
  // The grey-balance intensity (slider 5's current value).
  virtual int32_t GreyBalanceIntensity() = 0;
  // The selection is not empty and the marquee list holds marquees.
  virtual bool HasFrames() = 0;
  virtual bool FramesShown() = 0;
  virtual void SetFramesShown(bool shown) = 0;
  // Every marquee's frame XOR-drawn once on the preview window.
  virtual void DrawFrames() = 0;
  // The current marquee's rectangle in preview pixels, when there is one.
  virtual bool CurrentMarqueeView(UiRect* view) = 0;
  virtual void PlacePreviewWindow() = 0;
  virtual void CloseDisabledToolDialogs() = 0;
  // ICMRT20A.DLL when it was loaded, else null.
  virtual HMODULE ColourMatchingLibrary() = 0;
  virtual ProfileStore* Ini() = 0;
};

// Redraws the preview with all current settings and updates the dependent
// buttons of the main dialog; the preview window's WM_PAINT comes here.
void RefreshPreview(PreviewDrawHost* host, PreviewDisplayState* state);
// Redraws the preview and its frames (from the tool dialogs).
void RefreshPreviewAfterVariation(PreviewDrawHost* host, PreviewDisplayState* state);
// With a preview: flips the inversion and redraws.
void ToggleInvert(PreviewDrawHost* host, PreviewDisplayState* state);

void RenderPreview(PreviewDrawHost* host, PreviewDisplayState* state);
void DrawPreview(PreviewDrawHost* host, PreviewDisplayState* state);
void DrawBlackWhitePreview(PreviewDrawHost* host, PreviewDisplayState* state);

// The 8-bit display: converts the 24-bit pixels in place and draws them at
// (0, 0) (negative index) or stretched onto the destination rectangle.
void DisplayPaletteDib(PreviewDrawHost* host, PreviewDisplayState* state, HDC dc,
                       uint8_t* pixels, int32_t width, int32_t lines, int32_t destX,
                       int32_t destY, int32_t destWidth, int32_t destHeight, int32_t index,
                       bool wholeImage);

// The system's colour matching of 24-bit pixels from the scanner's profile
// to the screen's; the number of lines read back, 0 when nothing was done.
int MatchPreviewIcm(HDC screen, BITMAPINFOHEADER* header, int32_t width, int32_t height,
                    int32_t bits, void* pixels, const char* profileName);

// The preview palette put back out of the window's device context and
// deleted (when the window closes), and the display header freed.
void ReleasePreviewPalette(PreviewDisplayState* state, HWND window);
void ReleaseDisplayHeader(PreviewDisplayState* state);

// The driver folder: the Windows folder and [QVTWAINds] "Qvtwain".
std::string PreviewDriverFolder(ProfileStore* ini);
// Writes the preview image as the cache file `name` in the driver folder.
void WritePreviewCache(PreviewDrawHost* host, const char* name);
// Frees a preview image the record's previewImage holds, then reads the
// cache back into a new image in previewImage and the preview; 1 when the
// preview was restored.
int ReadPreviewCache(PreviewDrawHost* host, const char* name);

}  // namespace qv
