// The modal Settings dialog ("SETTING"): saved settings files listed by
// name, saved, loaded, deleted, and chosen for a batch scan.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "marquee_list.h"
#include "profile_store.h"
#include "scan_geometry.h"
#include "scan_record.h"
#include "settings_file.h"
#include "win32_owner_button.h"

namespace qv {

constexpr UINT kIdBatchScanStart = 729;

class SettingDialogHost {
 public:
  virtual ~SettingDialogHost() = default;
  virtual HINSTANCE Module() = 0;
  virtual HWND MainDialog() = 0;
  virtual ProfileStore* Ini() = 0;  // QVSRCE.INI, for [BatchMode]
  virtual SettingsFiles* Files() = 0;
  virtual std::string SettingsFolder() = 0;
  virtual MarqueeList* Marquees() = 0;
  virtual PreviewGeometry* Geometry() = 0;
  virtual ScanRecord* Record() = 0;
  virtual OwnerDrawHost* OwnerDraw() = 0;
  // The library's snapshot that files are read into and written from.
  virtual uint8_t* GlobalSnapshot() = 0;
  virtual void CaptureSnapshot(uint8_t out[kSnapshotBytes]) = 0;
  // Applies the global snapshot to the UI object (update: the main
  // dialog's controls too).
  virtual void ApplySnapshot(bool update) = 0;
  // Before the dialog shows: the marquees re-mapped to the preview when it
  // has no image, and with a zoomed preview and nothing selected the scan
  // area written into the record and a marquee for the current settings.
  virtual void PrepareMarquees() = 0;
  // The marquees made again for a snapshot's selection: cleared, the scan
  // area into the record's frame, one marquee unless the selection is the
  // whole preview or empty.
  virtual void RebuildMarquees(const uint8_t snapshot[kSnapshotBytes]) = 0;
  // The marquees of a settings file in place of the list, the first one
  // current; false (nothing changed) when the file holds none.
  virtual bool RestoreMarquees(const std::string& path) = 0;
  // The main dialog after the dialog ended: zoom button, scale, sizes.
  virtual void RefreshMainDialog() = 0;
  // MessageBox with the product name as caption.
  virtual int Ask(HWND owner, const std::string& text, UINT buttons) = 0;
  virtual std::string ImageTypeName(int32_t index) = 0;
  virtual std::string DestinationName(int32_t index) = 0;
  virtual char DecimalSeparator() = 0;
  // Loading settings never changes the document source: it is set back.
  virtual void SetDocSource(int32_t docSource) = 0;
  virtual int32_t* Position() = 0;  // "Settings X", "Settings Y"
  virtual int32_t* BatchTotal() = 0;
  virtual int32_t* BatchIndex() = 0;
};

class SettingDialog {
 public:
  explicit SettingDialog(SettingDialogHost* host) : host_(host) {}
  // Builds the list and runs the dialog modally over the main dialog; proc:
  // the caller's stub that forwards to DialogProc. 1 after OK or a batch
  // start, 0 after Cancel.
  INT_PTR Run(DLGPROC proc);
  INT_PTR DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  int32_t selection() const { return selection_; }

 private:
  int32_t Count() const { return static_cast<int32_t>(list_->entries().size()); }
  void Init(HWND dialog);
  void ShowSnapshot(HWND dialog, const uint8_t snapshot[kSnapshotBytes]);
  void SelectionChanged(HWND dialog);
  void RestoreSaved(HWND dialog);
  void NoSelection(HWND dialog);
  int WriteListFile(HWND dialog, const std::string& name, bool ask);
  void Save(HWND dialog);
  void Delete(HWND dialog);
  void Batch(HWND dialog);
  void Ok(HWND dialog);
  void Cancel(HWND dialog);
  void End(HWND dialog, bool commit, INT_PTR result);
  void UnsharpBox();
  // The marquees for a snapshot's selection, then those of the file loaded
  // last (the marquee save file after a restore), when it holds any.
  void TakeMarquees(const uint8_t snapshot[kSnapshotBytes]);
  std::string SavedMarqueesFile();
  std::string Text(UINT id);
  std::string EditName(HWND dialog);

  SettingDialogHost* host_;
  std::unique_ptr<SettingsList> list_;
  uint8_t saved_[kSnapshotBytes] = {};
  int32_t selection_ = 0;  // == the count: none (the user-defined settings)
  bool initialised_ = false;
  std::string marqueesFrom_;  // the file whose marquees the list shows
  bool marqueesSaved_ = false;  // the marquee save file written at the start
};

}  // namespace qv
