// An emulated scanner: the scanner's side of the byte protocol, as the device
// module speaks it. The host writes command and parameter bytes with
// HostWrite and collects the reply bytes with HostRead. Time is virtual: the
// lamp warms up over a number of status queries, not seconds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "document.h"

namespace qv::emu {

// What can go wrong on one exchange.
enum class FaultKind {
  kWrongAck,      // the acknowledgement byte is 0x15 instead of ACK; a data block
                  // is refused: 0x15 alone in its place, and the data phase ends
  kNoReply,       // the reply is dropped entirely
  kShortReply,    // the last `amount` bytes of the reply are dropped (default 1)
  kLongReply,     // `amount` extra bytes 0xEE follow the reply (default 1)
  kBadBlockSize,  // the start reply announces `value` bytes per full block
  kErrorByte,     // the data block's error byte is 0x80
  kJam,           // paper jam: later status replies report it; a block fails
  kGarbage,       // every reply byte is replaced by `value`
  kNotReady,      // the start reply reports not ready (FS G only)
};

// Where a fault strikes. `command` names a command as the log does ("ESC @",
// "ESC e", "ESC z", "ESC m", "ESC f", "ESC !", "FS I", "FS F", "FS W", "FS G",
// "FF", "EM", "param" for a parameter write, "block" for a data block);
// `occurrence` counts that command from 0 (-1 = every time). Alternatively
// `exchange` >= 0 picks the n-th host write overall.
struct Fault {
  FaultKind kind = FaultKind::kNoReply;
  std::string command;
  int occurrence = 0;
  int exchange = -1;
  uint32_t value = 0;
  size_t amount = 1;
};

enum class OptionUnitKind { kNone, kFeeder, kFilmAdapter, kBoth };

struct EmulatorConfig {
  std::string commandLevel = "B7";                // the two identity characters
  std::string productName = "Quiral Scan 4100";  // 16 characters, blank-padded
  uint32_t baseResolution = 400;                  // identity offset 4
  uint32_t identityWord8 = 400;                   // offset 8: list entry 2 x this
  uint32_t identityWord12 = 400;                  // offset 12: list entry this / 2
  uint32_t flatbedMaxWidth = 3400;                // pixels at the base resolution
  uint32_t flatbedMaxHeight = 4680;
  uint32_t feederMaxWidth = 3400;
  uint32_t feederMaxHeight = 5600;
  uint32_t filmMaxWidth = 1200;
  uint32_t filmMaxHeight = 1600;
  OptionUnitKind optionUnit = OptionUnitKind::kNone;
  uint8_t feederFlags = 0x20;                     // identity byte 44: 0x20 adf, 0x10 duplex
  int feederSheets = 0;                           // sheets waiting in the feeder
  bool pushButton = true;                         // extended status byte 0 bit 0x01
  int buttonPresses = 0;                          // ESC ! reports a press this many times
  int warmUpPolls = 0;                            // status queries that still report warming
  bool copying = false;
  bool printing = false;                          // for the port stand-in: DDOpen gives 37
  bool notReady = false;
  bool maintenanceCoverOpen = false;
  bool feederCoverOpen = false;
  std::string imageFile;                          // binary PGM/PPM document, or empty
  uint32_t imageResolution = 0;                   // its pixels per inch; 0: its width fills
                                                  // the flatbed's width
  std::vector<Fault> faults;
};

// The demo's scanner: a colour flatbed at command level B7.
EmulatorConfig DefaultEmulatorConfig();

// Reads a key=value text file over the defaults ('#' starts a comment).
// Keys are the field names above; faults as "fault=<kind> <command> <occurrence>
// [value]" with kind one of wrongack, noreply, short, long, badblock, errorbyte,
// jam, garbage, notready.
bool LoadEmulatorConfig(const std::string& path, EmulatorConfig* out, std::string* error);

// One host write and the reply bytes it produced.
struct Exchange {
  std::string command;          // as in Fault::command
  std::vector<uint8_t> sent;
  std::vector<uint8_t> reply;
  // Reply bytes of earlier exchanges the host had not read when it wrote
  // this: a driver out of step reads those in place of this reply.
  size_t unread = 0;
};

// The image sample the emulator scans at absolute device coordinates (x, y)
// (pixels and lines at the scan resolution), channel 0 red, 1 green, 2 blue.
// Every coordinate and channel gives a different pattern, so that offsets,
// widths, channel order and row order show in a scanned image.
uint8_t PatternSample(uint32_t x, uint32_t y, int channel);
// The one-bit sample at (x, y): 1 = set bit.
int PatternBit(uint32_t x, uint32_t y);

// What the scanner has been told, for tests.
struct EmulatorState {
  bool optionEnabled = false;
  bool toneTablesSent[3] = {false, false, false};  // R, G, B
  uint8_t toneTables[3][256] = {};
  bool coefficientsSent = false;
  uint8_t coefficients[9] = {};
  bool parametersSent = false;
  uint8_t parameters[64] = {};
  int sheetsLeft = 0;
  bool sheetLoaded = false;
  int statusQueries = 0;
  int resets = 0;
  bool scanning = false;
  int blocksSent = 0;
  bool cancelled = false;
  int writesOverUnread = 0;  // host writes that found earlier reply bytes unread
};

class Emulator {
 public:
  explicit Emulator(const EmulatorConfig& config);

  void HostWrite(const uint8_t* data, size_t n);  // bytes the driver sends to the scanner
  size_t HostRead(uint8_t* out, size_t n);        // copies up to n pending reply bytes; 0 = none
  size_t Pending() const { return pending_.size() - readPos_; }

  const std::vector<Exchange>& Log() const { return log_; }
  void ClearLog() { log_.clear(); }
  const EmulatorState& State() const { return state_; }
  const EmulatorConfig& Config() const { return config_; }
  EmulatorConfig& MutableConfig() { return config_; }  // change faults, covers, flags between exchanges
  // The lamp reports warming for the next `polls` status queries.
  void StartWarmUp(int polls) { warmPollsLeft_ = polls; }
  // A paper jam in the feeder.
  void SetJam(bool jammed) { jammed_ = jammed; }

 private:
  void HandleByte(uint8_t b);
  void Command(uint8_t lead, uint8_t letter);
  void ParameterDone();
  void AnswerBlock(uint8_t b);
  void StartScan();
  void SendBlock();
  void EndScan();
  bool ParametersValid() const;
  std::vector<uint8_t> IdentityBytes() const;
  std::vector<uint8_t> StatusBytes();
  std::vector<uint8_t> ExtendedStatusBytes() const;
  // Queues a reply after applying the faults that match this command.
  void Reply(const std::string& command, std::vector<uint8_t> bytes, bool* acked = nullptr);
  const Fault* MatchFault(const std::string& command, int occurrence) const;
  uint8_t Tone(uint8_t v, int channel) const;
  // The document's pixels per inch on the glass.
  double DocumentResolution() const;

  EmulatorConfig config_;
  EmulatorState state_;
  std::vector<Exchange> log_;
  std::vector<uint8_t> pending_;
  size_t readPos_ = 0;
  int writes_ = 0;                          // host writes so far (Fault::exchange)
  std::map<std::string, int> counts_;       // replies so far per command name
  Exchange* current_ = nullptr;             // the exchange being answered
  // Byte-stream parser.
  uint8_t lead_ = 0;                        // ESC or FS awaiting its letter
  std::string paramCommand_;                // command whose parameter is expected
  size_t paramWanted_ = 0;
  std::vector<uint8_t> param_;
  int warmPollsLeft_ = 0;
  int buttonPressesLeft_ = 0;
  bool jammed_ = false;
  bool tablesForScan_[3] = {false, false, false};
  // Data phase.
  uint32_t lineBytes_ = 0, linesPerBlock_ = 0, linesSent_ = 0;
  uint32_t fullBlocks_ = 0, lastLines_ = 0, blockIndex_ = 0;
  bool awaitingBlockAnswer_ = false;
  // Document from a file, and the line of it being sent.
  Document document_;
  std::vector<uint8_t> documentLine_;
};

}  // namespace qv::emu
