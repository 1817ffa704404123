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
  void MarkSizesDirty() override { sizesDirty = true; }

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
  // --- size fields
  bool sizesDirty = true;
  int32_t scale = 100, resolution = 0;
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

  HWND activeModeless_ = nullptr;
  HICON previousClassIcon_ = nullptr;
  bool classIconReplaced_ = false;
};

// Plain procedures of the standard calling convention that forward to the
// current ScanUi.
INT_PTR CALLBACK AdvancedDialogStub(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK SimpleDialogStub(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK SplashDialogStub(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK AdfDialogStub(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK AboutDialogProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK MeasurePreviewArea(HWND, UINT, WPARAM, LPARAM);

}  // namespace qv
