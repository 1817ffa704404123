/*
 * Picks the kind of store for a settings location, and turns stored values into bounded port
 * settings by normalising, cutting or defaulting them, down to the raw bytes of registry data.
 */
#include "port_settings.h"

#include "os_type.h"

namespace qv {

StoreKind ChooseStoreKind(const SettingsLocation& location) {
  if (location.root != nullptr) return StoreKind::kRegistry;
  if (location.key == "win.ini" || location.key == "WIN.INI") return StoreKind::kWinIni;
  return StoreKind::kPrivateIni;
}

std::string CutText(const std::string& text, size_t max) {
  return text.size() > max ? text.substr(0, max) : text;
}

void ReadPortSettings(SettingsStore& store, int os, PortSettings* s) {
  s->driverType = NormalizeDriverType(store.ReadInt("DriverType", kDriverScsi));
  s->settingsType = s->driverType;
  s->driverId = CutText(store.ReadText("DriverID"), kDriverIdMax);
  if (os == kOsWin98 || os == kOsWin2000) {
    // A missing value reads as 1, which StiTransport takes as any hardware configuration.
    s->primaryInterface = store.ReadInt("PrimaryInterface", 1);
    s->selectedScanner = CutText(store.ReadText("SelectedScanner"), kSelectedScannerMax);
  }
  s->portDscp = CutText(store.ReadText("PortDscp"), kPortDscpMax);
  if (s->portDscp.empty()) s->portDscp = kNoPortDscp;
}

std::string DecodeRegistryText(const uint8_t* data, size_t size) {
  size_t n = 0;
  while (n < size && data[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(data), n);
}

int DecodeRegistryInt(const uint8_t* data, size_t size, int defaultValue) {
  if (size > kRegistryIntMaxData) return defaultValue;
  uint32_t v = 0;
  // Bytes 2C 01 give 0x012C, so 300. Empty data gives 0 and not the default, which is kept for
  // data longer than 9 bytes.
  for (size_t i = 0; i < 4 && i < size; ++i) v |= uint32_t(data[i]) << (8 * i);
  return static_cast<int>(v);
}

}  // namespace qv
