// The scanner session behind the PM interface: one per open scanner. It
// fills the device fields of the caller's scan record, answers the status,
// option, paper-size, name and focus calls, and carries the acquisition.
#pragma once

#include <cstdint>
#include <memory>

#include "device_link.h"
#include "pm_interface.h"
#include "protocol.h"
#include "scan_record.h"
#include "scanner_protocol.h"

namespace qv::dm {

// The record's command level from the identity's two level characters;
// 0 for anything but "B3" to "B8" (levels 4 and 5 do not exist).
int CommandLevelFromText(char letter, char digit);
// The model code name for a 16-character product name, or nullptr.
const char* ModelCodeNameFor(const char* productName16);
int HalftoneCountFor(char digit);
int BuiltInCalibrationCount(int commandLevel);
// The halftone code sent for a halftone index; -1 outside 0..9.
int HalftoneCode(int index);
// The gamma code for the record's gamma (gamma x 100).
uint8_t GammaCodeFor(int gamma);

class ScannerSession {
 public:
  virtual int EnableOption(int on) = 0;
  virtual void Close() = 0;
  virtual int Open() = 0;
  virtual int GetError() = 0;
  virtual void Abort() = 0;
  virtual void InitAcquire(int mode, AcquireProgressProc progress, InitAcquireResult* out) = 0;
  virtual void AcquireImage(uint8_t* buffer, uint32_t size, AcquireResult* out) = 0;
  virtual int GetOptionStatus(int optionUnit) = 0;
  virtual uint8_t SetFocus(int mode, int focus) = 0;
  virtual int GetPaperSize(int flatbed, int* width, int* height) = 0;
  virtual int GetName(char* name) = 0;

 protected:
  // The owner deletes the concrete session, never through this class.
  ~ScannerSession() = default;
};

constexpr uint32_t kBlockBufferSize = 0xFF10;  // one data block and its error byte

class FsScannerSession final : public ScannerSession {
 public:
  FsScannerSession(DeviceLink* link, SessionHost* host, ScanRecord* record);
  ~FsScannerSession();
  FsScannerSession(const FsScannerSession&) = delete;
  FsScannerSession& operator=(const FsScannerSession&) = delete;

  int EnableOption(int on) override;
  void Close() override;
  int Open() override;
  int GetError() override { return error_; }
  void Abort() override;
  void InitAcquire(int mode, AcquireProgressProc progress, InitAcquireResult* out) override;
  void AcquireImage(uint8_t* buffer, uint32_t size, AcquireResult* out) override;
  int GetOptionStatus(int optionUnit) override;
  uint8_t SetFocus(int mode, int focus) override;
  int GetPaperSize(int flatbed, int* width, int* height) override;
  int GetName(char* name) override;

  bool ResetScanner() { return protocol_.ResetScanner(); }
  bool FeedSheet() { return protocol_.FeedSheet(); }
  bool EjectSheet() { return protocol_.EjectSheet(); }
  bool IsOpen() const { return open_; }
  // Waits up to a minute for the lamp; called before a scan starts.
  bool WaitWarmUp();

 private:
  bool Identify();
  bool ReadIdentity();
  // The ScanErrorCode that a status reply shows, 0 when it shows none.
  int StatusProblem(const uint8_t* status, bool feederBits) const;
  bool SendScanParameters();
  bool StartScan();
  bool ReadStartReply(int failureCode);
  void DrainRefusedStart();
  bool ReadLine();
  bool ReadBlock(uint32_t bytes);
  void BlockFailed();
  void ConvertLine(uint8_t* row);

  DeviceLink* link_;
  Protocol protocol_;
  SessionHost* host_;
  ScanRecord* record_;
  bool open_ = false;
  uint8_t identity_[proto::kIdentitySize] = {};
  uint8_t status_[proto::kStatusSize] = {};
  proto::ScanParameters parameters_;
  uint8_t startReplyBytes_[proto::kStartReplySize] = {};
  proto::StartScanReply startReply_ = {};
  std::unique_ptr<uint8_t[]> block_;
  uint32_t areaMax_[3][2] = {};
  int error_ = 0;

  // Acquisition state.
  int mode_ = 0;
  bool bitmapOrder_ = true;
  int pixelFormat_ = -1;  // 0, 2 or 5 after a successful InitAcquire
  uint8_t bitsPerSample_ = 0;
  uint8_t colourByte_ = 0;
  int pixelsPerUnit_ = 1;
  int bytesPerUnit_ = 1;
  uint32_t rowBytes_ = 0;
  uint32_t lineBytes_ = 0;
  uint32_t linesPerBlock_ = 0;
  uint32_t linesInBlock_ = 0;   // lines the block buffer holds now
  uint32_t linesDone_ = 0;
  uint32_t blocksReceived_ = 0;
  uint32_t pad_ = 0;
  uint32_t width_ = 0, lines_ = 0, x_ = 0, y_ = 0;
  const uint8_t* lineData_ = nullptr;
  AcquireProgressProc progress_ = nullptr;
  bool abort_ = false, endOfData_ = false, started_ = false;
  bool pastData_ = false;       // rows beyond the last line the scanner sent
};

}  // namespace qv::dm
