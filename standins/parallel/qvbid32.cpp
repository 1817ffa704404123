// Stand-in QVBID32.DLL: every port address reaches the emulated scanner.
#include "emulated_scanner.h"
#include "parallel_libraries.h"

extern "C" {

// Passes the caller's reads and writes to the process's one emulated scanner; an answer is 1 or 0,
// with no reason given for a failure.
uint16_t QV_STDCALL BidiOpen(uint16_t) {
  return qv::EmulatedScanner() != nullptr ? 1 : 0;
}

uint16_t QV_STDCALL BidiRead(void* buffer, uint32_t length) {
  qv::emu::Emulator* scanner = qv::EmulatedScanner();
  if (scanner == nullptr || (buffer == nullptr && length != 0)) return 0;
  // A short reply answers 0, though the bytes that did arrive are already in the buffer.
  return qv::ReadFromScanner(*scanner, buffer, length) == length ? 1 : 0;
}

uint16_t QV_STDCALL BidiWrite(const void* buffer, uint32_t length) {
  qv::emu::Emulator* scanner = qv::EmulatedScanner();
  if (scanner == nullptr || (buffer == nullptr && length != 0)) return 0;
  qv::WriteToScanner(*scanner, buffer, length);
  return 1;
}

}  // extern "C"
