// What the two SCSI transports share: the DriverID of a SCSI port (target
// digit, comma, bus digit), the 6-byte commands they send, and how the
// maker's devices are recognised in an INQUIRY reply.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qv {

struct ScsiAddress {
  uint16_t target = 0;  // 0 = none chosen
  uint16_t bus = 0;     // bus or host adapter
};

// "T,B" with T a target id 1..7 and B a bus digit below busLimit; any other
// text (a target of 0 or above 7, a missing comma, a bus that is no digit or
// lies beyond busLimit) chooses nothing: target 0, bus 0.
ScsiAddress ParseScsiDriverId(const std::string& driverId, uint16_t busLimit);
// Target digit, comma, bus digit.
std::string FormatScsiDriverId(const ScsiAddress& address);

constexpr uint8_t kScsiTestUnitReady = 0x00;
constexpr uint8_t kScsiReceive = 0x08;
constexpr uint8_t kScsiSend = 0x0A;
constexpr uint8_t kScsiInquiry = 0x12;
constexpr size_t kCdb6Length = 6;
constexpr size_t kInquiryTextOffset = 8;  // vendor (8) and product (16) identification
constexpr size_t kInquiryTextLength = 24;
constexpr size_t kScsiMaxTransfer = 0xFFFF;  // what bytes 3 and 4 of the CDB can carry

// A 6-byte CDB: the processor-device transfers carry the byte count in
// bytes 3 (high) and 4 (low); INQUIRY its allocation length in byte 4.
void BuildTransferCdb(uint8_t opcode, uint16_t length, uint8_t cdb[kCdb6Length]);
void BuildInquiryCdb(uint8_t allocationLength, uint8_t cdb[kCdb6Length]);

// The 24 characters of vendor and product identification when the reply's
// vendor begins with "ORVEX"; empty for any other device or a reply of
// fewer than 32 bytes. Zero bytes inside end the text.
std::string MakersInquiryText(const uint8_t* reply, size_t replyLength);

// "ID %d - %s" into a port description of 40 bytes.
void FormatScsiPortDescription(uint16_t target, const std::string& text, char* description);

// The maker's devices that a SCSI transport found at its last rescan, with
// the port operations both transports answer from it.
class ScsiFoundList {
 public:
  struct Entry {
    ScsiAddress address;
    uint16_t scanner = 0;  // the NT class driver's scanner number
    std::string text;      // vendor and product identification
  };
  explicit ScsiFoundList(uint16_t capacity) : capacity_(capacity) {}
  void Clear() { count_ = 0; }
  // Appends while fewer than the capacity are listed.
  void Add(const Entry& entry);
  uint16_t Count() const { return count_; }
  const Entry& At(uint16_t index) const { return entries_[index]; }
  // "ID %d - %s" of entry `index` and 1, or 0 when there is none.
  int Describe(uint16_t index, char* description) const;
  // The port of entry `index` becomes current; any other index leaves no
  // target chosen (the bus stays).
  void Choose(uint16_t index, ScsiAddress* current) const;
  // The index of the entry at `address`, 0 when none is.
  uint16_t IndexOf(const ScsiAddress& address) const;

 private:
  uint16_t capacity_;
  uint16_t count_ = 0;
  Entry entries_[8];
};

}  // namespace qv
