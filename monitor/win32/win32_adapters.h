// The Win32 side of the monitor core's seams: the private-profile INI file,
// Sleep, QVCOMX loaded by full path, the version resource and the
// launcher's App Paths value, and the start of the chosen application.
#pragma once

#include <windows.h>

#include <string>

#include "monitor_seams.h"
#include "scanner_monitor.h"

namespace qv::mon::win {

class ProfileIni final : public IniStore {
 public:
  explicit ProfileIni(std::string path) : path_(std::move(path)) {}
  int GetInt(const std::string& section, const std::string& key, int def) override;
  std::string GetString(const std::string& section, const std::string& key,
                        const std::string& def) override;
  void WriteString(const std::string& section, const std::string& key,
                   const std::string& value) override;

 private:
  std::string path_;
};

class SleepClock final : public Clock {
 public:
  void Sleep(uint32_t ms) override { ::Sleep(ms); }
};

// QVCOMX from the monitor's own folder or the system folder, never by bare
// name.
class PortDriverLoader final : public DdLoader {
 public:
  std::unique_ptr<DdApi> Load() override;
};

class Win32AppInfo final : public AppInfo {
 public:
  bool FileVersion(const std::string& path, std::string* text) override;
  std::string LauncherPath() override;
};

// Starts the chosen application for scanner i and, for a compatible one,
// posts its key sequence once it is idle.
void StartApplication(const ScannerMonitor& monitor, int scanner);
void PostKeySequence(const AppSettings& app);

std::string ModuleFolder();
std::string SystemFolder();

}  // namespace qv::mon::win
