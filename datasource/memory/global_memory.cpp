#include "global_memory.h"

namespace qv {

MemHandle FakeGlobalMemory::Alloc(size_t bytes) {
  if (failAfter_ == 0) return 0;
  if (failAfter_ > 0) --failAfter_;
  MemHandle h = next_;
  next_ += 0x10;
  blocks_[h].bytes.assign(bytes ? bytes : 1, 0);
  return h;
}

void* FakeGlobalMemory::Lock(MemHandle h) {
  auto it = blocks_.find(h);
  if (it == blocks_.end()) return nullptr;
  ++it->second.locks;
  return it->second.bytes.data();
}

void FakeGlobalMemory::Unlock(MemHandle h) {
  auto it = blocks_.find(h);
  if (it != blocks_.end() && it->second.locks > 0) --it->second.locks;
}

void FakeGlobalMemory::Free(MemHandle h) { blocks_.erase(h); }

size_t FakeGlobalMemory::Size(MemHandle h) {
  auto it = blocks_.find(h);
  return it == blocks_.end() ? 0 : it->second.bytes.size();
}

int FakeGlobalMemory::LockCount(MemHandle h) const {
  auto it = blocks_.find(h);
  return it == blocks_.end() ? 0 : it->second.locks;
}

}  // namespace qv
