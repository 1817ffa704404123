/*
 * Moves scanner bytes through a parallel-port DLL that is bound at run time. The constructor
 * settles both the port index and the library; a failed load leaves library_ at 0, which Open,
 * Read and Write turn into kErrPortLibrary. Read and Write also need an earlier Open, which hands
 * portIndex_ to the library.
 */
#include "bidi_transport.h"

#include <cstdio>

#include "scan_error.h"

namespace qv {

namespace {
const uint16_t kPortAddress[BidiTransport::kPortCount] = {0x3BC, 0x378, 0x278};
}  // namespace

std::string DriverFolderPath(LibraryLoader& loader, const std::string& driverFolder,
                             const char* fileName) {
  std::string windows = loader.WindowsFolder();
  if (windows.empty()) return std::string();
  return windows + "\\TWAIN_32\\" + driverFolder + "\\" + fileName;
}

BidiTransport::BidiTransport(const std::string& driverId, const std::string& driverFolder,
                             LibraryLoader& loader)
    : loader_(loader) {
  char c = driverId.empty() ? 0 : driverId[0];
  // Only the first character counts: "1" gives '1' - '0' = 1, which is 0x378 in kPortAddress,
  // while "7" falls back to 0.
  portIndex_ = (c >= '0' && c <= '2') ? uint16_t(c - '0') : 0;

  // A full path, so that no other folder of the search order can supply the
  // library.
  std::string path = DriverFolderPath(loader_, driverFolder, kBidiLibraryName);
  if (path.empty()) return;
  library_ = loader_.Load(path);
  if (library_ == 0) return;
  bidiOpen_ = reinterpret_cast<BidiOpenProc>(loader_.Symbol(library_, "BidiOpen"));
  bidiRead_ = reinterpret_cast<BidiReadProc>(loader_.Symbol(library_, "BidiRead"));
  bidiWrite_ = reinterpret_cast<BidiWriteProc>(loader_.Symbol(library_, "BidiWrite"));
  if (!bidiOpen_ || !bidiRead_ || !bidiWrite_) {
    // A library without all three entry points is no usable library.
    loader_.Free(library_);
    // Zero keeps the destructor from freeing the library a second time and makes Open refuse
    // before it can call a null entry point.
    library_ = 0;
  }
}

BidiTransport::~BidiTransport() {
  if (library_ != 0) loader_.Free(library_);
}

int BidiTransport::Open() {
  if (library_ == 0) return kErrPortLibrary;
  bidiOpen_(portIndex_);
  open_ = true;
  return kScanOk;
}

int BidiTransport::Read(void* buffer, uint32_t length) {
  if (library_ == 0) return kErrPortLibrary;
  if (!open_) return kErrOpenDevice;
  return bidiRead_(buffer, length) != 0 ? kScanOk : kErrOpenDevice;
}

int BidiTransport::Write(const void* buffer, uint32_t length) {
  if (library_ == 0) return kErrPortLibrary;
  if (!open_) return kErrOpenDevice;
  return bidiWrite_(buffer, length) != 0 ? kScanOk : kErrOpenDevice;
}

int BidiTransport::GetPortDescrip(uint16_t index, char* description) {
  if (index >= kPortCount) return 0;
  std::snprintf(description, kPortDescriptionSize, "Port %03X", unsigned(kPortAddress[index]));
  return 1;
}

// A change made while the port is open reaches the library only at the next Open.
void BidiTransport::SetPort(uint16_t index) {
  // An index the library has no port for would be passed on to BidiOpen.
  if (index < kPortCount) portIndex_ = index;
}

const char* BidiTransport::GetDriverId() {
  // The constructor and SetPort keep portIndex_ within 0..2, so one digit is enough. The next call
  // overwrites the returned buffer.
  driverId_[0] = char('0' + portIndex_);
  driverId_[1] = 0;
  return driverId_;
}

}  // namespace qv
