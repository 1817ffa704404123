// The scanner setup dialog's decisions: the applet's binding to the port
// driver, the interface text, the port list with its shortened SCSI
// descriptions, and the readiness test with the installed option unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dd_interface.h"

namespace qv::cpl {

// Applet strings (string table ids).
enum StringId {
  kStrItemName = 1,
  kStrItemInfo = 2,
  kStrNone = 3,
  kStrFeeder = 4,
  kStrFilmAdapter = 5,
  kStrDeviceReady = 6,
  kStrUnavailable = 7,
  kStrScreen = 8,
  kStrLpt = 9,
  kStrUsb = 10,
  kStrCalibrationNotSaved = 11,
};

// The DD entry points the applet binds. The Win32 shell forwards to the
// loaded QVCOMX; tests put a fake in its place.
class PortDriver {
 public:
  virtual ~PortDriver() = default;
  virtual int Init(RegistryRoot root, const char* key, const char* section, int useLock,
                   const char* driverFolder, int openMode) = 0;
  virtual void Exit() = 0;
  virtual int Open(int openMode) = 0;
  virtual int Close(int ignored) = 0;
  virtual int Read(void* buffer, uint32_t length) = 0;
  virtual int Write(const void* buffer, uint32_t length) = 0;
  virtual uint16_t GetPort() = 0;
  virtual void SetPort(uint16_t index, const char* description) = 0;
  virtual int IsReady() = 0;
  virtual void DriverChanged() = 0;
  virtual void Select(int driverType, int openMode) = 0;
  virtual int GetOpsys() = 0;
  virtual int GetPortDescrip(uint16_t index, char* description) = 0;
  virtual int GetDriver() = 0;
};

RegistryRoot CurrentUserRoot();
extern const char kDriverSetKey[];      // "Software\ORVEX\ORVEX Quiral Scan FB"
extern const char kDriverFolderName[];  // "QVDRVFB"

// The applet's binding. Without a port driver (QVCOMX missing or lacking an
// entry point) nothing is called: the driver type reads as 2 (no scanner
// selected) and the port never opens.
class CommDriverBinding {
 public:
  explicit CommDriverBinding(std::unique_ptr<PortDriver> driver);
  ~CommDriverBinding();  // unload: close when open, DDExit
  CommDriverBinding(const CommDriverBinding&) = delete;
  CommDriverBinding& operator=(const CommDriverBinding&) = delete;

  bool Loaded() const { return dd_ != nullptr; }
  PortDriver* driver() { return dd_.get(); }
  int osType() const { return osType_; }
  int DriverType();
  bool Open();
  void Close();
  bool IsReady();
  bool Read(void* buffer, uint32_t length);
  bool Write(const void* buffer, uint32_t length);

 private:
  std::unique_ptr<PortDriver> dd_;
  bool open_ = false;
  int osType_ = kOsWin95;
};

// The interface field: "USB" for driver type 0, "LPT" for 4, else empty (0).
int InterfaceString(int driverType);
// Driver types 2 and 4 list no ports.
bool ListsPorts(int driverType);

// A port description as the setup dialog shows it: SCSI descriptions ("ID n
// - " and the device's vendor and product fields) keep their 7-character
// prefix and get the model text of the first matching identity row, or
// "Unknown"; others stay as they are. At most 39 characters are looked at.
std::string ShortenPortDescription(const char* description);

constexpr size_t kPortTableSlots = 20;
// Lists the port driver's ports (at most the table's 20), shortened, and
// when the current port is 0 and something was listed, selects index 2 for
// driver type 1 and 0 otherwise (only when the list reaches that index).
std::vector<std::string> BuildPortList(CommDriverBinding& binding, int driverType);

// The extended status reply decoded for the option field: the string id, or
// 0 when the reply is not usable.
int OptionStringFromReply(const uint8_t* header, const uint8_t* data, size_t dataSize);

// The Test button: the status string, and for the option field either a
// string, or 0 with clearOption (emptied) or without it (left as it was).
struct TestResult {
  int status;
  int option;
  bool clearOption;
};
TestResult RunReadinessTest(CommDriverBinding& binding);

}  // namespace qv::cpl
