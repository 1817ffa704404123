/*
 * Builds the chain of binding, host and session on open, tears it down in reverse, and guards the
 * calls in between. OpenScanner must come first; without a session the other calls return a
 * fallback result or do nothing. Calls that need an open port go through OpenSession, while errors
 * come from the session once it exists and from error_ before that.
 */
#include "pm_module.h"

#include <new>

#include "scan_error.h"

namespace qv::dm {

int PmModule::OpenScanner(ScanRecord* record, PmFactory* factory) {
  // An earlier session is dropped first, even when the new open then fails.
  CloseScanner();
  error_ = 0;
  if (!record) return 0;
  binding_ = factory->CreateBinding();
  if (!binding_ || !binding_->Loaded()) {
    error_ = kErrPortLibrary;
    return 0;
  }
  if (!binding_->IsReady()) {
    error_ = kErrNotReady;
    return 0;
  }
  host_ = factory->CreateHost();
  session_.reset(host_ ? new (std::nothrow) FsScannerSession(binding_.get(), host_.get(), record)
                       : nullptr);
  if (!session_) {
    error_ = kErrNoMemory;
    return 0;
  }
  record_ = record;
  // If this fails the session is kept, so that GetScanError can still return its code.
  return session_->Open();
}

void PmModule::CloseScanner() {
  if (session_) {
    // The session closes its port through the binding, so both must go in this order.
    session_->Close();
    session_.reset();
  }
  host_.reset();
  binding_.reset();  // closes an open port, DDExit, unloads the port driver
  record_ = nullptr;
}

void PmModule::AbortScan() {
  if (session_) session_->Abort();
}

void PmModule::AcquireImage(uint8_t* buffer, uint32_t size, AcquireResult* out) {
  if (!out) return;
  if (!session_) {
    out->status = kAcquireError;
    return;
  }
  session_->AcquireImage(buffer, size, out);
}

// The calls that talk to the scanner need a session whose port is open; after
// a failed open they fail without touching the port.
FsScannerSession* PmModule::OpenSession() {
  return session_ && session_->IsOpen() ? session_.get() : nullptr;
}

int PmModule::Eject() { return OpenSession() && session_->EjectSheet() ? 1 : 0; }
int PmModule::EnableOption(int on) { return OpenSession() ? session_->EnableOption(on) : 0; }
int PmModule::Feed() { return OpenSession() && session_->FeedSheet() ? 1 : 0; }

int PmModule::GetOptionStatus(int optionUnit) {
  // The fallback is an error code because 0 would mean that the option has no problem.
  return OpenSession() ? session_->GetOptionStatus(optionUnit) : kErrNotReady;
}

int PmModule::GetScanError() const { return session_ ? session_->GetError() : error_; }

int PmModule::GetScanPaperSize(int flatbed, int* width, int* height) {
  return OpenSession() ? session_->GetPaperSize(flatbed, width, height) : kErrNoReply;
}

int PmModule::GetScannerName(char* name) {
  if (!name) return 0;
  if (!OpenSession()) {
    // The caller gets an empty string here, so the buffer can be read even after a failure.
    name[0] = 0;
    return 0;
  }
  return session_->GetName(name);
}

void PmModule::InitAcquire(int mode, AcquireProgressProc progress, InitAcquireResult* out) {
  if (!out) return;
  if (!session_) {
    out->status = kAcquireError;
    return;
  }
  session_->InitAcquire(mode, progress, out);
}

int PmModule::Reset() { return OpenSession() && session_->ResetScanner() ? 1 : 0; }

uint8_t PmModule::SetFocus(int mode, int focus) {
  return session_ ? session_->SetFocus(mode, focus) : static_cast<uint8_t>(focus & 0xFF);
}

}  // namespace qv::dm
