/*
 * Binds the applet to the port driver and derives from it what the setup dialog shows.
 * CommDriverBinding owns the driver, pairs Init with Exit and tracks whether the port is open.
 * BuildPortList asks the driver for descriptions, shortens them and may select a default port.
 * RunReadinessTest opens the port, checks the scanner, has ReadOption fetch the status reply and
 * closes the port again; OptionStringFromReply turns that reply into a string id.
 */
#include "setup_panel.h"

#include <cstring>

#include "scanner_protocol.h"

namespace qv::cpl {
namespace {

// The reply buffer of the option test: header and data.
constexpr size_t kReplyBufferSize = 80;
constexpr size_t kReplyDataRoom = kReplyBufferSize - proto::kReplyHeaderSize;

struct IdentityRow {
  const char* prefix;  // compared with the description from character 7 on
  // Counted from the start of the whole description, prefix included: in "ID 3 - ORVEX
  // Solvarenti515" the model starts at 7 + 8 = 15, and 13 characters give "ID 3 - Solvarenti515".
  size_t from;         // first character of the model text
  size_t most;         // its longest length
};
const IdentityRow kScsiIdentities[] = {
    {"ORVEX   SCANNER", 23, 8},          {"ORVEX SCANNER", 21, 7},
    {"ORVEX   Solvarenti947ZL", 15, 15}, {"ORVEX   RM-710ZL", 15, 8},
    {"ORVEX   Solvarenti515", 15, 13},   {"ORVEX   Tarvolence515", 15, 13},
    {"ORVEX   Solvarenti920", 15, 13}};
constexpr size_t kScsiPrefix = 7;  // "ID n - "
constexpr uint32_t kMaxTransfer = 0xFFFF;

}  // namespace

const char kDriverSetKey[] = "Software\\ORVEX\\ORVEX Quiral Scan FB";
const char kDriverFolderName[] = "QVDRVFB";

RegistryRoot CurrentUserRoot() {
  // The predefined HKEY_CURRENT_USER value is sign-extended to pointer width, as the Windows
  // headers define it; a plain unsigned cast would give another handle on 64-bit.
  return reinterpret_cast<RegistryRoot>(static_cast<intptr_t>(static_cast<int32_t>(0x80000001u)));
}

CommDriverBinding::CommDriverBinding(std::unique_ptr<PortDriver> driver) : dd_(std::move(driver)) {
  if (!dd_) return;
  osType_ = dd_->GetOpsys();
  dd_->Init(CurrentUserRoot(), kDriverSetKey, "", 1, kDriverFolderName, 0);
}

CommDriverBinding::~CommDriverBinding() {
  if (!dd_) return;
  // The port is closed while the driver is still initialised; Exit comes last.
  Close();
  dd_->Exit();
}

int CommDriverBinding::DriverType() { return dd_ ? dd_->GetDriver() : kDriverNone; }

bool CommDriverBinding::Open() {
  if (!dd_) return false;
  if (open_) return true;
  // The driver reports success as 0, here and in IsReady, Read and Write.
  open_ = dd_->Open(0) == 0;
  return open_;
}

void CommDriverBinding::Close() {
  if (!dd_ || !open_) return;
  dd_->Close(0);
  open_ = false;
}

bool CommDriverBinding::IsReady() { return dd_ && dd_->IsReady() == 0; }

// Transfers are 16-bit lengths; a longer one fails instead of being cut
// short and reported as done.
bool CommDriverBinding::Read(void* buffer, uint32_t length) {
  return dd_ && length <= kMaxTransfer && dd_->Read(buffer, length) == 0;
}

bool CommDriverBinding::Write(const void* buffer, uint32_t length) {
  return dd_ && length <= kMaxTransfer && dd_->Write(buffer, length) == 0;
}

int InterfaceString(int driverType) {
  if (driverType == kDriverScsi) return kStrUsb;
  if (driverType == kDriverScanIo) return kStrLpt;
  return 0;
}

bool ListsPorts(int driverType) { return driverType != kDriverNone && driverType != kDriverScanIo; }

std::string ShortenPortDescription(const char* description) {
  size_t length = 0;
  while (length < kPortDescriptionSize - 1 && description[length] != 0) ++length;
  const std::string text(description, length);
  // The first letter alone marks a SCSI description; text that starts otherwise is returned whole.
  if (text.empty() || text[0] != 'I') return text;
  const std::string prefix = text.substr(0, kScsiPrefix);
  const std::string rest = length > kScsiPrefix ? text.substr(kScsiPrefix) : std::string();
  for (const IdentityRow& row : kScsiIdentities) {
    if (rest.compare(0, std::strlen(row.prefix), row.prefix) != 0) continue;
    // The length test keeps substr from throwing when the description ends before the model text;
    // the result is then the bare prefix.
    const std::string model = row.from < length ? text.substr(row.from, row.most) : std::string();
    return prefix + model;
  }
  return prefix + "Unknown";
}

std::vector<std::string> BuildPortList(CommDriverBinding& binding, int driverType) {
  std::vector<std::string> ports;
  PortDriver* dd = binding.driver();
  if (!dd) return ports;
  auto add = [&](uint16_t index) {
    // One byte more than the description size leaves room for the zero set below, which ends the
    // text even if the driver fills the whole field.
    char description[kPortDescriptionSize + 1] = {};
    if (!dd->GetPortDescrip(index, description)) return false;
    description[kPortDescriptionSize] = 0;
    ports.push_back(ShortenPortDescription(description));
    return true;
  };
  // Here a single request with index 0xFFFF replaces the count from 0, so the list holds one entry
  // at most.
  if (binding.osType() == kOsWin98 && driverType == kDriverScsi) {
    add(0xFFFF);
  } else {
    // The size is tested before add, so the driver is not asked again once the table is full; the
    // first index it refuses ends the list.
    for (uint16_t i = 0; ports.size() < kPortTableSlots && add(i); ++i) {
    }
  }
  const size_t index = driverType == kDriverBidi ? 2 : 0;
  // For the bidirectional type a list of two ports selects nothing, since index 2 is out of reach.
  // The driver is given the shortened text, not its own description.
  if ((dd->GetPort() & 0xFFFF) == 0 && !ports.empty() && index < ports.size())
    dd->SetPort(static_cast<uint16_t>(index), ports[index].c_str());
  return ports;
}

int OptionStringFromReply(const uint8_t* header, const uint8_t* data, size_t dataSize) {
  if (header[0] != proto::kStx) return 0;
  // A byte past the received data counts as a clear bit, so a short reply gives kStrNone instead
  // of reading beyond the buffer.
  auto bit = [&](size_t byte, uint8_t mask) { return byte < dataSize && (data[byte] & mask); };
  // The feeder is tested first and wins when both units are reported.
  if (bit(proto::kExtFeederByte, 0x80)) return kStrFeeder;
  if (bit(proto::kExtFilmByte, 0x80)) return kStrFilmAdapter;
  return kStrNone;
}

namespace {

// ESC f and its reply. Data beyond the buffer's room is read and dropped, so
// that a longer reply neither overruns the buffer nor stays in the port.
int ReadOption(CommDriverBinding& binding) {
  uint8_t reply[kReplyBufferSize] = {};
  const uint8_t command[2] = {proto::kEsc, 'f'};
  if (!binding.Write(command, sizeof command)) return 0;
  if (!binding.Read(reply, proto::kReplyHeaderSize)) return 0;
  if (reply[0] != proto::kStx) return 0;
  const size_t announced = proto::ReplyHeader::Decode(reply).length;
  uint8_t* data = reply + proto::kReplyHeaderSize;
  // With 10 bytes more than the room announced, the room is filled here and the loop below drops
  // the other 10.
  const size_t kept = announced < kReplyDataRoom ? announced : kReplyDataRoom;
  if (kept > 0 && !binding.Read(data, uint32_t(kept))) return 0;
  for (size_t left = announced - kept; left > 0;) {
    uint8_t scratch[kReplyDataRoom];
    const size_t n = left < sizeof scratch ? left : sizeof scratch;
    if (!binding.Read(scratch, uint32_t(n))) return 0;
    left -= n;
  }
  return OptionStringFromReply(reply, data, kept);
}

}  // namespace

TestResult RunReadinessTest(CommDriverBinding& binding) {
  const TestResult unavailable{kStrUnavailable, 0, true};
  if (!binding.Open()) return unavailable;
  TestResult result = unavailable;
  // clearOption is false here, so an unusable reply, which gives option 0, leaves the earlier
  // option text standing while the status still reads ready.
  if (binding.IsReady()) result = {kStrDeviceReady, ReadOption(binding), false};
  // This also closes a port that was already open before the test, because Open then simply
  // succeeds.
  binding.Close();
  return result;
}

}  // namespace qv::cpl
