// The modal list dialogs "SCANMODE" (image types) and "TARGMODE"
// (destinations): a working copy of the list edited entry by entry, saved
// under a name, deleted, and handed back to the caller on OK.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "list_edit.h"
#include "scan_record.h"

namespace qv {

constexpr uint16_t kListKindImageTypes = 112;
constexpr uint16_t kListKindDestinations = 114;
constexpr uint16_t kListKindToneCurves = 944;
constexpr UINT kWmSaveListEntry = WM_USER + 105;

// The list-editor member group of the UI object.
struct ListDialogState {
  uint16_t kind = kListKindToneCurves;
  ListEdit edit;
  int32_t typedResolution[2] = {};  // boxes 330 and 313; 0 when the selection counts
  ImageTypeView view;
  // The current image type's B/W option flags (they feed the scan request).
  bool textEnhancement = false, areaSegmentation = false;
};

class ListDialogHost {
 public:
  virtual ~ListDialogHost() = default;
  virtual HINSTANCE Module() = 0;
  virtual ScanRecord* Record() = 0;
  virtual HWND MainDialog() = 0;
  // Yes / No question with the product name as caption; true for Yes.
  virtual bool AskYesNo(HWND owner, const std::string& text) = 0;
  // Display name of output-device entry 2 of the calibration table.
  virtual std::string OutputDeviceName() = 0;
  // The preview rendered again for another destination.
  virtual void RenderPreview() = 0;
};

class ListDialog {
 public:
  ListDialog(ListDialogState* state, ListDialogHost* host) : s_(state), host_(host) {}

  // Starts an edit of the live list; the dialog then runs on the copy.
  void Begin(uint16_t kind, const std::vector<NamedListRecord>& live, int32_t currentIndex);
  // Runs the dialog modally; 1 after OK or closing, 0 after Cancel or when
  // the dialog could not be made. proc: the caller's stub that forwards to
  // DialogProc.
  INT_PTR Run(HWND owner, DLGPROC proc);
  INT_PTR DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  bool Destinations() const { return s_->kind == kListKindDestinations; }
  void Init(HWND dialog);
  void ShowEntry(HWND dialog);
  void ApplyView(HWND dialog);
  void FillResolutionBox(HWND dialog, int id);
  void ShowDestination(HWND dialog);
  void ResolutionBoxLeft(HWND dialog, int id, int slot);
  void StoreControls(HWND dialog, NamedListRecord* entry);
  bool ControlsDiffer(HWND dialog, const NamedListRecord& entry);
  void FillNames(HWND dialog);
  void Save(HWND dialog);
  void Delete(HWND dialog);
  std::string Text(UINT id);

  ListDialogState* s_;
  ListDialogHost* host_;
  std::vector<uint32_t> resolutions_;
  int32_t minResolution_ = 0, maxResolution_ = 0;
  bool savedTextEnhancement_ = false, savedAreaSegmentation_ = false;
};

}  // namespace qv
