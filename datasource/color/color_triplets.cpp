#include "color_triplets.h"

#include <cmath>

#include "color_coefficients.h"
#include "fix32.h"

namespace qv {
namespace {

const int32_t kStateOpen = 400, kStateEnabled = 500, kStateTransferReady = 600;

TW_UINT16 Fail(const ColorTripletArgs& a, TW_UINT16 code) {
  if (a.condition) *a.condition = code;
  return TWRC_FAILURE;
}

// Nine device bytes as TW_FIX32 in natural order.
void WriteMatrix(const uint8_t bytes[9], TW_FIX32* out) {
  for (int i = 0; i < 9; ++i)
    out[kDeviceOrder[i]] = Fix32FromFloat(static_cast<float>(DecodeCoefficient(bytes[i])) / 32.0f);
}

// An application's value in 1/32 units, truncated towards zero; values
// beyond the coding's reach saturate there.
int ToCoefficient(TW_FIX32 f) {
  const double v = std::trunc(Fix32ToDouble(f) * 32.0);
  return v > 127.0 ? 127 : v < -127.0 ? -127 : static_cast<int>(v);
}

uint32_t ReadUint32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The header fields the exposure module does not judge: the header is the
// 40-byte BITMAPINFOHEADER (the pixels are taken just behind it) and the
// pixels are uncompressed. Sizes, bit count and row order are judged there.
bool HeaderUsable(GlobalMemory& memory, MemHandle image) {
  const uint8_t* dib = image ? static_cast<const uint8_t*>(memory.Lock(image)) : nullptr;
  if (!dib) return false;
  const bool ok = memory.Size(image) >= 40 && ReadUint32(dib) == 40 &&
                  ReadUint32(dib + 16) == 0;  // BI_RGB
  memory.Unlock(image);
  return ok;
}

}  // namespace

TW_UINT16 ColorMatrixTriplet(const ColorTripletArgs& a, IniStore& ini) {
  if (a.state < kStateOpen || a.state > kStateTransferReady || a.record == nullptr)
    return Fail(a, TWCC_SEQERROR);
  ScanRecord& r = *a.record;
  TW_FIX32* values = static_cast<TW_FIX32*>(a.data);
  switch (a.msg) {
    case MSG_GET:
      if (!values) return Fail(a, TWCC_BADVALUE);
      WriteMatrix(r.colorCoefficients, values);
      return TWRC_SUCCESS;
    case MSG_GETDEFAULT: {
      if (!values) return Fail(a, TWCC_BADVALUE);
      uint8_t bytes[9];
      LoadDeviceCoefficients(ini, r.modelCodeName, bytes);
      WriteMatrix(bytes, values);
      return TWRC_SUCCESS;
    }
    case MSG_SET:
      if (a.state != kStateOpen) return Fail(a, TWCC_SEQERROR);
      if (!values) return Fail(a, TWCC_BADVALUE);
      for (int i = 0; i < 9; ++i)
        r.colorCoefficients[i] = EncodeCoefficient(ToCoefficient(values[kDeviceOrder[i]]));
      return TWRC_SUCCESS;
    case MSG_RESET:
      if (a.state != kStateOpen) return Fail(a, TWCC_SEQERROR);
      LoadDeviceCoefficients(ini, r.modelCodeName, r.colorCoefficients);
      return TWRC_SUCCESS;
    default:
      return Fail(a, TWCC_BADPROTOCOL);
  }
}

TW_UINT16 AutoToneTablesTriplet(const ColorTripletArgs& a, const AutoToneSources& sources) {
  if (a.state != kStateOpen || a.record == nullptr) return Fail(a, TWCC_SEQERROR);
  if (a.msg != MSG_SET) return Fail(a, TWCC_BADPROTOCOL);
  const AutoToneRequest* request = static_cast<const AutoToneRequest*>(a.data);
  if (!request || !sources.memory ||
      !HeaderUsable(*sources.memory, reinterpret_cast<MemHandle>(request->image)))
    return Fail(a, TWCC_BADVALUE);
  if (!AutoToneTables(request, sources, a.record->toneTables)) return Fail(a, TWCC_BADVALUE);
  return TWRC_SUCCESS;
}

}  // namespace qv
