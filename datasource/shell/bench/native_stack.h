// The whole scanning stack in one native process, for benchmarks: the data
// source's portable core (DataSource with its scanning half) over the device
// module's core (PmModule) over the port driver's core (PortManager with the
// QVSCANIO parallel transport) over the emulated scanner. Only the platform
// seams are replaced: the host tests' fakes for the source's outside world
// and the port driver's services, and a QVSCANIO of our own that carries the
// bytes to the emulator, as the stand-in DLL does under Wine.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "emulator.h"
#include "global_memory.h"
#include "ini_store.h"
#include "twain_protocol.h"

namespace qv {
namespace bench {

class NativeStack {
 public:
  // The emulator's defaults (the demo's colour flatbed at command level B7)
  // unless a configuration is given.
  NativeStack();
  explicit NativeStack(const emu::EmulatorConfig& scanner);
  ~NativeStack();
  NativeStack(const NativeStack&) = delete;
  NativeStack& operator=(const NativeStack&) = delete;

  // DS_Entry as the application's source manager calls it.
  TW_UINT16 Call(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
  // The same from another origin (another application, or none).
  TW_UINT16 CallFrom(TW_IDENTITY* origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                     TW_MEMREF data);
  TW_UINT16 ConditionCode();
  // The global memory the source allocates from (native images and
  // capability containers).
  GlobalMemory& memory();
  // QVSRCE.INI as the source reads it (empty unless filled).
  FakeIniStore& ini();
  emu::Emulator& scanner();
  // Seconds spent inside the emulated scanner so far (its share of a
  // transfer's time is not the driver stack's).
  double ScannerSeconds() const;
  // The message codes the source has shown, in order (string id - 80).
  std::vector<int> MessagesShown();
  // What the progress meter's window was asked, in order ("create",
  // "destroy", "pump" and the like).
  std::vector<std::string> MeterLog();

  // MSG_OPENDS; then a one-value capability, the image layout in inches
  // and enabling without the user interface (MSG_XFERREADY expected).
  bool Open();
  bool SetOne(TW_UINT16 cap, TW_UINT16 itemType, TW_UINT32 item);
  bool SetFrame(double left, double top, double right, double bottom);
  bool EnableWithoutUi();
  // MSG_ENDXFER (the pending count) and MSG_DISABLEDS.
  int EndTransfer();
  bool Disable();

  // Final scans go through the source's de-screening and unsharp-mask
  // post-processing, as QVSRCE.DS registers it (off until asked).
  void UsePostProcessing();
  // The unsharp mask of final scans, as the user interface asks for it in
  // the scan record (no triplet reaches it); after Open.
  bool RequestUnsharpMask(bool on);

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// TW_FIX32 of a value in inches or dots per inch, rounded to the nearest
// 1/65536.
TW_FIX32 ToFix32(double v);
inline TW_UINT32 Fix32Item(double v) {
  const TW_FIX32 f = ToFix32(v);
  return static_cast<TW_UINT16>(f.Whole) | static_cast<TW_UINT32>(f.Frac) << 16;
}

}  // namespace bench
}  // namespace qv
