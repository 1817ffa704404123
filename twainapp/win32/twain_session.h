// qvscan's side of TWAIN: the source manager loaded by name, the
// application's identity, one open source, and the message loop that waits
// for what the source tells the application.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "twain_protocol.h"

namespace qvscan {

class TwainSession {
 public:
  TwainSession();
  ~TwainSession();

  // Loads TWAIN_32.DLL and opens the source manager.
  bool Start(std::string* error);
  std::vector<TW_IDENTITY> ListSources();
  // An empty name opens the first source.
  TW_UINT16 OpenSource(const std::string& name);
  TW_UINT16 CloseSource();
  bool sourceOpen() const { return source_.Id != 0; }
  const TW_IDENTITY& source() const { return source_; }

  TW_UINT16 ToSource(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
  // The condition code of the last failure: the source's while one is
  // open, else the source manager's.
  TW_UINT16 Condition();
  // Runs the message loop, passing every message to the source, until the
  // source sends MSG_XFERREADY or MSG_CLOSEDSREQ; MSG_NULL when nothing came
  // within the wait.
  TW_UINT16 WaitForSourceMessage(DWORD waitMs);

 private:
  TW_UINT16 ToManager(TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);

  HMODULE module_ = nullptr;
  DSMENTRYPROC entry_ = nullptr;
  bool managerOpen_ = false;
  HWND window_ = nullptr;
  TW_IDENTITY app_{};
  TW_IDENTITY source_{};
};

}  // namespace qvscan
