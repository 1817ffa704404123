/*
 * Joins the scan session, meter, message routine and transfer engine to one DataSource. The
 * constructor builds them in dependency order and registers the object; from then on the source
 * forwards its image and pending-transfer triplets here, while the session and the transfer host
 * are given this object to call back through. After a transfer the engine's message code is copied
 * into the source's context.
 */
#include "source_scanning.h"

#include "image_triplets.h"
#include "transfer_triplets.h"

namespace qv {

// Members are initialised in the order the header declares them, and later ones take references to
// earlier ones, so reordering the declarations would hand out objects not yet built.
SourceScanning::SourceScanning(DataSource& source, const SourceScanningPorts& ports)
    : source_(source),
      ports_(ports),
      state_(ports.state),
      meter_(source.context(), source.capabilities(), *this, ports.meterWindow, ports.strings),
      messages_(source.context(), ports.boxes, meter_),
      session_(source.context(), source.capabilities(), state_, meter_, messages_,
               ScanSessionPorts{*this, ports.dialog, ports.boxes, ports.color, ports.waiter}),
      transferHost_(session_, state_, meter_, messages_, *this, ports.dialog),
      transfer_(ports.device, ports.memory, ports.files, transferHost_),
      preview_(ports.memory) {
  // The meter and the message routine refer to each other; the meter is built first and gets its
  // pointer here.
  meter_.SetMessageRoutine(&messages_);
  SetAcquireProgressMeter(&meter_);
  source_.SetScanSide(this);
}

SourceScanning::~SourceScanning() {
  // Both registrations are withdrawn while the members still exist, so that no pointer to them
  // outlives the object.
  SetAcquireProgressMeter(nullptr);
  source_.SetScanSide(nullptr);
}

void SourceScanning::PrepareScanWithoutUi() { session_.PrepareScanWithoutUi(); }

TW_UINT16 SourceScanning::ImageTriplet(TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data,
                                       TW_UINT16* condition) {
  CapabilitySet& caps = source_.capabilities();
  ScanRecord* record = source_.context().scanRecord();
  const int32_t state = source_.state();
  const ImageTripletArgs image{caps, record, state, msg, data, condition};
  const TransferArgs xfer{transfer_, caps, record, ports_.memory, transferHost_, state,
                          source_.uiCreated(), source_.fileXferName(), msg, data, condition};
  TW_UINT16 rc;
  switch (dat) {
    // The four queries return at once and leave the context's message code alone; the three
    // transfers go on to the copy below.
    case DAT_IMAGEINFO: return ImageInfoTriplet(image);
    case DAT_IMAGELAYOUT: return ImageLayoutTriplet(image);
    case DAT_PALETTE8: return Palette8Triplet(image);
    case DAT_RGBRESPONSE: return RgbResponseTriplet(image);
    case DAT_IMAGEMEMXFER: rc = ImageMemXferTriplet(xfer); break;
    case DAT_IMAGEFILEXFER: rc = ImageFileXferTriplet(xfer); break;
    case DAT_IMAGENATIVEXFER: rc = ImageNativeXferTriplet(xfer); break;
    default:
      *condition = TWCC_BADPROTOCOL;
      return TWRC_FAILURE;
  }
  source_.context().setMessageCode(transfer_.messageCode());
  return rc;
}

TW_UINT16 SourceScanning::PendingTransfers(TW_UINT16 msg, TW_MEMREF data, TW_UINT16* condition) {
  return session_.PendingTransfers(msg, static_cast<TW_PENDINGXFERS*>(data), condition);
}

void SourceScanning::AbandonImage() {
  // An image given up in the middle of a memory transfer (MSG_RESET,
  // MSG_DISABLEDS, MSG_CLOSEDS) takes its meter with it.
  if (transfer_.imageInProgress()) meter_.Close();
  transfer_.AbandonImage();
}

void SourceScanning::ReleasePreview() {
  if (ScanRecord* record = source_.context().scanRecord()) preview_.FreeWithPreview(*record);
  else preview_.Free();
}

bool SourceScanning::TransferPreview() {
  ScanRecord* record = source_.context().scanRecord();
  if (!record) return false;
  const bool ok = transfer_.TransferNative(source_.capabilities(), *record, preview_);
  source_.context().setMessageCode(transfer_.messageCode());
  return ok;
}

void SourceScanning::FreeGlobal(uintptr_t handle) {
  if (handle == 0) return;
  const MemHandle h = static_cast<MemHandle>(handle);
  ports_.memory.Unlock(h);
  ports_.memory.Free(h);
}

}  // namespace qv
