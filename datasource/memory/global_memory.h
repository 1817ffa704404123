// Movable global memory as the data source hands it to applications
// (capability containers, native images): allocate, lock, unlock, free.
// The portable core uses this seam; Windows builds bind it to GlobalAlloc and
// friends, tests to an in-process heap that can be told to fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>

namespace qv {

typedef uintptr_t MemHandle;  // 0 = none

class GlobalMemory {
 public:
  virtual ~GlobalMemory() = default;
  virtual MemHandle Alloc(size_t bytes) = 0;  // zero-filled, movable; 0 on failure
  virtual void* Lock(MemHandle h) = 0;        // nullptr for an invalid handle
  virtual void Unlock(MemHandle h) = 0;
  virtual void Free(MemHandle h) = 0;
  virtual size_t Size(MemHandle h) = 0;       // 0 for an invalid handle
};

// Heap-backed memory for tests: counts live blocks and can fail the Nth
// allocation from now.
class FakeGlobalMemory : public GlobalMemory {
 public:
  MemHandle Alloc(size_t bytes) override;
  void* Lock(MemHandle h) override;
  void Unlock(MemHandle h) override;
  void Free(MemHandle h) override;
  size_t Size(MemHandle h) override;

  void FailAllocationAfter(int successes) { failAfter_ = successes; }
  size_t LiveBlocks() const { return blocks_.size(); }
  int LockCount(MemHandle h) const;

 private:
  // Zero-filled as the system gives fresh memory: by the C library's
  // calloc, whose large blocks come as zero pages, not by a fill.
  struct Block {
    struct Release {
      void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t, Release> bytes;
    size_t size = 0;
    int locks = 0;
  };
  std::map<MemHandle, Block> blocks_;
  MemHandle next_ = 0x1000;
  int failAfter_ = -1;
};

#if defined(_WIN32)
// The real movable global memory of the process.
class Win32GlobalMemory : public GlobalMemory {
 public:
  MemHandle Alloc(size_t bytes) override;
  void* Lock(MemHandle h) override;
  void Unlock(MemHandle h) override;
  void Free(MemHandle h) override;
  size_t Size(MemHandle h) override;
};
#endif

}  // namespace qv
