// The Win32 side of the size, resolution and units fields of the main
// dialogs: reading and writing the edits and combos, the full refresh after
// the selection changed, a typed size handed to the preview window and to its
// partner field, the scale edit and the change of units. The numbers come
// from size_fields.h.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "marquee_list.h"
#include "scan_geometry.h"
#include "scan_record.h"
#include "size_fields.h"
#include "win32_rubber_band.h"

namespace qv {

// Controls of the size fields.
constexpr int kImageSizeTextId = 120;
constexpr int kUnitsComboId = 138;
constexpr int kScaleBarId = 141;
constexpr int kScaleEditId = 142;
constexpr int kUnitsNameId = 193;
constexpr int kResolutionComboId = 372;
constexpr UINT kUnitsNameString = 190;  // 190 inches, 191 pixels, 192 cm

// The size-fields member group of the UI object.
struct SizeFieldsState {
  int32_t sizeLock = 0;
  int32_t targetWidthLock = 0, targetHeightLock = 0, scaleLock = 0;
  int32_t dirty = 0;  // the next refresh rewrites the fields
  int32_t pendingWidthEdit = 0, pendingHeightEdit = 0;
  int32_t resolutionAboveMax = 0;
  uint32_t sourceWidth = 0, sourceHeight = 0;  // 1/100 inch
};

class SizeFieldsHost {
 public:
  virtual ~SizeFieldsHost() = default;
  virtual HINSTANCE Module() = 0;
  virtual HWND MainDialog() = 0;     // none while no main dialog exists
  virtual HWND PreviewWindow() = 0;  // none while it does not exist
  virtual PreviewGeometry* Geometry() = 0;
  virtual MarqueeList* Marquees() = 0;
  virtual RubberBand* Band() = 0;
  virtual ScanRecord* Record() = 0;
  virtual int32_t* Units() = 0;  // 0 inches, 1 pixels, 2 cm
  virtual bool SimpleDialog() = 0;
  // Bits per pixel of the current image type.
  virtual uint32_t BitsPerPixel() = 0;
  // The destination's photo resolution for image types of 8 bits or more,
  // its drawing resolution otherwise.
  virtual uint32_t DestinationResolution() = 0;
  virtual char DecimalSeparator() = 0;
  virtual char Language() = 0;  // string 6's first letter
  virtual void CaptureSnapshot(uint8_t out[kSnapshotBytes]) = 0;
};

class SizeFields {
 public:
  SizeFields(SizeFieldsState* state, SizeFieldsHost* host) : s_(state), host_(host) {}

  void MarkSizesDirty() { s_->dirty = 1; }
  bool ParseSizeField(HWND window, int id, uint32_t* value);
  // The field id and its canonical text in *text, or 0 after a beep with the
  // field's text put back from *text and selected.
  int ValidateSizeField(HWND window, int id, std::string* text);
  void CommitSizeField(int id, const std::string& previousText);
  uint32_t FieldValueToPreviewPx(int id, uint32_t value);
  void ValidateScaleField();
  void RefreshSizeFields(HWND window);
  void ApplyEditedSize(LPARAM lParam);
  void ChangeUnits(HWND window);
  void ShowPreviewSizes(HWND window);

 private:
  HWND Dialog(HWND window);
  uint32_t ScaleEditNumber(HWND dialog);
  uint32_t ResolutionComboText(HWND dialog);
  uint32_t ResolutionComboItem(HWND dialog);
  uint32_t SyncResolutionCombo(HWND dialog);
  int32_t UnitsComboSelection(HWND dialog);
  void WriteIfDifferent(HWND dialog, int id, const std::string& text);
  SizeRefreshInput RefreshInput(uint32_t magnification, uint32_t resolution, bool afterPreview);
  void WriteFields(HWND dialog, const SizeRefreshTexts& t);

  SizeFieldsState* s_;
  SizeFieldsHost* host_;
};

}  // namespace qv
