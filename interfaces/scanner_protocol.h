// The scanner's byte protocol: control bytes, command letters and the reply
// and parameter records, each with its fixed wire size. Records are decoded
// from and encoded to bytes field by field, little-endian; nothing here
// depends on the host's structure layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qv::proto {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kFs = 0x1C;
constexpr uint8_t kAck = 0x06;
constexpr uint8_t kCan = 0x18;
constexpr uint8_t kStx = 0x02;
constexpr uint8_t kFf = 0x0C;  // eject the sheet
constexpr uint8_t kEm = 0x19;  // feed a sheet

constexpr size_t kIdentitySize = 80;
constexpr size_t kStatusSize = 16;
constexpr size_t kParametersSize = 64;
constexpr size_t kStartReplySize = 14;
constexpr size_t kReplyHeaderSize = 4;  // ESC f and ESC ! replies
constexpr size_t kToneTableSize = 256;
constexpr size_t kCoefficientsSize = 9;
constexpr size_t kProductNameSize = 16;

// Largest data block a scanner sends (its data, without the error byte), and
// the most lines one block holds.
constexpr uint32_t kMaxBlockBytes = 65280;
constexpr uint32_t kMaxLinesPerBlock = 255;

inline uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Reply to FS I. Every maximum is in pixels at the base resolution.
struct IdentityReply {
  char level[2];
  uint32_t baseResolution;   // offset 4
  uint32_t word8;            // offset 8: twice its low 16 bits are resolution 1
  uint32_t word12;           // offset 12: half its low 16 bits are resolution 3
  uint32_t flatbedWidth;     // 20
  uint32_t flatbedHeight;    // 24
  uint32_t feederWidth;      // 28
  uint32_t feederHeight;     // 32
  uint32_t filmWidth;        // 36
  uint32_t filmHeight;       // 40
  uint8_t feederFlags;       // 44: 0x20 feeder, 0x10 duplex
  char productName[kProductNameSize];  // 46, blank-padded, no zero

  static IdentityReply Decode(const uint8_t* b) {
    IdentityReply r;
    r.level[0] = static_cast<char>(b[0]);
    r.level[1] = static_cast<char>(b[1]);
    r.baseResolution = Get32(b + 4);
    r.word8 = Get32(b + 8);
    r.word12 = Get32(b + 12);
    r.flatbedWidth = Get32(b + 20);
    r.flatbedHeight = Get32(b + 24);
    r.feederWidth = Get32(b + 28);
    r.feederHeight = Get32(b + 32);
    r.filmWidth = Get32(b + 36);
    r.filmHeight = Get32(b + 40);
    r.feederFlags = b[44];
    std::memcpy(r.productName, b + 46, kProductNameSize);
    return r;
  }
};

// Reply to FS F: the first four bytes carry the flags.
struct StatusReply {
  uint8_t b[4];

  static StatusReply Decode(const uint8_t* bytes) {
    StatusReply r;
    std::memcpy(r.b, bytes, 4);
    return r;
  }
  bool NotReady() const { return b[0] & 0x80; }
  bool Copying() const { return b[0] & 0x40; }
  bool WarmingUp() const { return b[0] & 0x02; }
  bool FeederInstalled() const { return b[1] & 0x80; }
  bool FeederError() const { return b[1] & 0x40; }
  bool FeederCoverOpen() const { return b[1] & 0x02; }
  bool PaperJam() const { return b[1] & 0x04; }
  bool OutOfPaper() const { return b[1] & 0x08; }
  bool FilmAdapterInstalled() const { return b[2] & 0x80; }
  bool MaintenanceCoverOpen() const { return b[3] & 0x02; }
};

// The parameter block sent after FS W. Bytes 38 to 63 are zero.
struct ScanParameters {
  uint32_t xResolution = 0, yResolution = 0;
  uint32_t xOffset = 0, yOffset = 0;
  uint32_t width = 0, height = 0;
  uint8_t colourMode = 0;      // 24
  uint8_t bitsPerSample = 0;   // 25
  uint8_t optionUnit = 0;      // 26
  uint8_t draft = 0;           // 27
  uint8_t linesPerBlock = 0;   // 28
  uint8_t gamma = 0;           // 29
  uint8_t brightness = 0;      // 30
  uint8_t coefficients = 0;    // 31
  uint8_t halftone = 0;        // 32
  uint8_t threshold = 0;       // 33
  uint8_t areaSegmentation = 0;  // 34
  uint8_t sharpness = 0;       // 35
  uint8_t mirror = 0;          // 36
  uint8_t negative = 0;        // 37

  void Encode(uint8_t* b) const {
    std::memset(b, 0, kParametersSize);
    Put32(b + 0, xResolution);
    Put32(b + 4, yResolution);
    Put32(b + 8, xOffset);
    Put32(b + 12, yOffset);
    Put32(b + 16, width);
    Put32(b + 20, height);
    const uint8_t tail[14] = {colourMode, bitsPerSample, optionUnit, draft, linesPerBlock,
                              gamma,      brightness,    coefficients, halftone, threshold,
                              areaSegmentation, sharpness, mirror, negative};
    std::memcpy(b + 24, tail, sizeof tail);
  }
};

// Colour modes of ScanParameters::colourMode.
constexpr uint8_t kModeOneChannel = 0x00;
constexpr uint8_t kModeColourRgb = 0x13;
constexpr uint8_t kModeColourBgr = 0x23;

// Reply to FS G.
struct StartScanReply {
  uint8_t stx;
  uint8_t status;        // 0x80: not ready
  uint32_t blockBytes;   // bytes of each full block
  uint32_t fullBlocks;
  uint32_t lastBlockBytes;

  static StartScanReply Decode(const uint8_t* b) {
    StartScanReply r;
    r.stx = b[0];
    r.status = b[1];
    r.blockBytes = Get32(b + 2);
    r.fullBlocks = Get32(b + 6);
    r.lastBlockBytes = Get32(b + 10);
    return r;
  }
  bool NotReady() const { return status & 0x80; }
};

// The four-byte header of the ESC f and ESC ! replies.
struct ReplyHeader {
  uint8_t stx;
  uint8_t status;
  uint16_t length;

  static ReplyHeader Decode(const uint8_t* b) { return {b[0], b[1], Get16(b + 2)}; }
};

// Data bytes of the ESC f reply that readers use.
constexpr size_t kExtPushButtonByte = 0;      // bit 0x01
constexpr size_t kExtFeederByte = 1;          // bit 0x80
constexpr size_t kExtFilmByte = 6;            // bit 0x80
constexpr size_t kExtProductNameOffset = 26;  // 16 characters

}  // namespace qv::proto
