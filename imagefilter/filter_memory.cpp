/*
 * Allocation and release both consult g_source at call time, so swap sources only while no blocks
 * are outstanding.
 */
#include "filter_memory.h"

#include <cstdlib>

namespace qv {

namespace {
ZeroedMemorySource* g_source = nullptr;
}

void* AllocZeroed(size_t size) {
  if (g_source) return g_source->Alloc(size);
  // calloc may return null for zero bytes, which would read as out of memory.
  return std::calloc(size ? size : 1, 1);
}

void FreeIfSet(void* block) {
  if (!block) return;
  if (g_source)
    g_source->Free(block);
  else
    std::free(block);
}

ZeroedMemorySource* SetZeroedMemorySource(ZeroedMemorySource* source) {
  ZeroedMemorySource* previous = g_source;
  g_source = source;
  return previous;
}

}  // namespace qv
