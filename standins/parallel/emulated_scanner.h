// The one emulated scanner of a process behind the parallel-port stand-ins,
// configured from the file that QV_EMULATOR_CONFIG names (the emulator's
// defaults when it is unset).
#pragma once

#include "emulator.h"

namespace qv {

constexpr char kEmulatorConfigVariable[] = "QV_EMULATOR_CONFIG";
// When set, names a file that receives the scanner's exchange log as it
// grows, one line per host write: the command as the log names it, the
// bytes sent, the reply bytes and the reply bytes of earlier exchanges
// still unread when it was written ("FS G 2 6 0"). Tests of another
// program read it to see what went over the wire.
constexpr char kEmulatorLogVariable[] = "QV_EMULATOR_LOG";
// When set, names a file that every host write appends its exchanges to
// with their bytes, little-endian: uint32 length and the command's name,
// uint32 length and the bytes sent, uint32 length and the reply bytes. A
// test may delete the file between scans.
constexpr char kEmulatorBytesVariable[] = "QV_EMULATOR_BYTES";

// The scanner, created on first use; null when the configuration file
// cannot be read (the reason goes to standard error).
emu::Emulator* EmulatedScanner();

// Bytes from the host: handed to the scanner and logged.
void WriteToScanner(emu::Emulator& scanner, const void* data, size_t n);

// Reply bytes for the host: copies up to n, returns how many.
size_t ReadFromScanner(emu::Emulator& scanner, void* out, size_t n);

}  // namespace qv
