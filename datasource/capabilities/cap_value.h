// Capabilities holding one value and its default: 16-bit integers, Booleans
// and TW_FIX32. They answer one-value containers; range and consistency
// checks belong to the negotiation, not here.
#pragma once

#include <cstdint>

#include "cap_member.h"

namespace qv {

class CapValue : public CapMember {
 public:
  TW_UINT16 Get(GlobalMemory& mem, TW_CAPABILITY* cap) override;
  // Takes Item of a one-value or CurrentValue of a range; the item type is
  // not tested here.
  TW_UINT16 Set(GlobalMemory& mem, TW_CAPABILITY* cap) override;
  TW_UINT16 GetCurrent(GlobalMemory& mem, TW_CAPABILITY* cap) override;
  TW_UINT16 GetDefault(GlobalMemory& mem, TW_CAPABILITY* cap) override;

  // The 32-bit container Item for the current and the default value, and
  // the current value taken from an Item.
  virtual uint32_t ReadCurrent() const = 0;
  virtual uint32_t ReadDefault() const = 0;
  virtual void WriteCurrent(uint32_t item) = 0;

  int32_t itemType() const { return itemType_; }

 protected:
  explicit CapValue(int32_t itemType) : itemType_(itemType) {}
  TW_UINT16 AnswerOneValue(GlobalMemory& mem, TW_CAPABILITY* cap, uint32_t item);

 private:
  int32_t itemType_;
};

// The 16-bit members (TWTY_INT16, TWTY_UINT16, TWTY_BOOL).
class Cap16 : public CapValue {
 public:
  void Reset() override { current_ = default_; }
  void AfterTransfer() override {}
  uint32_t ReadCurrent() const override { return static_cast<uint16_t>(current_); }
  uint32_t ReadDefault() const override { return static_cast<uint16_t>(default_); }
  void WriteCurrent(uint32_t item) override { current_ = static_cast<int16_t>(item & 0xFFFFu); }

  // The current value widened (sign-extended for TWTY_INT16 and TWTY_BOOL,
  // zero-extended for TWTY_UINT16).
  int32_t Current16() const;
  int32_t Default16() const;
  int SetCurrent16(int32_t v) { current_ = static_cast<int16_t>(v); return 0; }
  int SetDefault16(int32_t v) { default_ = static_cast<int16_t>(v); return 0; }

 protected:
  explicit Cap16(int32_t itemType) : CapValue(itemType) {}

 private:
  int16_t current_ = 0;
  int16_t default_ = 0;
};

class CapInt16 : public Cap16 {
 public:
  CapInt16() : Cap16(TWTY_INT16) {}
};

class CapUInt16 : public Cap16 {
 public:
  CapUInt16() : Cap16(TWTY_UINT16) {}
};

class CapBool : public Cap16 {
 public:
  CapBool() : Cap16(TWTY_BOOL) {}
  bool IsTrue() const { return Current16() != 0; }
};

class CapFix32 : public CapValue {
 public:
  CapFix32() : CapValue(TWTY_FIX32) {}
  void Reset() override { current_ = default_; }
  void AfterTransfer() override {}
  uint32_t ReadCurrent() const override;
  uint32_t ReadDefault() const override;
  void WriteCurrent(uint32_t item) override;

  TW_FIX32 current() const { return current_; }
  TW_FIX32 defaultValue() const { return default_; }
  void SetCurrent(TW_FIX32 v) { current_ = v; }
  void SetDefault(TW_FIX32 v) { default_ = v; }
  int32_t CurrentWhole() const { return current_.Whole; }
  int32_t DefaultWhole() const { return default_.Whole; }
  void SetCurrentWhole(int32_t v);
  void SetDefaultWhole(int32_t v);

 private:
  TW_FIX32 current_ = {0, 0};
  TW_FIX32 default_ = {0, 0};
};

}  // namespace qv
