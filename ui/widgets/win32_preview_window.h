// The "PREVIEW" child window of the advanced main dialog: its class, its
// creation and placement over the dialog's preview frame (control 190), and
// its window procedure, where the user draws, moves and resizes the
// selection and picks, deletes and resets marquees.
#pragma once

#include <windows.h>

#include <cstdint>

#include "marquee_list.h"
#include "preview_mouse.h"
#include "scan_geometry.h"
#include "win32_rubber_band.h"

namespace qv {

// Private messages and commands of the library.
constexpr UINT kWmAreaChanged = WM_USER + 100;
constexpr UINT kWmSizeFields = WM_USER + 102;
constexpr UINT kIdSetMarqueeSize = 1024;
constexpr UINT kIdDeleteMarquee = 962;
constexpr int kPreviewFrameId = 190;
constexpr int kSettingsButtonId = 196;
constexpr int kZoomButtonId = 186;
constexpr int kSizeLockButtonId = 197;

extern const char kPreviewClassName[];  // "PREVIEW"

// What the preview window needs from the UI object.
class PreviewWindowHost {
 public:
  virtual ~PreviewWindowHost() = default;
  // Sets the size-fields-dirty flag (the next refresh rewrites the sizes).
  virtual void MarkSizesDirty() = 0;
  // The dialogs' settings as a settings snapshot.
  virtual void CaptureSnapshot(uint8_t out[kSnapshotBytes]) = 0;
  // The dialogs take the settings of a snapshot.
  virtual void ApplySnapshotFrom(const uint8_t snapshot[kSnapshotBytes]) = 0;
  // A preview image (previewDib) exists.
  virtual bool HasPreviewImage() = 0;
  // Redraws the preview image with its frames.
  virtual void RefreshPreview() = 0;
  // Refreshes the scale range for the resolution.
  virtual void UpdateScaleRange() = 0;
  // The armed eyedropper picks at a client point of the preview.
  virtual void EyedropperPick(HWND preview, POINT point) = 0;
  // docSource is 1 or more and the option unit is the document feeder.
  virtual bool FeederSource() = 0;
  // The module's zoom mode: the preview shows a zoomed area.
  virtual bool ZoomMode() = 0;
  // fullViewRect10 of the marquee the last zoomed preview was made from.
  virtual UiRect ZoomSourceRect10() = 0;
  // The dialog's busy flag (a scan is being started: the Delete key is
  // ignored) and its preview-running flag (no hit tests); a window on its
  // own has neither.
  virtual bool Busy() { return false; }
  virtual bool PreviewScanRunning() { return false; }
};

class PreviewWindow {
 public:
  PreviewWindow(HINSTANCE module, PreviewGeometry* geometry, MarqueeList* marquees,
                RubberBand* band, PreviewWindowHost* host)
      : module_(module), g_(geometry), marquees_(marquees), band_(band), host_(host) {}

  // Registers the class with the caller's window procedure stub; sets
  // fullViewShort and fullViewLong to 0.
  bool RegisterPreviewClass(WNDPROC stub);
  void UnregisterPreviewClass();
  bool classRegistered() const { return classRegistered_; }

  // Creates the window over control 190 of the main dialog.
  bool CreatePreviewWindow(HWND mainDialog);
  void DestroyPreviewWindow();
  void PlacePreviewWindow(bool keepContents);
  // Paints the window white and clears framesShown.
  void ClearPreview();
  // The room for the preview image in the dialog: false without control 190.
  static bool MeasurePreviewRoom(HWND dialog, int32_t* width, int32_t* height);

  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND window() const { return window_; }
  HWND owner() const { return owner_; }
  PreviewMouseState& mouse() { return mouse_; }
  // The palette of the preview display and the one it replaced.
  HPALETTE palette = nullptr, replacedPalette = nullptr;

 private:
  PreviewPlacement Placement() const;
  void SetCursorForState(int32_t state);
  void PostAreaChanged();
  void EraseFrame() { RubberBand::Draw(window_, g_->selection, kFrameXor); }
  void DrawFrame() { RubberBand::Draw(window_, g_->selection, kFrameXor); }
  void ReleaseDrag();
  void WholeViewSelected();
  void EnableZoom(bool on);
  bool ZoomSourceMatches();
  void ShowScale();
  void Paint();
  void SetMarqueeSize(LPARAM lParam);
  void ButtonDown(WPARAM wParam, POINT p);
  void MouseMove(LPARAM lParam, POINT p);
  void ButtonUp(WPARAM wParam, POINT p);
  void DoubleClick();
  void DragStepAt(POINT p);

  HINSTANCE module_;
  PreviewGeometry* g_;
  MarqueeList* marquees_;
  RubberBand* band_;
  PreviewWindowHost* host_;
  HWND window_ = nullptr;
  HWND owner_ = nullptr;
  bool classRegistered_ = false;
  PreviewMouseState mouse_;
  HCURSOR hand_ = nullptr, cross_ = nullptr, picker_ = nullptr;
};

}  // namespace qv
