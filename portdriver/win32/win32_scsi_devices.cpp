// The Windows NT SCSI scanner class driver's device files: SCSI address and
// pass-through requests through DeviceIoControl, data through ReadFile and
// WriteFile.
#include <windows.h>

#include <cstddef>
#include <cstring>

#include "win32_platform.h"

namespace qv {

namespace {

// Controller device requests (device type 4, buffered).
constexpr DWORD kIoctlScsiPassThrough = (4u << 16) | (3u << 14) | (0x401u << 2);
// The access bits 14 and 15 are zero here, giving 0x41018, while the pass-through code sets both,
// giving 0x4D004, and so needs a handle opened for reading and writing.
constexpr DWORD kIoctlScsiGetAddress = (4u << 16) | (0x406u << 2);
constexpr UCHAR kScsiDataIn = 1;

struct ScsiAddressRecord {
  ULONG Length;
  UCHAR PortNumber;
  UCHAR PathId;
  UCHAR TargetId;
  UCHAR Lun;
};
static_assert(sizeof(ScsiAddressRecord) == 8, "SCSI address");

// The driver reads this layout byte for byte. In 32 bits DataIn sits at 8, three bytes of padding
// follow, DataTransferLength is at 12 and Cdb at 28, which makes 44 in all.
struct PassThroughHeader {
  USHORT Length;
  UCHAR ScsiStatus;
  UCHAR PathId;
  UCHAR TargetId;
  UCHAR Lun;
  UCHAR CdbLength;
  UCHAR SenseInfoLength;
  UCHAR DataIn;
  ULONG DataTransferLength;
  ULONG TimeOutValue;
  ULONG_PTR DataBufferOffset;
  ULONG SenseInfoOffset;
  UCHAR Cdb[16];
};
static_assert(sizeof(void*) != 4 || sizeof(PassThroughHeader) == 44, "pass-through header");

constexpr size_t kSenseLength = 32;
// Rounded up to a multiple of 4. The request is one block of header, sense bytes and data, and the
// header names the other two by their offsets from its start.
constexpr size_t kSenseOffset = (sizeof(PassThroughHeader) + 3) & ~size_t(3);
constexpr size_t kDataOffset = kSenseOffset + kSenseLength;
constexpr size_t kMaxData = 128;  // output of up to 204 bytes in the 32-bit layout
static_assert(sizeof(void*) != 4 || (kSenseOffset == 44 && kDataOffset == 76), "layout");

}  // namespace

ScsiClassDevices::Handle Win32ScsiClassDevices::Open(const std::string& name) {
  // A share mode of 0 makes the open exclusive: it fails while another handle to the device is
  // open.
  HANDLE h = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  // CreateFileA signals failure with -1, not null; it is mapped to the zero that stands for no
  // handle here.
  return h == INVALID_HANDLE_VALUE ? 0 : reinterpret_cast<Handle>(h);
}

bool Win32ScsiClassDevices::GetAddress(Handle device, uint8_t* pathId, uint8_t* targetId) {
  ScsiAddressRecord a = {};
  DWORD got = 0;
  // An answer shorter than the 8-byte record counts as a failure too, and the outputs are then
  // left untouched.
  if (!DeviceIoControl(reinterpret_cast<HANDLE>(device), kIoctlScsiGetAddress, nullptr, 0, &a,
                       sizeof a, &got, nullptr) ||
      got < sizeof a)
    return false;
  *pathId = a.PathId;
  *targetId = a.TargetId;
  return true;
}

bool Win32ScsiClassDevices::PassThroughIn(Handle device, const uint8_t* cdb, uint8_t cdbLength,
                                          uint8_t* data, uint32_t length,
                                          uint32_t timeoutSeconds, uint32_t* transferred) {
  // Checked before anything is copied: Cdb has room for 16 bytes and the request block for
  // kMaxData bytes of data.
  if (cdbLength > 16 || length > kMaxData) return false;
  // Zeroed so that no stale stack bytes can pass for sense bytes or data.
  alignas(8) uint8_t request[kDataOffset + kMaxData] = {};
  PassThroughHeader header = {};
  header.Length = sizeof header;
  header.CdbLength = cdbLength;
  header.SenseInfoLength = kSenseLength;
  header.DataIn = kScsiDataIn;
  header.DataTransferLength = length;
  header.TimeOutValue = timeoutSeconds;
  header.DataBufferOffset = kDataOffset;
  header.SenseInfoOffset = kSenseOffset;
  std::memcpy(header.Cdb, cdb, cdbLength);
  std::memcpy(request, &header, sizeof header);
  DWORD got = 0;
  // One block serves as input and output, which a buffered request allows. Only the header goes
  // in, as a read has no data to send; the answer may fill everything up to the requested length.
  if (!DeviceIoControl(reinterpret_cast<HANDLE>(device), kIoctlScsiPassThrough, request,
                       sizeof header, request, DWORD(kDataOffset + length), &got, nullptr))
    return false;
  // The driver has written its header back over the request, and DataTransferLength now tells how
  // much was transferred.
  std::memcpy(&header, request, sizeof header);
  // The driver's reported length is believed only within what was asked.
  uint32_t n = header.DataTransferLength < length ? header.DataTransferLength : length;
  // An answer that ends before the data area brought no data, whatever its header claims: in 32
  // bits, 60 returned bytes stop short of offset 76, so n becomes 0.
  if (got < kDataOffset) n = 0;
  std::memcpy(data, request + kDataOffset, n);
  *transferred = n;
  // True means that the driver carried the request; the SCSI status and the sense bytes are not
  // handed on.
  return true;
}

bool Win32ScsiClassDevices::Read(Handle device, void* buffer, uint32_t length, uint32_t* moved) {
  DWORD n = 0;
  // The null last argument makes the call synchronous, so n is final when it returns. It is passed
  // on even after a failure.
  bool ok = ReadFile(reinterpret_cast<HANDLE>(device), buffer, length, &n, nullptr) != FALSE;
  *moved = n;
  return ok;
}

bool Win32ScsiClassDevices::Write(Handle device, const void* buffer, uint32_t length,
                                  uint32_t* moved) {
  DWORD n = 0;
  bool ok = WriteFile(reinterpret_cast<HANDLE>(device), buffer, length, &n, nullptr) != FALSE;
  *moved = n;
  return ok;
}

void Win32ScsiClassDevices::Close(Handle device) { CloseHandle(reinterpret_cast<HANDLE>(device)); }

}  // namespace qv
