/*
 * Translates SCSI addresses to and from DriverID text, fills 6-byte commands, and keeps the list
 * through which a port index becomes an address. Target 0 stands for no choice throughout: parsing
 * yields it for rejected text, and Choose sets it for an index outside the list.
 */
#include "scsi_common.h"

#include <cstdio>
#include <cstring>

#include "dd_interface.h"

namespace qv {

ScsiAddress ParseScsiDriverId(const std::string& id, uint16_t busLimit) {
  ScsiAddress a;
  if (id.empty() || id[0] < '1' || id[0] > '7') return a;
  // Stays 0 when no comma follows the target digit: "4" gives target 4, bus 0. With a busLimit of
  // 2, "4,1" gives bus 1, while "4,2" chooses nothing.
  uint16_t bus = 0;
  if (id.size() >= 2 && id[1] == ',') {
    // The bus indexes the transports' tables: a bus that is no digit of
    // a bus they know chooses nothing rather than a slot beyond them.
    if (id.size() < 3 || id[2] < '0' || id[2] > '9' || uint16_t(id[2] - '0') >= busLimit)
      return a;
    bus = uint16_t(id[2] - '0');
  }
  a.target = uint16_t(id[0] - '0');
  a.bus = bus;
  return a;
}

std::string FormatScsiDriverId(const ScsiAddress& a) {
  std::string s;
  s += char('0' + a.target % 10);
  s += ',';
  s += char('0' + a.bus % 10);
  return s;
}

void BuildTransferCdb(uint8_t opcode, uint16_t length, uint8_t cdb[kCdb6Length]) {
  std::memset(cdb, 0, kCdb6Length);
  cdb[0] = opcode;
  // A length of 0x1234 puts 0x12 in byte 3 and 0x34 in byte 4.
  cdb[3] = uint8_t(length >> 8);
  cdb[4] = uint8_t(length);
}

void BuildInquiryCdb(uint8_t allocationLength, uint8_t cdb[kCdb6Length]) {
  std::memset(cdb, 0, kCdb6Length);
  cdb[0] = kScsiInquiry;
  cdb[4] = allocationLength;
}

std::string MakersInquiryText(const uint8_t* reply, size_t n) {
  // Requires 8 + 24 = 32 bytes, so the compare and the scan below stay inside the reply.
  if (reply == nullptr || n < kInquiryTextOffset + kInquiryTextLength) return std::string();
  const char* text = reinterpret_cast<const char*>(reply + kInquiryTextOffset);
  if (std::strncmp(text, "ORVEX", 5) != 0) return std::string();
  size_t len = 0;
  while (len < kInquiryTextLength && text[len] != 0) ++len;
  return std::string(text, len);
}

void FormatScsiPortDescription(uint16_t target, const std::string& text, char* description) {
  std::snprintf(description, kPortDescriptionSize, "ID %d - %s", int(target), text.c_str());
}

void ScsiFoundList::Add(const Entry& entry) {
  // Checks the array size as well, because the capacity given may exceed the 8 slots; further
  // entries are dropped silently.
  if (count_ >= capacity_ || count_ >= sizeof entries_ / sizeof entries_[0]) return;
  entries_[count_++] = entry;
}

int ScsiFoundList::Describe(uint16_t index, char* description) const {
  if (index >= count_) return 0;
  FormatScsiPortDescription(entries_[index].address.target, entries_[index].text, description);
  return 1;
}

void ScsiFoundList::Choose(uint16_t index, ScsiAddress* current) const {
  if (index < count_) {
    *current = entries_[index].address;
  } else {
    current->target = 0;
  }
}

uint16_t ScsiFoundList::IndexOf(const ScsiAddress& a) const {
  for (uint16_t i = 0; i < count_; ++i) {
    if (entries_[i].address.bus == a.bus && entries_[i].address.target == a.target) return i;
  }
  // Also the index of the first entry, so 0 alone does not prove that the address is listed.
  return 0;
}

}  // namespace qv
