// The Still Image service's COM-style interfaces as QVCOMX and the stand-in
// STI.DLL use them, declared from the published interface: the still-image
// object (IStillImageW), the device object (IStiDevice) and the device
// information record.
#pragma once

#include <windows.h>

#include <cstddef>

namespace qv {

constexpr DWORD kStiVersion = 2;
// Zero for the type and for the flags asks GetDeviceList for the devices without narrowing the
// list.
constexpr DWORD kStiDeviceAnyType = 0;
constexpr DWORD kStiDevListAll = 0;
// Counted in characters, not bytes: the name takes 256 bytes of the record.
constexpr size_t kStiInternalNameLength = 128;

// GetDeviceList returns these records back to back in one buffer and the reader indexes them as an
// array, so a wrong size would shift every record after the first. The internal name is stored
// inside the record, while the descriptions are pointers and may be null.
struct StiDeviceInformationW {
  DWORD dwSize;
  DWORD DeviceType;
  WCHAR szDeviceInternalName[kStiInternalNameLength];
  DWORD dwGeneric;  // device capabilities
  DWORD dwHardwareConfiguration;
  LPWSTR pszVendorDescription;
  LPWSTR pszDeviceDescription;
  LPWSTR pszPortName;
  LPWSTR pszPropProvider;
  LPWSTR pszLocalName;
};
// Two DWORDs, the 256-byte name and dwGeneric come before it: 8 + 256 + 4 = 268. No pointer
// precedes the field, so the offset is the same in 32-bit and 64-bit builds.
static_assert(offsetof(StiDeviceInformationW, dwHardwareConfiguration) == 268, "device record");
// The fixed part ends at 272 and five 4-byte pointers bring it to 292. With 8-byte pointers the
// size differs, so the check is limited to 32-bit builds.
static_assert(sizeof(void*) != 4 || sizeof(StiDeviceInformationW) == 292, "device record");

struct IStiDevice;

// Slots in the published order; only the ones QVCOMX calls have their real
// argument lists, the others are declared to keep the order.
struct IStillImageW {
  // A call goes through the position of the slot and not its name, so adding, removing or moving
  // an entry would send every later call to the wrong function. Each function takes the object
  // itself as first argument, where a C++ method has its hidden this pointer.
  struct Vtbl {
    HRESULT(STDMETHODCALLTYPE* QueryInterface)(IStillImageW*, REFIID, void**);
    ULONG(STDMETHODCALLTYPE* AddRef)(IStillImageW*);
    ULONG(STDMETHODCALLTYPE* Release)(IStillImageW*);
    HRESULT(STDMETHODCALLTYPE* Initialize)(IStillImageW*, HINSTANCE, DWORD);
    // On success the buffer belongs to the caller, who frees it with LocalFree.
    HRESULT(STDMETHODCALLTYPE* GetDeviceList)(IStillImageW*, DWORD type, DWORD flags,
                                             DWORD* count, void** buffer);
    HRESULT(STDMETHODCALLTYPE* GetDeviceInfo)(IStillImageW*, LPWSTR, void**);
    // Hands out a reference that the caller must give back through the Release slot of the device.
    HRESULT(STDMETHODCALLTYPE* CreateDevice)(IStillImageW*, LPWSTR name, DWORD mode,
                                            IStiDevice** device, void* outer);
    HRESULT(STDMETHODCALLTYPE* GetDeviceValue)(IStillImageW*, LPWSTR, LPWSTR, LPDWORD, LPBYTE,
                                              LPDWORD);
    HRESULT(STDMETHODCALLTYPE* SetDeviceValue)(IStillImageW*, LPWSTR, LPWSTR, DWORD, LPBYTE,
                                              DWORD);
    // Neither text comes with a size, so the caller has to provide buffers long enough for a full
    // internal name and its terminating zero.
    HRESULT(STDMETHODCALLTYPE* GetSTILaunchInformation)(IStillImageW*, LPWSTR deviceName,
                                                       DWORD* eventCode, LPWSTR eventName);
    HRESULT(STDMETHODCALLTYPE* RegisterLaunchApplication)(IStillImageW*, LPWSTR, LPWSTR);
    HRESULT(STDMETHODCALLTYPE* UnregisterLaunchApplication)(IStillImageW*, LPWSTR);
    HRESULT(STDMETHODCALLTYPE* EnableHwNotifications)(IStillImageW*, LPCWSTR, BOOL);
    HRESULT(STDMETHODCALLTYPE* GetHwNotificationState)(IStillImageW*, LPCWSTR, BOOL*);
    HRESULT(STDMETHODCALLTYPE* RefreshDeviceBus)(IStillImageW*, LPCWSTR);
    HRESULT(STDMETHODCALLTYPE* LaunchApplicationForDevice)(IStillImageW*, LPWSTR, LPWSTR, void*);
    HRESULT(STDMETHODCALLTYPE* SetupDeviceParameters)(IStillImageW*, StiDeviceInformationW*);
    HRESULT(STDMETHODCALLTYPE* WriteToErrorLog)(IStillImageW*, DWORD, LPCWSTR);
  };
  // Must stay the first and only member: a COM interface pointer points at the object's table
  // pointer.
  const Vtbl* vtbl;
};

// Obtained from IStillImageW::CreateDevice and laid out by the same rule: the slot positions are
// the contract, including those of the slots that are never called.
struct IStiDevice {
  struct Vtbl {
    HRESULT(STDMETHODCALLTYPE* QueryInterface)(IStiDevice*, REFIID, void**);
    ULONG(STDMETHODCALLTYPE* AddRef)(IStiDevice*);
    ULONG(STDMETHODCALLTYPE* Release)(IStiDevice*);
    HRESULT(STDMETHODCALLTYPE* Initialize)(IStiDevice*, HINSTANCE, LPCWSTR, DWORD, DWORD);
    HRESULT(STDMETHODCALLTYPE* GetCapabilities)(IStiDevice*, void*);
    HRESULT(STDMETHODCALLTYPE* GetStatus)(IStiDevice*, void*);
    HRESULT(STDMETHODCALLTYPE* DeviceReset)(IStiDevice*);
    HRESULT(STDMETHODCALLTYPE* Diagnostic)(IStiDevice*, void*);
    HRESULT(STDMETHODCALLTYPE* Escape)(IStiDevice*, DWORD, LPVOID, DWORD, LPVOID, DWORD, LPDWORD);
    HRESULT(STDMETHODCALLTYPE* GetLastError)(IStiDevice*, LPDWORD);
    HRESULT(STDMETHODCALLTYPE* LockDevice)(IStiDevice*, DWORD timeoutMs);
    HRESULT(STDMETHODCALLTYPE* UnLockDevice)(IStiDevice*);
    // The count goes both ways: the room in the buffer on entry, the bytes read on return.
    HRESULT(STDMETHODCALLTYPE* RawReadData)(IStiDevice*, LPVOID buffer, LPDWORD count,
                                           LPOVERLAPPED);
    // The buffer is declared writable although the data only goes out, so a caller with const data
    // has to cast.
    HRESULT(STDMETHODCALLTYPE* RawWriteData)(IStiDevice*, LPVOID buffer, DWORD count,
                                            LPOVERLAPPED);
    HRESULT(STDMETHODCALLTYPE* RawReadCommand)(IStiDevice*, LPVOID, LPDWORD, LPOVERLAPPED);
    HRESULT(STDMETHODCALLTYPE* RawWriteCommand)(IStiDevice*, LPVOID, DWORD, LPOVERLAPPED);
    HRESULT(STDMETHODCALLTYPE* Subscribe)(IStiDevice*, void*);
    HRESULT(STDMETHODCALLTYPE* GetLastNotificationData)(IStiDevice*, void*);
    HRESULT(STDMETHODCALLTYPE* UnSubscribe)(IStiDevice*);
    HRESULT(STDMETHODCALLTYPE* GetLastErrorInfo)(IStiDevice*, void*);
  };
  const Vtbl* vtbl;
};

// StiCreateInstanceW (module, version, receives the object, outer object).
typedef HRESULT(STDMETHODCALLTYPE* StiCreateInstanceWProc)(HINSTANCE, DWORD, IStillImageW**,
                                                          void*);

}  // namespace qv
