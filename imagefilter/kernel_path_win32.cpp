#include <windows.h>

#include "kernel_path.h"

namespace qv {

// Windows 95 does not save the SSE registers on a task switch, so the
// processor's word alone is not enough. The question is asked of the system,
// and a system without IsProcessorFeaturePresent (Windows 95) or one that
// reports no SSE support gets the plain kernels. SSE2 uses the SSE registers:
// a system that keeps those for SSE keeps them for SSE2.
bool SystemKeepsVectorRegisters() {
  using FeatureQuery = BOOL(WINAPI*)(DWORD);
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  if (!kernel) return false;
  const auto query = reinterpret_cast<FeatureQuery>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "IsProcessorFeaturePresent")));
  if (!query) return false;
  return query(PF_XMMI64_INSTRUCTIONS_AVAILABLE) || query(PF_XMMI_INSTRUCTIONS_AVAILABLE);
}

}  // namespace qv
