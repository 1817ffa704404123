// The common interface of every negotiable capability member: the virtual
// operations the negotiation calls, in the slot order both families share.
#pragma once

#include "global_memory.h"
#include "twain_protocol.h"

namespace qv {

class CapMember {
 public:
  virtual ~CapMember() = default;
  // MSG_GET / MSG_GETCURRENT / MSG_GETDEFAULT: build a container in global
  // memory and hand it to the application through cap. TWRC_FAILURE only
  // when the container cannot be allocated (nothing is handed over then).
  virtual TW_UINT16 Get(GlobalMemory& mem, TW_CAPABILITY* cap) = 0;
  // MSG_SET: take the value from the application's container. TWRC_FAILURE
  // when the container does not fit the member (its handle, size, type or
  // value); the member is unchanged then.
  virtual TW_UINT16 Set(GlobalMemory& mem, TW_CAPABILITY* cap) = 0;
  virtual TW_UINT16 GetCurrent(GlobalMemory& mem, TW_CAPABILITY* cap) = 0;
  virtual TW_UINT16 GetDefault(GlobalMemory& mem, TW_CAPABILITY* cap) = 0;
  virtual void Reset() = 0;
  virtual void AfterTransfer() = 0;

 protected:
  CapMember() = default;
  CapMember(const CapMember&) = delete;
  CapMember& operator=(const CapMember&) = delete;
};

}  // namespace qv
