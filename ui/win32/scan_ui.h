// ScanUi: the one object of QVUIDL. It owns the main dialog (advanced or
// simple) and the modeless dialogs, and the state they share; the module
// state of the library (instance, scan record, capability set, flags) is in
// UiModule.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "marquee_list.h"
#include "named_list.h"
#include "scan_geometry.h"
#include "scan_record.h"
#include "ui_rect.h"
#include "ui_settings.h"

namespace qv {

class CapabilitySet;
class ScanUi;
struct ControlsLink;
struct PreviewSession;
struct FieldsLink;
struct WidgetsLink;

// The one abstract operation of the UI object.
class SizeFieldsOwner {
 public:
  virtual ~SizeFieldsOwner() = default;
  virtual void MarkSizesDirty() = 0;
};

struct UiModule {
  HINSTANCE instance = nullptr;
  HWND previousParent = nullptr;
  ScanRecord* record = nullptr;
  CapabilitySet* caps = nullptr;
  ScanUi* ui = nullptr;
  bool active = false;
  bool activationDefaults = false;
  bool splashShown = false;
  bool firstDialog = false;
  HWND mainDialog = nullptr;
  bool previewClassRegistered = false;
  std::string iniPath;
  std::string dataSourcePath;
  bool zoomMode = false;
  int32_t measuredWidth = 0, measuredHeight = 0;  // pixels
  // The settings snapshot that settings files are read into and, when there
  // is no marquee, written from.
  uint8_t globalSnapshot[kSnapshotBytes] = {};
};
UiModule& Module();

// Callback wrappers into the data source at Module().dataSourcePath: each
// loads the library, calls the entry by name and releases it again.
void CallFinalScan();
void CallCloseScan();
HGLOBAL CallPreviewScan();
void CallGetIcmProfileName(const char* modelCodeName);
INT_PTR CallCheckIcmProfile(HWND owner);

class ScanUi : public SizeFieldsOwner {
 public:
  ScanUi();
  ~ScanUi() override;
  void MarkSizesDirty() override;

  BOOL CreateMainDialog(HWND owner);
  void DestroyMainDialog();

  INT_PTR AdvancedDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
  INT_PTR SimpleDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
  INT_PTR SplashDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
  INT_PTR AdfDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
  void OnCommand(HWND dlg, WPARAM wp, LPARAM lp);

  // Scan and preview requests.
  void StartFinalScan();
  int WriteFinalRequest();
  int RunPreviewScan();

  // The modeless dialog that IsDialogMsg serves besides the main dialog.
  HWND activeModeless() const { return activeModeless_; }
  void SetActiveModeless(HWND dialog) { activeModeless_ = dialog; }

  // --- preview flags
  bool zoomBackRequested = false, fullPreviewShown = false, zoomedPreviewShown = false;
  UiRect zoomOrigin;
  // --- window handles
  HWND mainWindow = nullptr, secondWindow = nullptr;
  char decimalSeparator[2] = {'.', 0};
  // --- colour state
  float greyBalance = 1.0f, colourGains[3] = {1, 1, 1}, colourOffsets[3] = {0, 0, 0};
  int32_t saturation = 0;
  // --- scan choices and options, as the INI file holds them
  UiSettings settings;
  // --- named lists
  std::vector<NamedListRecord> imageTypes, destinations, toneCurves;
  // --- preview image
  HGLOBAL previewImage = nullptr;
  int32_t previewWidth = 0, previewHeight = 0;
  // --- marquee state
  bool rubberBandDrawn = false;
  MarqueeList marquees;
  PreviewGeometry geometry;
  // The current rectangle is the preview's selection, which the preview
  // window, the marquees and the scan area share.
  UiRect& currentRect = geometry.selection;
  // The area (1/100 inch of the full area) the last preview showed: what a
  // scan without a marquee takes.
  UiRect previewFrame;
  // --- size fields: the scale (percent) and resolution (dpi) are the
  // preview geometry's, which the preview window and the fields share.
  int32_t& scale = geometry.magnification;
  int32_t& resolution = geometry.resolution;
  // --- dialog kind: 0 advanced, 1 simple
  int dialogKind = 0;
  // --- modeless dialogs
  HWND toolsDialog = nullptr, gammaDialog = nullptr, colorDialog = nullptr,
       settingDialog = nullptr;
  DLGPROC mainProc = nullptr;
  // --- batch
  int32_t batchTotal = 0, batchIndex = 0;
  // --- colour-matching library
  HMODULE icmLibrary = nullptr;
  bool icmLoaded = false;
  // --- command state
  bool busy = false, scanIssued = false, previewRunning = false, unsharpEnabled = true;
  bool marqueeAtScan = false;
  int32_t previewDocSource = 0, docSourceAtInit = 0;
  bool toneDialogOpen = false, toneDialogDragging = false;
  char version[64] = {};
  // The image-control dialogs' member group and host.
  ControlsLink* controls = nullptr;
  // The preview window and the owner-drawn buttons.
  WidgetsLink* widgets = nullptr;
  // The preview's drawing through the processing chain.
  PreviewSession* previewSession = nullptr;
  // The size fields and the image-type and destination list dialogs.
  FieldsLink* fields = nullptr;

  // --- size, resolution and units fields; image-type and destination lists
  // (win32_scan_fields.cpp)
  void RefreshSizeFields(HWND dlg);
  void ShowPreviewSizes(HWND dlg);
  void ApplyEditedSize(LPARAM lp);
  void ValidateScaleField();
  void UpdateScaleRange(HWND dlg);
  void ApplyDestinationResolution(HWND dlg);
  void FillUnitsCombo(HWND dlg);
  // The lock button switched the size lock: the field locks follow it; before
  // it goes on, the targets are taken from the selection.
  void SetFieldSizeLocks(bool on);
  void RefreshSizeFieldsClean();
  // Commands of the size fields (131, 136, 191, 192, 142, 138), the list
  // buttons (112, 114) and lists (113, 115).
  void OnSizeFieldCommand(HWND dlg, int id, int code);
  void OnScaleEditCommand(HWND dlg, int code);
  void OnUnitsCommand(HWND dlg);
  void EditList(HWND dlg, int button);
  void ImageTypeChosen(HWND dlg);
  void DestinationChosen(HWND dlg);
  // WM_HSCROLL of the scale bar (141); false for any other bar.
  bool ScaleScroll(HWND dlg, int code, int thumb, HWND bar);
  // Scan with an edit not yet committed (the scale, or a size): commits it
  // and answers true, so that this Scan does not scan.
  bool CommitPendingEdit(HWND dlg);
  // After the resolution box changed the resolution.
  void ResolutionChanged(HWND dlg);
  void TakeSelectionAsMarquee();
  void ShowAppliedSettings(HWND dlg, const struct SettingsSnapshot& s, bool targetsFromSource);
  bool ReadBatchEntry();
  void TakeSnapshotChoices(const struct SettingsSnapshot& s, bool fromMarquee);
  void ShowBatchEntry(HWND dlg);
  // The current image type's B/W option is text enhancement / automatic
  // area segmentation.
  bool TextEnhancement() const;
  bool AreaSegmentation() const;
  bool invertFlag = false;

  // --- Configuration dialog and colour matching (win32_scan_config.cpp)
  void RunConfiguration(HWND dlg);
  // The image type's pixel depth is 24-bit colour.
  bool TrueColourImageType() const;
  // Document source 1 with the film adapter installed.
  bool FilmNegativeSource() const;
  // Scans are colour-matched: chosen in the Configuration dialog, a colour
  // image type, and not the negative film.
  bool ColorMatchingActive() const;

  // --- settings snapshot (win32_scan_snapshot.cpp)
  void CaptureSnapshot(uint8_t out[kSnapshotBytes]);
  // --- snapshots applied, the Setting dialog and batch scans
  // (win32_scan_settings.cpp)
  void ApplySnapshot(bool update);
  void ApplySnapshotFrom(const uint8_t snapshot[kSnapshotBytes], bool update);
  void RebuildMarquee(const uint8_t snapshot[kSnapshotBytes]);
  // The marquee transform for the view the preview shows now.
  void SetMarqueeTransform();
  // The marquees of a settings file in place of the list, node current
  // (counted from the head, or from the tail) made current and the
  // selection; false (the list untouched) when the file holds none.
  bool RestoreMarquees(const std::string& path, int32_t current, bool fromTail = false);
  // Before the Setting dialog shows: the marquees re-mapped to a preview
  // without an image; with a zoomed preview and nothing selected, a marquee
  // for the current settings over the whole view.
  void PrepareSettingMarquees();
  void OpenSettingsDialog(HWND dlg);
  void StartBatch(HWND dlg);
  void NextBatchEntry(HWND dlg);
  std::string SettingsFolderPath() const;
  // --- "Save values" (win32_scan_saved.cpp)
  void SaveSavedValues();
  void RestoreImageSettings(HWND dlg, bool marqueeSaved);

 private:
  HWND CreateDialogOfKind(HWND owner, const char* advancedTemplate);
  void InitDialogCommon(HWND dlg);
  void InitAdvancedDialog(HWND dlg);
  void InitSimpleDialog(HWND dlg);
  void RunWithSplash(HWND dlg, bool advanced);
  void SetUpSystemMenu(HWND dlg);
  void RestoreClassIcon(HWND dlg);
  void FillDocumentSources(HWND dlg);
  void FillNamedCombo(HWND dlg, int id, const std::vector<NamedListRecord>& list, int32_t current);
  void FillResolutions(HWND dlg);
  void SetBwFlagsFromImageType();
  void SaveNamedLists();
  void ReadDecimalSeparator();
  void OnScanNotify(HWND dlg, WPARAM wp, LPARAM lp, bool advanced);
  void CloseModelessDialogs();
  void StoreMainPosition(HWND dlg);
  void SaveIniSettings();
  void LoadIniSettings();
  void DeletePreviewCache();
  void WritePreviewCache();
  void ShowScale(HWND dlg);
  void OpenTool(HWND dlg, int id);
  void TypedResolution(HWND dlg);
  bool IsBlackAndWhite() const;
  // Preview commands (win32_scan_ui_preview.cpp).
  void PreviewCommand(HWND dlg, int id);
  void AutoLocateCommand(HWND dlg);
  void DeleteMarqueeCommand(HWND dlg);
  void SaveIniSettingsForPreview();
  void RecreatePreviewWindow(HWND dlg);
  void RestoreCachedPreview();
  bool SimpleDialogPreScan(HWND dlg);
  void ReadBackPreviewAfterScan();

  HWND activeModeless_ = nullptr;
  HICON previousClassIcon_ = nullptr;
  bool classIconReplaced_ = false;
};

// The size fields and list dialogs of one ScanUi (win32_scan_fields.cpp).
FieldsLink* AttachFields(ScanUi* ui);
void DetachFields(FieldsLink* link);

// Plain procedures of the standard calling convention that forward to the
// current ScanUi.
INT_PTR CALLBACK AdvancedDialogStub(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK SimpleDialogStub(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK SplashDialogStub(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK AdfDialogStub(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK AboutDialogProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK MeasurePreviewArea(HWND, UINT, WPARAM, LPARAM);

}  // namespace qv
