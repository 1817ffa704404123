// Scan geometry of the preview: the full scan area of the document source
// (1/100 inch), the part the preview shows (the view), the preview image in
// pixels, and the preview scan's resolution and scale that give an image of
// that size. The Win32 side measures the dialog and places the window; the
// arithmetic lives here.
#pragma once

#include <cstdint>

#include "marquee_list.h"
#include "scan_record.h"
#include "ui_rect.h"

namespace qv {

struct PreviewGeometry {
  int32_t fullWidth = 0, fullHeight = 0;              // 1/100 inch
  int32_t maxPreviewWidth = 0, maxPreviewHeight = 0;  // pixels
  uint32_t previewWidth = 0, previewHeight = 0;       // pixels
  int32_t paintWidth = 0, paintHeight = 0;
  int32_t viewOriginX = 0, viewOriginY = 0;           // 1/100 inch
  uint32_t viewWidth = 0, viewHeight = 0;             // 1/100 inch
  int32_t fullViewShort = 0, fullViewLong = 0;        // pixels
  UiRect selection;                                   // pixels of the view
  uint32_t selectedWidth = 0, selectedHeight = 0;     // 1/100 inch
  int32_t targetWidth = 0, targetHeight = 0;          // 1/100 inch (16-bit values)
  int32_t resolution = 0, magnification = 100;
  int32_t minResolution = 0, maxResolution = 0;
  int32_t minScale = 1, maxScale = 200;
  int32_t frameWidth100 = 0, frameHeight100 = 0;
  int32_t fullViewShown = 1;
  int32_t freezeWindowSize = 0;
  int32_t previewPending = 0;
  int32_t bwImageType = 0;
  int32_t widthLock = 0, heightLock = 0, scaleLock = 0, sizeLock = 0;

  // fullWidth/fullHeight of the current document source.
  void SetFullArea(const ScanRecord& rec, int32_t docSource);
  // roomWidth/roomHeight: the space the dialog has for the preview image;
  // filmSource: docSource 1 or 2 with the film adapter installed.
  void InitPreviewGeometry(int32_t roomWidth, int32_t roomHeight, bool filmSource,
                           ScanRecord* rec);
  // Resolution and scale nearest to density d; the current pair when no
  // candidate exists.
  void ChooseResolution(uint32_t d, int32_t* r, int32_t* s) const;
  void FitPreviewScan(uint32_t* w, uint32_t* h, int32_t x, int32_t y, uint32_t a, uint32_t b,
                      ScanRecord* rec);
  // Full view for an empty selection, else a zoom into it. Returns false when
  // a zoom was asked for a selection of no size.
  bool SetViewArea(ScanRecord* rec, MarqueeList* marquees);
  // The zoomed view of an earlier session (origin and size in 1/100 inch),
  // its preview size fitted as a zoom into it gives it. False, the view
  // being of no use, when it does not lie inside the full area.
  bool RestoreZoomedView(int32_t originX, int32_t originY, int32_t width, int32_t height,
                         ScanRecord* rec, MarqueeList* marquees);
  // The view shown now as a marquee's zoom data.
  ZoomRecord ZoomState() const;
  // The selection as an absolute rectangle of the full area; false (and out
  // unchanged) when it has no size.
  bool ComputeScanArea(ScanRecord* rec, UiRect* out);
  bool ComputeSelectedSize(const MarqueeList& marquees);
  uint32_t HundredthsToPreviewPx(int fieldId, uint32_t length) const;
  // The scale that makes rectangle r show targetWidth (targetHeight); r is
  // narrowed or widened when the scale had to be clamped.
  void ScaleFromWidth(UiRect* r);
  void ScaleFromHeight(UiRect* r);
  // After a scale change with a width or height lock: the selection follows
  // the locked target size. snapshot: the settings for a first marquee.
  bool FitSelectionToScale(MarqueeList* marquees, const uint8_t snapshot[kSnapshotBytes]);
  // After a source size was typed with the size lock; true when the size had
  // to be limited to the preview.
  bool FitSelectionToSourceSize(int fieldId, MarqueeList* marquees);
  // Size of the preview window; keeps fullViewShort/fullViewLong unless frozen.
  void PreviewWindowSize(int32_t* width, int32_t* height);

 private:
  int32_t ClampScale(int64_t s, int32_t lo, int32_t hi) const;
  // The preview size and scan of a zoomed view (viewOrigin, viewWidth x
  // viewHeight).
  void FitZoomedView(ScanRecord* rec);
  void SetViewTransform(MarqueeList* marquees) const;
  void FitLoop(ScanRecord* rec, int32_t x, int32_t y, uint32_t a, uint32_t b,
               int32_t resolutionLimit);
};

}  // namespace qv
