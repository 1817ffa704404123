// The allocation pair behind every filter object of this library (and the
// data source's de-screening filter and band resampler): fixed, zero-filled
// memory, and its release.
#pragma once

#include <cstddef>

namespace qv {

// Zero-filled memory of `size` bytes; nullptr when none can be had.
void* AllocZeroed(size_t size);
// Releases memory from AllocZeroed; does nothing for nullptr.
void FreeIfSet(void* block);

// Where AllocZeroed takes its memory from. The default is the C heap; tests
// install a source that fails on request, to reach the out-of-memory paths.
class ZeroedMemorySource {
 public:
  virtual ~ZeroedMemorySource() = default;
  virtual void* Alloc(size_t size) = 0;  // zero-filled, or nullptr
  virtual void Free(void* block) = 0;
};

// Installs `source` (nullptr restores the C heap) and returns the previous one.
ZeroedMemorySource* SetZeroedMemorySource(ZeroedMemorySource* source);

}  // namespace qv
