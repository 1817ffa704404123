/*
 * Answers the application's image requests by checking state, message and data pointer, running
 * the transfer engine, and turning its outcome into a return code plus, on failure, a condition
 * code. The memory transfer spans many calls: the first starts the device, later ones continue the
 * engine's image, and the last answers TWRC_XFERDONE. File and native transfers deliver the whole
 * image in one call. Once the engine has run, the host is told when the image has ended.
 */
#include "transfer_triplets.h"

#include <cstring>

#include "container_bytes.h"
#include "image_info.h"

namespace qv {

namespace {

TW_UINT16 Fail(TW_UINT16* condition, TW_UINT16 code) {
  *condition = code;
  return TWRC_FAILURE;
}

// Both states are accepted so that later strips of a memory image pass the same check as the
// first.
bool TransferState(int32_t state) { return state == 600 || state == 700; }

// The application's buffer behind a TW_MEMORY: a pointer, or a handle the
// source locks for the call. Null when the flags say neither or the buffer
// is missing or empty.
struct AppBuffer {
  uint8_t* bytes = nullptr;
  uint32_t length = 0;
  // Nonzero only when OpenAppBuffer took a lock, which the caller must then release.
  MemHandle locked = 0;
};

// Flags naming both a handle and a pointer are refused like flags naming neither. For a handle the
// usable length stays what the application claims: a 70000-byte block with Length 65536 gives
// 65536.
AppBuffer OpenAppBuffer(GlobalMemory& memory, const TW_MEMORY& m) {
  AppBuffer b;
  if (m.TheMem == nullptr || m.Length == 0) return b;
  if ((m.Flags & TWMF_HANDLE) != 0 && (m.Flags & TWMF_POINTER) == 0) {
    const MemHandle h = ToMemHandle(m.TheMem);
    const size_t size = memory.Size(h);
    if (size < m.Length) return b;  // the block must hold what Length claims
    uint8_t* p = static_cast<uint8_t*>(memory.Lock(h));
    if (p == nullptr) return b;
    b.bytes = p;
    b.locked = h;
  } else if ((m.Flags & TWMF_POINTER) != 0 && (m.Flags & TWMF_HANDLE) == 0) {
    b.bytes = static_cast<uint8_t*>(m.TheMem);
  } else {
    return b;
  }
  b.length = m.Length;
  return b;
}

}  // namespace

TW_UINT16 ImageInfoTriplet(const ImageTripletArgs& a) {
  // Narrower than the transfers' check: state 700 is refused here.
  if (a.state != 600 || a.record == nullptr) return Fail(a.condition, TWCC_SEQERROR);
  if (a.msg != MSG_GET) return Fail(a.condition, TWCC_BADPROTOCOL);
  if (a.data == nullptr) return Fail(a.condition, TWCC_BADVALUE);
  const TW_IMAGEINFO info = ImageInfoFromCapabilities(a.caps, *a.record);
  std::memcpy(a.data, &info, sizeof info);
  return TWRC_SUCCESS;
}

TW_UINT16 ImageMemXferTriplet(const TransferArgs& a) {
  if (!TransferState(a.state) || a.record == nullptr) return Fail(a.condition, TWCC_SEQERROR);
  if (a.msg != MSG_GET) return Fail(a.condition, TWCC_BADPROTOCOL);
  if (a.data == nullptr) return Fail(a.condition, TWCC_BADVALUE);
  TW_IMAGEMEMXFER* mx = static_cast<TW_IMAGEMEMXFER*>(a.data);
  // A buffer the source cannot use is refused before any scanning; an
  // image under way is not disturbed by it.
  AppBuffer buffer = OpenAppBuffer(a.memory, mx->Memory);
  if (buffer.bytes == nullptr) return Fail(a.condition, TWCC_BADVALUE);

  TransferEngine& e = a.engine;
  bool ok = true;
  if (!e.imageInProgress()) {
    // Without a user interface, feeder scans from option unit 0 get automatic feeding switched on,
    // before the engine reads the capabilities to start the device.
    if (!a.uiCreated && a.caps.feederEnabled.IsTrue() && a.record->optionUnit == 0) {
      a.caps.autoFeed.SetCurrent16(1);
    }
    ok = e.StartMemoryTransfer(a.caps, *a.record);
  }
  bool done = false;
  if (ok) ok = e.TransferMemoryStrip(mx, buffer.bytes, buffer.length, &done);
  // The lock lasts for this call only, so it is released here, ahead of every return below,
  // whether or not the strip succeeded.
  if (buffer.locked != 0) a.memory.Unlock(buffer.locked);

  // The engine can report success and a cancel together, so this test must precede those for done
  // and for another strip.
  if (ok && e.cancelled()) {
    a.host.CloseProgress();
    a.host.NotifyEnd(true);
    return TWRC_CANCEL;
  }
  if (!ok) {
    // A failure stays a failure: the user's cancel alone answers TWRC_CANCEL.
    const bool cancelled = a.host.Cancelled();
    e.AbandonImage();
    // Gives the user a message even when the engine left no code of its own.
    if (e.messageCode() == 0) e.setMessageCode(kMsgMemoryTransferFailed);
    a.host.NotifyEnd(cancelled);
    if (cancelled) {
      a.host.CloseProgress();
      return TWRC_CANCEL;
    }
    a.host.CloseProgress();
    a.host.ShowMessage(e.messageCode());
    return Fail(a.condition, TWCC_OPERATIONERROR);
  }
  if (done) {
    a.host.NotifyEnd(false);
    return TWRC_XFERDONE;
  }
  if (a.record->progressWindow != 0) a.host.PumpProgressMessages();
  return TWRC_SUCCESS;
}

TW_UINT16 ImageFileXferTriplet(const TransferArgs& a) {
  if (!TransferState(a.state) || a.record == nullptr) return Fail(a.condition, TWCC_SEQERROR);
  if (a.msg != MSG_GET) return Fail(a.condition, TWCC_BADPROTOCOL);
  DibImage d(a.memory);
  const bool ok = a.engine.TransferToFile(a.caps, *a.record, d, a.fileName);
  // Sent before the result is examined, so success, cancel and failure all notify the dialog.
  a.host.NotifyEnd(a.engine.cancelled());
  if (ok) return TWRC_XFERDONE;
  if (a.engine.cancelled()) return TWRC_CANCEL;
  if (a.engine.messageCode() == 0) a.engine.setMessageCode(kMsgFileTransferFailed);
  a.host.ShowMessage(a.engine.messageCode());
  return Fail(a.condition, TWCC_OPERATIONERROR);
}

TW_UINT16 ImageNativeXferTriplet(const TransferArgs& a) {
  if (!TransferState(a.state) || a.record == nullptr) return Fail(a.condition, TWCC_SEQERROR);
  if (a.msg != MSG_GET) return Fail(a.condition, TWCC_BADPROTOCOL);
  if (a.data == nullptr) return Fail(a.condition, TWCC_BADVALUE);
  TW_HANDLE* out = static_cast<TW_HANDLE*>(a.data);
  DibImage d(a.memory);
  if (a.engine.TransferNative(a.caps, *a.record, d)) {
    // From here the application owns and frees the DIB.
    *out = ToTwHandle(d.Release());
    a.host.NotifyEnd(false);
    return TWRC_XFERDONE;
  }
  *out = nullptr;
  a.host.NotifyEnd(a.engine.cancelled());
  if (a.engine.cancelled()) return TWRC_CANCEL;
  a.host.ShowMessage(a.engine.messageCode());  // 0: "Unexpected error occurred"
  return Fail(a.condition, TWCC_OPERATIONERROR);
}

}  // namespace qv
