/*
 * Moves single values between the capability members and TWAIN containers. Every get packs a
 * 32-bit item from ReadCurrent or ReadDefault into a one-value container; a set hands the unpacked
 * item to WriteCurrent, where the concrete class decides what the bits mean.
 */
#include "cap_value.h"

#include "container_bytes.h"
#include "fix32.h"

namespace qv {

TW_UINT16 CapValue::AnswerOneValue(GlobalMemory& mem, TW_CAPABILITY* cap, uint32_t item) {
  NewContainer c(mem, kOneValueSize);
  // Leaving before Publish keeps cap as the application passed it.
  if (c.bytes() == nullptr) return TWRC_FAILURE;
  PutU16(c.bytes(), static_cast<uint16_t>(itemType_));
  PutU32(c.bytes() + kOneValueItem, item);
  c.Publish(cap, TWON_ONEVALUE);
  return TWRC_SUCCESS;
}

TW_UINT16 CapValue::Get(GlobalMemory& mem, TW_CAPABILITY* cap) {
  return AnswerOneValue(mem, cap, ReadCurrent());
}

TW_UINT16 CapValue::GetCurrent(GlobalMemory& mem, TW_CAPABILITY* cap) { return Get(mem, cap); }

TW_UINT16 CapValue::GetDefault(GlobalMemory& mem, TW_CAPABILITY* cap) {
  return AnswerOneValue(mem, cap, ReadDefault());
}

TW_UINT16 CapValue::Set(GlobalMemory& mem, TW_CAPABILITY* cap) {
  if (cap == nullptr) return TWRC_FAILURE;
  AppContainer c(mem, cap);
  // The size test comes before the read, so a block that is too short fails without touching the
  // current value.
  if (cap->ConType == TWON_ONEVALUE && c.Has(kOneValueSize)) {
    WriteCurrent(GetU32(c.bytes() + kOneValueItem));
    return TWRC_SUCCESS;
  }
  if (cap->ConType == TWON_RANGE && c.Has(kRangeSize)) {
    WriteCurrent(GetU32(c.bytes() + kRangeCurrent));
    return TWRC_SUCCESS;
  }
  return TWRC_FAILURE;
}

int32_t Cap16::Current16() const {
  // Storage is int16_t, so an unsigned 0xFFFE is held as -2; the uint16_t cast widens it to 65534
  // instead.
  return itemType() == TWTY_UINT16 ? static_cast<int32_t>(static_cast<uint16_t>(current_))
                                   : current_;
}

int32_t Cap16::Default16() const {
  return itemType() == TWTY_UINT16 ? static_cast<int32_t>(static_cast<uint16_t>(default_))
                                   : default_;
}

uint32_t CapFix32::ReadCurrent() const { return Fix32ToItem(current_); }
uint32_t CapFix32::ReadDefault() const { return Fix32ToItem(default_); }
void CapFix32::WriteCurrent(uint32_t item) { current_ = Fix32FromItem(item); }
void CapFix32::SetCurrentWhole(int32_t v) { current_ = Fix32FromWhole(v); }
void CapFix32::SetDefaultWhole(int32_t v) { default_ = Fix32FromWhole(v); }

}  // namespace qv
