// The handshake primitives of the scanner session over a device link.
#pragma once

#include <cstddef>
#include <cstdint>

#include "device_link.h"

namespace qv::dm {

class Protocol {
 public:
  explicit Protocol(DeviceLink* link) : link_(link) {}

  bool SendEscCommand(char letter);
  bool SendFsCommand(char letter);
  bool ReadAck();
  // ESC letter, ACK, value, ACK.
  bool SendEscWithByte(char letter, uint8_t value);
  // ESC letter, ACK, [prefix] data, ACK; a prefix of 0xFF sends the data alone.
  bool SendEscWithData(char letter, uint8_t prefix, const uint8_t* data, size_t length);
  // FS F and the 16-byte status reply.
  bool ReadStatus(uint8_t* buffer);
  // ESC @ and its acknowledgement; when that fails, the port is drained and
  // the reset sent once more (see protocol.cpp).
  bool ResetScanner();
  // Reads and discards whatever the scanner has sent and the host has not
  // read, until a read finds nothing more.
  void Drain();
  bool FeedSheet();
  bool EjectSheet();
  // One control byte (ACK or CAN) during the data phase.
  bool SendControl(uint8_t byte);

  bool Read(uint8_t* buffer, uint32_t n) { return link_->Read(buffer, n); }
  bool Write(const uint8_t* buffer, uint32_t n) { return link_->Write(buffer, n); }

 private:
  bool SendPair(uint8_t lead, char letter);
  bool SendSingle(uint8_t byte);

  DeviceLink* link_;
  uint8_t ack_[10] = {};
};

}  // namespace qv::dm
