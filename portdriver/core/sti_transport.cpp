/*
 * Chooses one device from the Windows Still Image list at construction and then moves data through
 * a device object created by Open. The list is read once, and chosen_ is a position in it, or -1
 * when nothing fits, which makes Open fail. A nonzero device_ is what Read, Write and Close go by.
 * GetPortDescrip with index 0 builds the filtered list that its other indexes and SetPort refer
 * to, so enumeration has to start at 0.
 */
#include "sti_transport.h"

#include <cstdio>

#include "dd_interface.h"
#include "scan_error.h"

namespace qv {

std::vector<std::string> SplitSupportedModels(const std::string& text) {
  std::vector<std::string> names;
  // The whole text is cut before splitting, so a name that crosses the limit is kept shortened.
  std::string t = text.substr(0, StiTransport::kSupportedMax);
  size_t start = 0;
  while (names.size() < StiTransport::kMaxSupported) {
    size_t comma = t.find(',', start);
    std::string name = t.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    names.push_back(name.substr(0, StiTransport::kNameMax));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // The loop turns an empty text into one empty name, which would match a device without a
  // description.
  if (t.empty()) names.clear();
  return names;
}

StiTransport::StiTransport(int primaryInterface, const std::string& selectedScanner,
                           const std::string& settingsKey, StillImage& sti) {
  Choose(primaryInterface, selectedScanner, settingsKey, sti);
}

StiTransport::~StiTransport() { Close(); }

bool StiTransport::Reachable(const StiDeviceInfo& d) {
  // Creating the object is the test itself; it is released at once, so probing holds no device.
  StillImageSession::Device h = session_->CreateDevice(d.internalName, StillImageSession::kStatusMode);
  if (h == 0) return false;
  session_->Release(h);
  return true;
}

void StiTransport::Choose(int primaryInterface, const std::string& selectedScanner,
                          const std::string& settingsKey, StillImage& sti) {
  session_ = sti.Connect();
  // On failure chosen_ stays -1 and device_ stays 0, so the other methods never reach a null
  // session_.
  if (!session_ || !session_->GetDeviceList(&devices_)) {
    devices_.clear();
    return;
  }
  for (StiDeviceInfo& d : devices_) {
    d.vendor = d.vendor.substr(0, kVendorMax);
    // Model names are cut to the same 32 characters, so a longer description can still equal its
    // model name.
    d.description = d.description.substr(0, kNameMax);
  }
  const int count = int(devices_.size());
  std::u16string launch;
  // A reported launch device rules out the selected scanner even when it is not in the list; the
  // choice then falls to the supported models.
  if (session_->GetLaunchDevice(&launch)) {
    for (int i = 0; i < count; ++i)
      if (devices_[i].internalName == launch) chosen_ = i;
  } else if (!selectedScanner.empty()) {
    for (int i = 0; i < count; ++i) {
      const StiDeviceInfo& d = devices_[i];
      // The description is compared first, so only devices of that name are probed. The loop runs
      // on after a match, so the last fitting device wins.
      if (d.description == selectedScanner && Reachable(d) &&
          (primaryInterface == 1 || d.hardwareConfiguration == uint32_t(primaryInterface)))
        chosen_ = i;
    }
  }
  if (chosen_ >= 0) return;
  // The last device of the list that is one of the supported models wins,
  // whatever the order of the names.
  const std::vector<std::string> models = SplitSupportedModels(sti.SupportedModels(settingsKey));
  for (int i = 0; i < count; ++i) {
    for (const std::string& model : models) {
      if (devices_[i].description == model && Reachable(devices_[i])) {
        chosen_ = i;
        // Leaves only the loop over names; later devices are still examined and can replace this
        // choice.
        break;
      }
    }
  }
}

int StiTransport::Open() {
  if (chosen_ < 0) return kErrNoReply;
  Close();  // a device object still held is released first
  device_ = session_->CreateDevice(devices_[chosen_].internalName, StillImageSession::kDataMode);
  if (device_ == 0) return kErrNoReply;
  session_->LockDevice(device_, kLockTimeoutMs);
  session_->ResetDevice(device_);
  open_ = true;
  return kScanOk;
}

void StiTransport::Close() {
  open_ = false;
  // Makes repeated calls harmless, and lets Open and the destructor call Close without a device.
  if (device_ == 0) return;
  session_->UnlockDevice(device_);
  session_->Release(device_);
  device_ = 0;
}

int StiTransport::Read(void* buffer, uint32_t length) {
  if (device_ == 0) return kErrRead;
  // Goes in as the number of bytes wanted and is compared afterwards as the number received.
  uint32_t count = length;
  // Fewer bytes than asked for are a failed read, not a reply.
  if (!session_->RawRead(device_, buffer, &count) || count < length) return kErrRead;
  return kScanOk;
}

int StiTransport::Write(const void* buffer, uint32_t length) {
  if (device_ == 0) return kErrStiWrite;
  return session_->RawWrite(device_, buffer, length) ? kScanOk : kErrRead;
}

int StiTransport::GetPortDescrip(uint16_t index, char* description) {
  if (index == 0) {
    listedCount_ = 0;
    for (size_t i = 0; i < devices_.size() && listedCount_ < kMaxListed; ++i) {
      // List indexes therefore differ from positions in devices_: if only the second and third
      // devices pass, index 0 means position 1.
      if (devices_[i].vendor != "ORVEX") continue;
      listed_[listedCount_].position = uint16_t(i);
      listed_[listedCount_].description = devices_[i].description;
      ++listedCount_;
    }
  }
  const std::string* text = nullptr;
  // This index asks for the device in use and needs no list built beforehand.
  if (index == kChosenIndex) {
    if (chosen_ >= 0) text = &devices_[chosen_].description;
  } else if (index < listedCount_) {
    text = &listed_[index].description;
  }
  if (text == nullptr) return 0;
  std::snprintf(description, kPortDescriptionSize, "%s", text->c_str());
  return 1;
}

void StiTransport::SetPort(uint16_t index) {
  // Before any listing listedCount_ is 0, so every index is ignored and the choice stays.
  if (index >= listedCount_ || devices_.empty()) return;
  chosen_ = 0;
  for (size_t i = 0; i < devices_.size(); ++i)
    if (devices_[i].description == listed_[index].description) chosen_ = int(i);
}

const char* StiTransport::GetDriverId() {
  // Kept in a member because the returned pointer must outlive this call; the text is empty when
  // no device is chosen.
  driverId_ = chosen_ >= 0 ? devices_[chosen_].description : std::string();
  return driverId_.c_str();
}

}  // namespace qv
