// The binding to the user-interface library QVUIDL: loaded by its full path
// from the driver folder when the source is first enabled with its user
// interface, its five entry points bound by name.
#pragma once

#include <windows.h>

#include <string>

#include "ini_store.h"
#include "session_ports.h"
#include "ui_library.h"

namespace qv {

class Win32UiLibraryBinding : public UiLibrary {
 public:
  // windowsFolder without a trailing backslash; empty: the system's.
  Win32UiLibraryBinding(IniStore& ini, MessageBoxes& boxes, std::string windowsFolder = "")
      : ini_(ini), boxes_(boxes), windowsFolder_(std::move(windowsFolder)) {}
  ~Win32UiLibraryBinding() override { Unload(); }

  uintptr_t Activate(void* parentWindow, ScanRecord* record, CapabilitySet* caps) override;
  bool IsDialogMessage(void* msg) override;
  void Hide() override;
  void Unload() override;
  bool loaded() const { return module_ != nullptr; }

 private:
  typedef BOOL(WINAPI* IsDialogMsgFn)(MSG*);
  typedef HWND(WINAPI* ActivateDialogFn)(HWND, ScanRecord*, CapabilitySet*);
  typedef void(WINAPI* VoidFn)();
  typedef void(WINAPI* PostProcessFn)(DWORD, DWORD);

  bool Load();

  IniStore& ini_;
  MessageBoxes& boxes_;
  std::string windowsFolder_;
  HMODULE module_ = nullptr;
  IsDialogMsgFn isDialogMsg_ = nullptr;
  ActivateDialogFn activateDialog_ = nullptr;
  VoidFn deleteDialog_ = nullptr;
  VoidFn hideDialog_ = nullptr;
  PostProcessFn postProcess_ = nullptr;
};

}  // namespace qv
