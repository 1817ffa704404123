/*
 * Keeps fake global memory as a map from handle to heap block with a lock count; an unknown or
 * freed handle gives null or 0.
 */
#include "global_memory.h"

namespace qv {

MemHandle FakeGlobalMemory::Alloc(size_t bytes) {
  if (failAfter_ == 0) return 0;
  // Once the count reaches 0 it stays there, so later allocations fail until a new limit is set; a
  // negative value sets no limit.
  if (failAfter_ > 0) --failAfter_;
  const size_t size = bytes ? bytes : 1;
  uint8_t* p = static_cast<uint8_t*>(std::calloc(size, 1));
  if (!p) return 0;
  MemHandle h = next_;
  // Handles are not reused, so a freed one stays unknown.
  next_ += 0x10;
  Block& b = blocks_[h];
  b.bytes.reset(p);
  b.size = size;
  return h;
}

void* FakeGlobalMemory::Lock(MemHandle h) {
  auto it = blocks_.find(h);
  if (it == blocks_.end()) return nullptr;
  ++it->second.locks;
  return it->second.bytes.get();
}

void FakeGlobalMemory::Unlock(MemHandle h) {
  auto it = blocks_.find(h);
  if (it != blocks_.end() && it->second.locks > 0) --it->second.locks;
}

void FakeGlobalMemory::Free(MemHandle h) { blocks_.erase(h); }

size_t FakeGlobalMemory::Size(MemHandle h) {
  auto it = blocks_.find(h);
  return it == blocks_.end() ? 0 : it->second.size;
}

int FakeGlobalMemory::LockCount(MemHandle h) const {
  auto it = blocks_.find(h);
  return it == blocks_.end() ? 0 : it->second.locks;
}

}  // namespace qv
