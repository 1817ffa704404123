#include "usb_transport.h"

namespace qv {

namespace {
uint16_t Digit(char c) { return (c >= '0' && c <= '9') ? uint16_t(c - '0') : 0; }
}  // namespace

UsbTransport::UsbTransport(const std::string& id) {
  // Only digits are taken, so that the id written back is digits too.
  target_ = id.empty() ? 0 : Digit(id[0]);
  bus_ = (id.size() >= 3 && id[1] == ',') ? Digit(id[2]) : 0;
}

const char* UsbTransport::GetDriverId() {
  driverId_[0] = char('0' + target_);
  driverId_[1] = ',';
  driverId_[2] = char('0' + bus_);
  driverId_[3] = 0;
  return driverId_;
}

}  // namespace qv
