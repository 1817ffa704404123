// The monitor's one object: the configured scanner, its binding to QVCOMX,
// the three scanner commands it sends, and the polling that decides which
// timer runs next.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "monitor_config.h"
#include "monitor_seams.h"

namespace qv::mon {

constexpr int kPollTimer = 1;    // poll the buttons
constexpr int kSearchTimer = 2;  // look for scanners again

struct TimerRequest {
  int id;
  uint32_t ms;
  bool operator==(const TimerRequest& o) const { return id == o.id && ms == o.ms; }
};

// Extended-status data bytes the monitor keeps; longer replies are read in
// full so that the port stays in step, and the rest is dropped.
constexpr size_t kStatusDataBytes = 124;

// The registry root handed to DDInit: HKEY_CURRENT_USER as Windows defines
// the predefined keys (sign-extended).
RegistryRoot CurrentUserRoot();

class ScannerMonitor {
 public:
  // `startApplication` is called with the scanner index when its button was
  // pressed. Creating the object reads the configuration.
  ScannerMonitor(IniStore& ini, AppInfo& apps, DdLoader& loader, Clock& clock,
                 std::function<void(int)> startApplication);
  ~ScannerMonitor();
  ScannerMonitor(const ScannerMonitor&) = delete;
  ScannerMonitor& operator=(const ScannerMonitor&) = delete;

  // Reads the configuration; the scanner and the binding only the first time.
  void LoadConfiguration();

  // The detection pass at start and the timer it asks for.
  TimerRequest Start();
  // A timer fired (already killed by the caller); the next one to set.
  TimerRequest OnTimer(int id);
  // The last reset of every present scanner, then the binding is released.
  void Shutdown();

  bool DetectScanner(int i);
  bool ScannerHasButton(int i);
  bool ButtonPressed(int i);
  // Clears `data` (kStatusDataBytes + 4 bytes) and fills it with the reply's
  // data; gives the announced length, 0 on failure.
  int ReadExtendedStatus(int i, uint8_t* data);
  int LastPortError();

  int DetectionPass();
  int PresentCount() const { return presentCount_; }
  int LoadedCount() const { return loadedCount_; }
  int LastCode() const { return lastCode_; }
  bool Bound() const { return dd_ != nullptr; }
  const ScannerRecord& Scanner(int i) const { return scanners_[i]; }
  const AppSettings& App() const { return app_; }

 private:
  bool Valid(int i) const { return i >= 0 && i < loadedCount_; }
  void BindPortDriver(int useLock, int openMode);
  int OpenPort(int mode);
  void ClosePort();
  bool ReadPort(void* buffer, uint32_t n);
  bool WritePort(const void* buffer, uint32_t n);
  void UnbindPortDriver();
  // ESC f: the header and the announced data, of which the first
  // `keep` bytes go to `data`. Returns the length, -1 on failure.
  int ExtendedStatus(uint8_t* data, size_t keep);

  IniStore& ini_;
  AppInfo& apps_;
  DdLoader& loader_;
  Clock& clock_;
  std::function<void(int)> startApplication_;

  ScannerRecord scanners_[kMaxScanners];
  int loadedCount_ = 0;
  int presentCount_ = 0;
  AppSettings app_;
  std::string portKey_, driverFolder_;
  std::unique_ptr<DdApi> dd_;
  int lastCode_ = 0;
};

}  // namespace qv::mon
