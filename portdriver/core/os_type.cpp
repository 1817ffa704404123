/*
 * Turns the reported Windows version into a system class, and that class together with a driver
 * type into the kind of transport to build. The functions keep no state, and a combination without
 * a transport gives kNone.
 */
#include "os_type.h"

namespace qv {

namespace {
constexpr uint32_t kPlatformWin32s = 0;
constexpr uint32_t kPlatformWindows = 1;
constexpr uint32_t kPlatformNt = 2;
}  // namespace

OsType OsTypeFromVersion(const OsVersion& v) {
  if (!v.known) return kOsWin95;
  switch (v.platform) {
    case kPlatformNt:
      // Major 4 gives kOsNt4 and 5 gives kOsWin2000; NT majors below 4 also count as kOsNt4.
      return v.major >= 5 ? kOsWin2000 : kOsNt4;
    case kPlatformWin32s:
      return kOsWin32s;
    case kPlatformWindows:
      return v.minor == 10 ? kOsWin98 : kOsWin95;
    default:
      return kOsWin95;
  }
}

TransportKind ChooseTransport(int os, int driverType, bool usbAllowed) {
  switch (os) {
    case kOsNt4:
      return driverType == kDriverScsi ? TransportKind::kNtScsi : TransportKind::kNone;
    case kOsWin95:
      switch (driverType) {
        case kDriverScsi: return TransportKind::kAspi;
        case kDriverBidi: return TransportKind::kBidi;
        case kDriverUsb: return usbAllowed ? TransportKind::kUsb : TransportKind::kNone;
        case kDriverScanIo: return TransportKind::kScanIo;
        default: return TransportKind::kNone;
      }
    case kOsWin98:
    case kOsWin2000:
      switch (driverType) {
        case kDriverScsi:
        // With no driver type chosen these systems still get the Still Image transport, unlike
        // Windows 95, where kDriverNone gives kNone.
        case kDriverNone:
        case kDriverUsb: return TransportKind::kSti;
        case kDriverBidi: return TransportKind::kBidi;
        case kDriverScanIo: return TransportKind::kScanIo;
        default: return TransportKind::kNone;
      }
    default:
      return TransportKind::kNone;
  }
}

int NormalizeDriverType(int driverType) {
  // Both ends are checked: -1 and 5 each become kDriverNone.
  return (driverType < kDriverScsi || driverType > kDriverScanIo) ? kDriverNone : driverType;
}

}  // namespace qv
