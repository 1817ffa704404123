// The PM exports of QVDEVM.DLL: each forwards to the module state.
#include <windows.h>

#include "pm_interface.h"
#include "win32_shell.h"

namespace {

// Created on first use and never destroyed: releasing libraries from a
// static destructor would run inside the loader's detach.
qv::dm::PmModule& Module() {
  static qv::dm::PmModule* module = new qv::dm::PmModule();
  return *module;
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  return instance != nullptr;
}

void QV_STDCALL PMAbortScan() { Module().AbortScan(); }
void QV_STDCALL PMAcquireImage(uint8_t* buffer, uint32_t size, qv::AcquireResult* out) {
  Module().AcquireImage(buffer, size, out);
}
void QV_STDCALL PMCloseScanner() { Module().CloseScanner(); }
int QV_STDCALL PMEject(int) { return Module().Eject(); }
int QV_STDCALL PMEnableOption(int on) { return Module().EnableOption(on); }
int QV_STDCALL PMFeed(int) { return Module().Feed(); }
int QV_STDCALL PMGetOptionStatus(int optionUnit) { return Module().GetOptionStatus(optionUnit); }
int QV_STDCALL PMGetScanError() { return Module().GetScanError(); }
int QV_STDCALL PMGetScanPaperSize(int flatbed, int* width, int* height) {
  return Module().GetScanPaperSize(flatbed, width, height);
}
int QV_STDCALL PMGetScannerName(char* name) { return Module().GetScannerName(name); }
void QV_STDCALL PMInitAcquire(int mode, qv::AcquireProgressProc progress,
                              qv::InitAcquireResult* out) {
  Module().InitAcquire(mode, progress, out);
}
int QV_STDCALL PMOpenScanner(qv::ScanRecord* record) {
  qv::dm::Win32Factory factory;
  return Module().OpenScanner(record, &factory) ? TRUE : FALSE;
}
int QV_STDCALL PMReset() { return Module().Reset(); }
uint8_t QV_STDCALL PMSetFocus(int mode, int focus) { return Module().SetFocus(mode, focus); }

}  // extern "C"
