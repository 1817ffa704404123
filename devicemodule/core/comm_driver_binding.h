// The device module's binding to the port driver: its seven DD entry points,
// the open flag, and the library's release. The Win32 shell fills the entry
// points from the loaded library; tests fill them with fakes.
#pragma once

#include <functional>

#include "dd_interface.h"
#include "device_link.h"

namespace qv::dm {

struct DdEntryPoints {
  DDInitProc init = nullptr;
  DDExitProc exit = nullptr;
  DDOpenProc open = nullptr;
  DDCloseProc close = nullptr;
  DDReadProc read = nullptr;
  DDWriteProc write = nullptr;
  DDIsReadyProc isReady = nullptr;

  bool Complete() const { return init && exit && open && close && read && write && isReady; }
};

// The registry root handed to DDInit: HKEY_CURRENT_USER, sign-extended as
// Windows defines the predefined keys.
RegistryRoot CurrentUserRoot();
extern const char kDriverSetKey[];     // "Software\ORVEX\ORVEX Quiral Scan FB"
extern const char kDriverFolderName[];  // "QVDRVFB"

class CommDriverBinding final : public DeviceLink {
 public:
  // With incomplete entry points the binding is unloaded: nothing is called,
  // and `release` (which frees the library) runs at once.
  CommDriverBinding(const DdEntryPoints& entries, std::function<void()> release);
  ~CommDriverBinding() override;
  CommDriverBinding(const CommDriverBinding&) = delete;
  CommDriverBinding& operator=(const CommDriverBinding&) = delete;

  bool Loaded() const override { return loaded_; }
  bool IsReady() override;
  int Open() override;
  void Close() override;
  bool Read(uint8_t* buffer, uint32_t n) override;
  bool Write(const uint8_t* buffer, uint32_t n) override;

 private:
  DdEntryPoints dd_;
  std::function<void()> release_;
  bool loaded_ = false;
  bool open_ = false;
};

}  // namespace qv::dm
