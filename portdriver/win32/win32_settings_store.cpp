// The three stores of the port settings. Each primitive opens the registry
// key anew and closes it again, as another process may change it between.
#include <windows.h>

#include <vector>

#include "win32_platform.h"

namespace qv {

namespace {

// Texts read from the registry or a profile are cut far beyond any field.
constexpr DWORD kTextReadMax = 4096;

class RegistryStore : public SettingsStore {
 public:
  RegistryStore(HKEY root, const std::string& key) : root_(root), key_(key) {}

  std::string ReadText(const char* name) override {
    std::vector<uint8_t> data;
    if (!Query(name, &data)) return std::string();
    return DecodeRegistryText(data.data(), data.size());
  }

  void WriteText(const char* name, const std::string& text) override {
    // Stored with its terminating zero, so that every reader finds the end.
    Set(name, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), DWORD(text.size() + 1));
  }

  int ReadInt(const char* name, int def) override {
    std::vector<uint8_t> data;
    if (!Query(name, &data)) return def;
    return DecodeRegistryInt(data.data(), data.size(), def);
  }

  void WriteInt(const char* name, int value) override {
    uint32_t v = uint32_t(value);
    BYTE bytes[4] = {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)};
    Set(name, REG_DWORD, bytes, 4);
  }

 private:
  // The value's data, whatever its type; false when the key or value is
  // missing or the data is implausibly long.
  bool Query(const char* name, std::vector<uint8_t>* data) {
    HKEY h;
    if (RegOpenKeyExA(root_, key_.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
    DWORD type = 0, size = 0;
    bool ok = RegQueryValueExA(h, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
              size <= kTextReadMax;
    if (ok) {
      data->assign(size, 0);
      DWORD got = size;
      ok = RegQueryValueExA(h, name, nullptr, &type, size ? data->data() : nullptr, &got) ==
               ERROR_SUCCESS &&
           got <= size;
      if (ok) data->resize(got);
    }
    RegCloseKey(h);
    return ok;
  }

  void Set(const char* name, DWORD type, const BYTE* data, DWORD size) {
    HKEY h;
    if (RegCreateKeyExA(root_, key_.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) !=
        ERROR_SUCCESS)
      return;
    RegSetValueExA(h, name, 0, type, data, size);
    RegCloseKey(h);
  }

  HKEY root_;
  std::string key_;
};

// A section of win.ini (file empty) or of a private INI file.
class ProfileStore : public SettingsStore {
 public:
  ProfileStore(const std::string& file, const std::string& section)
      : file_(file), section_(section) {}

  std::string ReadText(const char* name) override {
    std::vector<char> buf(kTextReadMax);
    DWORD n = win_ini() ? GetProfileStringA(section_.c_str(), name, "", buf.data(), kTextReadMax)
                        : GetPrivateProfileStringA(section_.c_str(), name, "", buf.data(),
                                                   kTextReadMax, file_.c_str());
    return std::string(buf.data(), n < kTextReadMax ? n : 0);
  }

  void WriteText(const char* name, const std::string& text) override {
    if (win_ini()) {
      WriteProfileStringA(section_.c_str(), name, text.c_str());
    } else {
      WritePrivateProfileStringA(section_.c_str(), name, text.c_str(), file_.c_str());
    }
  }

  int ReadInt(const char* name, int def) override {
    UINT v = win_ini() ? GetProfileIntA(section_.c_str(), name, def)
                       : GetPrivateProfileIntA(section_.c_str(), name, def, file_.c_str());
    return int(v);
  }

  void WriteInt(const char* name, int value) override {
    WriteText(name, std::to_string(value));
  }

 private:
  bool win_ini() const { return file_.empty(); }
  std::string file_;
  std::string section_;
};

}  // namespace

std::unique_ptr<SettingsStore> Win32SettingsStores::Open(const SettingsLocation& location) {
  switch (ChooseStoreKind(location)) {
    case StoreKind::kRegistry:
      return std::unique_ptr<SettingsStore>(
          new RegistryStore(static_cast<HKEY>(location.root), location.key));
    case StoreKind::kWinIni:
      return std::unique_ptr<SettingsStore>(new ProfileStore(std::string(), location.section));
    case StoreKind::kPrivateIni:
      if (location.key.empty()) return nullptr;  // names no file
      return std::unique_ptr<SettingsStore>(new ProfileStore(location.key, location.section));
  }
  return nullptr;
}

}  // namespace qv
