// The multi-device calls of QVCOMX: several SCSI scanners of one process,
// each with its own settings location.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dd_interface.h"

namespace qv {

// One device's settings location as DDMultiInit receives it (12 bytes in
// the 32-bit build). The strings stay valid while the library is loaded.
struct DDMultiDeviceRecord {
  RegistryRoot root;    // 0 = INI store
  const char* key;      // registry key name or INI file name
  const char* section;  // INI section
};
static_assert(sizeof(void*) != 4 || sizeof(DDMultiDeviceRecord) == 12, "multi-device record");
static_assert(offsetof(DDMultiDeviceRecord, key) == sizeof(void*), "multi-device record");
static_assert(offsetof(DDMultiDeviceRecord, section) == 2 * sizeof(void*), "multi-device record");

typedef int(QV_STDCALL* DDMultiInitProc)(uint16_t count, const DDMultiDeviceRecord* records,
                                         int useLock);
typedef void(QV_STDCALL* DDMultiExitProc)();
typedef int(QV_STDCALL* DDMultiOpenProc)(uint16_t device);
typedef void(QV_STDCALL* DDMultiCloseProc)(uint16_t device, int ignored);

}  // namespace qv

extern "C" {
int QV_STDCALL DDMultiInit(uint16_t count, const qv::DDMultiDeviceRecord* records,
                           int useLock);                           // 20
void QV_STDCALL DDMultiExit();                                     // 21
int QV_STDCALL DDMultiOpen(uint16_t device);                       // 22
void QV_STDCALL DDMultiClose(uint16_t device, int ignored);        // 23
}
