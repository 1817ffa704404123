// Test doubles: the device link over an in-process emulator, and a host with
// a virtual clock that records what the session asked of it.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "device_link.h"
#include "emulator.h"

namespace qv::dm::test {

class EmulatorLink final : public DeviceLink {
 public:
  explicit EmulatorLink(emu::Emulator* e) : emu_(e) {}
  bool Loaded() const override { return true; }
  bool IsReady() override { return ready; }
  int Open() override {
    ++opens;
    return openResult;
  }
  void Close() override { ++closes; }
  // Like the port driver: exactly n bytes or a failure (a time-out that
  // swallows what did arrive).
  bool Read(uint8_t* buffer, uint32_t n) override {
    if (emu_->Pending() < n) {
      std::vector<uint8_t> drain(emu_->Pending());
      emu_->HostRead(drain.data(), drain.size());
      return false;
    }
    return emu_->HostRead(buffer, n) == n;
  }
  bool Write(const uint8_t* buffer, uint32_t n) override {
    if (failWrites) return false;
    emu_->HostWrite(buffer, n);
    return true;
  }

  bool ready = true;
  int openResult = 1;
  bool failWrites = false;
  int opens = 0, closes = 0;

 private:
  emu::Emulator* emu_;
};

class FakeHost final : public SessionHost {
 public:
  void Sleep(uint32_t ms) override {
    ++sleeps;
    sleptMs += ms;
  }
  void ShowWarmUp(bool show) override { notices.push_back(show); }
  void RepaintProgress(uint32_t window) override { repaints.push_back(window); }

  int sleeps = 0;
  uint64_t sleptMs = 0;
  std::vector<bool> notices;
  std::vector<uint32_t> repaints;
};

// Every byte the host wrote, in order.
inline std::vector<uint8_t> SentBytes(const emu::Emulator& e) {
  std::vector<uint8_t> all;
  for (const auto& x : e.Log()) all.insert(all.end(), x.sent.begin(), x.sent.end());
  return all;
}

inline std::vector<std::string> Commands(const emu::Emulator& e) {
  std::vector<std::string> names;
  for (const auto& x : e.Log()) names.push_back(x.command);
  return names;
}

}  // namespace qv::dm::test
