// The entry points of the two outside parallel-port libraries, as the
// parallel transports bind them by name (standard calling convention).
#pragma once

#include <cstdint>

#include "dd_interface.h"  // QV_STDCALL

namespace qv {

constexpr char kBidiLibraryName[] = "QVBID32.DLL";
constexpr char kScanIoLibraryName[] = "QVSCANIO.DLL";

// QVBID32: BidiRead and BidiWrite answer non-zero when all bytes moved.
typedef uint16_t(QV_STDCALL* BidiOpenProc)(uint16_t portIndex);
typedef uint16_t(QV_STDCALL* BidiReadProc)(void* buffer, uint32_t length);
typedef uint16_t(QV_STDCALL* BidiWriteProc)(const void* buffer, uint32_t length);

// QVSCANIO: OpenSCAN answers -1 when the port is in use, another negative
// value on failure, 0 or more when opened (handle filled). The transfers
// answer a negative value on failure and report the bytes moved in count.
constexpr int32_t kScanIoPortInUse = -1;
typedef int32_t(QV_STDCALL* OpenScanProc)(const char* portName, int32_t mode, int32_t* handle);
typedef int32_t(QV_STDCALL* ReadScanProc)(int32_t handle, void* buffer, uint32_t length,
                                          uint32_t* count);
typedef int32_t(QV_STDCALL* WriteScanProc)(int32_t handle, const void* buffer,
                                           uint32_t length, uint32_t* count);
typedef int32_t(QV_STDCALL* CloseScanProc)(int32_t handle);

}  // namespace qv
