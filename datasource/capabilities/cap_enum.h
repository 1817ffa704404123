// Capabilities holding a list of allowed items with a current and a default
// index: 16-bit items, TW_FIX32 items and 34-byte strings. The item array is
// owned here. The user interface reads the pixel-type list through
// CurrentItem16, DefaultItem16 and ItemAt16, so these stay safe on an empty
// list or an index out of range (they answer 0).
#pragma once

#include <cstddef>
#include <cstdint>

#include "cap_member.h"

namespace qv {

class CapEnum : public CapMember {
 public:
  ~CapEnum() override;

  // A TW_ENUMERATION of all items.
  TW_UINT16 Get(GlobalMemory& mem, TW_CAPABILITY* cap) override;
  // One-value: the item equal to its value becomes current. Enumeration:
  // its current item, looked up the same way (strings: its indexes). Range,
  // array, any other container: nothing changes, TWRC_SUCCESS.
  TW_UINT16 Set(GlobalMemory& mem, TW_CAPABILITY* cap) override;
  // A TW_ONEVALUE of the current / default item.
  TW_UINT16 GetCurrent(GlobalMemory& mem, TW_CAPABILITY* cap) override;
  TW_UINT16 GetDefault(GlobalMemory& mem, TW_CAPABILITY* cap) override;
  void Reset() override { currentIndex_ = defaultIndex_; }
  void AfterTransfer() override {}
  virtual uint32_t ItemSize() const = 0;

  // Stores capId, resets both indexes to 0 and gives the list count zeroed
  // items (a new array whenever the count changes or none is held).
  void Init(int32_t capId, uint32_t count);
  void Resize(uint32_t count);
  void SetCapId(int32_t capId) { capId_ = capId; }
  void InitFromValues(int32_t capId, const uint16_t* values, uint32_t count);
  // Releases the item array; the list is empty afterwards.
  void FreeItems();

  // 0 when an item equal to value (first 16 bits) became current, else 1.
  int SelectCurrentByValue(uint16_t value);
  // The first equal item becomes the default; none equal: the last item.
  void SelectDefaultByValue(uint16_t value);
  int SetCurrentIndex(uint32_t index);  // 0 when below the count, else 1
  void SetDefaultIndex(uint32_t index) { defaultIndex_ = index; }
  uint32_t CurrentIndex() const { return currentIndex_; }
  uint32_t DefaultIndex() const { return defaultIndex_; }
  uint32_t Count() const { return items_ ? count_ : 0; }
  int32_t capId() const { return capId_; }
  int32_t itemType() const { return itemType_; }

  uint8_t* ItemPointer(uint32_t index) const;  // null out of range
  uint16_t ItemAt16(uint32_t index) const;
  uint16_t CurrentItem16() const { return ItemAt16(currentIndex_); }
  uint16_t DefaultItem16() const { return ItemAt16(defaultIndex_); }
  void SetItem16(uint32_t index, uint16_t value);

 protected:
  explicit CapEnum(int32_t itemType) : itemType_(itemType) {}
  TW_UINT16 AnswerItem(GlobalMemory& mem, TW_CAPABILITY* cap, uint32_t index);
  // Index of the first item whose first 16 bits equal value, or Count().
  uint32_t FindItem16(uint16_t value) const;
  virtual TW_UINT16 SetFromEnumeration(const uint8_t* container, size_t size);
  virtual TW_UINT16 SetFromOneValue(const uint8_t* container, size_t size);

 private:
  // Field order as the shared declaration lays it out (28 bytes in 32 bits).
  int32_t capId_ = 0;
  uint8_t* items_ = nullptr;
  int32_t itemType_;
  uint32_t count_ = 0;
  uint32_t currentIndex_ = 0;
  uint32_t defaultIndex_ = 0;
};

class CapEnumUInt16 : public CapEnum {
 public:
  CapEnumUInt16() : CapEnum(TWTY_UINT16) {}
  uint32_t ItemSize() const override { return 2; }
};

class CapEnumFix32 : public CapEnum {
 public:
  CapEnumFix32() : CapEnum(TWTY_FIX32) {}
  uint32_t ItemSize() const override { return 4; }
  void SetItemFix32(uint32_t index, TW_FIX32 value);
};

class CapEnumStr32 : public CapEnum {
 public:
  CapEnumStr32() : CapEnum(TWTY_STR32) {}
  uint32_t ItemSize() const override { return 34; }
  // Copies at most 33 characters and a terminating zero.
  void SetString(uint32_t index, const char* text);
  const char* StringAt(uint32_t index) const;  // "" out of range

 protected:
  TW_UINT16 SetFromEnumeration(const uint8_t* container, size_t size) override;
  TW_UINT16 SetFromOneValue(const uint8_t* container, size_t size) override;
};

}  // namespace qv
