// A scanner session over the emulator, with the record it fills.
#pragma once

#include <memory>

#include "emulator_link.h"
#include "scanner_session.h"

namespace qv::dm::test {

struct SessionRig {
  explicit SessionRig(const emu::EmulatorConfig& config)
      : emu(config), link(&emu), record(new ScanRecord()), session(&link, &host, record.get()) {}

  emu::Emulator emu;
  EmulatorLink link;
  FakeHost host;
  std::unique_ptr<ScanRecord> record;  // value-initialised: all zero
  FsScannerSession session;
};

inline int Count(const emu::Emulator& e, const std::string& command) {
  int n = 0;
  for (const auto& x : e.Log()) n += x.command == command;
  return n;
}

}  // namespace qv::dm::test
