#include "kernel_path.h"

namespace qv {

// The host systems this builds for all save the SSE registers of a thread.
bool SystemKeepsVectorRegisters() { return true; }

}  // namespace qv
