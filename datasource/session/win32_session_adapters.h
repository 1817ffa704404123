// Win32 bindings of the scan session's seams: the source's string table,
// message boxes captioned with the product name, the user interface's main
// dialog and the wait between device calls.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "session_ports.h"

namespace qv {

class Win32StringTable : public StringTable {
 public:
  explicit Win32StringTable(HMODULE module) : module_(module) {}
  std::string Text(int id) override;

 private:
  HMODULE module_;
};

class Win32MessageBoxes : public MessageBoxes {
 public:
  explicit Win32MessageBoxes(StringTable& strings) : strings_(strings) {}
  void ShowError(int stringId) override;
  void ShowNotice(int stringId) override;
  bool AskRetry(int stringId) override;

 private:
  StringTable& strings_;
};

// The main dialog is the window ActivateDialog returned, or else the
// standard dialog window captioned with the product name.
class Win32MainDialog {
 public:
  Win32MainDialog(std::function<uintptr_t()> uiDialog, std::string caption)
      : uiDialog_(std::move(uiDialog)), caption_(std::move(caption)) {}
  HWND Find() const;

 private:
  std::function<uintptr_t()> uiDialog_;
  std::string caption_;
};

class Win32DialogNotifier : public DialogNotifier {
 public:
  explicit Win32DialogNotifier(const Win32MainDialog& main) : main_(main) {}
  bool Found() override { return main_.Find() != nullptr; }
  void ScanNotify(int wParam, int lParam) override;
  void BatchScanNext() override;

 private:
  const Win32MainDialog& main_;
};

class SleepWaiter : public Waiter {
 public:
  void WaitMs(int ms) override { Sleep(static_cast<DWORD>(ms)); }
};

}  // namespace qv
