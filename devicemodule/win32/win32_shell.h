#pragma once

#include <windows.h>

#include "pm_module.h"

namespace qv::dm {

// QVCOMX.DLL from the device module's own folder or the system folder,
// always by full path; nullptr when neither has it.
HMODULE LoadPortDriver();

class Win32Factory final : public PmFactory {
 public:
  std::unique_ptr<DeviceLink> CreateBinding() override;
  std::unique_ptr<SessionHost> CreateHost() override;
};

}  // namespace qv::dm
