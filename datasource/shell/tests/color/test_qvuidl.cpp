// A stand-in user-interface library for the data source's whole-stack
// tests: ActivateDialog makes a hidden window and keeps the scan record, so
// that the test can write a request into it as the dialogs would and then
// call the source's UIFinalScan itself. Built as QVUIDLT.DLL; the tests
// install it as QVUIDL.DLL in the driver folder and remove it afterwards.
#include <windows.h>

#include "scan_record.h"

namespace {

HWND g_dialog = nullptr;
qv::ScanRecord* g_record = nullptr;

}  // namespace

extern "C" {

HWND WINAPI ActivateDialog(HWND parent, qv::ScanRecord* record, void* capabilities) {
  (void)parent;
  (void)capabilities;
  g_record = record;
  if (!g_dialog)
    g_dialog = CreateWindowExA(0, "STATIC", "test dialog", WS_POPUP, 0, 0, 10, 10, nullptr,
                               nullptr, nullptr, nullptr);
  return g_dialog;
}

BOOL WINAPI IsDialogMsg(MSG* msg) {
  (void)msg;
  return FALSE;
}

void WINAPI DeleteDialog() {
  if (g_dialog) DestroyWindow(g_dialog);
  g_dialog = nullptr;
  g_record = nullptr;
}

void WINAPI HideDialog() {}

void WINAPI PostProcess(DWORD, DWORD) {}

// The record of the last activation; null after DeleteDialog.
qv::ScanRecord* WINAPI TestScanRecord() { return g_record; }

}  // extern "C"
