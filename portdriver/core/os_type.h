// The operating-system class that selects a transport, and the table that
// names the transport for each class and DriverType.
#pragma once

#include "dd_interface.h"
#include "platform.h"

namespace qv {

OsType OsTypeFromVersion(const OsVersion& version);

enum class TransportKind {
  kNone,
  kNtScsi,
  kAspi,
  kBidi,
  kScanIo,
  kSti,
  kUsb,
};

// The transport for (os, driverType). `usbAllowed` is true only for the
// creation at DDInit: a rebuild never makes the USB placeholder.
TransportKind ChooseTransport(int os, int driverType, bool usbAllowed);

// DriverType values outside 0..4 mean "no scanner type selected".
int NormalizeDriverType(int driverType);

}  // namespace qv
