// The monitor's configuration from its INI file: the first scanner, the
// history of applications, the chosen application and how it is started.
#pragma once

#include <string>
#include <vector>

#include "monitor_seams.h"

namespace qv::mon {

extern const char kMonitorSection[];     // "ORVEX Scanner Monitor"
extern const char kHistorySection[];     // "History Apps"
extern const char kAwareSection[];       // "Aware Apps"
extern const char kCompatibleSection[];  // "Compatible Apps"
extern const char kFixedLauncherPath[];  // the launcher when App Paths has none

constexpr int kMaxScanners = 5;
// Field sizes in characters, without the terminating zero.
constexpr size_t kScannerIdChars = 31;
constexpr size_t kSourceNameChars = 63;
constexpr size_t kAppPathChars = 255;
constexpr size_t kListValueChars = 127;
// Counts read from the file are bounded so that a corrupt value cannot make
// the monitor read or show millions of entries.
constexpr int kMaxListEntries = 256;

struct ScannerRecord {
  std::string scannerId;    // "ScannerID %d"
  std::string productName;  // from the extended status, 16 characters at most
  std::string sourceName;   // "Twain ds %d"
  bool present = false;     // answered and has a push button
};

struct AppSettings {
  int defaultIndex = 0;
  int historyCount = 0;
  std::string chosenPath;
  bool aware = false;
  bool compatible = false;
  std::string windowTitle;
  std::string keySequence;
};

// The port settings key and driver folder that a scanner id names.
std::string PortKeyFor(const std::string& scannerId);
std::string DriverFolderFor(const std::string& portKey);
// Whether an id may name a registry key below the maker's key: not empty and
// without path separators.
bool UsableScannerId(const std::string& scannerId);

// "Number of Scanners" when it is 1..5, else 0.
int ConfiguredScannerCount(IniStore& ini);
ScannerRecord ReadScannerRecord(IniStore& ini, int index);

// Steps 3 to 7 of reading the configuration: the chosen application, its
// version written back as "App Version", the aware and compatible flags.
AppSettings ReadAppSettings(IniStore& ini, AppInfo& apps);

// The file name after the last backslash (or slash).
std::string FileNameOf(const std::string& path);
bool StartsWithNoCase(const std::string& text, const std::string& prefix);
bool EqualNoCase(const std::string& a, const std::string& b);

// The history list of the Preferences dialog.
struct History {
  std::vector<std::string> entries;
  int selected = 0;
};
// The list as the dialog fills it: the stored entries, or the launcher alone.
History ReadHistory(IniStore& ini, AppInfo& apps);
// Confirms `text`: an equal entry (ignoring case) is selected, otherwise the
// text goes to the top. Empty text changes nothing. Returns the chosen entry.
std::string SelectInHistory(History* history, const std::string& text);
void WriteHistory(IniStore& ini, const History& history);

}  // namespace qv::mon
