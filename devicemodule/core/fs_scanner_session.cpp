// Opening, identifying and querying the scanner.
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "scan_error.h"
#include "scanner_session.h"

namespace qv::dm {
namespace {

struct HalftoneEntry {
  uint8_t code;
  char lowestDigit;
};
// Sorted by lowestDigit, because HalftoneCountFor stops at the first entry above the scanner's
// digit. A new entry must keep that order, and the limits 10 and 9 in the functions below follow
// the table's length.
constexpr HalftoneEntry kHalftones[10] = {
    {0x01, '1'}, {0x00, '1'}, {0x10, '1'}, {0x20, '1'}, {0x80, '4'},
    {0x90, '4'}, {0xA0, '4'}, {0xB0, '4'}, {0x03, '5'}, {0x00, '6'},
};

// A device maximum in pixels at the base resolution as hundredths of an
// inch. The product is taken in 64 bits: a scanner's value times 100 must not
// wrap, and the record's field is signed.
int32_t Hundredths(uint32_t pixels, uint32_t base) {
  // The base must not be zero. 5100 pixels at a base of 600 give 510000 / 600 = 850, that is 8.5
  // inches.
  uint64_t v = uint64_t(pixels) * 100 / base;
  return static_cast<int32_t>(std::min<uint64_t>(v, std::numeric_limits<int32_t>::max()));
}

int32_t ClampToInt(uint64_t v) {
  return static_cast<int32_t>(std::min<uint64_t>(v, std::numeric_limits<int32_t>::max()));
}

// Negative factors count as 0 and large ones stop at 65535, so 70000 becomes 65535.
uint64_t Factor(int32_t v) { return v < 0 ? 0 : std::min<uint64_t>(uint64_t(v), 0xFFFF); }

}  // namespace

// Returns 0 for any other text, which Identify reports as an unsupported model. The levels rise
// with the digit but have a gap: '5' gives 3 and '6' gives 6.
int CommandLevelFromText(char letter, char digit) {
  if (letter != 'B') return 0;
  switch (digit) {
    case '3': return 1;
    case '4': return 2;
    case '5': return 3;
    case '6': return 6;
    case '7': return 7;
    case '8': return 8;
    default: return 0;
  }
}

const char* ModelCodeNameFor(const char* name) {
  static const struct { const char* product; const char* code; } kModels[] = {
      {"SCANNER NP-6300 ", "MULBERT"},
      {"Tarvolence3400  ", "MULBERT"},
      {"Quiral Scan 4100", "VORLAN"},
      {"QuiralScan4100  ", "VORLAN"},
  };
  // The names are compared over their full fixed width, padding spaces included, so the scanner's
  // name needs no terminating zero.
  for (const auto& m : kModels)
    if (std::memcmp(name, m.product, proto::kProductNameSize) == 0) return m.code;
  return nullptr;
}

// Digit '3' gives 4, '4' gives 8, '5' gives 9 and '6' or above gives 10. The test of n comes first
// so that the loop does not read past the table.
int HalftoneCountFor(char digit) {
  int n = 0;
  while (n < 10 && kHalftones[n].lowestDigit <= digit) ++n;
  return n;
}

int BuiltInCalibrationCount(int level) {
  if (level == 1) return 4;
  if (level == 2 || level == 3) return 5;
  return 6;
}

int HalftoneCode(int index) {
  if (index < 0 || index > 9) return -1;
  return kHalftones[index].code;
}

uint8_t GammaCodeFor(int gamma) {
  switch (gamma) {
    case 100: return 1;
    case 220: return 2;
    case 300: return 0;
    case 280: return 0x10;
    case 250: return 0x20;
    // An unlisted gamma gets the same code as 220.
    default: return 2;
  }
}

FsScannerSession::FsScannerSession(DeviceLink* link, SessionHost* host, ScanRecord* record)
    : link_(link), protocol_(link), host_(host), record_(record) {}

// Close uses link_ when the session is open, so the link must outlive the session.
FsScannerSession::~FsScannerSession() { Close(); }

// Allocates the block buffer, opens the link and identifies the scanner; open_ is set only when
// all three succeed. A failure stores its code in error_, frees the buffer and returns 0. On a
// session already open it returns 1 and does nothing.
int FsScannerSession::Open() {
  if (open_) return 1;
  block_.reset(new (std::nothrow) uint8_t[kBlockBufferSize]());
  if (!block_) {
    error_ = kErrNoMemory;
    return 0;
  }
  int opened = link_->Open();
  if (opened != 1) {
    // A port that cannot be opened is reported as a scanner that is not
    // ready, unless the port driver said it is busy printing.
    error_ = opened == kErrPrinting ? kErrPrinting : kErrNotReady;
    block_.reset();
    return 0;
  }
  if (!Identify()) {
    // Whatever the scanner sent past the failing reply goes, so that the
    // next open finds the port in step.
    protocol_.Drain();
    block_.reset();
    return 0;
  }
  open_ = true;
  return 1;
}

void FsScannerSession::Close() {
  if (!open_) return;
  open_ = false;
  link_->Close();
  block_.reset();
}

// Leaves the reply in identity_, which GetName reads later, so each successful call also refreshes
// the name.
bool FsScannerSession::ReadIdentity() {
  return protocol_.SendFsCommand('I') && protocol_.Read(identity_, proto::kIdentitySize);
}

bool FsScannerSession::Identify() {
  ScanRecord& r = *record_;
  if (!protocol_.ResetScanner() || !ReadIdentity()) {
    error_ = kErrNoReply;
    return false;
  }
  const proto::IdentityReply id = proto::IdentityReply::Decode(identity_);
  r.resolutionCount = 3;
  r.resolutionList[0] = 2 * (id.word8 & 0xFFFF);
  r.resolutionList[1] = id.baseResolution & 0xFFFF;
  r.resolutionList[2] = (id.word12 & 0xFFFF) / 2;
  r.commandLevelText[0] = id.level[0];
  r.commandLevelText[1] = id.level[1];
  r.commandLevelText[2] = 0;
  r.commandLevel = CommandLevelFromText(id.level[0], id.level[1]);
  if (r.commandLevel == 0) {
    error_ = kErrModelUnsupported;
    return false;
  }
  // Every size below is divided by the base resolution.
  if (id.baseResolution == 0) {
    error_ = kErrNoReply;
    return false;
  }
  std::memset(areaMax_, 0, sizeof areaMax_);
  areaMax_[0][0] = id.flatbedWidth;
  areaMax_[0][1] = id.flatbedHeight;
  r.optionUnit = 2;
  // At level 1 no status is read here and optionUnit stays 2, the value for no option. At higher
  // levels the feeder is tested first, so its sizes win if both options are reported.
  if (r.commandLevel > 1) {
    if (!protocol_.ReadStatus(status_)) {
      error_ = kErrNoReply;
      return false;
    }
    const proto::StatusReply st = proto::StatusReply::Decode(status_);
    if (st.FeederInstalled()) {
      r.optionUnit = 0;
      areaMax_[1][0] = areaMax_[2][0] = id.feederWidth;
      areaMax_[1][1] = areaMax_[2][1] = id.feederHeight;
      bool adf = id.feederFlags & 0x20;
      r.adfPresent = adf ? 1 : 0;
      // Duplex counts only together with flag 0x20: flags 0x30 set both fields to 1, while 0x10
      // alone sets both to 0.
      r.duplexPresent = adf && (id.feederFlags & 0x10) ? 1 : 0;
    } else if (st.FilmAdapterInstalled()) {
      r.optionUnit = 1;
      areaMax_[1][0] = areaMax_[2][0] = id.filmWidth;
      areaMax_[1][1] = areaMax_[2][1] = id.filmHeight;
    }
  }
  // A product that is not in the table leaves modelCodeName as it was.
  if (const char* code = ModelCodeNameFor(id.productName)) {
    std::memset(r.modelCodeName, 0, sizeof r.modelCodeName);
    std::memcpy(r.modelCodeName, code, std::strlen(code));
  }
  // While this is 0, GetPaperSize works from the flatbed's size.
  r.feederMode = 0;
  r.halftoneCount = HalftoneCountFor(id.level[1]);
  r.sourceCount = 1;
  r.flatbedMaxWidth = Hundredths(areaMax_[0][0], id.baseResolution);
  r.flatbedMaxHeight = Hundredths(areaMax_[0][1], id.baseResolution);
  if (r.optionUnit != 2) {
    r.sourceCount = 2;
    r.optionMaxWidth = Hundredths(areaMax_[1][0], id.baseResolution);
    r.optionMaxHeight = Hundredths(areaMax_[1][1], id.baseResolution);
  }
  r.builtInCalibrationCount = BuiltInCalibrationCount(r.commandLevel);
  return true;
}

int FsScannerSession::EnableOption(int on) {
  return protocol_.SendEscWithByte('e', on ? 1 : 0) ? 1 : 0;
}

// Returns the code of the first problem found, or 0 for none, so the order of the tests decides
// which one is reported when several bits are set. A feeder error with none of the three causes
// falls through to the not-ready test.
int FsScannerSession::StatusProblem(const uint8_t* bytes, bool feederBits) const {
  const proto::StatusReply st = proto::StatusReply::Decode(bytes);
  if (st.Copying()) return kErrCopying;
  if (st.MaintenanceCoverOpen()) return kErrMaintenanceCover;
  if (feederBits && st.FeederError()) {
    if (st.FeederCoverOpen()) return kErrOptionCover;
    if (st.PaperJam()) return kErrPaperJam;
    if (st.OutOfPaper()) return kErrFeederEmpty;
  }
  if (st.NotReady()) return kErrNotReady;
  return 0;
}

int FsScannerSession::GetOptionStatus(int optionUnit) {
  if (!protocol_.ReadStatus(status_)) return kErrNoReply;
  // Feeder faults count only when the caller asks about unit 0, the feeder.
  return StatusProblem(status_, optionUnit == 0);
}

// Returns true once the scanner is no longer warming up, and false with error_ set after a lost
// reply, a reported problem or the time limit. The first status read keeps the notice from
// appearing for a warm scanner; once it is shown, each way out has to hide it again.
bool FsScannerSession::WaitWarmUp() {
  if (!protocol_.ReadStatus(status_)) {
    error_ = kErrNoReply;
    return false;
  }
  if (int problem = StatusProblem(status_, true)) {
    error_ = problem;
    return false;
  }
  if (!proto::StatusReply::Decode(status_).WarmingUp()) return true;
  host_->ShowWarmUp(true);
  // Sixty polls with a one-second sleep after each make the limit about a minute. Problems are
  // checked on each poll, so a cover opened meanwhile ends the wait early.
  for (int poll = 0; poll < 60; ++poll) {
    if (!protocol_.ReadStatus(status_)) {
      error_ = kErrNoReply;
      host_->ShowWarmUp(false);
      return false;
    }
    if (int problem = StatusProblem(status_, true)) {
      error_ = problem;
      host_->ShowWarmUp(false);
      return false;
    }
    if (!proto::StatusReply::Decode(status_).WarmingUp()) {
      host_->ShowWarmUp(false);
      return true;
    }
    host_->Sleep(1000);
  }
  // Still warming after a minute: the scanner is not ready.
  error_ = kErrNotReady;
  host_->ShowWarmUp(false);
  return false;
}

// Keeps the low byte only: 300 becomes 44 and -1 becomes 255.
uint8_t FsScannerSession::SetFocus(int mode, int focus) { return static_cast<uint8_t>(focus & 0xFF); }

// Returns 0 on success, otherwise an error code. The record's sizes are cleared first, so a
// failure leaves zeros there, while the caller's width and height are not written.
int FsScannerSession::GetPaperSize(int flatbed, int* width, int* height) {
  ScanRecord& r = *record_;
  r.paperWidth = 0;
  r.paperHeight = 0;
  if (!ReadIdentity()) return kErrNoReply;
  const proto::IdentityReply id = proto::IdentityReply::Decode(identity_);
  if (id.baseResolution == 0) return kErrNoReply;
  // The products are taken in 64 bits (a 32-bit product overflows for real
  // sizes at high resolutions); the record's factors are kept to 16 bits so
  // that no product can wrap even in 64.
  uint64_t w, h;
  if (flatbed || r.feederMode == 0) {
    // With a maximum of 5100, resolution 300, scale 100 and base 600 this is 5100 * 300 * 100 /
    // 100 / 600 = 2550 pixels. Multiplying before dividing keeps the fractions until the end.
    w = uint64_t(areaMax_[0][0]) * Factor(r.xResolution) * Factor(r.xScale) / 100 / id.baseResolution;
    h = uint64_t(areaMax_[0][1]) * Factor(r.yResolution) * Factor(r.yScale) / 100 / id.baseResolution;
  } else {
    w = uint64_t(id.feederWidth) * id.word12 / 2 / id.baseResolution;
    h = uint64_t(id.word12) * id.feederHeight / 2 / id.baseResolution;
  }
  r.paperWidth = ClampToInt(w);
  r.paperHeight = ClampToInt(h);
  if (width) *width = r.paperWidth;
  if (height) *height = r.paperHeight;
  return 0;
}

// The caller's buffer needs kProductNameSize + 1 bytes. The name comes from the last identity
// reply, so nothing is sent to the scanner.
int FsScannerSession::GetName(char* name) {
  std::memcpy(name, identity_ + 46, proto::kProductNameSize);
  name[proto::kProductNameSize] = 0;
  return 1;
}

}  // namespace qv::dm
