// A small colour scan from an emulated scanner through the device module's
// session, for the targets that feed the emulator its files.
#pragma once

#include <memory>
#include <vector>

#include "emulator.h"
#include "emulator_link.h"
#include "scanner_session.h"

namespace qv::fuzz {

enum class SmallScan { kNotOpened, kRefused, kBroken, kWhole };

// Opens the scanner and scans width x lines device pixels at (x, y), 400 dpi
// colour, in calls of three rows.
inline SmallScan ScanSmallArea(emu::Emulator& scanner, int32_t width, int32_t lines, int32_t x,
                               int32_t y) {
  dm::test::EmulatorLink link(&scanner);
  dm::test::FakeHost host;
  auto record = std::make_unique<ScanRecord>();
  dm::FsScannerSession session(&link, &host, record.get());
  if (session.Open() != 1) return SmallScan::kNotOpened;
  ScanRecord& r = *record;
  r.imageMode = 5;
  r.devicePixelWidth = width;
  r.devicePixelLines = lines;
  r.devicePixelX = x;
  r.devicePixelY = y;
  r.xResolution = r.yResolution = 400;
  r.xScale = r.yScale = 100;
  r.gamma = 220;
  InitAcquireResult init{};
  session.InitAcquire(0, nullptr, &init);
  if (init.status != kAcquireOk) return SmallScan::kRefused;
  uint32_t rows = 0;
  for (int call = 0; call < 64; ++call) {
    std::vector<uint8_t> buffer(init.bytesPerRow * 3);
    AcquireResult out{};
    session.AcquireImage(buffer.data(), static_cast<uint32_t>(buffer.size()), &out);
    if (out.status != kAcquireOk) return SmallScan::kBroken;
    rows += out.rows;
    if (out.endOfImage) return rows == init.height ? SmallScan::kWhole : SmallScan::kBroken;
  }
  return SmallScan::kBroken;
}

}  // namespace qv::fuzz
