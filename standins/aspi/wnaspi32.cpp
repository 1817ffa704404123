// Stand-in WNASPI32.DLL: one host adapter with the emulated scanner as a
// processor device at target 2. SEND carries the command bytes to it,
// RECEIVE collects its reply; a RECEIVE that cannot be filled fails.
// Requests with event notification complete by signalling their event.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "aspi.h"
#include "emulated_scanner.h"

namespace {

constexpr uint8_t kScannerTarget = 2;
constexpr uint8_t kSsNoDevice = 0x82;
constexpr uint8_t kSsInvalidHa = 0x81;

uint8_t Inquiry(const qv::emu::Emulator& scanner, const uint8_t* cdb, uint8_t* data,
                uint32_t bufLen) {
  uint8_t reply[36] = {};
  reply[0] = qv::kDeviceTypeProcessor;
  std::string product = scanner.Config().productName;
  product.resize(16, ' ');
  std::string text = "ORVEX   " + product;
  std::memcpy(reply + 8, text.data(), 24);
  uint32_t n = std::min<uint32_t>({cdb[4], bufLen, uint32_t(sizeof reply)});
  if (data == nullptr && n != 0) return qv::kSsErr;
  std::memcpy(data, reply, n);
  return qv::kSsComp;
}

uint8_t Execute(qv::SrbExecScsiCmd* srb) {
  if (srb->haId != 0) return kSsInvalidHa;
  if (srb->target != kScannerTarget || srb->lun != 0) return kSsNoDevice;
  qv::emu::Emulator* scanner = qv::EmulatedScanner();
  if (scanner == nullptr) return kSsNoDevice;
  const uint8_t* cdb = srb->cdb;
  uint32_t count = (uint32_t(cdb[2]) << 16) | (uint32_t(cdb[3]) << 8) | cdb[4];
  uint8_t* data = srb->bufPointer;
  uint32_t bufLen = srb->bufLen;
  switch (cdb[0]) {
    case 0x00:
      return qv::kSsComp;
    case 0x12:
      return Inquiry(*scanner, cdb, data, bufLen);
    case 0x0A:
      if (count > bufLen || (data == nullptr && count != 0)) return qv::kSsErr;
      scanner->HostWrite(data, count);
      return qv::kSsComp;
    case 0x08:
      if (count > bufLen || (data == nullptr && count != 0)) return qv::kSsErr;
      return qv::ReadFromScanner(*scanner, data, count) == count ? qv::kSsComp : qv::kSsErr;
    default:
      return qv::kSsErr;
  }
}

}  // namespace

extern "C" {

uint32_t QV_CDECL GetASPI32SupportInfo() { return (uint32_t(qv::kSsComp) << 8) | 1; }

uint32_t QV_CDECL SendASPI32Command(void* request) {
  if (request == nullptr) return qv::kSsErr;
  uint8_t cmd = *static_cast<uint8_t*>(request);
  if (cmd == qv::kScGetDevType) {
    auto* g = static_cast<qv::SrbGetDevType*>(request);
    bool here = g->haId == 0 && g->target == kScannerTarget && g->lun == 0;
    g->status = g->haId != 0 ? kSsInvalidHa : here ? qv::kSsComp : kSsNoDevice;
    if (here) g->deviceType = qv::kDeviceTypeProcessor;
    return g->status;
  }
  if (cmd != qv::kScExecScsiCmd) return qv::kSsErr;
  auto* srb = static_cast<qv::SrbExecScsiCmd*>(request);
  srb->status = Execute(srb);
  if ((srb->flags & qv::kSrbEventNotify) && srb->postProc != nullptr) {
    // As a real manager would: answer "pending" and signal the completion.
    SetEvent(static_cast<HANDLE>(srb->postProc));
    return qv::kSsPending;
  }
  return srb->status;
}

}  // extern "C"
