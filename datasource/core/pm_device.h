// The device module's PM interface as the data source calls it. The Win32
// shell binds it to the exports of QVDEVM.DLL in the driver folder; the tests
// use an in-process fake.
#pragma once

#include <cstdint>

#include "pm_interface.h"
#include "scan_record.h"

namespace qv {

class PmDevice {
 public:
  virtual ~PmDevice() = default;

  // True when the device module is installed in the driver folder. The
  // source refuses to work without it.
  virtual bool ModulePresent() = 0;

  virtual bool OpenScanner(ScanRecord* record) = 0;  // PMOpenScanner
  virtual void CloseScanner() = 0;                   // PMCloseScanner
  virtual int GetScanError() = 0;                    // PMGetScanError
  virtual void AbortScan() = 0;                      // PMAbortScan
  virtual int Reset() = 0;                           // PMReset
  virtual int EnableOption(int on) = 0;              // PMEnableOption
  virtual int GetOptionStatus(int optionUnit) = 0;   // PMGetOptionStatus
  virtual int Eject() = 0;                           // PMEject
  virtual int Feed() = 0;                            // PMFeed
  virtual int GetScannerName(char* name) = 0;        // PMGetScannerName, >= 17 bytes
  virtual int GetScanPaperSize(int flatbed, int* width, int* height) = 0;
  virtual void InitAcquire(int mode, AcquireProgressProc progress, InitAcquireResult* out) = 0;
  virtual void AcquireImage(uint8_t* buffer, uint32_t size, AcquireResult* out) = 0;
  virtual uint8_t SetFocus(int mode, int focus) = 0;
};

}  // namespace qv
