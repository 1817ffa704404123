// The ASPI for Win32 manager (WNASPI32.DLL) as the ASPI transport uses it:
// its two entry points and the two request blocks, laid out as the manager
// reads them (byte-packed; pointers are the platform's).
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define QV_CDECL __cdecl
#else
#define QV_CDECL
#endif

namespace qv {

constexpr char kAspiLibraryName[] = "WNASPI32.DLL";

constexpr uint8_t kScGetDevType = 1;
constexpr uint8_t kScExecScsiCmd = 2;
constexpr uint8_t kSsPending = 0;
constexpr uint8_t kSsComp = 1;
constexpr uint8_t kSsErr = 4;
constexpr uint8_t kSsNoAspi = 0xE3;
constexpr uint8_t kSrbDirIn = 0x08;
constexpr uint8_t kSrbDirOut = 0x10;
constexpr uint8_t kSrbEventNotify = 0x40;
constexpr uint8_t kDeviceTypeProcessor = 3;
constexpr uint8_t kAspiSenseLength = 14;

#pragma pack(push, 1)
struct SrbExecScsiCmd {
  uint8_t cmd;          // kScExecScsiCmd
  uint8_t status;
  uint8_t haId;
  uint8_t flags;
  uint32_t hdrReserved;
  uint8_t target;
  uint8_t lun;
  uint16_t reserved1;
  uint32_t bufLen;
  uint8_t* bufPointer;
  uint8_t senseLen;
  uint8_t cdbLen;
  uint8_t haStat;
  uint8_t targStat;
  void* postProc;       // with kSrbEventNotify: the event to signal
  uint8_t reserved2[20];
  uint8_t cdb[16];
  uint8_t senseArea[kAspiSenseLength + 2];
};

struct SrbGetDevType {
  uint8_t cmd;          // kScGetDevType
  uint8_t status;
  uint8_t haId;
  uint8_t flags;
  uint32_t hdrReserved;
  uint8_t target;
  uint8_t lun;
  uint8_t deviceType;
  uint8_t reserved1;
};
#pragma pack(pop)

static_assert(sizeof(SrbGetDevType) == 12, "SRB_GDEVBlock");
static_assert(offsetof(SrbGetDevType, deviceType) == 10, "SRB_GDEVBlock");
static_assert(offsetof(SrbExecScsiCmd, bufLen) == 12, "SRB_ExecSCSICmd");
static_assert(offsetof(SrbExecScsiCmd, bufPointer) == 16, "SRB_ExecSCSICmd");
static_assert(offsetof(SrbExecScsiCmd, senseLen) == 16 + sizeof(void*), "SRB_ExecSCSICmd");
static_assert(offsetof(SrbExecScsiCmd, cdb) == 48 + 2 * (sizeof(void*) - 4), "SRB_ExecSCSICmd");
static_assert(sizeof(SrbExecScsiCmd) == 80 + 2 * (sizeof(void*) - 4), "SRB_ExecSCSICmd");

// GetASPI32SupportInfo: status in bits 8..15, host-adapter count in 0..7.
typedef uint32_t(QV_CDECL* GetAspi32SupportInfoProc)();
// SendASPI32Command: takes either request block; answers its status.
typedef uint32_t(QV_CDECL* SendAspi32CommandProc)(void* srb);

}  // namespace qv
