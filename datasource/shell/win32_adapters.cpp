/*
 * Looks up texts in a module's string table to show them as error boxes, and passes a source's
 * messages on to DSM_Entry of TWAIN_32.DLL.
 */
#include "win32_adapters.h"

#include <string>

namespace qv {

enum { kStringCaption = 5, kMessageChars = 200 };

std::string LoadModuleString(HMODULE module, int id) {
  char buf[256] = {};
  int n = LoadStringA(module, static_cast<UINT>(id), buf, sizeof buf);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

void Win32MessageSink::Show(int stringId) {
  // The zeroed buffer turns a missing string into an empty text; the box still appears.
  char text[kMessageChars] = {};
  LoadStringA(module_, static_cast<UINT>(stringId), text, kMessageChars);
  std::string caption = LoadModuleString(module_, kStringCaption);
  MessageBoxA(nullptr, text, caption.c_str(), MB_ICONERROR | MB_TASKMODAL | MB_TOPMOST);
}

void Win32SourceManagerLink::Notify(TW_IDENTITY* source, TW_IDENTITY* application,
                                    TW_UINT16 msg) {
  HMODULE dsm = LoadLibraryA("TWAIN_32.DLL");
  if (!dsm) return;
  DSMENTRYPROC entry =
      reinterpret_cast<DSMENTRYPROC>(reinterpret_cast<void*>(GetProcAddress(dsm, "DSM_Entry")));
  if (entry) entry(source, application, DG_CONTROL, DAT_NULL, msg, nullptr);
  // Balances the load above; a manager the application has already loaded stays in memory.
  FreeLibrary(dsm);
}

}  // namespace qv
