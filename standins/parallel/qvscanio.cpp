// Stand-in QVSCANIO.DLL: any of LPT1 to LPT4 reaches the emulated scanner;
// while the scanner is printing, the port is in use.
#include <cstring>

#include "emulated_scanner.h"
#include "parallel_libraries.h"

namespace {

// Checks the port name at opening and from then on moves bytes between the caller and the
// process's single emulated scanner, whatever handle is passed.
constexpr int32_t kFailure = -9;

bool ValidPort(const char* name) {
  // The exact length keeps out "LPT1:" and "LPT10"; the comparison is case-sensitive, so "lpt1"
  // fails too.
  return name != nullptr && std::strlen(name) == 4 && std::strncmp(name, "LPT", 3) == 0 &&
         name[3] >= '1' && name[3] <= '4';
}

}  // namespace

extern "C" {

int32_t QV_STDCALL OpenSCAN(const char* portName, int32_t mode, int32_t* handle) {
  qv::emu::Emulator* scanner = qv::EmulatedScanner();
  if (scanner == nullptr || handle == nullptr || !ValidPort(portName)) return kFailure;
  if (scanner->Config().printing) return qv::kScanIoPortInUse;
  *handle = portName[3] - '0';
  return 0;
}

// A short or empty read still succeeds: asking for 64 bytes with 6 pending answers 0 and sets the
// count to 6, so callers must look at the count.
int32_t QV_STDCALL ReadSCAN(int32_t handle, void* buffer, uint32_t length, uint32_t* count) {
  qv::emu::Emulator* scanner = qv::EmulatedScanner();
  if (scanner == nullptr || count == nullptr || (buffer == nullptr && length != 0))
    return kFailure;
  *count = uint32_t(qv::ReadFromScanner(*scanner, buffer, length));
  return 0;
}

int32_t QV_STDCALL WriteSCAN(int32_t handle, const void* buffer, uint32_t length,
                             uint32_t* count) {
  qv::emu::Emulator* scanner = qv::EmulatedScanner();
  if (scanner == nullptr || count == nullptr || (buffer == nullptr && length != 0))
    return kFailure;
  qv::WriteToScanner(*scanner, buffer, length);
  *count = length;
  return 0;
}

int32_t QV_STDCALL CloseSCAN(int32_t) { return 0; }

}  // extern "C"
