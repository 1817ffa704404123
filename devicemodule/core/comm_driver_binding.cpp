/*
 * Forwards the device link's calls to the driver's entry points and turns the driver's
 * zero-for-success codes into the link's own results. Whether the binding is loaded is decided
 * once, in the constructor. For a loaded one, init runs at construction and exit at destruction,
 * with open and close between them.
 */
#include "comm_driver_binding.h"

#include <cstdint>

#include "scan_error.h"

namespace qv::dm {

const char kDriverSetKey[] = "Software\\ORVEX\\ORVEX Quiral Scan FB";
const char kDriverFolderName[] = "QVDRVFB";

RegistryRoot CurrentUserRoot() {
  // On a 64-bit build the step through int32_t gives 0xFFFFFFFF80000001; widening the unsigned
  // value directly would leave the upper half zero.
  return reinterpret_cast<RegistryRoot>(static_cast<intptr_t>(static_cast<int32_t>(0x80000001u)));
}

CommDriverBinding::CommDriverBinding(const DdEntryPoints& entries, std::function<void()> release)
    : dd_(entries), release_(std::move(release)), loaded_(entries.Complete()) {
  if (!loaded_) {
    if (release_) release_();
    release_ = nullptr;
    return;
  }
  dd_.init(CurrentUserRoot(), kDriverSetKey, "", 1, kDriverFolderName, 0);
}

CommDriverBinding::~CommDriverBinding() {
  if (!loaded_) return;
  Close();
  // exit is the library's own code, so it has to run before release_ frees the library.
  dd_.exit();
  if (release_) release_();
}

bool CommDriverBinding::IsReady() { return loaded_ && dd_.isReady() == 0; }

int CommDriverBinding::Open() {
  if (!loaded_) return 0;
  if (open_) return 1;
  int code = dd_.open(0);
  if (code == 0) {
    open_ = true;
    return 1;
  }
  return code == kErrPrinting ? kErrPrinting : 0;
}

void CommDriverBinding::Close() {
  if (!loaded_ || !open_) return;
  dd_.close(0);
  open_ = false;
}

bool CommDriverBinding::Read(uint8_t* buffer, uint32_t n) {
  return loaded_ && dd_.read(buffer, n) == 0;
}

bool CommDriverBinding::Write(const uint8_t* buffer, uint32_t n) {
  return loaded_ && dd_.write(buffer, n) == 0;
}

}  // namespace qv::dm
