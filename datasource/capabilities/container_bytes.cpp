/*
 * Two guards tie a locked memory block to a C++ scope, one for a block being written and one for a
 * block being read. In both, a zero handle_ means there is nothing left to release, so a failed
 * lock and a finished hand-over leave the destructors idle.
 */
#include "container_bytes.h"

namespace qv {

NewContainer::NewContainer(GlobalMemory& mem, size_t bytes)
    : mem_(mem), handle_(mem.Alloc(bytes)), bytes_(nullptr) {
  if (handle_ == 0) return;
  bytes_ = static_cast<uint8_t*>(mem_.Lock(handle_));
  if (bytes_ == nullptr) {
    mem_.Free(handle_);
    handle_ = 0;
  }
}

NewContainer::~NewContainer() {
  if (handle_ == 0) return;
  mem_.Unlock(handle_);
  mem_.Free(handle_);
}

void NewContainer::Publish(TW_CAPABILITY* cap, TW_UINT16 conType) {
  if (handle_ == 0) return;
  mem_.Unlock(handle_);
  cap->ConType = conType;
  cap->hContainer = ToTwHandle(handle_);
  // The block now belongs to the receiver, so clearing the handle keeps the destructor from
  // freeing it.
  handle_ = 0;
  bytes_ = nullptr;
}

AppContainer::AppContainer(GlobalMemory& mem, const TW_CAPABILITY* cap)
    : mem_(mem), handle_(0), bytes_(nullptr), size_(0) {
  if (cap == nullptr || cap->hContainer == nullptr) return;
  handle_ = ToMemHandle(cap->hContainer);
  size_ = mem_.Size(handle_);
  if (size_ != 0) bytes_ = static_cast<const uint8_t*>(mem_.Lock(handle_));
  if (bytes_ == nullptr) {
    handle_ = 0;
    size_ = 0;
  }
}

AppContainer::~AppContainer() {
  if (handle_ != 0) mem_.Unlock(handle_);
}

}  // namespace qv
