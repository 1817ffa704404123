/*
 * Bytes from the host drive a state machine that acts as the scanner and queues its answers.
 * HostWrite opens a log entry and feeds each byte to HandleByte, which treats it as parameter
 * data, an answer to a data block, or part of a command, in that order. Answers go through Reply,
 * which applies configured faults before appending to both the log entry and the pending queue
 * that HostRead drains. A scan needs an accepted parameter block first; StartScan then queues its
 * header and the first block together, and each ACK from the host brings one more block until the
 * last.
 */
#include "emulator.h"

#include <algorithm>
#include <cstring>

namespace qv::emu {
namespace {

constexpr uint8_t kEsc = 0x1B, kFs = 0x1C, kAck = 0x06, kNak = 0x15, kCan = 0x18;
constexpr uint8_t kStx = 0x02, kFf = 0x0C, kEm = 0x19;
// Limits image bytes alone; the error byte that SendBlock appends comes on top.
constexpr uint32_t kMaxBlockBytes = 65280;

// Little-endian, low byte first: 400 (0x190) is stored as 90 01 00 00. The vector must already
// hold at + 4 bytes, since nothing here grows it.
void Put32(std::vector<uint8_t>* v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) (*v)[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

// The cast wraps modulo 256, so the pattern repeats instead of saturating: channel 0 at x = 100, y
// = 0 gives 300 - 256 = 44.
uint8_t PatternSample(uint32_t x, uint32_t y, int channel) {
  switch (channel) {
    case 0: return static_cast<uint8_t>(x * 3 + y);
    case 1: return static_cast<uint8_t>(x + y * 5 + 85);
    case 2: return static_cast<uint8_t>(x * 7 + y * 2 + 170);
    default: return static_cast<uint8_t>(x * 5 + y * 3 + 40);  // the plain grey channel
  }
}

// Three set bits in every seven columns, shifted by three columns per line: (0, 0) is set, (0, 1)
// gives 3 and is clear, (4, 1) gives 7 % 7 = 0 and is set.
int PatternBit(uint32_t x, uint32_t y) { return (x + 3 * y) % 7 < 3 ? 1 : 0; }

// These three counters are copied out of the configuration because they run down during use.
// Changing them later through MutableConfig has no effect, whereas faults, covers and flags are
// read from config_ at each use.
Emulator::Emulator(const EmulatorConfig& config) : config_(config) {
  state_.sheetsLeft = config_.feederSheets;
  warmPollsLeft_ = config_.warmUpPolls;
  buttonPressesLeft_ = config_.buttonPresses;
  // A document that does not load leaves the test pattern on the glass;
  // LoadEmulatorConfig has named the reason already.
  if (!config_.imageFile.empty()) document_.Load(config_.imageFile, nullptr);
}

size_t Emulator::HostRead(uint8_t* out, size_t n) {
  size_t k = std::min(n, pending_.size() - readPos_);
  if (k) std::memcpy(out, pending_.data() + readPos_, k);
  readPos_ += k;
  // Storage is released only once everything has been read; until then readPos_ marks how far the
  // host has got, and Pending subtracts it.
  if (readPos_ == pending_.size()) {
    pending_.clear();
    readPos_ = 0;
  }
  return k;
}

void Emulator::HostWrite(const uint8_t* data, size_t n) {
  log_.push_back(Exchange());
  // Points into log_, so it is valid only while no other entry is added; it is reset to null
  // before this call returns. Reply and HandleByte depend on it being set.
  current_ = &log_.back();
  current_->sent.assign(data, data + n);
  // Must be taken before the bytes are handled, or the replies to this very write would count as
  // unread.
  current_->unread = Pending();
  if (current_->unread) ++state_.writesOverUnread;
  for (size_t i = 0; i < n; ++i) HandleByte(data[i]);
  // Nothing named the exchange, for example a lone ESC whose letter comes in the next write.
  if (current_->command.empty()) current_->command = "?";
  current_ = nullptr;
  // Counted after handling, so that MatchFault sees 0 during the first write.
  ++writes_;
}

// The first matching fault in list order wins. With `exchange` set, `occurrence` is ignored, and
// an empty command matches every reply of that write: a write of FS G that starts a scan produces
// two, the header and the first block.
const Fault* Emulator::MatchFault(const std::string& command, int occurrence) const {
  for (const Fault& f : config_.faults) {
    if (f.exchange >= 0) {
      if (f.exchange == writes_ && (f.command.empty() || f.command == command)) return &f;
    } else if (f.command == command && (f.occurrence < 0 || f.occurrence == occurrence)) {
      return &f;
    }
  }
  return nullptr;
}

void Emulator::Reply(const std::string& command, std::vector<uint8_t> bytes, bool* acked) {
  if (current_->command.empty()) current_->command = command;
  // The count before the increment is the zero-based occurrence. It advances for each reply,
  // faulty or not.
  int occurrence = counts_[command]++;
  if (const Fault* f = MatchFault(command, occurrence)) {
    switch (f->kind) {
      case FaultKind::kWrongAck:
        // A data block carries no acknowledgement of its own: the scanner
        // refuses it, a lone NAK in its place. Elsewhere the reply's
        // leading byte is wrong.
        if (command == "block") {
          bytes.assign(1, kNak);
        } else if (!bytes.empty()) {
          bytes[0] = kNak;
        }
        break;
      case FaultKind::kNoReply: bytes.clear(); break;
      case FaultKind::kShortReply:
        // The min keeps the subtraction from wrapping below zero when more bytes are to be dropped
        // than the reply has.
        bytes.resize(bytes.size() - std::min(bytes.size(), f->amount));
        break;
      case FaultKind::kLongReply: bytes.insert(bytes.end(), f->amount, 0xEE); break;
      case FaultKind::kGarbage: std::fill(bytes.begin(), bytes.end(), uint8_t(f->value)); break;
      case FaultKind::kBadBlockSize:
        // The block size occupies bytes 2 to 5 of the start reply, hence the minimum of six bytes.
        if (bytes.size() >= 6) Put32(&bytes, 2, f->value);
        break;
      case FaultKind::kJam:
        // The jam shows in the next status; a data block fails with it.
        jammed_ = true;
        if (command == "block" && !bytes.empty()) bytes.back() = 0x80;
        break;
      case FaultKind::kErrorByte:
        if (!bytes.empty()) bytes.back() = 0x80;
        break;
      case FaultKind::kNotReady: break;  // decided by StartScan
    }
  }
  // Bytes a long reply adds come after the acknowledgement, which stands.
  if (acked) *acked = !bytes.empty() && bytes[0] == kAck;
  current_->reply.insert(current_->reply.end(), bytes.begin(), bytes.end());
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
}

void Emulator::HandleByte(uint8_t b) {
  // Parameter bytes come first because they may hold any value, including ESC or ACK. They may be
  // spread over several writes; once the last has arrived, ParameterDone clears paramWanted_ and
  // the next byte is a command again.
  if (paramWanted_ > 0) {
    if (current_->command.empty()) current_->command = paramCommand_ + " param";
    param_.push_back(b);
    if (param_.size() == paramWanted_) ParameterDone();
    return;
  }
  if (awaitingBlockAnswer_) {
    AnswerBlock(b);
    // ACK and CAN are used up here. Any other byte has ended the scan and falls through to be
    // parsed as a command, so the host can send ESC @ in the middle of a scan.
    if (b == kAck || b == kCan) return;
  }
  if (lead_) {
    uint8_t lead = lead_;
    lead_ = 0;
    Command(lead, b);
    return;
  }
  if (b == kEsc || b == kFs) {
    lead_ = b;
  } else if (b == kFf) {
    state_.sheetLoaded = false;
    Reply("FF", {kAck});
  } else if (b == kEm) {
    bool feeder = config_.optionUnit == OptionUnitKind::kFeeder ||
                  config_.optionUnit == OptionUnitKind::kBoth;
    bool ok = feeder && state_.sheetsLeft > 0 && !jammed_;
    // Loading paper moves the sheet in place out first, so a feed with an
    // empty tray leaves no sheet to scan and the status reports the feeder
    // empty.
    if (feeder && !jammed_) state_.sheetLoaded = false;
    if (ok) {
      --state_.sheetsLeft;
      state_.sheetLoaded = true;
    }
    Reply("EM", {ok ? kAck : kNak});
  }
}

void Emulator::Command(uint8_t lead, uint8_t letter) {
  std::string name = std::string(lead == kEsc ? "ESC " : "FS ") + char(letter);
  size_t paramLength = 0;
  if (lead == kEsc) {
    switch (letter) {
      case '@':
        EndScan();
        ++state_.resets;
        Reply(name, {kAck});
        return;
      case 'e': paramLength = 1; break;
      // One channel letter followed by a 256-entry tone table.
      case 'z': paramLength = 257; break;
      case 'm': paramLength = 9; break;
      case 'f': Reply(name, ExtendedStatusBytes()); return;
      case '!': {
        uint8_t pressed = 0;
        if (buttonPressesLeft_ > 0) {
          --buttonPressesLeft_;
          pressed = 1;
        }
        // Same framing as the extended status: STX, a zero, a 16-bit length with the low byte
        // first (here 1), then the data.
        Reply(name, {kStx, 0, 1, 0, pressed});
        return;
      }
      default: Reply(name, {kNak}); return;
    }
  } else {
    switch (letter) {
      case 'I': Reply(name, IdentityBytes()); return;
      case 'F': {
        ++state_.statusQueries;
        Reply(name, StatusBytes());
        return;
      }
      case 'W': paramLength = 64; break;
      case 'G': StartScan(); return;
      default: Reply(name, {kNak}); return;
    }
  }
  bool acked = false;
  Reply(name, {kAck}, &acked);
  // Parameters are expected only if the ACK survived the faults. After a NAK or a dropped reply,
  // the bytes that follow are parsed as commands.
  if (acked) {
    paramCommand_ = name;
    paramWanted_ = paramLength;
    param_.clear();
  }
}

void Emulator::ParameterDone() {
  std::string name = paramCommand_;
  paramWanted_ = 0;
  bool ok = true;
  const uint8_t* p = param_.data();
  if (name == "ESC e") {
    ok = p[0] <= 1;
    if (ok) state_.optionEnabled = p[0] == 1;
  } else if (name == "ESC z") {
    int channel = p[0] == 'R' ? 0 : p[0] == 'G' ? 1 : p[0] == 'B' ? 2 : -1;
    ok = channel >= 0;
    if (ok) {
      std::memcpy(state_.toneTables[channel], p + 1, 256);
      state_.toneTablesSent[channel] = true;
      // Applies to the coming scan only: SendBlock and AnswerBlock clear it when the data phase
      // ends, while toneTablesSent stays set for tests.
      tablesForScan_[channel] = true;
    }
  } else if (name == "ESC m") {
    std::memcpy(state_.coefficients, p, 9);
    state_.coefficientsSent = true;
  } else if (name == "FS W") {
    // The block is stored before it is checked because ParametersValid reads it from state_. A
    // rejected block therefore replaces the earlier one, and parametersSent turns false so that
    // StartScan refuses.
    std::memcpy(state_.parameters, p, 64);
    ok = ParametersValid();
    state_.parametersSent = ok;
  }
  Reply(name + " param", {ok ? kAck : kNak});
}

// The checks a scanner makes before it accepts a parameter block.
bool Emulator::ParametersValid() const {
  const uint8_t* p = state_.parameters;
  uint32_t xres = Get32(p), yres = Get32(p + 4), x = Get32(p + 8), y = Get32(p + 12);
  uint32_t width = Get32(p + 16), height = Get32(p + 20);
  uint8_t mode = p[24], bits = p[25], option = p[26], lpb = p[28];
  if (xres == 0 || yres == 0 || width == 0 || height == 0 || lpb == 0) return false;
  if (!(mode == 0x00 || mode == 0x10 || mode == 0x20 || mode == 0x30 || mode == 0x13 ||
        mode == 0x23))
    return false;
  if (bits != 1 && bits != 8) return false;
  // One-bit lines are packed eight pixels to a byte, so the width must fill whole bytes;
  // three-colour modes have no one-bit form.
  if (bits == 1 && ((mode & 0x0F) == 3 || width % 8 != 0)) return false;
  if (option > 2 || p[27] > 1 || p[34] > 2 || p[36] > 1 || p[37] > 1) return false;
  for (int i = 38; i < 64; ++i)
    if (p[i] != 0) return false;
  // Colour at 3400 pixels takes 10200 bytes a line, so 6 lines (61200) pass and 7 (71400) are
  // refused. The 64-bit type keeps a huge width from wrapping to a small product.
  uint64_t lineBytes = bits == 1 ? width / 8 : uint64_t(width) * ((mode & 0x0F) == 3 ? 3 : 1);
  if (lineBytes * lpb > kMaxBlockBytes) return false;
  if (config_.baseResolution == 0) return false;
  uint32_t maxW = config_.flatbedMaxWidth, maxH = config_.flatbedMaxHeight;
  if (option) {
    bool film = config_.optionUnit == OptionUnitKind::kFilmAdapter;
    maxW = film ? config_.filmMaxWidth : config_.feederMaxWidth;
    maxH = film ? config_.filmMaxHeight : config_.feederMaxHeight;
  }
  // The maxima are in pixels at the base resolution and are scaled to the scan's: 3400 at a base
  // of 400 allows 1700 at 200 dpi.
  uint64_t limW = uint64_t(maxW) * xres / config_.baseResolution;
  uint64_t limH = uint64_t(maxH) * yres / config_.baseResolution;
  return uint64_t(x) + width <= limW && uint64_t(y) + height <= limH;
}

std::vector<uint8_t> Emulator::IdentityBytes() const {
  std::vector<uint8_t> r(80, 0);
  for (size_t i = 0; i < 2; ++i) r[i] = i < config_.commandLevel.size() ? config_.commandLevel[i] : ' ';
  Put32(&r, 4, config_.baseResolution);
  Put32(&r, 8, config_.identityWord8);
  Put32(&r, 12, config_.identityWord12);
  Put32(&r, 20, config_.flatbedMaxWidth);
  Put32(&r, 24, config_.flatbedMaxHeight);
  Put32(&r, 28, config_.feederMaxWidth);
  Put32(&r, 32, config_.feederMaxHeight);
  Put32(&r, 36, config_.filmMaxWidth);
  Put32(&r, 40, config_.filmMaxHeight);
  r[44] = config_.feederFlags;
  for (size_t i = 0; i < 16; ++i) r[46 + i] = i < config_.productName.size() ? config_.productName[i] : ' ';
  return r;
}

// Not const, because each call uses up one warm-up poll. With two polls left, two replies show
// 0x02, and a scan can start right after the second.
std::vector<uint8_t> Emulator::StatusBytes() {
  std::vector<uint8_t> r(16, 0);
  bool feeder = config_.optionUnit == OptionUnitKind::kFeeder ||
                config_.optionUnit == OptionUnitKind::kBoth;
  bool film = config_.optionUnit == OptionUnitKind::kFilmAdapter ||
              config_.optionUnit == OptionUnitKind::kBoth;
  if (config_.notReady) r[0] |= 0x80;
  if (config_.copying) r[0] |= 0x40;
  if (warmPollsLeft_ > 0) {
    r[0] |= 0x02;
    --warmPollsLeft_;
  }
  if (feeder) {
    r[1] |= 0x80;
    // An empty tray is reported only while the option unit is enabled and no fed sheet is waiting
    // to be scanned.
    bool empty = state_.optionEnabled && !state_.sheetLoaded && state_.sheetsLeft == 0;
    if (config_.feederCoverOpen) r[1] |= 0x40 | 0x02;
    if (jammed_) r[1] |= 0x40 | 0x04;
    if (empty) r[1] |= 0x40 | 0x08;
  }
  if (film) r[2] |= 0x80;
  if (config_.maintenanceCoverOpen) r[3] |= 0x02;
  return r;
}

std::vector<uint8_t> Emulator::ExtendedStatusBytes() const {
  const uint16_t n = 42;
  std::vector<uint8_t> r(4 + n, 0);
  r[0] = kStx;
  r[2] = n & 0xFF;
  r[3] = n >> 8;
  uint8_t* d = r.data() + 4;
  bool feeder = config_.optionUnit == OptionUnitKind::kFeeder ||
                config_.optionUnit == OptionUnitKind::kBoth;
  bool film = config_.optionUnit == OptionUnitKind::kFilmAdapter ||
              config_.optionUnit == OptionUnitKind::kBoth;
  if (config_.pushButton) d[0] |= 0x01;
  if (feeder) d[1] |= 0x80;
  if (film) d[6] |= 0x80;
  // The name fills bytes 26 to 41, exactly to the end of the 42 data bytes.
  for (size_t i = 0; i < 16; ++i)
    d[26 + i] = i < config_.productName.size() ? config_.productName[i] : ' ';
  return r;
}

void Emulator::EndScan() {
  state_.scanning = false;
  awaitingBlockAnswer_ = false;
}

void Emulator::StartScan() {
  std::vector<uint8_t> r(14, 0);
  r[0] = kStx;
  const uint8_t* p = state_.parameters;
  bool feederScan = p[26] >= 1 && config_.optionUnit != OptionUnitKind::kFilmAdapter;
  // Looks ahead at the count without advancing it, so the Reply below matches the same occurrence.
  const Fault* f = MatchFault("FS G", counts_["FS G"]);
  bool ready = state_.parametersSent && warmPollsLeft_ == 0 && !config_.notReady &&
               !config_.copying && !jammed_ && (!feederScan || state_.sheetLoaded) &&
               !(f && f->kind == FaultKind::kNotReady);
  // Runs before the readiness check, so even a refused start ends a scan in progress.
  EndScan();
  if (!ready) {
    r[1] = 0x80;
    Reply("FS G", r);
    return;
  }
  uint32_t width = Get32(p + 16), height = Get32(p + 20);
  bool colour = (p[24] & 0x0F) == 3;
  lineBytes_ = p[25] == 1 ? width / 8 : width * (colour ? 3 : 1);
  linesPerBlock_ = std::min<uint32_t>(p[28], height);
  // Subtracting one leaves at least one line for the last block: 100 lines in blocks of 30 give 3
  // full blocks and 10 lines, while 90 lines give 2 full blocks and 30. Accepted parameters have a
  // height and a block length of at least 1, so neither the subtraction nor the division can fail.
  fullBlocks_ = (height - 1) / linesPerBlock_;
  lastLines_ = height - fullBlocks_ * linesPerBlock_;
  Put32(&r, 2, lineBytes_ * linesPerBlock_);
  Put32(&r, 6, fullBlocks_);
  Put32(&r, 10, lineBytes_ * lastLines_);
  state_.scanning = true;
  state_.blocksSent = 0;
  state_.cancelled = false;
  linesSent_ = 0;
  blockIndex_ = 0;
  Reply("FS G", r);
  SendBlock();
}

uint8_t Emulator::Tone(uint8_t v, int channel) const {
  // Grey has no table of its own and goes through the green one.
  int table = channel == 3 ? 1 : channel;
  return tablesForScan_[table] ? state_.toneTables[table][v] : v;
}

double Emulator::DocumentResolution() const {
  if (config_.imageResolution) return config_.imageResolution;
  // The picture's width lies across the whole glass.
  if (config_.flatbedMaxWidth == 0 || config_.baseResolution == 0) return config_.baseResolution;
  // A picture 850 pixels wide on a glass 3400 wide at a base of 400 comes out at 100 pixels per
  // inch.
  return double(document_.Width()) * config_.baseResolution / config_.flatbedMaxWidth;
}

void Emulator::SendBlock() {
  const uint8_t* p = state_.parameters;
  uint32_t xres = Get32(p), yres = Get32(p + 4);
  uint32_t x0 = Get32(p + 8), y0 = Get32(p + 12), width = Get32(p + 16);
  uint8_t mode = p[24];
  const bool document = !document_.Empty();
  const uint32_t span = p[25] == 1 ? lineBytes_ * 8 : width;
  // Red, green, blue or grey of pixel i of the current line.
  auto sample = [&](uint32_t i, uint32_t y, int channel) {
    uint8_t v = document ? documentLine_[size_t(i) * 4 + channel] : PatternSample(x0 + i, y, channel);
    return Tone(v, channel);
  };
  bool last = blockIndex_ >= fullBlocks_;
  uint32_t lines = last ? lastLines_ : linesPerBlock_;
  std::vector<uint8_t> block;
  block.reserve(size_t(lines) * lineBytes_ + 1);
  for (uint32_t j = 0; j < lines; ++j) {
    // linesSent_ carries the position across blocks, so lines continue where the previous block
    // stopped.
    uint32_t y = y0 + linesSent_ + j;
    if (document)
      document_.RenderLine(y, x0, span, xres, yres, DocumentResolution(), &documentLine_);
    if (p[25] == 1) {
      for (uint32_t byte = 0; byte < lineBytes_; ++byte) {
        uint8_t v = 0;
        for (int bit = 0; bit < 8; ++bit) {
          uint32_t i = byte * 8 + bit;
          // For a document, toned grey below 128 sets the bit, so dark is 1. The test pattern
          // supplies its bit directly, without a tone table. The leftmost pixel goes into the
          // highest bit.
          int on = document ? sample(i, y, 3) < 128 : PatternBit(x0 + i, y);
          if (on) v |= uint8_t(0x80 >> bit);
        }
        block.push_back(v);
      }
    } else if ((mode & 0x0F) == 3) {
      static const int kRgb[3] = {0, 1, 2}, kBgr[3] = {2, 1, 0};
      const int* order = mode == 0x13 ? kRgb : kBgr;
      for (uint32_t i = 0; i < width; ++i)
        for (int c = 0; c < 3; ++c) block.push_back(sample(i, y, order[c]));
    } else {
      int channel = mode == 0x10 ? 0 : mode == 0x20 ? 1 : mode == 0x30 ? 2 : 3;
      for (uint32_t i = 0; i < width; ++i) block.push_back(sample(i, y, channel));
    }
  }
  block.push_back(0);  // error byte
  linesSent_ += lines;
  ++blockIndex_;
  ++state_.blocksSent;
  // Faults may change the block's length, so what was really queued is measured around Reply.
  size_t before = pending_.size();
  Reply("block", std::move(block));
  // A failed block (its error byte) or a refused one (a NAK alone) ends the
  // data phase.
  const size_t sent = pending_.size() - before;
  // A block dropped entirely (sent is 0) is not a failure: unless it was the last, the scanner
  // still waits for the host's answer.
  bool failed = sent == 1 || (sent > 0 && pending_.back() & 0x80);
  if (last || failed) {
    EndScan();
    for (bool& t : tablesForScan_) t = false;
  } else {
    awaitingBlockAnswer_ = true;
  }
}

void Emulator::AnswerBlock(uint8_t b) {
  // Cleared first, because SendBlock sets it again if more blocks remain.
  awaitingBlockAnswer_ = false;
  if (b == kAck) {
    if (current_->command.empty()) current_->command = "ACK";
    SendBlock();
  } else if (b == kCan) {
    state_.cancelled = true;
    EndScan();
    for (bool& t : tablesForScan_) t = false;
    Reply("CAN", {kAck});
  } else {
    EndScan();  // anything else ends the data phase and is read as a command
  }
}

}  // namespace qv::emu
