// A link to the scanner as the port manager drives it: nine operations that
// every transport (parallel, SCSI, Still Image, USB) implements.
#pragma once

#include <cstdint>

namespace qv {

class PortTransport {
 public:
  virtual ~PortTransport() = default;
  // 0 or a ScanErrorCode.
  virtual int Open() = 0;
  // 0 = ready, else a ScanErrorCode.
  virtual int IsReady() = 0;
  virtual void Close() = 0;
  // Moves exactly length bytes or fails: 0 or a ScanErrorCode.
  virtual int Read(void* buffer, uint32_t length) = 0;
  virtual int Write(const void* buffer, uint32_t length) = 0;
  // Writes the description of port `index` (at most 40 bytes with its zero)
  // and answers 1, or answers 0 when there is no such port.
  virtual int GetPortDescrip(uint16_t index, char* description) = 0;
  virtual void SetPort(uint16_t index) = 0;
  virtual uint16_t GetPort() = 0;
  // The DriverID text of the current port; valid until the next call.
  virtual const char* GetDriverId() = 0;
};

}  // namespace qv
