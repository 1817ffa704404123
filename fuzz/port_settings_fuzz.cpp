// The port driver's saved port choice and the SCSI replies it names devices
// from. The first byte picks the system; the rest is the store's text
// ("name=value" lines) or, after a line "--inquiry", an INQUIRY reply.
// Promised: a driver type in 0..4, texts cut to their fields, "NO_PORTDSCP"
// for a missing description; registry data decoded within its bytes; a SCSI
// id whose target is 1..7 and bus below the limit, which formats back to
// itself; the maker's inquiry text only for a reply that carries it, and a
// port description that ends inside its 40 bytes.
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "ini_text.h"
#include "os_type.h"
#include "port_settings.h"
#include "scsi_common.h"

namespace {

using namespace qv;

class TextStore final : public SettingsStore {
 public:
  explicit TextStore(const std::vector<fuzz::IniEntry>& entries) {
    for (const auto& e : entries) values_[e.key] = e.value;
  }
  std::string ReadText(const char* name) override {
    auto it = values_.find(name);
    return it == values_.end() ? std::string() : it->second;
  }
  void WriteText(const char* name, const std::string& text) override { values_[name] = text; }
  int ReadInt(const char* name, int defaultValue) override {
    auto it = values_.find(name);
    if (it == values_.end()) return defaultValue;
    // The registry's integer: the first bytes of the value's data.
    const std::string& v = it->second;
    return DecodeRegistryInt(reinterpret_cast<const uint8_t*>(v.data()), v.size(), defaultValue);
  }
  void WriteInt(const char* name, int value) override { values_[name] = std::to_string(value); }

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const int kSystems[] = {kOsWin95, kOsWin98, kOsNt4, kOsWin2000};
  const int os = kSystems[data[0] % 4];
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t split = rest.find("--inquiry\n");
  const std::string text = rest.substr(0, split);
  const std::string inquiry = split == std::string::npos ? std::string() : rest.substr(split + 10);

  TextStore store(fuzz::ParseIniText(text));
  PortSettings s;
  s.primaryInterface = 77;
  s.selectedScanner = "kept";
  ReadPortSettings(store, os, &s);
  QV_FUZZ_CHECK(s.driverType >= 0 && s.driverType <= 4);
  QV_FUZZ_CHECK(s.driverId.size() <= kDriverIdMax);
  QV_FUZZ_CHECK(s.selectedScanner.size() <= kSelectedScannerMax);
  QV_FUZZ_CHECK(!s.portDscp.empty() && s.portDscp.size() <= kPortDscpMax);
  if (os != kOsWin98 && os != kOsWin2000) QV_FUZZ_CHECK(s.primaryInterface == 77 && s.selectedScanner == "kept");

  const std::string decoded = DecodeRegistryText(data, size);
  QV_FUZZ_CHECK(decoded.size() <= size && decoded.find('\0') == std::string::npos);

  for (uint16_t limit : {uint16_t{1}, uint16_t{4}, uint16_t{10}}) {
    const ScsiAddress a = ParseScsiDriverId(s.driverId, limit);
    if (a.target == 0) continue;
    QV_FUZZ_CHECK(a.target <= 7 && a.bus < limit);
    QV_FUZZ_CHECK(ParseScsiDriverId(FormatScsiDriverId(a), limit).target == a.target);
    QV_FUZZ_CHECK(ParseScsiDriverId(FormatScsiDriverId(a), limit).bus == a.bus);
  }

  const auto* reply = reinterpret_cast<const uint8_t*>(inquiry.data());
  const std::string maker = MakersInquiryText(reply, inquiry.size());
  if (!maker.empty()) {
    QV_FUZZ_CHECK(inquiry.size() >= kInquiryTextOffset + kInquiryTextLength);
    QV_FUZZ_CHECK(maker.compare(0, 5, "ORVEX") == 0 && maker.size() <= kInquiryTextLength);
    QV_FUZZ_CHECK(inquiry.compare(kInquiryTextOffset, maker.size(), maker) == 0);
  }
  std::vector<char> description(kPortDescriptionSize, 'x');
  FormatScsiPortDescription(static_cast<uint16_t>(size), maker.empty() ? inquiry : maker,
                            description.data());
  QV_FUZZ_CHECK(std::memchr(description.data(), 0, description.size()) != nullptr);
  return 0;
}
