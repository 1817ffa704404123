// Test helpers: application containers built byte by byte in a fake global
// memory, and the answers the source hands back read the same way.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "container_bytes.h"
#include "global_memory.h"
#include "twain_protocol.h"

namespace qv {
namespace test {

using Bytes = std::vector<uint8_t>;

inline void Append16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Append32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline uint32_t Fix(int16_t whole, uint16_t frac) {
  return static_cast<uint16_t>(whole) | (static_cast<uint32_t>(frac) << 16);
}

inline Bytes OneValue(uint16_t type, uint32_t item) {
  Bytes b;
  Append16(b, type);
  Append32(b, item);
  return b;
}
inline Bytes Enumeration(uint16_t type, uint32_t n, uint32_t cur, uint32_t def,
                         const std::vector<uint16_t>& items16) {
  Bytes b;
  Append16(b, type);
  Append32(b, n);
  Append32(b, cur);
  Append32(b, def);
  for (uint16_t v : items16) Append16(b, v);
  return b;
}
inline Bytes Range(uint16_t type, uint32_t lo, uint32_t hi, uint32_t step, uint32_t def,
                   uint32_t cur) {
  Bytes b;
  Append16(b, type);
  for (uint32_t v : {lo, hi, step, def, cur}) Append32(b, v);
  return b;
}
inline Bytes Str32Value(const char* s) {
  Bytes b;
  Append16(b, TWTY_STR32);
  char text[34] = {};
  std::strncpy(text, s, 33);
  b.insert(b.end(), text, text + 34);
  return b;
}

// Copies bytes into a new block of the fake memory (exactly that size).
inline TW_HANDLE Put(GlobalMemory& mem, const Bytes& b) {
  MemHandle h = mem.Alloc(b.size());
  std::memcpy(mem.Lock(h), b.data(), b.size());
  mem.Unlock(h);
  return ToTwHandle(h);
}

// The whole block behind an answered handle; the block is freed.
inline Bytes Take(GlobalMemory& mem, TW_HANDLE h) {
  MemHandle m = ToMemHandle(h);
  Bytes b;
  if (m == 0) return b;
  const uint8_t* p = static_cast<const uint8_t*>(mem.Lock(m));
  if (p) b.assign(p, p + mem.Size(m));
  mem.Unlock(m);
  mem.Free(m);
  return b;
}

}  // namespace test
}  // namespace qv
