// A scanner on Windows 98 and 2000 through Windows Still Image, whatever its
// bus: the device is chosen once, at construction, from the device that
// started the process, the selected scanner, or the supported models.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform.h"
#include "port_transport.h"

namespace qv {

class StiTransport : public PortTransport {
 public:
  static constexpr uint16_t kMaxListed = 8;
  static constexpr size_t kMaxSupported = 32;
  static constexpr size_t kNameMax = 32;
  static constexpr size_t kVendorMax = 10;
  static constexpr size_t kSupportedMax = 1535;  // the value is read into 1536 bytes
  static constexpr uint32_t kLockTimeoutMs = 2000;
  static constexpr uint16_t kChosenIndex = 0xFFFF;

  // primaryInterface: the hardware configuration a selected scanner must
  // have (1 = any). settingsKey: the key under which the machine lists the
  // supported models.
  StiTransport(int primaryInterface, const std::string& selectedScanner,
               const std::string& settingsKey, StillImage& sti);
  ~StiTransport() override;
  StiTransport(const StiTransport&) = delete;
  StiTransport& operator=(const StiTransport&) = delete;

  int Open() override;
  int IsReady() override { return 0; }
  void Close() override;
  int Read(void* buffer, uint32_t length) override;
  int Write(const void* buffer, uint32_t length) override;
  int GetPortDescrip(uint16_t index, char* description) override;
  void SetPort(uint16_t index) override;
  uint16_t GetPort() override { return 0; }
  const char* GetDriverId() override;

 private:
  struct Listed {
    uint16_t position;
    std::string description;
  };
  // Whether the device can be created in status mode (released at once).
  bool Reachable(const StiDeviceInfo& device);
  void Choose(int primaryInterface, const std::string& selectedScanner,
              const std::string& settingsKey, StillImage& sti);

  std::unique_ptr<StillImageSession> session_;
  std::vector<StiDeviceInfo> devices_;  // texts cut to their fields
  int chosen_ = -1;                     // position in devices_
  Listed listed_[kMaxListed];
  uint16_t listedCount_ = 0;
  bool open_ = false;
  StillImageSession::Device device_ = 0;
  std::string driverId_;
};

// The supported model names: the text split at each comma, names kept as
// written (blanks included), at most 32 names of at most 32 characters.
std::vector<std::string> SplitSupportedModels(const std::string& text);

}  // namespace qv
