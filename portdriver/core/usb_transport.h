// The USB choice on Windows 95: a placeholder that lists no ports and moves
// no data, keeping only the target and bus of its DriverID.
#pragma once

#include <string>

#include "port_transport.h"

namespace qv {

class UsbTransport : public PortTransport {
 public:
  explicit UsbTransport(const std::string& driverId);
  int Open() override { return 0; }
  int IsReady() override { return 0; }
  void Close() override { open_ = false; }
  int Read(void*, uint32_t) override { return 0; }
  int Write(const void*, uint32_t) override { return 0; }
  int GetPortDescrip(uint16_t, char*) override { return 0; }
  void SetPort(uint16_t) override { target_ = 0; }
  uint16_t GetPort() override { return 0; }
  const char* GetDriverId() override;

 private:
  bool open_ = false;
  uint16_t target_ = 0;
  uint16_t bus_ = 0;
  char driverId_[4] = {};
};

}  // namespace qv
