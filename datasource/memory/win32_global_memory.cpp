/*
 * Forwards to the movable global heap of Windows, carrying the HGLOBAL itself as the MemHandle; a
 * handle of 0 is answered here without a system call.
 */
#include <windows.h>

#include "global_memory.h"

namespace qv {

MemHandle Win32GlobalMemory::Alloc(size_t bytes) {
  return reinterpret_cast<MemHandle>(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes));
}
void* Win32GlobalMemory::Lock(MemHandle h) {
  return h ? GlobalLock(reinterpret_cast<HGLOBAL>(h)) : nullptr;
}
void Win32GlobalMemory::Unlock(MemHandle h) {
  if (h) GlobalUnlock(reinterpret_cast<HGLOBAL>(h));
}
void Win32GlobalMemory::Free(MemHandle h) {
  if (h) GlobalFree(reinterpret_cast<HGLOBAL>(h));
}
size_t Win32GlobalMemory::Size(MemHandle h) {
  return h ? GlobalSize(reinterpret_cast<HGLOBAL>(h)) : 0;
}

}  // namespace qv
