// qvscan's acquisition: negotiates the transfer, pixel type, resolution,
// frame and count, enables the source without its user interface, and
// writes every image it transfers as a BMP file.
#pragma once

#include "command_line.h"
#include "twain_session.h"

namespace qvscan {

// False when a step failed (its message printed).
bool Acquire(TwainSession& session, const ScanOptions& options);

}  // namespace qvscan
