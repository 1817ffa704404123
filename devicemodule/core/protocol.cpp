#include "protocol.h"

#include <cstring>
#include <vector>

#include "scanner_protocol.h"

namespace qv::dm {

bool Protocol::SendPair(uint8_t lead, char letter) {
  const uint8_t bytes[2] = {lead, static_cast<uint8_t>(letter)};
  return link_->Write(bytes, 2);
}

bool Protocol::SendSingle(uint8_t byte) { return link_->Write(&byte, 1); }

bool Protocol::SendEscCommand(char letter) { return SendPair(proto::kEsc, letter); }
bool Protocol::SendFsCommand(char letter) { return SendPair(proto::kFs, letter); }

// The port driver's read waits for the byte itself, so no delay is run here.
bool Protocol::ReadAck() {
  std::memset(ack_, 0, sizeof ack_);
  if (!link_->Read(ack_, 1)) return false;
  if (ack_[0] == proto::kAck) return true;
  // Replies come only when asked for, so bytes ahead of this one are left
  // over from an earlier reply that was longer than announced: when an
  // acknowledgement follows the wrong byte, it is this command's. A scanner
  // that refused the command sends nothing after its answer, and the read
  // fails.
  return link_->Read(ack_, 1) && ack_[0] == proto::kAck;
}

bool Protocol::SendEscWithByte(char letter, uint8_t value) {
  SendEscCommand(letter);
  if (!ReadAck()) return false;
  SendSingle(value);
  return ReadAck();
}

bool Protocol::SendEscWithData(char letter, uint8_t prefix, const uint8_t* data, size_t length) {
  SendEscCommand(letter);
  if (!ReadAck()) return false;
  if (prefix == 0xFF) {
    link_->Write(data, static_cast<uint32_t>(length));
  } else {
    std::vector<uint8_t> block(length + 1);
    block[0] = prefix;
    std::memcpy(block.data() + 1, data, length);
    link_->Write(block.data(), static_cast<uint32_t>(block.size()));
  }
  return ReadAck();
}

bool Protocol::ReadStatus(uint8_t* buffer) {
  if (!SendFsCommand('F')) return false;
  return link_->Read(buffer, proto::kStatusSize);
}

bool Protocol::ResetScanner() {
  if (SendEscCommand('@') && ReadAck()) return true;
  // The reset is where host and scanner get back in step. Bytes that an
  // earlier exchange left unread (a reply longer than announced) stand in
  // front of its acknowledgement, and a scanner that missed the command
  // sends none: either way the port is emptied and the reset sent again,
  // once, so that one stray byte does not fail every later scan.
  Drain();
  return SendEscCommand('@') && ReadAck();
}

void Protocol::Drain() {
  // A read of more than is pending fails after taking what was there; the
  // bound keeps a scanner that never stops sending from holding the host.
  uint8_t scrap[1024];
  for (int i = 0; i < 80 && link_->Read(scrap, sizeof scrap); ++i) {
  }
}

bool Protocol::FeedSheet() {
  if (!SendSingle(proto::kEm)) return false;
  return ReadAck();
}

bool Protocol::EjectSheet() {
  if (!SendSingle(proto::kFf)) return false;
  return ReadAck();
}

bool Protocol::SendControl(uint8_t byte) {
  ack_[0] = byte;
  return link_->Write(ack_, 1);
}

}  // namespace qv::dm
