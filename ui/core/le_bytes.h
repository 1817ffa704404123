// Little-endian field access for the records this library stores in files.
#pragma once

#include <cstdint>
#include <cstring>

namespace qv {

// Stores 32-bit integers and floats as four bytes, lowest first, using shifts so that neither host
// byte order nor alignment matters; the float functions pass their bits through the integer ones.
inline void PutI32(uint8_t* p, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  p[0] = static_cast<uint8_t>(u);
  p[1] = static_cast<uint8_t>(u >> 8);
  p[2] = static_cast<uint8_t>(u >> 16);
  p[3] = static_cast<uint8_t>(u >> 24);
}

inline int32_t GetI32(const uint8_t* p) {
  uint32_t u = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
               (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
  return static_cast<int32_t>(u);
}

inline void PutF32(uint8_t* p, float f) {
  uint32_t u;
  // Copying the bits avoids a numeric conversion: 1.0f is stored as 00 00 80 3F.
  std::memcpy(&u, &f, 4);
  PutI32(p, static_cast<int32_t>(u));
}

inline float GetF32(const uint8_t* p) {
  uint32_t u = static_cast<uint32_t>(GetI32(p));
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

}  // namespace qv
