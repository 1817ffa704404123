// Win32 bindings of the data source's small seams: the message box, the
// notifications through TWAIN_32.DLL, and the user interface while the
// QVUIDL binding is not part of this library.
#pragma once

#include <windows.h>

#include <string>

#include "message_sink.h"
#include "source_manager_link.h"
#include "ui_library.h"

namespace qv {

// A string of the module's string table, or "" when it has none.
std::string LoadModuleString(HMODULE module, int id);

// An error box without owner, captioned with string 5.
class Win32MessageSink : public MessageSink {
 public:
  explicit Win32MessageSink(HMODULE module) : module_(module) {}
  void Show(int stringId) override;

 private:
  HMODULE module_;
};

// Loads TWAIN_32.DLL by name for each notification, as the source manager
// expects of a source, and frees it again.
class Win32SourceManagerLink : public SourceManagerLink {
 public:
  void Notify(TW_IDENTITY* source, TW_IDENTITY* application, TW_UINT16 msg) override;
};

// No user-interface library bound: activation fails and no message is the
// dialog's.
class AbsentUiLibrary : public UiLibrary {
 public:
  uintptr_t Activate(void*, ScanRecord*, CapabilitySet*) override { return 0; }
  bool IsDialogMessage(void*) override { return false; }
  void Hide() override {}
  void Unload() override {}
};

}  // namespace qv
