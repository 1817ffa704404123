// The state behind the PM exports: the port binding, the scanner session and
// the caller's scan record, one set per process. The exports forward here.
#pragma once

#include <memory>

#include "device_link.h"
#include "scanner_session.h"

namespace qv::dm {

// Makes what an open needs; the Win32 shell loads the port driver and the
// data source's warm-up notice, the tests give the emulator and a fake clock.
class PmFactory {
 public:
  virtual ~PmFactory() = default;
  virtual std::unique_ptr<DeviceLink> CreateBinding() = 0;
  virtual std::unique_ptr<SessionHost> CreateHost() = 0;
};

class PmModule {
 public:
  ~PmModule() { CloseScanner(); }

  int OpenScanner(ScanRecord* record, PmFactory* factory);
  void CloseScanner();

  void AbortScan();
  void AcquireImage(uint8_t* buffer, uint32_t size, AcquireResult* out);
  int Eject();
  int EnableOption(int on);
  int Feed();
  int GetOptionStatus(int optionUnit);
  int GetScanError() const;
  int GetScanPaperSize(int flatbed, int* width, int* height);
  int GetScannerName(char* name);
  void InitAcquire(int mode, AcquireProgressProc progress, InitAcquireResult* out);
  int Reset();
  uint8_t SetFocus(int mode, int focus);

  FsScannerSession* Session() { return session_.get(); }

 private:
  FsScannerSession* OpenSession();

  // Destroyed in this order: the session before the host and the binding.
  std::unique_ptr<DeviceLink> binding_;
  std::unique_ptr<SessionHost> host_;
  std::unique_ptr<FsScannerSession> session_;
  ScanRecord* record_ = nullptr;
  int error_ = 0;  // the code of a failure before a session existed
};

}  // namespace qv::dm
