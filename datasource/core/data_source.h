// The data source's TWAIN side: the entry every triplet passes through, the
// two dispatch tables, the TWAIN state (3 loaded, 4 open, 5 enabled, 6
// transfer ready, kept as 300..600), the condition code that DAT_STATUS
// reports, the refusal of a second application, and the control triplets
// that move the state.
#pragma once

#include <cstdint>
#include <string>

#include "capability_set.h"
#include "global_memory.h"
#include "ini_store.h"
#include "message_sink.h"
#include "pm_device.h"
#include "scan_context.h"
#include "scan_side.h"
#include "screen_gamma.h"
#include "source_manager_link.h"
#include "twain_protocol.h"
#include "ui_library.h"

namespace qv {

enum TwainState : int32_t {
  kStateLoaded = 300,
  kStateOpen = 400,
  kStateEnabled = 500,
  kStateTransferReady = 600,
};

// The texts of the source's identity, from its string table (1..5).
struct SourceStrings {
  std::string manufacturer;   // 1
  std::string productFamily;  // 2
  std::string productName;    // 3
  std::string versionInfo;    // 4
  std::string caption;        // 5
};

// What the data source reaches outside itself.
struct DataSourcePorts {
  PmDevice& device;
  UiLibrary& ui;
  SourceManagerLink& sourceManager;
  MessageSink& messages;
  IniStore& ini;          // QVSRCE.INI
  GlobalMemory& memory;   // containers handed to the application
};

struct TripletParams {
  TW_IDENTITY* origin;
  TW_UINT32 dg;
  TW_UINT16 dat;
  TW_UINT16 msg;
  TW_MEMREF data;
};

class DataSource {
 public:
  DataSource(const DataSourcePorts& ports, const SourceStrings& strings);
  ~DataSource();
  DataSource(const DataSource&) = delete;
  DataSource& operator=(const DataSource&) = delete;

  // DS_Entry.
  TW_UINT16 Entry(TW_IDENTITY* origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                  TW_MEMREF data);

  // The user closed the dialog (UICloseScan): ask the application to close.
  void RequestClose();
  // A scan is prepared: state 6 and MSG_XFERREADY to the source manager.
  void TransferReady();
  // The scanning part; null answers TWCC_BADPROTOCOL for its triplets.
  void SetScanSide(ScanSide* side) { scanSide_ = side; }
  void SetState(int32_t state) { state_ = state; }
  // Where DAT_AUTOTONETABLES reads the screen calibration: the files and
  // the Windows folder (without a trailing backslash). Until set, the C
  // library's files below an empty folder name.
  void SetCalibrationFiles(FileOpener* files, std::string windowsFolder) {
    calibrationFiles_ = files ? files : &stdioFiles_;
    windowsFolder_ = std::move(windowsFolder);
  }
  uintptr_t uiDialog() const { return uiDialog_; }

  int32_t state() const { return state_; }
  TW_UINT16 conditionCode() const { return conditionCode_; }
  bool uiShown() const { return uiShown_; }
  bool uiCreated() const { return uiCreated_; }
  const TW_IDENTITY& dsIdentity() const { return dsIdentity_; }
  const TW_IDENTITY& appIdentity() const { return appIdentity_; }
  const char* fileXferName() const { return fileXferName_; }
  ScanContext& context() { return context_; }
  CapabilitySet& capabilities() { return caps_; }

  typedef TW_UINT16 (DataSource::*Handler)(const TripletParams&);
  struct TripletRow {
    TW_UINT16 dat;
    Handler handler;  // null ends the table
  };

 private:
  TW_UINT16 Dispatch(const TripletRow* table, const TripletParams& p);
  TW_UINT16 Fail(TW_UINT16 condition);
  bool InOpenStates() const { return state_ >= kStateOpen && state_ <= kStateTransferReady; }
  bool CheckDeviceModule();
  void EndPendingTransfer();
  TW_UINT16 OutOfTransferSequence(const TripletParams& p);

  TW_UINT16 OnIdentity(const TripletParams& p);
  TW_UINT16 OnUserInterface(const TripletParams& p);
  TW_UINT16 OnCapability(const TripletParams& p);
  TW_UINT16 OnStatus(const TripletParams& p);
  TW_UINT16 OnSetupMemXfer(const TripletParams& p);
  TW_UINT16 OnSetupFileXfer(const TripletParams& p);
  TW_UINT16 OnXferGroup(const TripletParams& p);
  TW_UINT16 OnProcessEvent(const TripletParams& p);
  TW_UINT16 OnPendingXfers(const TripletParams& p);
  TW_UINT16 OnImage(const TripletParams& p);
  TW_UINT16 OnAutoToneTables(const TripletParams& p);
  TW_UINT16 OnColorMatrix(const TripletParams& p);

  TW_UINT16 OpenSource(const TripletParams& p);
  TW_UINT16 CloseSource();
  TW_UINT16 EnableSource(const TripletParams& p);
  TW_UINT16 DisableSource();
  bool PrepareScanWithoutUi();
  bool AutomaticPreview();
  void ShowMessage(int code);

  static const TripletRow kControlTable[];
  static const TripletRow kImageTable[];

  DataSourcePorts ports_;
  ScanSide* scanSide_ = nullptr;
  CapabilitySet caps_;
  ScanContext context_;
  StdioFileOpener stdioFiles_;
  FileOpener* calibrationFiles_ = &stdioFiles_;
  std::string windowsFolder_;

  int32_t state_ = kStateLoaded;
  TW_UINT16 conditionCode_ = TWCC_OPERATIONERROR;
  TW_UINT16 conditionReserved_ = 0;
  TW_UINT16 foreignCondition_ = 0;
  bool foreignPending_ = false;
  TW_IDENTITY appIdentity_{};
  TW_IDENTITY dsIdentity_{};
  bool uiShown_ = false;
  bool uiCreated_ = false;
  bool enabledSinceOpen_ = false;
  uintptr_t uiDialog_ = 0;
  char fileXferName_[256] = {};
  // Where the image of a ready transfer is: not begun, a memory transfer
  // under way (its first strip handed out), or done (TWRC_XFERDONE answered).
  // Both of the last are TWAIN state 7, which only DAT_PENDINGXFERS ends.
  enum class Transfer { kNotBegun, kUnderWay, kDone };
  Transfer transfer_ = Transfer::kNotBegun;
  // -1 until the first triplet has checked that the device module is
  // installed; then 1 (present) or 0 (missing: every triplet is refused).
  int deviceModuleChecked_ = -1;
};

}  // namespace qv
