#include "fix32.h"

namespace qv {

TW_FIX32 Fix32FromHundredths(int32_t hundredths) {
  int64_t v = hundredths;
  int64_t whole = v / 100;
  int64_t rest = v % 100;
  if (rest < 0) {  // floor, so that Frac stays a positive fraction
    whole -= 1;
    rest += 100;
  }
  TW_FIX32 f;
  f.Whole = static_cast<TW_INT16>(whole);
  f.Frac = static_cast<TW_UINT16>(rest * 65535 / 100);
  return f;
}

int32_t Fix32ToHundredths(TW_FIX32 f) {
  return static_cast<int32_t>(f.Whole) * 100 +
         static_cast<int32_t>((static_cast<uint32_t>(f.Frac) * 100u + 32767u) / 65535u);
}

TW_FIX32 Fix32FromWhole(int32_t whole) {
  TW_FIX32 f;
  f.Whole = static_cast<TW_INT16>(whole);
  f.Frac = 0;
  return f;
}

TW_FIX32 Fix32FromFloat(float value) {
  double scaled = static_cast<double>(value) * 65536.0 + (value < 0 ? -0.5 : 0.5);
  // Saturate to the 32-bit range before truncating, so that no value is
  // converted out of range.
  if (scaled > 2147483647.0) scaled = 2147483647.0;
  if (scaled < -2147483648.0) scaled = -2147483648.0;
  uint32_t v = static_cast<uint32_t>(static_cast<int32_t>(scaled));
  TW_FIX32 f;
  f.Whole = static_cast<TW_INT16>(static_cast<uint16_t>(v >> 16));
  f.Frac = static_cast<TW_UINT16>(v & 0xFFFFu);
  return f;
}

float Fix32ToFloat(TW_FIX32 f) {
  return static_cast<float>(f.Whole) + static_cast<float>(f.Frac) / 65536.0f;
}

}  // namespace qv
