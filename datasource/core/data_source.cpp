#include "data_source.h"

#include <cstring>

#include "color_triplets.h"
#include "scan_error.h"
#include "triplet_tables.h"

namespace qv {

namespace {

void CopyStr32(TW_STR32& out, const std::string& text) {
  std::memset(out, 0, sizeof out);
  std::strncpy(out, text.c_str(), sizeof out - 1);
}

}  // namespace

// Rows are looked up in order; the first row with the DAT handles it.
constexpr DataSource::TripletRow DataSource::kControlTable[] = {
    {DAT_IDENTITY, &DataSource::OnIdentity},
    {DAT_USERINTERFACE, &DataSource::OnUserInterface},
    {DAT_CAPABILITY, &DataSource::OnCapability},
    {DAT_STATUS, &DataSource::OnStatus},
    {DAT_SETUPMEMXFER, &DataSource::OnSetupMemXfer},
    {DAT_SETUPFILEXFER, &DataSource::OnSetupFileXfer},
    {DAT_XFERGROUP, &DataSource::OnXferGroup},
    {DAT_PENDINGXFERS, &DataSource::OnPendingXfers},
    {0, nullptr},
};

constexpr DataSource::TripletRow DataSource::kImageTable[] = {
    {DAT_IMAGEINFO, &DataSource::OnImage},
    {DAT_IMAGELAYOUT, &DataSource::OnImage},
    {DAT_IMAGEMEMXFER, &DataSource::OnImage},
    {DAT_IMAGENATIVEXFER, &DataSource::OnImage},
    {DAT_IMAGEFILEXFER, &DataSource::OnImage},
    {DAT_PALETTE8, &DataSource::OnImage},
    {DAT_RGBRESPONSE, &DataSource::OnImage},
    {DAT_AUTOTONETABLES, &DataSource::OnAutoToneTables},
    {DAT_COLORMATRIX, &DataSource::OnColorMatrix},
    {0, nullptr},
};

// The published lists of routed data types (triplet_tables.h) are the
// tables' own rows, in order.
template <size_t N>
constexpr bool SameDats(const DataSource::TripletRow* rows, const TW_UINT16 (&dats)[N]) {
  for (size_t i = 0; i < N; ++i) {
    if (rows[i].dat != dats[i]) return false;
  }
  return rows[N].dat == 0;  // the end row
}

DataSource::DataSource(const DataSourcePorts& ports, const SourceStrings& strings)
    : ports_(ports), context_(ports.device, caps_, ports.ini) {
  static_assert(SameDats(kControlTable, kControlTableDats),
                "triplet_tables.h lists the control table's rows");
  static_assert(SameDats(kImageTable, kImageTableDats),
                "triplet_tables.h lists the image table's rows");
  dsIdentity_.Id = 0;
  dsIdentity_.Version.MajorNum = 1;
  dsIdentity_.Version.MinorNum = 0;
  dsIdentity_.Version.Language = TWLG_USA;
  dsIdentity_.Version.Country = TWCY_USA;
  CopyStr32(dsIdentity_.Version.Info, strings.versionInfo);
  dsIdentity_.ProtocolMajor = 1;
  dsIdentity_.ProtocolMinor = 7;
  dsIdentity_.SupportedGroups = DG_CONTROL | DG_IMAGE;
  CopyStr32(dsIdentity_.Manufacturer, strings.manufacturer);
  CopyStr32(dsIdentity_.ProductFamily, strings.productFamily);
  CopyStr32(dsIdentity_.ProductName, strings.productName);
}

DataSource::~DataSource() {
  if (uiCreated_) ports_.ui.Unload();
  context_.CloseDevice();
}

TW_UINT16 DataSource::Fail(TW_UINT16 condition) {
  conditionCode_ = condition;
  return TWRC_FAILURE;
}

bool DataSource::CheckDeviceModule() {
  if (deviceModuleChecked_ < 0) {
    deviceModuleChecked_ = ports_.device.ModulePresent() ? 1 : 0;
    if (!deviceModuleChecked_) ports_.messages.Show(kStringDeviceModuleMissing);
  }
  return deviceModuleChecked_ == 1;
}

TW_UINT16 DataSource::Entry(TW_IDENTITY* origin, TW_UINT32 dg, TW_UINT16 dat,
                            TW_UINT16 msg, TW_MEMREF data) {
  // Without the device module the source is unusable; it still reports why.
  if (!CheckDeviceModule()) {
    if (dg == DG_CONTROL && dat == DAT_STATUS) {
      return OnStatus(TripletParams{origin, dg, dat, msg, data});
    }
    return Fail(TWCC_OPERATIONERROR);
  }

  if (foreignPending_ && dg == DG_CONTROL && dat == DAT_STATUS) {
    if (!data) return TWRC_FAILURE;
    TW_STATUS* status = static_cast<TW_STATUS*>(data);
    status->ConditionCode = foreignCondition_;
    status->Reserved = 0;
    return TWRC_SUCCESS;
  }
  if (appIdentity_.Id != 0) {
    if (!origin) return TWRC_FAILURE;
    if (origin->Id != appIdentity_.Id) {
      foreignCondition_ = TWCC_MAXCONNECTIONS;
      foreignPending_ = true;
      return TWRC_FAILURE;
    }
  }

  TripletParams p{origin, dg, dat, msg, data};
  foreignPending_ = false;
  if (msg == MSG_PROCESSEVENT) return OnProcessEvent(p);
  if (dg == DG_CONTROL) return Dispatch(kControlTable, p);
  if (dg == DG_IMAGE) return Dispatch(kImageTable, p);
  return Fail(TWCC_BADPROTOCOL);
}

TW_UINT16 DataSource::Dispatch(const TripletRow* table, const TripletParams& p) {
  for (const TripletRow* row = table; row->handler; ++row) {
    if (row->dat == p.dat) return (this->*row->handler)(p);
  }
  return Fail(TWCC_BADPROTOCOL);
}

TW_UINT16 DataSource::OnProcessEvent(const TripletParams& p) {
  if (!p.data) return Fail(TWCC_BADVALUE);
  TW_EVENT* event = static_cast<TW_EVENT*>(p.data);
  if (event->pEvent && ports_.ui.IsDialogMessage(event->pEvent)) {
    event->TWMessage = MSG_NULL;
    return TWRC_DSEVENT;
  }
  return TWRC_NOTDSEVENT;
}

TW_UINT16 DataSource::OnStatus(const TripletParams& p) {
  if (p.msg != MSG_GET) return Fail(TWCC_BADPROTOCOL);
  if (!p.data) return Fail(TWCC_BADVALUE);
  TW_STATUS* status = static_cast<TW_STATUS*>(p.data);
  status->ConditionCode = conditionCode_;
  status->Reserved = conditionReserved_;
  conditionCode_ = TWCC_SUCCESS;
  return TWRC_SUCCESS;
}

TW_UINT16 DataSource::OnIdentity(const TripletParams& p) {
  switch (p.msg) {
    case MSG_GET:
      if (!p.data) return Fail(TWCC_BADVALUE);
      std::memcpy(p.data, &dsIdentity_, sizeof dsIdentity_);
      return TWRC_SUCCESS;
    case MSG_OPENDS:
      return OpenSource(p);
    case MSG_CLOSEDS:
      return CloseSource();
    default:
      return Fail(TWCC_BADPROTOCOL);
  }
}

TW_UINT16 DataSource::OpenSource(const TripletParams& p) {
  // The state is checked before anything is touched, so that an open sent
  // to a source that is already open leaves its session as it is.
  if (state_ != kStateLoaded) return Fail(TWCC_SEQERROR);
  if (appIdentity_.Id != 0) return Fail(TWCC_MAXCONNECTIONS);
  if (!p.origin || !p.data) return Fail(TWCC_BADVALUE);
  uiShown_ = false;
  uiCreated_ = false;
  if (!context_.OpenDevice()) {
    if (context_.messageCode() == kErrPrinting) ShowMessage(kErrPrinting);
    return Fail(TWCC_OPERATIONERROR);
  }
  std::memcpy(&appIdentity_, p.origin, sizeof appIdentity_);
  // The source manager's copy carries the Id it assigned; the rest of the
  // identity stays the source's own.
  dsIdentity_.Id = static_cast<const TW_IDENTITY*>(p.data)->Id;
  state_ = kStateOpen;
  conditionCode_ = TWCC_SUCCESS;
  return TWRC_SUCCESS;
}

TW_UINT16 DataSource::CloseSource() {
  if (!InOpenStates()) return Fail(TWCC_SEQERROR);
  if (scanSide_) scanSide_->AbandonImage();
  if (state_ == kStateTransferReady) EndPendingTransfer();
  transfer_ = Transfer::kNotBegun;
  appIdentity_.Id = 0;
  if (uiCreated_) {
    ports_.ui.Unload();
    uiCreated_ = false;
  }
  uiShown_ = false;
  uiDialog_ = 0;
  if (enabledSinceOpen_ && scanSide_) scanSide_->ReleasePreview();
  enabledSinceOpen_ = false;
  context_.CloseDevice();
  state_ = kStateLoaded;
  return TWRC_SUCCESS;
}

TW_UINT16 DataSource::OnUserInterface(const TripletParams& p) {
  switch (p.msg) {
    case MSG_ENABLEDS:
      return EnableSource(p);
    case MSG_DISABLEDS:
      return DisableSource();
    default:
      return Fail(TWCC_BADPROTOCOL);
  }
}

TW_UINT16 DataSource::EnableSource(const TripletParams& p) {
  if (state_ != kStateOpen) return Fail(TWCC_SEQERROR);
  if (!p.data) return Fail(TWCC_BADVALUE);
  const TW_USERINTERFACE* ui = static_cast<const TW_USERINTERFACE*>(p.data);
  enabledSinceOpen_ = true;
  ScanRecord* record = context_.scanRecord();

  if (ui->ShowUI) {
    record->pixelType = caps_.pixelType.CurrentItem16();
    record->bitsPerSample = caps_.bitDepth.CurrentItem16();
    // The user interface starts its automatic preview while it is being
    // activated, so the source must already look enabled then.
    const bool earlyEnable = AutomaticPreview();
    if (earlyEnable) {
      uiShown_ = uiCreated_ = true;
      state_ = kStateEnabled;
    }
    uiDialog_ = ports_.ui.Activate(ui->hParent, record, &caps_);
    if (uiDialog_ != 0) {
      uiShown_ = uiCreated_ = true;
      state_ = kStateEnabled;
      return TWRC_SUCCESS;
    }
    if (earlyEnable) {
      uiShown_ = uiCreated_ = false;
      state_ = kStateOpen;
    }
    return Fail(TWCC_LOWMEMORY);
  }

  uiShown_ = false;
  state_ = kStateEnabled;
  if (record->optionUnit == 0 && (caps_.feederEnabled.IsTrue() || caps_.autoFeed.IsTrue())) {
    if (caps_.autoFeed.IsTrue()) record->adfAllPages = 1;
    record->documentSource = 1;
    record->devicePixelWidth = 0;
    record->devicePixelLines = 0;
  }
  context_.setMessageCode(0);
  if (!PrepareScanWithoutUi() || context_.messageCode() != 0) {
    state_ = kStateOpen;
    return Fail(TWCC_OPERATIONERROR);
  }
  TransferReady();
  return TWRC_SUCCESS;
}

TW_UINT16 DataSource::DisableSource() {
  if (!InOpenStates()) return Fail(TWCC_SEQERROR);
  if (scanSide_) scanSide_->AbandonImage();
  if (state_ == kStateTransferReady) EndPendingTransfer();
  transfer_ = Transfer::kNotBegun;
  ports_.ui.Hide();
  state_ = kStateOpen;
  return TWRC_SUCCESS;
}

void DataSource::EndPendingTransfer() {
  // A prepared transfer that the application gives up: stop the device so
  // that it is not left in the middle of a scan.
  if (context_.deviceOpen()) ports_.device.AbortScan();
}

bool DataSource::PrepareScanWithoutUi() {
  if (!context_.deviceOpen()) return false;
  if (scanSide_) scanSide_->PrepareScanWithoutUi();
  return true;
}

TW_UINT16 DataSource::OnPendingXfers(const TripletParams& p) {
  if (!scanSide_) return Fail(TWCC_BADPROTOCOL);
  // Ending or resetting the transfers ends an image under way first.
  if (p.msg == MSG_ENDXFER || p.msg == MSG_RESET) scanSide_->AbandonImage();
  TW_UINT16 condition = conditionCode_;
  const TW_UINT16 rc = scanSide_->PendingTransfers(p.msg, p.data, &condition);
  if (rc == TWRC_FAILURE) conditionCode_ = condition;
  if (rc == TWRC_SUCCESS && (p.msg == MSG_ENDXFER || p.msg == MSG_RESET)) {
    transfer_ = Transfer::kNotBegun;  // the next page, or no transfer at all
  }
  return rc;
}

TW_UINT16 DataSource::OutOfTransferSequence(const TripletParams& p) {
  if (state_ != kStateTransferReady) return TWRC_SUCCESS;
  const bool wholeImage = p.dat == DAT_IMAGENATIVEXFER || p.dat == DAT_IMAGEFILEXFER;
  // After TWRC_XFERDONE the image is the application's; a further transfer
  // would scan another page the application never asked for. It must end
  // the transfer (MSG_ENDXFER) first.
  if (transfer_ == Transfer::kDone && (wholeImage || p.dat == DAT_IMAGEMEMXFER)) {
    return Fail(TWCC_SEQERROR);
  }
  // A native or file transfer takes the whole image from a ready transfer;
  // in the middle of a memory transfer it would drive the scanner again.
  if (transfer_ == Transfer::kUnderWay && wholeImage) return Fail(TWCC_SEQERROR);
  // Once a transfer is ready the application may hold its DAT_IMAGEINFO:
  // the frame of that image no longer changes.
  if (p.dat == DAT_IMAGELAYOUT && (p.msg == MSG_SET || p.msg == MSG_RESET)) {
    return Fail(TWCC_SEQERROR);
  }
  return TWRC_SUCCESS;
}

TW_UINT16 DataSource::OnImage(const TripletParams& p) {
  if (!scanSide_) return Fail(TWCC_BADPROTOCOL);
  if (OutOfTransferSequence(p) != TWRC_SUCCESS) return TWRC_FAILURE;
  TW_UINT16 condition = conditionCode_;
  const TW_UINT16 rc = scanSide_->ImageTriplet(p.dat, p.msg, p.data, &condition);
  if (rc == TWRC_FAILURE) conditionCode_ = condition;
  if (p.dat == DAT_IMAGEMEMXFER || p.dat == DAT_IMAGENATIVEXFER || p.dat == DAT_IMAGEFILEXFER) {
    if (rc == TWRC_XFERDONE) {
      transfer_ = Transfer::kDone;
    } else if (p.dat == DAT_IMAGEMEMXFER && rc == TWRC_SUCCESS) {
      transfer_ = Transfer::kUnderWay;
    } else if (p.dat == DAT_IMAGEMEMXFER &&
               (rc == TWRC_CANCEL || conditionCode_ == TWCC_OPERATIONERROR)) {
      // Cancelled or failed: the image is given up and the next call starts
      // it again. Unusable data is refused without touching an image.
      transfer_ = Transfer::kNotBegun;
    }
  }
  return rc;
}

TW_UINT16 DataSource::OnAutoToneTables(const TripletParams& p) {
  TW_UINT16 condition = conditionCode_;
  const ColorTripletArgs args{context_.scanRecord(), state_, p.msg, p.data, &condition};
  const AutoToneSources sources{&ports_.memory, &ports_.ini, calibrationFiles_, windowsFolder_};
  const TW_UINT16 rc = AutoToneTablesTriplet(args, sources);
  if (rc == TWRC_FAILURE) conditionCode_ = condition;
  return rc;
}

TW_UINT16 DataSource::OnColorMatrix(const TripletParams& p) {
  TW_UINT16 condition = conditionCode_;
  const ColorTripletArgs args{context_.scanRecord(), state_, p.msg, p.data, &condition};
  const TW_UINT16 rc = ColorMatrixTriplet(args, ports_.ini);
  if (rc == TWRC_FAILURE) conditionCode_ = condition;
  return rc;
}

bool DataSource::AutomaticPreview() {
  return ports_.ini.GetInt("Settings", "Automatic Preview", 1) == 1;
}

void DataSource::TransferReady() {
  state_ = kStateTransferReady;
  transfer_ = Transfer::kNotBegun;
  ports_.sourceManager.Notify(&dsIdentity_, &appIdentity_, MSG_XFERREADY);
}

void DataSource::RequestClose() {
  ports_.sourceManager.Notify(&dsIdentity_, &appIdentity_, MSG_CLOSEDSREQ);
}

void DataSource::ShowMessage(int code) {
  // The scanning part owns the message routine; without one attached (the
  // entry's own tests) the code's text is shown as it stands.
  if (scanSide_) {
    scanSide_->ShowMessage(code);
    return;
  }
  if (code != kErrSilent) ports_.messages.Show(code + kScanErrorMessageBase);
}

TW_UINT16 DataSource::OnCapability(const TripletParams& p) {
  // Before the source is opened the capability set holds nothing and the
  // device cannot be asked.
  if (!InOpenStates()) return Fail(TWCC_SEQERROR);
  // Once a transfer is ready the application may hold its DAT_IMAGEINFO;
  // a capability set or reset then would scan another image than that.
  if (state_ == kStateTransferReady && (p.msg == MSG_SET || p.msg == MSG_RESET)) {
    return Fail(TWCC_SEQERROR);
  }
  if (!p.data) return Fail(TWCC_BADVALUE);
  NegotiationContext ctx;
  ctx.caps = &caps_;
  ctx.record = context_.scanRecord();
  ctx.state = state_;
  ctx.memory = &ports_.memory;
  ctx.device = context_.capabilityDevice();
  TW_UINT16 condition = conditionCode_;
  TW_UINT16 rc = NegotiateCapability(ctx, p.msg, static_cast<TW_CAPABILITY*>(p.data), &condition);
  if (rc != TWRC_SUCCESS) conditionCode_ = condition;
  return rc;
}

TW_UINT16 DataSource::OnSetupMemXfer(const TripletParams& p) {
  if (!InOpenStates()) return Fail(TWCC_SEQERROR);
  switch (p.msg) {
    case MSG_GET:
    case MSG_GETCURRENT:
    case MSG_GETDEFAULT: {
      if (!p.data) return Fail(TWCC_BADVALUE);
      TW_SETUPMEMXFER* setup = static_cast<TW_SETUPMEMXFER*>(p.data);
      setup->MinBufSize = 0x10000;
      setup->MaxBufSize = 0x20000;
      setup->Preferred = 0x10000;
      return TWRC_SUCCESS;
    }
    case MSG_SET:
    case MSG_RESET:
      return TWRC_SUCCESS;
    default:
      return Fail(TWCC_BADPROTOCOL);
  }
}

TW_UINT16 DataSource::OnSetupFileXfer(const TripletParams& p) {
  if (!InOpenStates()) return Fail(TWCC_SEQERROR);
  switch (p.msg) {
    case MSG_SET: {
      if (!p.data) return Fail(TWCC_BADVALUE);
      const TW_SETUPFILEXFER* setup = static_cast<const TW_SETUPFILEXFER*>(p.data);
      // Only BMP is written; another format keeps the previous name.
      if (setup->Format == TWFF_BMP) {
        // The application's name need not be terminated within its field.
        size_t n = strnlen(setup->FileName, sizeof setup->FileName);
        if (n >= sizeof fileXferName_) n = sizeof fileXferName_ - 1;
        std::memcpy(fileXferName_, setup->FileName, n);
        fileXferName_[n] = '\0';
      }
      return TWRC_SUCCESS;
    }
    case MSG_GET:
    case MSG_GETCURRENT:
    case MSG_GETDEFAULT: {
      if (!p.data) return Fail(TWCC_BADVALUE);
      TW_SETUPFILEXFER* setup = static_cast<TW_SETUPFILEXFER*>(p.data);
      std::memset(setup->FileName, 0, sizeof setup->FileName);
      std::memcpy(setup->FileName, fileXferName_, strnlen(fileXferName_, 255));
      setup->Format = TWFF_BMP;
      setup->VRefNum = 0;
      return TWRC_SUCCESS;
    }
    case MSG_RESET:
      return TWRC_SUCCESS;
    default:
      return Fail(TWCC_BADPROTOCOL);
  }
}

TW_UINT16 DataSource::OnXferGroup(const TripletParams& p) {
  if (!InOpenStates()) return Fail(TWCC_SEQERROR);
  switch (p.msg) {
    case MSG_GET:
    case MSG_GETCURRENT:
    case MSG_GETDEFAULT:
    case MSG_RESET:
      if (!p.data) return Fail(TWCC_BADVALUE);
      *static_cast<TW_UINT32*>(p.data) = DG_IMAGE;
      return TWRC_SUCCESS;
    case MSG_SET:
      return TWRC_SUCCESS;
    default:
      return Fail(TWCC_BADPROTOCOL);
  }
}

}  // namespace qv
