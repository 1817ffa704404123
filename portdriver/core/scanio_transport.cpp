/*
 * Drives a printer port through four functions resolved from a library that the constructor loads.
 * A nonzero library_ means that all four pointers are valid, so the methods test only that before
 * calling through them. Open works from portName_ and yields the handle that Read, Write and Close
 * use, so transfers need a successful Open first. SetPort rewrites only the number and the name: a
 * port already open stays in use until Close and a new Open.
 */
#include "scanio_transport.h"

#include <cstdio>

#include "bidi_transport.h"  // DriverFolderPath
#include "scan_error.h"

namespace qv {

ScanIoTransport::ScanIoTransport(const std::string& driverId, const std::string& driverFolder,
                                 int openMode, LibraryLoader& loader)
    : loader_(loader), openMode_(openMode) {
  char c = driverId.empty() ? 0 : driverId[0];
  // Only the first character counts: "3" gives LPT3, "0" the automatic search, and "7" or an empty
  // text LPT1.
  portNumber_ = (c >= '0' && c <= '4') ? uint16_t(c - '0') : 1;
  SetPortName(portNumber_);

  // Never by bare name: the search order would let the current folder
  // supply it.
  std::string candidates[2] = {DriverFolderPath(loader_, driverFolder, kScanIoLibraryName),
                               std::string()};
  std::string system = loader_.SystemFolder();
  if (!system.empty()) candidates[1] = system + "\\" + kScanIoLibraryName;
  for (const std::string& path : candidates) {
    if (path.empty()) continue;
    library_ = loader_.Load(path);
    if (library_ != 0) break;
  }
  // The object stays usable without the library: Open, Read and Write then answer kErrPortLibrary.
  if (library_ == 0) return;
  openScan_ = reinterpret_cast<OpenScanProc>(loader_.Symbol(library_, "OpenSCAN"));
  readScan_ = reinterpret_cast<ReadScanProc>(loader_.Symbol(library_, "ReadSCAN"));
  writeScan_ = reinterpret_cast<WriteScanProc>(loader_.Symbol(library_, "WriteSCAN"));
  closeScan_ = reinterpret_cast<CloseScanProc>(loader_.Symbol(library_, "CloseSCAN"));
  // All four or none: a library lacking one entry point is given back, so no later call can meet a
  // null pointer.
  if (!openScan_ || !readScan_ || !writeScan_ || !closeScan_) {
    loader_.Free(library_);
    library_ = 0;
  }
}

ScanIoTransport::~ScanIoTransport() {
  // Must come before Free, since closeScan_ points into the library.
  Close();
  if (library_ != 0) loader_.Free(library_);
}

void ScanIoTransport::SetPortName(uint16_t number) {
  std::snprintf(portName_, sizeof portName_, "LPT%01x", unsigned(number));
}

int32_t ScanIoTransport::OpenPort(const char* name) {
  int32_t handle = 0;
  int32_t result = openScan_(name, openMode_, &handle);
  if (result >= 0) handle_ = handle;
  return result;
}

int ScanIoTransport::Open() {
  if (library_ == 0) return kErrPortLibrary;
  if (open_) return kScanOk;
  int32_t result = -9;
  if (portName_[3] == '0') {
    // Automatic: the first port that opens, or the first that is busy. The
    // port number stays 0, so the automatic choice is what gets saved.
    for (char digit = '1'; digit <= '4'; ++digit) {
      char name[] = {'L', 'P', 'T', digit, 0};
      result = OpenPort(name);
      if (result >= 0) {
        // Keeps the found port in the name, so a later Open goes straight to it until SetPort
        // restores the digit 0.
        portName_[3] = digit;
        break;
      }
      // If LPT1 fails and LPT2 is busy, the search ends here with kErrPrinting and LPT3 is not
      // tried.
      if (result == kScanIoPortInUse) break;
    }
  } else {
    result = OpenPort(portName_);
  }
  // Tested ahead of the general failure, so that a busy port is told apart from a missing device.
  if (result == kScanIoPortInUse) return kErrPrinting;
  if (result < 0) return kErrNoParallelDevice;
  open_ = true;
  return kScanOk;
}

void ScanIoTransport::Close() {
  if (library_ != 0 && open_) {
    closeScan_(handle_);
    open_ = false;
  }
}

int ScanIoTransport::Read(void* buffer, uint32_t length) {
  if (library_ == 0) return kErrPortLibrary;
  if (!open_) return kErrOpenDevice;
  uint32_t count = 0;
  int32_t result = readScan_(handle_, buffer, length, &count);
  // A short transfer is a failed one: callers rely on exactly `length`.
  return (result < 0 || count != length) ? kErrOpenDevice : kScanOk;
}

int ScanIoTransport::Write(const void* buffer, uint32_t length) {
  if (library_ == 0) return kErrPortLibrary;
  if (!open_) return kErrOpenDevice;
  uint32_t count = 0;
  int32_t result = writeScan_(handle_, buffer, length, &count);
  return (result < 0 || count != length) ? kErrOpenDevice : kScanOk;
}

int ScanIoTransport::GetPortDescrip(uint16_t index, char* description) {
  if (index >= kPortCount) return 0;
  std::snprintf(description, kPortDescriptionSize, "LPT%01X", unsigned(index));
  return 1;
}

void ScanIoTransport::SetPort(uint16_t index) {
  // Only the five ports the names can spell.
  if (index >= kPortCount) return;
  portNumber_ = index;
  SetPortName(index);
}

const char* ScanIoTransport::GetDriverId() {
  // portNumber_ stays within 0 to 4, so one digit and the zero fill the two bytes.
  driverId_[0] = char('0' + portNumber_);
  driverId_[1] = 0;
  return driverId_;
}

}  // namespace qv
