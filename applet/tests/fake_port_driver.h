// A port driver for the applet's host tests: the DD calls answered from
// settable results, with the bytes going to an emulated scanner in the same
// process (or to a scripted reply). Reads move exactly the asked length or
// fail, as the real port driver's do.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "emulator.h"
#include "setup_panel.h"

namespace qv::cpl::test {

// Stands in for the port driver and notes the calls made to it in a log that belongs to the test.
// A test sets the public result fields first, then lets the code under test call Open, which must
// succeed before Read or Write will do anything. Writes go to the emulated scanner, and reads take
// its pending bytes unless a script replaces them. The log is held by reference, so it must
// outlive the driver, and can still be read once the driver is gone.
struct DdLog {
  int inits = 0, exits = 0, opens = 0, closes = 0;
  const void* initRoot = nullptr;
  std::string initKey, initSection, initFolder;
  int initUseLock = -1, initOpenMode = -1;
  std::vector<uint16_t> descriptionsAsked;
  std::vector<std::pair<uint16_t, std::string>> setPorts;
  std::vector<uint32_t> readLengths;
};

// The result fields are read at each call, so a test may change them between calls.
class FakePortDriver : public PortDriver {
 public:
  FakePortDriver(DdLog& log, emu::EmulatorConfig config = emu::DefaultEmulatorConfig())
      : log_(log), scanner_(config) {}

  int openCode = 0, readyCode = 0, driverType = kDriverScanIo, osType = kOsWin2000;
  uint16_t port = 0;
  std::vector<std::string> descriptions;
  bool endlessDescriptions = false;
  // When set, the bytes every read takes instead of the scanner's reply.
  std::vector<uint8_t> script;
  // Separate from the script's contents: when set with an empty script, a read of one byte or more
  // fails.
  bool scripted = false;

  emu::Emulator& scanner() { return scanner_; }

  int Init(RegistryRoot root, const char* key, const char* section, int useLock,
           const char* folder, int openMode) override {
    ++log_.inits;
    log_.initRoot = root;
    log_.initKey = key;
    log_.initSection = section;
    log_.initUseLock = useLock;
    log_.initFolder = folder;
    log_.initOpenMode = openMode;
    return 0;
  }
  void Exit() override { ++log_.exits; }
  int Open(int) override {
    ++log_.opens;
    // A failed open is counted too, but leaves the open state as it was.
    if (openCode == 0) open_ = true;
    return openCode;
  }
  int Close(int) override {
    ++log_.closes;
    open_ = false;
    return 0;
  }
  int Read(void* buffer, uint32_t length) override {
    // Logged before any check, so the lengths of failed reads are listed as well.
    log_.readLengths.push_back(length);
    if (!open_) return 1;
    if (scripted) {
      // All or nothing: with 5 bytes scripted and 3 taken, a read of 3 fails and the position
      // stays at 3.
      if (script.size() - scriptPos_ < length) return 1;
      std::memcpy(buffer, script.data() + scriptPos_, length);
      scriptPos_ += length;
      return 0;
    }
    // Checked first, so that the scanner is not asked for more than it has waiting.
    if (scanner_.Pending() < length) return 1;
    scanner_.HostRead(static_cast<uint8_t*>(buffer), length);
    return 0;
  }
  int Write(const void* buffer, uint32_t length) override {
    if (!open_) return 1;
    // Reached with a script set as well: only the replies are replaced, not what the scanner
    // receives.
    scanner_.HostWrite(static_cast<const uint8_t*>(buffer), length);
    return 0;
  }
  uint16_t GetPort() override { return port; }
  void SetPort(uint16_t index, const char* description) override {
    log_.setPorts.push_back({index, description});
    port = index;
  }
  int IsReady() override { return readyCode; }
  void DriverChanged() override {}
  void Select(int, int) override {}
  int GetOpsys() override { return osType; }
  int GetPortDescrip(uint16_t index, char* description) override {
    log_.descriptionsAsked.push_back(index);
    std::string text;
    // Every index gets a text in this mode, so a caller that lists ports until the answer is 0
    // needs a limit of its own.
    if (endlessDescriptions) {
      text = "Port " + std::to_string(index);
    } else if (index == 0xFFFF && !descriptions.empty()) {
      text = descriptions[0];
    } else if (index < descriptions.size()) {
      text = descriptions[index];
    } else {
      return 0;
    }
    // The caller's buffer must hold kPortDescriptionSize bytes; all are cleared, so nothing old
    // stays behind a shorter text.
    std::memset(description, 0, kPortDescriptionSize);
    std::memcpy(description, text.data(), std::min<size_t>(text.size(), kPortDescriptionSize));
    return 1;
  }
  int GetDriver() override { return driverType; }

  bool IsOpen() const { return open_; }

 private:
  DdLog& log_;
  emu::Emulator scanner_;
  bool open_ = false;
  size_t scriptPos_ = 0;
};

}  // namespace qv::cpl::test
