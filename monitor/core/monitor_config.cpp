/*
 * Turns the monitor's INI file into scanner records, application settings and a history list.
 * Strings read are cut to their field limits and list counts are clamped before a loop uses them.
 * ReadAppSettings settles the application path first, because the version lookup and the aware and
 * compatible matching depend on it. ReadHistory, SelectInHistory and WriteHistory load, change and
 * store one History value, and a changed selection reaches the file only through WriteHistory.
 */
#include "monitor_config.h"

#include <algorithm>
#include <cctype>

namespace qv::mon {

const char kMonitorSection[] = "ORVEX Scanner Monitor";
const char kHistorySection[] = "History Apps";
const char kAwareSection[] = "Aware Apps";
const char kCompatibleSection[] = "Compatible Apps";
const char kFixedLauncherPath[] = "c:\\Program Files\\ORVEX\\Tandrel\\Tandrel.exe";

namespace {

const char kDefaultScannerName[] = "QVNDRV";
const char kLauncherFileName[] = "TANDREL.EXE";

std::string Indexed(const char* key, int i) { return std::string(key) + " " + std::to_string(i); }

// Cuts silently, so an overlong path comes back as a different, shorter one rather than as an
// error.
std::string Bounded(std::string s, size_t chars) {
  if (s.size() > chars) s.resize(chars);
  return s;
}

// A negative count becomes 0 and 1000 becomes 256, so the loops below can use the result directly.
int BoundedCount(int n) { return std::clamp(n, 0, kMaxListEntries); }

std::string LauncherOrFixed(AppInfo& apps) {
  std::string path = Bounded(apps.LauncherPath(), kAppPathChars);
  return path.empty() ? std::string(kFixedLauncherPath) : path;
}

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

std::string PortKeyFor(const std::string& scannerId) { return "Software\\ORVEX\\" + scannerId; }

// Takes the last two characters of the key: "Software\ORVEX\QVNDRV" gives "QvdrvRV". A key shorter
// than two characters is used whole, which keeps the subtraction from wrapping.
std::string DriverFolderFor(const std::string& portKey) {
  return "Qvdrv" + portKey.substr(portKey.size() < 2 ? 0 : portKey.size() - 2);
}

bool UsableScannerId(const std::string& scannerId) {
  return !scannerId.empty() && scannerId.find_first_of("\\/") == std::string::npos;
}

int ConfiguredScannerCount(IniStore& ini) {
  int n = ini.GetInt(kMonitorSection, "Number of Scanners", 0);
  // An out-of-range count is rejected, not clamped: 6 gives 0 scanners, not 5.
  return n >= 1 && n <= kMaxScanners ? n : 0;
}

// Fills only the two names from the file; productName and present keep their defaults for the
// caller to set.
ScannerRecord ReadScannerRecord(IniStore& ini, int index) {
  ScannerRecord r;
  r.scannerId = Bounded(ini.GetString(kMonitorSection, Indexed("ScannerID", index),
                                      kDefaultScannerName),
                        kScannerIdChars);
  r.sourceName = Bounded(ini.GetString(kMonitorSection, Indexed("Twain ds", index),
                                       kDefaultScannerName),
                         kSourceNameChars);
  return r;
}

std::string FileNameOf(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An empty prefix matches any text. The length check comes first so that the loop cannot index
// past the end of text.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  if (prefix.size() > text.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (Lower(text[i]) != Lower(prefix[i])) return false;
  return true;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && StartsWithNoCase(a, b);
}

AppSettings ReadAppSettings(IniStore& ini, AppInfo& apps) {
  AppSettings s;
  s.defaultIndex = ini.GetInt(kHistorySection, "Default App Index", 0);
  s.historyCount = BoundedCount(ini.GetInt(kHistorySection, "Number of Apps", 0));
  if (s.historyCount != 0)
    s.chosenPath =
        Bounded(ini.GetString(kHistorySection, Indexed("App", s.defaultIndex), ""), kAppPathChars);
  // Covers an empty history as well as a default index with no stored entry, since both leave the
  // path empty.
  if (s.chosenPath.empty()) s.chosenPath = LauncherOrFixed(apps);

  std::string version;
  if (apps.FileVersion(s.chosenPath, &version)) {
    version = Bounded(version, kListValueChars);
    // "NULL" goes only to the file; the local version stays empty for the comparison with the
    // "ver" entries below.
    ini.WriteString(kHistorySection, "App Version", version.empty() ? "NULL" : version);
  } else {
    // Drops anything a failed lookup may have left, so that a file without version information
    // matches only an entry whose "ver" is empty.
    version.clear();
  }

  const std::string fileName = FileNameOf(s.chosenPath);
  int awareCount = BoundedCount(ini.GetInt(kAwareSection, "Number of Apps", 0));
  for (int i = 0; i < awareCount && !s.aware; ++i) {
    std::string prefix = Bounded(ini.GetString(kAwareSection, Indexed("App", i), ""),
                                 kListValueChars);
    s.aware = StartsWithNoCase(s.chosenPath, prefix);
  }
  // The launcher counts as aware even when the list does not name it.
  if (StartsWithNoCase(fileName, kLauncherFileName)) s.aware = true;

  int compatibleCount = BoundedCount(ini.GetInt(kCompatibleSection, "Number of Apps", 0));
  for (int j = 0; j < compatibleCount; ++j) {
    std::string name = Bounded(ini.GetString(kCompatibleSection, Indexed("App", j), ""),
                               kListValueChars);
    // The stored name is the text and the chosen file name the prefix, so an entry "app.exe beta"
    // matches app.exe, but an entry "app" does not.
    if (!StartsWithNoCase(name, fileName)) continue;
    std::string ver = Bounded(ini.GetString(kCompatibleSection, Indexed("ver", j), ""),
                              kListValueChars);
    // Versions must be equal to the character. A mismatch moves on to the next entry, so one
    // program can be listed once per version with its own title and keys.
    if (ver != version) continue;
    s.compatible = true;
    s.windowTitle = Bounded(ini.GetString(kCompatibleSection, Indexed("Title", j), ""),
                            kListValueChars);
    s.keySequence = Bounded(ini.GetString(kCompatibleSection, Indexed("key", j), ""),
                            kListValueChars);
    break;
  }
  return s;
}

History ReadHistory(IniStore& ini, AppInfo& apps) {
  History h;
  int count = BoundedCount(ini.GetInt(kHistorySection, "Number of Apps", 0));
  if (count == 0) {
    h.entries.push_back(LauncherOrFixed(apps));
    return h;
  }
  // Missing entries stay in the list as empty strings, so that positions still agree with the
  // stored indexes; only a missing first entry is replaced by the launcher path.
  for (int i = 0; i < count; ++i)
    h.entries.push_back(Bounded(
        ini.GetString(kHistorySection, Indexed("App", i), i == 0 ? kFixedLauncherPath : ""),
        kAppPathChars));
  int selected = ini.GetInt(kHistorySection, "Default App Index", 0);
  h.selected = selected >= 0 && selected < count ? selected : 0;
  return h;
}

std::string SelectInHistory(History* history, const std::string& text) {
  std::vector<std::string>& list = history->entries;
  if (text.empty()) {
    bool valid = history->selected >= 0 && size_t(history->selected) < list.size();
    return valid ? list[history->selected] : std::string();
  }
  // Cut before comparing, because stored entries were cut to the same length; otherwise an
  // overlong path would never match its own entry.
  std::string entry = Bounded(text, kAppPathChars);
  for (size_t i = 0; i < list.size(); ++i) {
    if (EqualNoCase(list[i], entry)) {
      history->selected = static_cast<int>(i);
      return list[i];
    }
  }
  // A full list gives up its oldest entry rather than growing past the
  // bound that reading it applies.
  if (list.size() >= size_t(kMaxListEntries)) list.pop_back();
  // Inserting at the front moves the other entries down one place, so the selection must be set to
  // 0 to follow the new entry.
  list.insert(list.begin(), entry);
  history->selected = 0;
  return entry;
}

void WriteHistory(IniStore& ini, const History& history) {
  ini.WriteString(kHistorySection, "Default App Index", std::to_string(history.selected));
  ini.WriteString(kHistorySection, "Number of Apps", std::to_string(history.entries.size()));
  for (size_t i = 0; i < history.entries.size(); ++i)
    ini.WriteString(kHistorySection, Indexed("App", static_cast<int>(i)), history.entries[i]);
}

}  // namespace qv::mon
