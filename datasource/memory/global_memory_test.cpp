/*
 * Walks the fake memory through one life cycle: zeroed allocation, lock counting, a planned
 * failure, and freed handles that no longer resolve.
 */
#include "global_memory.h"

#include <gtest/gtest.h>

namespace {

TEST(FakeGlobalMemory, AllocatesZeroedBlocksAndFailsOnRequest) {
  qv::FakeGlobalMemory mem;
  qv::MemHandle a = mem.Alloc(16);
  ASSERT_NE(a, 0u);
  auto* p = static_cast<unsigned char*>(mem.Lock(a));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 0);
  EXPECT_EQ(mem.LockCount(a), 1);
  mem.Unlock(a);
  EXPECT_EQ(mem.Size(a), 16u);
  mem.FailAllocationAfter(1);
  qv::MemHandle b = mem.Alloc(4);
  EXPECT_NE(b, 0u);
  EXPECT_EQ(mem.Alloc(4), 0u);
  // The refused allocation adds no block, so only a and b are alive.
  EXPECT_EQ(mem.LiveBlocks(), 2u);
  mem.Free(a);
  mem.Free(b);
  EXPECT_EQ(mem.LiveBlocks(), 0u);
  EXPECT_EQ(mem.Lock(a), nullptr);
  EXPECT_EQ(mem.Size(a), 0u);
}

}  // namespace
