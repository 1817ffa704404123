// The device module against whatever the scanner sends: either the emulated
// scanner with its replies damaged, cut, replaced or dropped as the input
// says, or a scanner that is nothing but the input's bytes. The data source's
// requests stay plausible (modes, sizes and resolutions it can ask for). What
// the module promises its caller: results with the codes it defines, rows
// that fit the buffer it was given (ASan guards its edges), an image no
// longer than its announced height, and a scanner name that ends inside its
// 17 bytes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "emulator.h"
#include "fuzz_input.h"
#include "pm_module.h"
#include "scan_record.h"

namespace {

using namespace qv;
using qv::fuzz::Input;

// The port as the port driver gives it: exactly n bytes or a failure.
class FuzzLink final : public dm::DeviceLink {
 public:
  FuzzLink(Input& in, emu::Emulator* scanner) : in_(in), scanner_(scanner) {}
  bool Loaded() const override { return true; }
  bool IsReady() override { return true; }
  int Open() override { return 1; }
  void Close() override {}

  bool Read(uint8_t* buffer, uint32_t n) override {
    if (!scanner_) {  // the scanner is the input
      if (in_.Remaining() < n) return false;
      in_.Fill(buffer, n);
      return true;
    }
    const uint8_t how = in_.U8();
    if (scanner_->Pending() < n || how >= 0xF8) {  // a time-out: what came is lost
      std::vector<uint8_t> drain(scanner_->Pending());
      scanner_->HostRead(drain.data(), drain.size());
      return false;
    }
    scanner_->HostRead(buffer, n);
    if (how >= 0xF0) {
      in_.Fill(buffer, n);  // other bytes altogether
    } else if (how >= 0xE0) {
      buffer[in_.Below(n)] = in_.U8();  // one byte changed
    } else if (how >= 0xD8) {  // more bytes than asked for follow
      std::vector<uint8_t> skip(std::min<size_t>(scanner_->Pending(), in_.U8()));
      scanner_->HostRead(skip.data(), skip.size());
    }
    return true;
  }
  bool Write(const uint8_t* buffer, uint32_t n) override {
    if (scanner_) {
      scanner_->ClearLog();  // a whole image in the log only costs memory
      scanner_->HostWrite(buffer, n);
    }
    return true;
  }

 private:
  Input& in_;
  emu::Emulator* scanner_;
};

class InstantHost final : public dm::SessionHost {
 public:
  void Sleep(uint32_t) override {}
  void ShowWarmUp(bool) override {}
  void RepaintProgress(uint32_t) override {}
};

class Factory final : public dm::PmFactory {
 public:
  Factory(Input& in, emu::Emulator* scanner) : in_(in), scanner_(scanner) {}
  std::unique_ptr<dm::DeviceLink> CreateBinding() override {
    return std::unique_ptr<dm::DeviceLink>(new FuzzLink(in_, scanner_));
  }
  std::unique_ptr<dm::SessionHost> CreateHost() override {
    return std::unique_ptr<dm::SessionHost>(new InstantHost);
  }

 private:
  Input& in_;
  emu::Emulator* scanner_;
};

emu::EmulatorConfig Scanner(uint8_t options) {
  emu::EmulatorConfig c = emu::DefaultEmulatorConfig();
  c.flatbedMaxWidth = 600;
  c.flatbedMaxHeight = 800;
  static const char* const kLevels[] = {"B7", "B5", "B8", "B3"};
  c.commandLevel = kLevels[options & 3];
  switch (options >> 2 & 3) {
    case 1: c.optionUnit = emu::OptionUnitKind::kFeeder; c.feederSheets = 2; break;
    case 2: c.optionUnit = emu::OptionUnitKind::kFilmAdapter; break;
    case 3: c.optionUnit = emu::OptionUnitKind::kBoth; c.feederSheets = 1; break;
    default: break;
  }
  c.warmUpPolls = options & 0x10 ? 3 : 0;
  c.buttonPresses = options & 0x20 ? 1 : 0;
  return c;
}

// A request the data source could make: one of the device's image modes,
// an area of the device and a resolution and scale in its ranges.
void Request(Input& in, ScanRecord& r) {
  static const int32_t kModes[] = {0, 2, 5};
  r.imageMode = kModes[in.Below(3)];
  r.mono = r.imageMode != 5;
  r.devicePixelWidth = 1 + static_cast<int32_t>(in.Below(1200));
  r.devicePixelLines = 1 + static_cast<int32_t>(in.Below(1600));
  r.devicePixelX = static_cast<int32_t>(in.Below(1200));
  r.devicePixelY = static_cast<int32_t>(in.Below(1600));
  r.xResolution = 25 + static_cast<int32_t>(in.Below(1600));
  r.yResolution = in.Bit() ? r.xResolution : 25 + static_cast<int32_t>(in.Below(1600));
  r.xScale = 50 + static_cast<int32_t>(in.Below(350));
  r.yScale = in.Bit() ? r.xScale : 50 + static_cast<int32_t>(in.Below(350));
  r.gamma = static_cast<int32_t>(in.Below(400));
  r.threshold = static_cast<int32_t>(in.Below(257)) - 1;
  r.dropoutColor = static_cast<int32_t>(in.Below(4));
  r.invert = in.Bit();
  r.preview = in.Bit();
  r.brightness = static_cast<int32_t>(in.Below(2001)) - 1000;
  r.halftone = static_cast<int32_t>(in.Below(12));
  r.documentSource = static_cast<int32_t>(in.Below(3));
}

void Acquire(Input& in, dm::PmModule& m) {
  InitAcquireResult init;
  std::memset(&init, 0x5A, sizeof init);
  m.InitAcquire(static_cast<int>(in.Below(3)), nullptr, &init);
  if (std::getenv("QV_FUZZ_TRACE")) {
    std::fprintf(stderr, "init: status %u row %u width %u height %u\n", init.status, init.bytesPerRow,
                 init.width, init.height);
  }
  QV_FUZZ_CHECK(init.status == kAcquireOk || init.status == kAcquireError);
  uint32_t rowBytes = 0;
  if (init.status == kAcquireOk) {
    QV_FUZZ_CHECK(init.bytesPerRow % 4 == 0 && init.bytesPerRow > 0);
    QV_FUZZ_CHECK(init.width > 0 && init.height > 0);
    QV_FUZZ_CHECK(init.bytesPerRow >= (static_cast<uint64_t>(init.width) + 7) / 8);
    rowBytes = init.bytesPerRow;
  }
  uint64_t rowsDelivered = 0;
  bool aborted = false;
  for (int call = 0; call < 64; ++call) {
    // Mostly whole rows; sometimes a size that is not a whole number of them.
    const uint32_t rows = 1 + in.Below(48);
    uint32_t size = rowBytes ? rowBytes * rows : 1 + in.Below(4096);
    if (in.U8() >= 0xF0) size = 1 + in.Below(size + 8);
    std::vector<uint8_t> buffer(size);
    AcquireResult out;
    std::memset(&out, 0x5A, sizeof out);
    m.AcquireImage(buffer.data(), size, &out);
    if (std::getenv("QV_FUZZ_TRACE")) {
      std::fprintf(stderr, "acquire %u bytes: status %u end %u rows %u\n", size, out.status,
                   out.endOfImage, out.rows);
    }
    QV_FUZZ_CHECK(out.status == kAcquireOk || out.status == kAcquireError);
    if (out.status != kAcquireOk) break;
    QV_FUZZ_CHECK(out.endOfImage == 0 || out.endOfImage == 1);
    if (rowBytes) {
      QV_FUZZ_CHECK(static_cast<uint64_t>(out.rows) * rowBytes <= size);
      rowsDelivered += out.rows;
      QV_FUZZ_CHECK(rowsDelivered <= init.height);
    }
    // After an abort the rows start again from what the scanner's last
    // block held, and the image is never complete.
    QV_FUZZ_CHECK(!(aborted && out.endOfImage));
    if (out.endOfImage) break;
    if (in.U8() == 0xFF) {
      m.AbortScan();
      aborted = true;
      rowsDelivered = 0;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A mode byte, the length of the caller's part, the caller's part (the
  // requests and calls), then the scanner's part (what happens to each
  // read, or the bytes themselves).
  Input head(data, size);
  const uint8_t mode = head.U8();
  const size_t wanted = head.U16();
  const size_t callerBytes = std::min(wanted, head.Remaining());
  Input in(data + head.Position(), callerBytes);
  Input wire(data + head.Position() + callerBytes, head.Remaining() - callerBytes);
  std::unique_ptr<emu::Emulator> scanner;
  if (!(mode & 0x80)) scanner.reset(new emu::Emulator(Scanner(mode)));
  Factory factory(wire, scanner.get());
  auto record = std::make_unique<ScanRecord>();
  dm::PmModule m;
  const int opened = m.OpenScanner(record.get(), &factory);
  QV_FUZZ_CHECK(opened == 0 || opened == 1);
  Request(in, *record);  // the data source always fills the request first
  for (int op = 0; op < 16 && !in.Empty(); ++op) {
    switch (in.Below(11)) {
      case 0: Request(in, *record); break;
      case 1: Acquire(in, m); break;
      case 2: m.Feed(); break;
      case 3: m.Eject(); break;
      case 4: m.EnableOption(in.Bit()); break;
      case 5: m.GetOptionStatus(static_cast<int>(in.Below(3))); break;
      case 6: {
        int w = -1, h = -1;
        m.GetScanPaperSize(in.Bit(), &w, &h);
        break;
      }
      case 7: m.Reset(); break;
      case 8: m.SetFocus(static_cast<int>(in.Below(3)), static_cast<int>(in.Below(600))); break;
      case 9: m.AbortScan(); break;
      default: {
        std::vector<char> name(17, 'x');
        m.GetScannerName(name.data());
        QV_FUZZ_CHECK(std::memchr(name.data(), 0, name.size()) != nullptr);
        break;
      }
    }
    QV_FUZZ_CHECK(m.GetScanError() >= 0);
  }
  m.CloseScanner();
  return 0;
}
