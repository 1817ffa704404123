// TW_FIX32 conversions shared by the capability set, the image layout and the
// colour matrix. Lengths and percentages are kept in hundredths; the set
// stores gamma in hundredths and scalings in percent in the Whole part.
#pragma once

#include <cstdint>

#include "twain_protocol.h"

namespace qv {

// Whole = v / 100, Frac = remainder x 65535 / 100 (65535, so 2.20 is
// {2, 13107}). A negative value keeps Whole as the floor and a positive
// Frac, so that Whole + Frac / 65536 still has the value's sign and size.
TW_FIX32 Fix32FromHundredths(int32_t hundredths);
// Whole x 100 + (Frac x 100 + 32767) / 65535.
int32_t Fix32ToHundredths(TW_FIX32 f);
TW_FIX32 Fix32FromWhole(int32_t whole);
// value x 65536 rounded half away from zero; Whole the high, Frac the low half.
TW_FIX32 Fix32FromFloat(float value);
float Fix32ToFloat(TW_FIX32 f);

// A TW_FIX32 as the 32-bit Item of a container (Whole in the low half).
inline uint32_t Fix32ToItem(TW_FIX32 f) {
  return static_cast<uint32_t>(static_cast<uint16_t>(f.Whole)) |
         (static_cast<uint32_t>(f.Frac) << 16);
}
inline TW_FIX32 Fix32FromItem(uint32_t item) {
  TW_FIX32 f;
  f.Whole = static_cast<TW_INT16>(static_cast<uint16_t>(item & 0xFFFFu));
  f.Frac = static_cast<TW_UINT16>(item >> 16);
  return f;
}

}  // namespace qv
