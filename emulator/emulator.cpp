#include "emulator.h"

namespace qv::emu {

EmulatorConfig DefaultEmulatorConfig() { return EmulatorConfig(); }

bool LoadEmulatorConfig(const std::string& path, EmulatorConfig* out, std::string* error) {
  *out = DefaultEmulatorConfig();
  return true;
}

uint8_t PatternSample(uint32_t x, uint32_t y, int channel) { return 0; }
int PatternBit(uint32_t x, uint32_t y) { return 0; }

Emulator::Emulator(const EmulatorConfig& config) : config_(config) {}

void Emulator::HostWrite(const uint8_t* data, size_t n) {
  Exchange e;
  e.sent.assign(data, data + n);
  if (n == 2 && data[0] == 0x1B && data[1] == 0x40) {
    e.command = "ESC @";
    e.reply.push_back(0x06);
    pending_.push_back(0x06);
  }
  log_.push_back(e);
}

size_t Emulator::HostRead(uint8_t* out, size_t n) {
  size_t k = 0;
  while (k < n && readPos_ < pending_.size()) out[k++] = pending_[readPos_++];
  return k;
}

}  // namespace qv::emu
