// The persisted port choice of one user and the three places it can live:
// a registry key, a section of win.ini, or a section of a private INI file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "dd_interface.h"

namespace qv {

constexpr size_t kDriverIdMax = 32;          // characters, without the zero
constexpr size_t kPortDscpMax = kPortDescriptionSize - 1;
constexpr size_t kSelectedScannerMax = 32;
constexpr const char kNoPortDscp[] = "NO_PORTDSCP";

// Where DDInit says the settings live. The strings are copies.
struct SettingsLocation {
  RegistryRoot root = nullptr;  // not null: registry key root\key
  std::string key;              // registry key name or INI file name
  std::string section;          // INI section (unused for the registry)
};

enum class StoreKind { kRegistry, kWinIni, kPrivateIni };

// The registry when a root is given; win.ini only for the two exact
// spellings "win.ini" and "WIN.INI"; any other name is a private INI file.
StoreKind ChooseStoreKind(const SettingsLocation& location);

// Read and write primitives of one store. A missing key, file, section or
// value reads as the default; failed writes are not reported.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // The text of `name`, empty when missing.
  virtual std::string ReadText(const char* name) = 0;
  virtual void WriteText(const char* name, const std::string& text) = 0;
  virtual int ReadInt(const char* name, int defaultValue) = 0;
  virtual void WriteInt(const char* name, int value) = 0;
};

// Opens the store of a location (the Win32 registry, profile files, or an
// in-memory fake). Returns null when the location names nothing usable.
class SettingsStoreProvider {
 public:
  virtual ~SettingsStoreProvider() = default;
  virtual std::unique_ptr<SettingsStore> Open(const SettingsLocation& location) = 0;
};

struct PortSettings {
  int driverType = kDriverScsi;    // 0..4
  int settingsType = kDriverScsi;  // the DriverType as read
  std::string driverId;
  int primaryInterface = 0;
  std::string selectedScanner;
  std::string portDscp;
};

// Fills `settings` from the store: out-of-range DriverType reads as 2,
// texts are cut to their fields, a missing PortDscp becomes "NO_PORTDSCP".
// PrimaryInterface and SelectedScanner are read only on Windows 98 and 2000
// and keep their values otherwise.
void ReadPortSettings(SettingsStore& store, int os, PortSettings* settings);

// Registry value data as the registry store decodes it. A text is taken up
// to its first zero byte (it may be stored with or without one); an integer
// is the first four bytes, little-endian (missing bytes are zero), of data
// of at most 9 bytes, and the default for longer data.
std::string DecodeRegistryText(const uint8_t* data, size_t size);
int DecodeRegistryInt(const uint8_t* data, size_t size, int defaultValue);
constexpr size_t kRegistryIntMaxData = 9;

// Copies at most `max` characters of `text`.
std::string CutText(const std::string& text, size_t max);

}  // namespace qv
