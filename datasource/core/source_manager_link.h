// Notifications from the source to the TWAIN source manager (MSG_XFERREADY,
// MSG_CLOSEDSREQ). The Win32 shell loads TWAIN_32.DLL for each one.
#pragma once

#include "twain_protocol.h"

namespace qv {

class SourceManagerLink {
 public:
  virtual ~SourceManagerLink() = default;
  virtual void Notify(TW_IDENTITY* source, TW_IDENTITY* application, TW_UINT16 msg) = 0;
};

}  // namespace qv
