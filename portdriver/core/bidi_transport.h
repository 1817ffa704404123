// The parallel port through the maker's QVBID32 library: three fixed port
// addresses, loaded from the driver folder.
#pragma once

#include <string>

#include "parallel_libraries.h"
#include "platform.h"
#include "port_transport.h"

namespace qv {

class BidiTransport : public PortTransport {
 public:
  static constexpr uint16_t kPortCount = 3;

  // driverId: "0", "1" or "2" selects the port, anything else port 0.
  // driverFolder: the folder inside the Windows folder's TWAIN_32 folder
  // that holds the library.
  BidiTransport(const std::string& driverId, const std::string& driverFolder,
                LibraryLoader& loader);
  ~BidiTransport() override;
  BidiTransport(const BidiTransport&) = delete;
  BidiTransport& operator=(const BidiTransport&) = delete;

  int Open() override;
  int IsReady() override { return 0; }
  void Close() override { open_ = false; }
  int Read(void* buffer, uint32_t length) override;
  int Write(const void* buffer, uint32_t length) override;
  int GetPortDescrip(uint16_t index, char* description) override;
  void SetPort(uint16_t index) override;
  uint16_t GetPort() override { return portIndex_; }
  const char* GetDriverId() override;

 private:
  LibraryLoader& loader_;
  LibraryLoader::Handle library_ = 0;
  bool open_ = false;
  uint16_t portIndex_ = 0;
  BidiOpenProc bidiOpen_ = nullptr;
  BidiReadProc bidiRead_ = nullptr;
  BidiWriteProc bidiWrite_ = nullptr;
  char driverId_[2] = {};
};

// The full path of a library in the driver folder; empty when the Windows
// folder is unknown.
std::string DriverFolderPath(LibraryLoader& loader, const std::string& driverFolder,
                             const char* fileName);

}  // namespace qv
