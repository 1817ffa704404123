// Windows Still Image through STI.DLL of the system folder: the still-image
// object, its device list and the device objects.
#include <windows.h>

#include <cstring>

#include "sti_interface.h"
#include "win32_platform.h"

namespace qv {

namespace {

// More devices than any machine has: a larger count is not believed.
constexpr DWORD kMaxDevices = 256;
constexpr size_t kTextMax = 256;  // characters of a description taken at most
constexpr DWORD kSupportedBytes = 1536;
// The mode for a status connection; CreateDevice passes 2 for the other one.
constexpr DWORD kStiModeStatus = 1;

// Copies up to the first zero or max characters, whichever comes first, so a fixed-size field that
// is full and has no terminator is not read past its end. Null gives an empty text.
std::u16string WideText(const WCHAR* s, size_t max) {
  std::u16string out;
  if (s == nullptr) return out;
  for (size_t i = 0; i < max && s[i] != 0; ++i) out += char16_t(s[i]);
  return out;
}

// Converts to the system's ANSI code page. 256 characters at two bytes each fit the 512 usable
// bytes; a conversion that needs more returns 0 and yields an empty text.
std::string Narrow(const WCHAR* s) {
  std::u16string w = WideText(s, kTextMax);
  if (w.empty()) return std::string();
  char buf[kTextMax * 2 + 1] = {};
  int n = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const WCHAR*>(w.c_str()), int(w.size()),
                              buf, sizeof buf - 1, nullptr, nullptr);
  return std::string(buf, n > 0 ? size_t(n) : 0);
}

// Owns one reference to the still-image object and one to the library that holds its code.
class Session : public StillImageSession {
 public:
  Session(HMODULE library, IStillImageW* sti) : library_(library), sti_(sti) {}
  // The object goes first, because its Release function lies in the library that FreeLibrary may
  // unmap. Devices created here have to be released before the session for the same reason.
  ~Session() override {
    sti_->vtbl->Release(sti_);
    FreeLibrary(library_);
  }

  bool GetDeviceList(std::vector<StiDeviceInfo>* out) override {
    DWORD count = 0;
    void* buffer = nullptr;
    // A call that succeeds can still be refused: a count without a buffer, or more than
    // kMaxDevices, is treated as a failure. The buffer is freed on that path too, and the caller's
    // list stays as it was.
    if (FAILED(sti_->vtbl->GetDeviceList(sti_, kStiDeviceAnyType, kStiDevListAll, &count,
                                         &buffer)) ||
        (buffer == nullptr && count != 0) || count > kMaxDevices) {
      if (buffer) LocalFree(buffer);
      return false;
    }
    out->clear();
    const auto* records = static_cast<const StiDeviceInformationW*>(buffer);
    for (DWORD i = 0; i < count; ++i) {
      const StiDeviceInformationW& r = records[i];
      StiDeviceInfo d;
      d.internalName = WideText(r.szDeviceInternalName, kStiInternalNameLength);
      d.hardwareConfiguration = r.dwHardwareConfiguration;
      d.vendor = Narrow(r.pszVendorDescription);
      d.description = Narrow(r.pszDeviceDescription);
      out->push_back(d);
    }
    // Possible only now that each text has been copied into the list.
    if (buffer) LocalFree(buffer);
    return true;
  }

  bool GetLaunchDevice(std::u16string* name) override {
    // One character more than the longest name, and zeroed, so that a name of the full 128
    // characters is still terminated.
    WCHAR device[kStiInternalNameLength + 1] = {};
    WCHAR event[kStiInternalNameLength + 1] = {};
    DWORD code = 0;
    if (FAILED(sti_->vtbl->GetSTILaunchInformation(sti_, device, &code, event))) return false;
    *name = WideText(device, kStiInternalNameLength);
    return true;
  }

  Device CreateDevice(const std::u16string& internalName, Mode mode) override {
    // The interface takes a writable pointer, so it gets a copy and the caller's const name is
    // left alone.
    std::u16string n = internalName;
    IStiDevice* device = nullptr;
    HRESULT hr = sti_->vtbl->CreateDevice(sti_, reinterpret_cast<LPWSTR>(&n[0]),
                                          mode == kStatusMode ? kStiModeStatus : 2, &device,
                                          nullptr);
    // A success without an object is also reported as 0, the value for no device.
    if (FAILED(hr) || device == nullptr) return 0;
    return reinterpret_cast<Device>(device);
  }

  void LockDevice(Device d, uint32_t ms) override { Dev(d)->vtbl->LockDevice(Dev(d), ms); }
  void ResetDevice(Device d) override { Dev(d)->vtbl->DeviceReset(Dev(d)); }
  void UnlockDevice(Device d) override { Dev(d)->vtbl->UnLockDevice(Dev(d)); }

  // On entry count is the size of the buffer, on success the bytes read. It is never raised: if 64
  // bytes were asked for and the library reports 80, it stays 64. On failure it is unchanged.
  bool RawRead(Device d, void* buffer, uint32_t* count) override {
    DWORD n = *count;
    HRESULT hr = Dev(d)->vtbl->RawReadData(Dev(d), buffer, &n, nullptr);
    if (FAILED(hr)) return false;
    *count = n < *count ? n : *count;
    return true;
  }

  bool RawWrite(Device d, const void* buffer, uint32_t count) override {
    return SUCCEEDED(Dev(d)->vtbl->RawWriteData(Dev(d), const_cast<void*>(buffer), count, nullptr));
  }

  void Release(Device d) override { Dev(d)->vtbl->Release(Dev(d)); }

 private:
  // A Device is the interface pointer itself in integer form, so zero or a released device must
  // not be passed to the methods above.
  static IStiDevice* Dev(Device d) { return reinterpret_cast<IStiDevice*>(d); }
  HMODULE library_;
  IStillImageW* sti_;
};

}  // namespace

// Builds the session step by step and undoes the earlier steps when a later one fails, so null
// leaves nothing loaded by this call. The full path keeps a library of the same name in another
// folder from being picked up.
std::unique_ptr<StillImageSession> Win32StillImage::Connect() {
  char system[MAX_PATH + 1];
  UINT n = GetSystemDirectoryA(system, sizeof system);
  if (n == 0 || n >= sizeof system) return nullptr;
  std::string path = std::string(system, n) + "\\STI.DLL";
  HMODULE library = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (library == nullptr) return nullptr;
  auto create = reinterpret_cast<StiCreateInstanceWProc>(
      reinterpret_cast<void*>(GetProcAddress(library, "StiCreateInstanceW")));
  IStillImageW* sti = nullptr;
  // The order matters: the entry point is tested before it is called, and the object is looked at
  // only after the call has succeeded.
  if (create == nullptr ||
      FAILED(create(GetModuleHandleA(nullptr), kStiVersion, &sti, nullptr)) || sti == nullptr) {
    FreeLibrary(library);
    return nullptr;
  }
  // From here the session's destructor releases the object and the library.
  return std::unique_ptr<StillImageSession>(new Session(library, sti));
}

std::string Win32StillImage::SupportedModels(const std::string& key) {
  HKEY h;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
    return std::string();
  // The extra byte is for the terminator written below: a value that fills all 1536 bytes puts it
  // at buf[1536], still inside the array.
  char buf[kSupportedBytes + 1] = {};
  DWORD size = kSupportedBytes;
  DWORD type = 0;
  LONG r = RegQueryValueExA(h, "Supported", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(h);
  // A longer value already fails in the query with ERROR_MORE_DATA, so it yields an empty text,
  // not a cut one.
  if (r != ERROR_SUCCESS || type != REG_SZ || size > kSupportedBytes) return std::string();
  buf[size] = 0;  // the stored text need not end with a zero
  return std::string(buf);
}

}  // namespace qv
