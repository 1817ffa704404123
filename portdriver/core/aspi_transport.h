// A SCSI scanner on Windows 95 through the ASPI for Win32 manager: the
// maker's processor devices on every host adapter, reached with the SEND
// and RECEIVE commands.
#pragma once

#include <string>

#include "aspi.h"
#include "platform.h"
#include "port_transport.h"
#include "scsi_common.h"

namespace qv {

class AspiTransport : public PortTransport {
 public:
  static constexpr uint16_t kMaxFound = 7;
  static constexpr int kReadyTries = 6;
  static constexpr int kWriteAttempts = 11;
  static constexpr uint32_t kWriteRetryStepMs = 200;
  static constexpr uint32_t kInquiryPauseMs = 150;
  static constexpr uint8_t kInquiryLength = 32;

  // version: what the system reports; RECEIVE asks for at least 2 bytes on
  // NT-family systems and on 9x below version 4.
  AspiTransport(const std::string& driverId, const OsVersion& version, LibraryLoader& loader,
                CompletionEvents& events, Clock& clock);
  ~AspiTransport() override;
  AspiTransport(const AspiTransport&) = delete;
  AspiTransport& operator=(const AspiTransport&) = delete;

  int Open() override;
  int IsReady() override;
  void Close() override { open_ = false; }
  int Read(void* buffer, uint32_t length) override;
  int Write(const void* buffer, uint32_t length) override;
  int GetPortDescrip(uint16_t index, char* description) override;
  void SetPort(uint16_t index) override;
  uint16_t GetPort() override;
  const char* GetDriverId() override;

 private:
  // Sends the execute request and waits for it when it is pending; the
  // request's status says how it ended.
  void Execute();
  // One request to the current target; true when it completed with SS_COMP.
  bool Command(const uint8_t cdb[kCdb6Length], uint8_t flags, uint8_t* data, uint32_t length);
  void Rescan();

  LibraryLoader& loader_;
  CompletionEvents& events_;
  Clock& clock_;
  LibraryLoader::Handle library_ = 0;
  SendAspi32CommandProc send_;
  GetAspi32SupportInfoProc supportInfo_ = nullptr;
  bool readAtLeastTwo_ = false;
  bool open_ = false;
  ScsiFoundList found_{kMaxFound};
  uint16_t hostAdapters_ = 0;
  ScsiAddress current_;
  SrbExecScsiCmd exec_ = {};
  SrbGetDevType gdev_ = {};
  std::string driverId_;
};

}  // namespace qv
