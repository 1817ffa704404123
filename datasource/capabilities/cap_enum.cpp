/*
 * Keeps the permitted values of a TWAIN capability as equal-sized items in one byte array, with a
 * current and a default index, and translates them to and from TWAIN containers. Init or Resize
 * must create the array before the setters can fill it. The Get calls copy the list or one item
 * into a new container, while Set checks the application's container and moves the indexes without
 * changing the items. Item access goes through ItemPointer, so an empty or released list reads as
 * zero or empty text.
 */
#include "cap_enum.h"

#include <cstring>
#include <new>

#include "container_bytes.h"
#include "fix32.h"

namespace qv {

CapEnum::~CapEnum() { delete[] items_; }

void CapEnum::Init(int32_t capId, uint32_t count) {
  capId_ = capId;
  Resize(count);
}

// Leaves every item zero and both indexes at 0, even when the count is unchanged and the array is
// reused, so values and selections must be set again afterwards.
void CapEnum::Resize(uint32_t count) {
  currentIndex_ = 0;
  defaultIndex_ = 0;
  // A list released at close keeps no array: allocate whenever none is
  // held, not only when the count changes.
  if (items_ == nullptr || count != count_) {
    delete[] items_;
    items_ = nullptr;
    // The count is set again only once the allocation has succeeded. A failure thus leaves a
    // consistent empty list, never a count without an array behind it.
    count_ = 0;
    if (count == 0) return;
    items_ = new (std::nothrow) uint8_t[static_cast<size_t>(count) * ItemSize()];
    if (items_ == nullptr) return;
    count_ = count;
  }
  std::memset(items_, 0, static_cast<size_t>(count_) * ItemSize());
}

void CapEnum::InitFromValues(int32_t capId, const uint16_t* values, uint32_t count) {
  Init(capId, count);
  // Runs to Count(), not count, so nothing is stored after a failed allocation. The values array
  // must hold count entries.
  for (uint32_t i = 0; i < Count(); ++i) SetItem16(i, values[i]);
}

void CapEnum::FreeItems() {
  delete[] items_;
  items_ = nullptr;
  count_ = 0;
  currentIndex_ = 0;
  defaultIndex_ = 0;
}

// The single bounds check for item access; nullptr covers both a missing array and an index past
// the end. The pointer goes stale when Resize reallocates or FreeItems runs.
uint8_t* CapEnum::ItemPointer(uint32_t index) const {
  if (items_ == nullptr || index >= count_) return nullptr;
  return items_ + static_cast<size_t>(index) * ItemSize();
}

// An index outside the list gives 0, which cannot be told from a stored 0.
uint16_t CapEnum::ItemAt16(uint32_t index) const {
  const uint8_t* p = ItemPointer(index);
  return p ? GetU16(p) : 0;
}

void CapEnum::SetItem16(uint32_t index, uint16_t value) {
  uint8_t* p = ItemPointer(index);
  if (p) PutU16(p, value);
}

// Returns Count() when the value is missing, which also holds for an empty list. The first of
// several equal items wins.
uint32_t CapEnum::FindItem16(uint16_t value) const {
  for (uint32_t i = 0; i < Count(); ++i) {
    if (ItemAt16(i) == value) return i;
  }
  return Count();
}

int CapEnum::SelectCurrentByValue(uint16_t value) {
  uint32_t i = FindItem16(value);
  if (i == Count()) return 1;
  currentIndex_ = i;
  return 0;
}

// Unlike SelectCurrentByValue, which refuses an unknown value, this falls back to the last item:
// with 1, 2 and 4 in the list, asking for 3 sets the default index to 2. An empty list is left
// alone.
void CapEnum::SelectDefaultByValue(uint16_t value) {
  uint32_t i = FindItem16(value);
  if (i < Count()) {
    defaultIndex_ = i;
  } else if (Count() > 0) {
    defaultIndex_ = Count() - 1;
  }
}

int CapEnum::SetCurrentIndex(uint32_t index) {
  if (index >= Count()) return 1;
  currentIndex_ = index;
  return 0;
}

TW_UINT16 CapEnum::Get(GlobalMemory& mem, TW_CAPABILITY* cap) {
  const size_t itemBytes = static_cast<size_t>(Count()) * ItemSize();
  NewContainer c(mem, itemBytes + kEnumItems + 1);
  // Nothing has been written to cap yet, so a failed allocation leaves the application's structure
  // as it was.
  if (c.bytes() == nullptr) return TWRC_FAILURE;
  uint8_t* p = c.bytes();
  PutU16(p, static_cast<uint16_t>(itemType_));
  PutU32(p + kEnumNumItems, Count());
  PutU32(p + kEnumCurrentIndex, currentIndex_);
  PutU32(p + kEnumDefaultIndex, defaultIndex_);
  if (itemBytes) std::memcpy(p + kEnumItems, items_, itemBytes);
  cap->Cap = static_cast<TW_UINT16>(capId_);
  c.Publish(cap, TWON_ENUMERATION);
  return TWRC_SUCCESS;
}

TW_UINT16 CapEnum::AnswerItem(GlobalMemory& mem, TW_CAPABILITY* cap, uint32_t index) {
  NewContainer c(mem, ItemSize() + 5);
  if (c.bytes() == nullptr) return TWRC_FAILURE;
  PutU16(c.bytes(), static_cast<uint16_t>(itemType_));
  // The Item slot is zeroed by the allocation; an index outside the list
  // (an empty list) answers that zero item.
  const uint8_t* item = ItemPointer(index);
  // Copies the item as raw bytes, so one routine serves every item size.
  if (item) std::memcpy(c.bytes() + kOneValueItem, item, ItemSize());
  cap->Cap = static_cast<TW_UINT16>(capId_);
  c.Publish(cap, TWON_ONEVALUE);
  return TWRC_SUCCESS;
}

TW_UINT16 CapEnum::GetCurrent(GlobalMemory& mem, TW_CAPABILITY* cap) {
  return AnswerItem(mem, cap, currentIndex_);
}

TW_UINT16 CapEnum::GetDefault(GlobalMemory& mem, TW_CAPABILITY* cap) {
  return AnswerItem(mem, cap, defaultIndex_);
}

TW_UINT16 CapEnum::Set(GlobalMemory& mem, TW_CAPABILITY* cap) {
  if (cap == nullptr) return TWRC_FAILURE;
  AppContainer c(mem, cap);
  switch (cap->ConType) {
    case TWON_ONEVALUE:
      // The size is checked before any field is read, as the block belongs to the application and
      // may be shorter than its type requires.
      if (!c.Has(kOneValueSize)) return TWRC_FAILURE;
      return SetFromOneValue(c.bytes(), c.size());
    case TWON_ENUMERATION:
      if (!c.Has(kEnumItems)) return TWRC_FAILURE;
      return SetFromEnumeration(c.bytes(), c.size());
    default:
      return TWRC_SUCCESS;  // ranges and arrays change nothing
  }
}

TW_UINT16 CapEnum::SetFromOneValue(const uint8_t* container, size_t) {
  if (GetU16(container) == TWTY_STR32) return TWRC_FAILURE;  // no string items here
  // The application can only pick a value that is already in the list; any other fails and keeps
  // the current selection.
  uint32_t i = FindItem16(GetU16(container + kOneValueItem));
  if (i == Count()) return TWRC_FAILURE;
  currentIndex_ = i;
  return TWRC_SUCCESS;
}

TW_UINT16 CapEnum::SetFromEnumeration(const uint8_t* container, size_t size) {
  if (GetU16(container) != static_cast<uint16_t>(itemType_)) return TWRC_FAILURE;
  // This count comes from the application, which is why the size check below works in 64 bits:
  // 0x80000000 items of 2 bytes would wrap to 0 in 32 bits and seem to fit.
  const uint32_t n = GetU32(container + kEnumNumItems);
  const uint32_t cur = GetU32(container + kEnumCurrentIndex);
  const uint32_t def = GetU32(container + kEnumDefaultIndex);
  // Also catches n == 0, since no index is below zero. Such a container counts as success but
  // changes nothing.
  if (cur >= n || def >= n) return TWRC_SUCCESS;
  // The application's block must hold the items it claims.
  if (kEnumItems + static_cast<uint64_t>(n) * ItemSize() > size) return TWRC_FAILURE;
  // The selection follows the value, not the position: if the application sends 4, 1 with current
  // index 0, the item holding 4 is selected wherever it stands in this list. The default index
  // sent is only range-checked, not adopted.
  uint32_t i = FindItem16(GetU16(container + kEnumItems + static_cast<size_t>(cur) * ItemSize()));
  if (i == Count()) return TWRC_FAILURE;
  currentIndex_ = i;
  return TWRC_SUCCESS;
}

void CapEnumFix32::SetItemFix32(uint32_t index, TW_FIX32 value) {
  uint8_t* p = ItemPointer(index);
  if (p) PutU32(p, Fix32ToItem(value));
}

void CapEnumStr32::SetString(uint32_t index, const char* text) {
  uint8_t* p = ItemPointer(index);
  if (p == nullptr) return;
  // Clearing all 34 bytes and copying at most 33 guarantees a terminator. It also removes the tail
  // of a longer earlier text, and a null text leaves an empty string.
  std::memset(p, 0, 34);
  if (text) std::strncpy(reinterpret_cast<char*>(p), text, 33);
}

const char* CapEnumStr32::StringAt(uint32_t index) const {
  const uint8_t* p = ItemPointer(index);
  return p ? reinterpret_cast<const char*>(p) : "";
}

TW_UINT16 CapEnumStr32::SetFromOneValue(const uint8_t* container, size_t size) {
  if (GetU16(container) != TWTY_STR32) return CapEnum::SetFromOneValue(container, size);
  if (size < kOneValueItem + 34) return TWRC_FAILURE;
  const char* wanted = reinterpret_cast<const char*>(container + kOneValueItem);
  for (uint32_t i = 0; i < Count(); ++i) {
    // The limit of 34 matches the size just checked, so a string sent without a terminator is not
    // read past its field.
    if (std::strncmp(wanted, StringAt(i), 34) == 0) {
      SetCurrentIndex(i);
      return TWRC_SUCCESS;
    }
  }
  return TWRC_FAILURE;
}

TW_UINT16 CapEnumStr32::SetFromEnumeration(const uint8_t* container, size_t) {
  if (GetU16(container) != TWTY_STR32) return TWRC_FAILURE;
  const uint32_t n = GetU32(container + kEnumNumItems);
  const uint32_t cur = GetU32(container + kEnumCurrentIndex);
  const uint32_t def = GetU32(container + kEnumDefaultIndex);
  if (cur >= n || def >= n) return TWRC_SUCCESS;
  // The indexes refer to the source's own list; the strings are not read.
  if (def < Count()) SetDefaultIndex(def);
  if (cur < Count()) {
    SetCurrentIndex(cur);
  } else {
    SetCurrentIndex(DefaultIndex());
  }
  return TWRC_SUCCESS;
}

}  // namespace qv
