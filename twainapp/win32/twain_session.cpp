/*
 * Talks to the TWAIN source manager and one data source through the single DSM_Entry function of
 * TWAIN_32.DLL. Start has to succeed before any other call that sends a message, because it fills
 * the pointer that ToManager and ToSource call through. The two differ in the destination: null
 * reaches the manager, source_ the open source. A nonzero source_.Id is the mark of an open
 * source; it decides whom Condition asks and whether the destructor still has a source to close.
 */
#include "twain_session.h"

#include <cstring>

namespace qvscan {

TwainSession::TwainSession() {
  app_.Version.MajorNum = 1;
  app_.Version.MinorNum = 0;
  app_.Version.Language = TWLG_USA;
  app_.Version.Country = TWCY_USA;
  std::strcpy(app_.Version.Info, "1.0");
  app_.ProtocolMajor = TWON_PROTOCOLMAJOR;
  app_.ProtocolMinor = TWON_PROTOCOLMINOR;
  app_.SupportedGroups = DG_CONTROL | DG_IMAGE;
  std::strcpy(app_.Manufacturer, "ORVEX");
  std::strcpy(app_.ProductFamily, "Tools");
  std::strcpy(app_.ProductName, "qvscan");
}

// Undoes the steps in reverse: source, manager, library. After a Start that failed part way only
// the library is freed, since managerOpen_ is still false.
TwainSession::~TwainSession() {
  if (sourceOpen()) CloseSource();
  if (managerOpen_) ToManager(DAT_PARENT, MSG_CLOSEDSM, &window_);
  if (module_) FreeLibrary(module_);
}

bool TwainSession::Start(std::string* error) {
  module_ = LoadLibraryA("TWAIN_32.DLL");
  if (!module_) {
    *error = "TWAIN_32.DLL could not be loaded";
    return false;
  }
  entry_ = reinterpret_cast<DSMENTRYPROC>(
      reinterpret_cast<void*>(GetProcAddress(module_, "DSM_Entry")));
  if (!entry_) {
    *error = "TWAIN_32.DLL has no DSM_Entry";
    return false;
  }
  if (ToManager(DAT_PARENT, MSG_OPENDSM, &window_) != TWRC_SUCCESS) {
    *error = "the source manager did not open";
    return false;
  }
  managerOpen_ = true;
  return true;
}

TW_UINT16 TwainSession::ToManager(TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  return entry_(&app_, nullptr, DG_CONTROL, dat, msg, data);
}

TW_UINT16 TwainSession::ToSource(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  return entry_(&app_, &source_, dg, dat, msg, data);
}

std::vector<TW_IDENTITY> TwainSession::ListSources() {
  std::vector<TW_IDENTITY> list;
  TW_IDENTITY id{};
  for (TW_UINT16 rc = ToManager(DAT_IDENTITY, MSG_GETFIRST, &id); rc == TWRC_SUCCESS;
       rc = ToManager(DAT_IDENTITY, MSG_GETNEXT, &id)) {
    list.push_back(id);
  }
  return list;
}

TW_UINT16 TwainSession::OpenSource(const std::string& name) {
  // Clearing the whole identity first also supplies the terminating zero, as strncpy writes at
  // most one byte less than the field holds.
  source_ = TW_IDENTITY{};
  std::strncpy(source_.ProductName, name.c_str(), sizeof source_.ProductName - 1);
  TW_UINT16 rc = ToManager(DAT_IDENTITY, MSG_OPENDS, &source_);
  // A failed open must not leave an Id behind, or sourceOpen would report a source.
  if (rc != TWRC_SUCCESS) source_.Id = 0;
  return rc;
}

TW_UINT16 TwainSession::CloseSource() {
  TW_UINT16 rc = ToManager(DAT_IDENTITY, MSG_CLOSEDS, &source_);
  // When the close is refused the Id stays, so the source still counts as open.
  if (rc == TWRC_SUCCESS) source_.Id = 0;
  return rc;
}

TW_UINT16 TwainSession::Condition() {
  TW_STATUS status{0, 0};
  if (sourceOpen()) {
    ToSource(DG_CONTROL, DAT_STATUS, MSG_GET, &status);
  } else {
    ToManager(DAT_STATUS, MSG_GET, &status);
  }
  return status.ConditionCode;
}

TW_UINT16 TwainSession::WaitForSourceMessage(DWORD waitMs) {
  for (;;) {
    MSG msg;
    // The queue is emptied before each wait, because MsgWaitForMultipleObjects does not wake for
    // messages that an earlier peek already saw.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TW_EVENT event{&msg, MSG_NULL};
      if (ToSource(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event) == TWRC_DSEVENT) {
        if (event.TWMessage == MSG_XFERREADY || event.TWMessage == MSG_CLOSEDSREQ) {
          return event.TWMessage;
        }
        continue;  // the source's own message
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    // The time-out starts anew after each wake-up, so waitMs limits a quiet stretch and not the
    // whole call.
    if (MsgWaitForMultipleObjects(0, nullptr, FALSE, waitMs, QS_ALLINPUT) != WAIT_OBJECT_0) {
      return MSG_NULL;
    }
  }
}

}  // namespace qvscan
