// The parallel port through the maker's QVSCANIO library: printer ports
// LPT1 to LPT4, or port 0 to find the scanner's port automatically.
#pragma once

#include <string>

#include "parallel_libraries.h"
#include "platform.h"
#include "port_transport.h"

namespace qv {

class ScanIoTransport : public PortTransport {
 public:
  static constexpr uint16_t kPortCount = 5;  // LPT0 (automatic) .. LPT4

  // driverId: "0" to "4" selects the port, anything else LPT1. The library
  // is taken from the driver folder, else from the system folder, always by
  // full path. openMode is passed to OpenSCAN.
  ScanIoTransport(const std::string& driverId, const std::string& driverFolder, int openMode,
                  LibraryLoader& loader);
  ~ScanIoTransport() override;
  ScanIoTransport(const ScanIoTransport&) = delete;
  ScanIoTransport& operator=(const ScanIoTransport&) = delete;

  int Open() override;
  int IsReady() override { return 0; }
  void Close() override;
  int Read(void* buffer, uint32_t length) override;
  int Write(const void* buffer, uint32_t length) override;
  int GetPortDescrip(uint16_t index, char* description) override;
  void SetPort(uint16_t index) override;
  uint16_t GetPort() override { return portNumber_; }
  const char* GetDriverId() override;

 private:
  void SetPortName(uint16_t number);
  int32_t OpenPort(const char* name);

  LibraryLoader& loader_;
  LibraryLoader::Handle library_ = 0;
  bool open_ = false;
  char portName_[10] = {};
  int32_t openMode_ = 0;
  int32_t handle_ = 0;
  uint16_t portNumber_ = 1;
  OpenScanProc openScan_ = nullptr;
  ReadScanProc readScan_ = nullptr;
  WriteScanProc writeScan_ = nullptr;
  CloseScanProc closeScan_ = nullptr;
  char driverId_[2] = {};
};

}  // namespace qv
