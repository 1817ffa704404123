// The one emulated scanner of a process behind the parallel-port stand-ins,
// configured from the file that QV_EMULATOR_CONFIG names (the emulator's
// defaults when it is unset).
#pragma once

#include "emulator.h"

namespace qv {

constexpr char kEmulatorConfigVariable[] = "QV_EMULATOR_CONFIG";

// The scanner, created on first use; null when the configuration file
// cannot be read (the reason goes to standard error).
emu::Emulator* EmulatedScanner();

// Reply bytes for the host: copies up to n, returns how many.
size_t ReadFromScanner(emu::Emulator& scanner, void* out, size_t n);

}  // namespace qv
