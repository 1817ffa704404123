// The port driver's exported interface (QVCOMX.DLL). Callers load the library
// by name and bind these entry points by name, so the function-pointer types
// are what the device module, the applet and the monitor use.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#define QV_STDCALL __stdcall
#else
#define QV_STDCALL
#endif

namespace qv {

// A registry root (HKEY) as the port driver receives it; 0 = settings in an
// INI file instead of the registry.
typedef void* RegistryRoot;

// Operating-system class that selects a transport.
enum OsType : int {
  kOsNt4 = 0,
  kOsWin32s = 1,
  kOsWin95 = 2,
  kOsWin98 = 3,
  kOsWin2000 = 4,
};

// The persisted transport choice ("DriverType").
enum DriverType : int {
  kDriverScsi = 0,
  kDriverBidi = 1,
  kDriverNone = 2,
  kDriverUsb = 3,
  kDriverScanIo = 4,
};

constexpr int kPortDescriptionSize = 40;

typedef int(QV_STDCALL* DDOpenProc)(int openMode);
typedef int(QV_STDCALL* DDCloseProc)(int ignored);
typedef int(QV_STDCALL* DDReadProc)(void* buffer, uint32_t length);
typedef int(QV_STDCALL* DDWriteProc)(const void* buffer, uint32_t length);
typedef int(QV_STDCALL* DDGetErrorProc)();
typedef uint16_t(QV_STDCALL* DDGetPortProc)();
typedef void(QV_STDCALL* DDSetPortProc)(uint16_t index, const char* description);
typedef int(QV_STDCALL* DDIsReadyProc)();
typedef void(QV_STDCALL* DDSaveProc)();
typedef void(QV_STDCALL* DDDriverChangedProc)();
typedef void(QV_STDCALL* DDSelectProc)(int driverType, int openMode);
typedef int(QV_STDCALL* DDGetOpsysProc)();
typedef int(QV_STDCALL* DDGetPortDescripProc)(uint16_t index, char* description);
typedef void*(QV_STDCALL* DDGetDeviceProc)();
typedef int(QV_STDCALL* DDGetDriverProc)();
typedef int(QV_STDCALL* DDInitProc)(RegistryRoot root, const char* keyOrIniFile,
                                    const char* section, int useLock,
                                    const char* driverFolder, int openMode);
typedef void(QV_STDCALL* DDExitProc)();

}  // namespace qv

// Exports with their ordinals (10 is unused; 20..23 are the multi-device calls).
extern "C" {
int QV_STDCALL DDOpen(int openMode);                                        // 2
int QV_STDCALL DDClose(int ignored);                                        // 3
int QV_STDCALL DDRead(void* buffer, uint32_t length);                       // 4
int QV_STDCALL DDWrite(const void* buffer, uint32_t length);                // 5
int QV_STDCALL DDGetError();                                                // 6
uint16_t QV_STDCALL DDGetPort();                                            // 7
void QV_STDCALL DDSetPort(uint16_t index, const char* description);         // 8
int QV_STDCALL DDIsReady();                                                 // 9
void QV_STDCALL DDSave();                                                   // 11
void QV_STDCALL DDDriverChanged();                                          // 12
void QV_STDCALL DDSelect(int driverType, int openMode);                     // 13
int QV_STDCALL DDGetOpsys();                                                // 14
int QV_STDCALL DDGetPortDescrip(uint16_t index, char* description);         // 15
void* QV_STDCALL DDGetDevice();                                             // 16
int QV_STDCALL DDGetDriver();                                               // 17
int QV_STDCALL DDInit(qv::RegistryRoot root, const char* keyOrIniFile, const char* section,
                      int useLock, const char* driverFolder, int openMode);  // 18
void QV_STDCALL DDExit();                                                   // 19
}
