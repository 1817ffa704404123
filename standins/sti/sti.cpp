// Stand-in STI.DLL: a Still Image service with one device of the maker, the
// emulated scanner. Raw writes carry the command bytes to it, raw reads
// collect what it has to say (up to the count asked for).
#include <windows.h>

#include <cstring>

#include "emulated_scanner.h"
#include "sti_interface.h"

namespace {

// Hands out one static service object and, through it, device objects whose raw reads and writes
// go to the process's emulated scanner. Both kinds are COM objects built by hand, each pointing to
// a table of plain functions. A caller gets the service from StiCreateInstanceW, reads the
// internal name from the device list, passes that name to StiCreateDevice and then works through
// the device's table. Device objects keep no state of their own here, so two of them share the
// same pending reply bytes.
const WCHAR kInternalName[] = L"QVEMU\\0000";
const WCHAR kVendor[] = L"ORVEX";
const WCHAR kDescription[] = L"Quiral Scan FB";
constexpr DWORD kHardwareConfiguration = 4;
constexpr HRESULT kStiErrNoDevice = HRESULT(0x80070002);  // no such device

// The name holds one backslash followed by four zeros, not a NUL escape, so the whole of it is
// compared, and case counts.
bool IsOurDevice(LPCWSTR name) { return name != nullptr && lstrcmpW(name, kInternalName) == 0; }

// IStiDevice -----------------------------------------------------------
HRESULT STDMETHODCALLTYPE DevQueryInterface(qv::IStiDevice*, REFIID, void** out) {
  if (out) *out = nullptr;
  return E_NOINTERFACE;
}
ULONG STDMETHODCALLTYPE DevAddRef(qv::IStiDevice*) { return 1; }
// Pairs with the new in StiCreateDevice. No references are counted, so one Release ends the
// object.
ULONG STDMETHODCALLTYPE DevRelease(qv::IStiDevice* d) {
  delete d;
  return 0;
}
HRESULT STDMETHODCALLTYPE DevInitialize(qv::IStiDevice*, HINSTANCE, LPCWSTR, DWORD, DWORD) {
  return S_OK;
}
HRESULT STDMETHODCALLTYPE DevUnused1(qv::IStiDevice*, void*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE DevOk(qv::IStiDevice*) { return S_OK; }
HRESULT STDMETHODCALLTYPE DevEscape(qv::IStiDevice*, DWORD, LPVOID, DWORD, LPVOID, DWORD,
                                    LPDWORD) {
  return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE DevGetLastError(qv::IStiDevice*, LPDWORD e) {
  if (e) *e = 0;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE DevLock(qv::IStiDevice*, DWORD) { return S_OK; }
// The count goes in as the room in the buffer and comes out as the bytes copied. With 6 bytes
// pending, a request for 64 returns S_OK and 6; with nothing pending it returns S_OK and 0.
HRESULT STDMETHODCALLTYPE DevRawRead(qv::IStiDevice*, LPVOID buffer, LPDWORD count,
                                     LPOVERLAPPED) {
  qv::emu::Emulator* scanner = qv::EmulatedScanner();
  // The null test on count must stay ahead of the test that reads through it.
  if (scanner == nullptr || count == nullptr || (buffer == nullptr && *count != 0)) return E_FAIL;
  *count = DWORD(qv::ReadFromScanner(*scanner, buffer, *count));
  return S_OK;
}
HRESULT STDMETHODCALLTYPE DevRawWrite(qv::IStiDevice*, LPVOID buffer, DWORD count,
                                      LPOVERLAPPED) {
  qv::emu::Emulator* scanner = qv::EmulatedScanner();
  if (scanner == nullptr || (buffer == nullptr && count != 0)) return E_FAIL;
  scanner->HostWrite(static_cast<const uint8_t*>(buffer), count);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE DevRawReadCommand(qv::IStiDevice*, LPVOID, LPDWORD, LPOVERLAPPED) {
  return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE DevRawWriteCommand(qv::IStiDevice*, LPVOID, DWORD, LPOVERLAPPED) {
  return E_NOTIMPL;
}

// The order must follow the slots of the Vtbl struct. The shared stubs fill several slots of the
// same signature, so swapping two of those compiles without complaint. Under stdcall the callee
// pops the arguments, so a stub must also take exactly as many as its slot declares.
const qv::IStiDevice::Vtbl kDeviceVtbl = {
    DevQueryInterface, DevAddRef,  DevRelease,  DevInitialize, DevUnused1,
    DevUnused1,        DevOk,      DevUnused1,  DevEscape,     DevGetLastError,
    DevLock,           DevOk,      DevRawRead,  DevRawWrite,   DevRawReadCommand,
    DevRawWriteCommand, DevUnused1, DevUnused1, DevOk,         DevUnused1};

// IStillImageW -----------------------------------------------------------
HRESULT STDMETHODCALLTYPE StiQueryInterface(qv::IStillImageW*, REFIID, void** out) {
  if (out) *out = nullptr;
  return E_NOINTERFACE;
}
ULONG STDMETHODCALLTYPE StiAddRef(qv::IStillImageW*) { return 1; }
// The service is a static object, so there is nothing to free, and it stays usable after its
// release.
ULONG STDMETHODCALLTYPE StiRelease(qv::IStillImageW*) { return 0; }
HRESULT STDMETHODCALLTYPE StiInitialize(qv::IStillImageW*, HINSTANCE, DWORD) { return S_OK; }

HRESULT STDMETHODCALLTYPE StiGetDeviceList(qv::IStillImageW*, DWORD, DWORD, DWORD* count,
                                           void** buffer) {
  // On each failure path count and buffer are left as the caller had them; they are set together
  // once the block is complete.
  if (count == nullptr || buffer == nullptr) return E_POINTER;
  // One record followed by its texts, in one block the caller frees with
  // LocalFree.
  size_t size = sizeof(qv::StiDeviceInformationW) + sizeof kVendor + sizeof kDescription;
  // LPTR zero-fills the block, so record fields not set below read as zero.
  auto* block = static_cast<uint8_t*>(LocalAlloc(LPTR, size));
  if (block == nullptr) return E_OUTOFMEMORY;
  auto* info = reinterpret_cast<qv::StiDeviceInformationW*>(block);
  auto* vendor = reinterpret_cast<WCHAR*>(block + sizeof *info);
  // The sizes include the terminating NUL: with two-byte characters the vendor text takes 12
  // bytes, so the description starts 12 bytes after it and takes 30.
  auto* description = reinterpret_cast<WCHAR*>(block + sizeof *info + sizeof kVendor);
  std::memcpy(vendor, kVendor, sizeof kVendor);
  std::memcpy(description, kDescription, sizeof kDescription);
  // Covers the record alone, not the texts that follow it in the block.
  info->dwSize = sizeof *info;
  info->DeviceType = 1;  // scanner
  // Copies 11 characters, the NUL among them; a longer name must still fit the array inside the
  // record.
  std::memcpy(info->szDeviceInternalName, kInternalName, sizeof kInternalName);
  info->dwHardwareConfiguration = kHardwareConfiguration;
  // Both pointers lead into the same block, so the texts live just as long as the record and must
  // not be freed separately.
  info->pszVendorDescription = vendor;
  info->pszDeviceDescription = description;
  *count = 1;
  *buffer = block;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE StiGetDeviceInfo(qv::IStillImageW*, LPWSTR, void**) {
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE StiCreateDevice(qv::IStillImageW*, LPWSTR name, DWORD, 
                                          qv::IStiDevice** device, void*) {
  if (device == nullptr) return E_POINTER;
  *device = nullptr;
  // Only the name given out by StiGetDeviceList opens a device; by now the caller's pointer is
  // already null, so a refusal leaves no stale object.
  if (!IsOurDevice(name)) return kStiErrNoDevice;
  auto* d = new qv::IStiDevice;
  d->vtbl = &kDeviceVtbl;
  *device = d;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE StiGetValue(qv::IStillImageW*, LPWSTR, LPWSTR, LPDWORD, LPBYTE,
                                      LPDWORD) {
  return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE StiSetValue(qv::IStillImageW*, LPWSTR, LPWSTR, DWORD, LPBYTE, DWORD) {
  return E_NOTIMPL;
}
// Not started by a device event.
HRESULT STDMETHODCALLTYPE StiLaunchInformation(qv::IStillImageW*, LPWSTR, DWORD*, LPWSTR) {
  return E_FAIL;
}
HRESULT STDMETHODCALLTYPE StiTwoNames(qv::IStillImageW*, LPWSTR, LPWSTR) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE StiOneName(qv::IStillImageW*, LPWSTR) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE StiEnableHw(qv::IStillImageW*, LPCWSTR, BOOL) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE StiHwState(qv::IStillImageW*, LPCWSTR, BOOL*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE StiRefresh(qv::IStillImageW*, LPCWSTR) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE StiLaunchApp(qv::IStillImageW*, LPWSTR, LPWSTR, void*) {
  return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE StiSetup(qv::IStillImageW*, qv::StiDeviceInformationW*) {
  return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE StiLog(qv::IStillImageW*, DWORD, LPCWSTR) { return S_OK; }

// As with the device table, position decides which call lands where.
const qv::IStillImageW::Vtbl kStillImageVtbl = {
    StiQueryInterface, StiAddRef,   StiRelease,  StiInitialize,        StiGetDeviceList,
    StiGetDeviceInfo,  StiCreateDevice, StiGetValue, StiSetValue,      StiLaunchInformation,
    StiTwoNames,       StiOneName,  StiEnableHw, StiHwState,           StiRefresh,
    StiLaunchApp,      StiSetup,    StiLog};

// Shared by every caller of StiCreateInstanceW; it carries only the table pointer, so sharing it
// mixes no state.
qv::IStillImageW g_stillImage = {&kStillImageVtbl};

}  // namespace

extern "C" HRESULT STDMETHODCALLTYPE StiCreateInstanceW(HINSTANCE, DWORD version,
                                                        qv::IStillImageW** out, void*) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // The version must match exactly; a newer or older one is refused with a null result.
  if (version != qv::kStiVersion) return E_INVALIDARG;
  *out = &g_stillImage;
  return S_OK;
}
