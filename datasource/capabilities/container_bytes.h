// Reading and writing the TWAIN containers in global memory field by field,
// little-endian, and a guard that locks an application's container only
// after checking its handle and its size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "global_memory.h"
#include "twain_protocol.h"

namespace qv {

// Byte offsets of the container fields (the records are packed).
enum : size_t {
  kOneValueItem = 2,        // TW_ONEVALUE {ItemType; Item}
  kOneValueSize = 6,
  kEnumNumItems = 2,        // TW_ENUMERATION {ItemType; NumItems; Current; Default; items}
  kEnumCurrentIndex = 6,
  kEnumDefaultIndex = 10,
  kEnumItems = 14,
  kRangeMin = 2,            // TW_RANGE {ItemType; Min; Max; Step; Default; Current}
  kRangeMax = 6,
  kRangeStep = 10,
  kRangeDefault = 14,
  kRangeCurrent = 18,
  kRangeSize = 22,
  kArrayNumItems = 2,       // TW_ARRAY {ItemType; NumItems; items}
  kArrayItems = 6,
};

inline void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint16_t GetU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline MemHandle ToMemHandle(TW_HANDLE h) { return reinterpret_cast<MemHandle>(h); }
inline TW_HANDLE ToTwHandle(MemHandle h) { return reinterpret_cast<TW_HANDLE>(h); }

// A container the source builds for the application: allocated zero-filled,
// locked while it is written, unlocked and handed over by Publish. When
// Publish is not reached the block is freed again.
class NewContainer {
 public:
  NewContainer(GlobalMemory& mem, size_t bytes);
  ~NewContainer();
  NewContainer(const NewContainer&) = delete;
  NewContainer& operator=(const NewContainer&) = delete;

  uint8_t* bytes() const { return bytes_; }  // null when the allocation failed
  // Stores the handle and the container type in the TW_CAPABILITY.
  void Publish(TW_CAPABILITY* cap, TW_UINT16 conType);

 private:
  GlobalMemory& mem_;
  MemHandle handle_;
  uint8_t* bytes_;
};

// An application's container, locked for reading. ok() is false for a null
// or unknown handle; Has(n) tells whether the block holds at least n bytes.
// Unlocked on destruction, on every path.
class AppContainer {
 public:
  AppContainer(GlobalMemory& mem, const TW_CAPABILITY* cap);
  ~AppContainer();
  AppContainer(const AppContainer&) = delete;
  AppContainer& operator=(const AppContainer&) = delete;

  bool ok() const { return bytes_ != nullptr; }
  bool Has(size_t n) const { return bytes_ != nullptr && n <= size_; }
  size_t size() const { return size_; }
  const uint8_t* bytes() const { return bytes_; }
  TW_UINT16 ItemType() const { return Has(2) ? GetU16(bytes_) : 0xFFFF; }

 private:
  GlobalMemory& mem_;
  MemHandle handle_;
  const uint8_t* bytes_;
  size_t size_;
};

}  // namespace qv
