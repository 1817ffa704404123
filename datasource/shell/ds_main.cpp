// QVSRCE.DS: the library entry, DS_Entry and the exports the user interface
// calls. The source's objects are created at the first call into the
// library rather than in DllMain, which loads no library and shows nothing:
// the check for the device module and its message come with that first call.
#include <windows.h>

#include "data_source.h"
#include "driver_folder.h"
#include "global_memory.h"
#include "ini_store.h"
#include "win32_adapters.h"
#include "win32_pm_device.h"

namespace {

using namespace qv;

HMODULE g_module = nullptr;

SourceStrings LoadSourceStrings() {
  SourceStrings s;
  s.manufacturer = LoadModuleString(g_module, 1);
  s.productFamily = LoadModuleString(g_module, 2);
  s.productName = LoadModuleString(g_module, 3);
  s.versionInfo = LoadModuleString(g_module, 4);
  s.caption = LoadModuleString(g_module, 5);
  return s;
}

struct SourceObjects {
  Win32PmDevice device{DriverFile("QVDEVM.DLL")};
  AbsentUiLibrary ui;
  Win32SourceManagerLink sourceManager;
  Win32MessageSink messages{g_module};
  Win32IniStore ini{DriverFile("QVSRCE.INI")};
  Win32GlobalMemory memory;
  DataSource source{{device, ui, sourceManager, messages, ini, memory}, LoadSourceStrings()};
};

SourceObjects* g_objects = nullptr;

DataSource& Source() {
  if (!g_objects) g_objects = new SourceObjects;
  return g_objects->source;
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      if (!instance) return FALSE;
      g_module = instance;
      DisableThreadLibraryCalls(instance);
      return TRUE;
    case DLL_PROCESS_DETACH:
      // At process exit the system reclaims everything; on FreeLibrary the
      // objects go, and with them a device the application left open.
      if (!reserved) {
        delete g_objects;
        g_objects = nullptr;
      }
      return TRUE;
    default:
      return TRUE;
  }
}

TW_UINT16 TW_CALLINGSTYLE DS_Entry(TW_IDENTITY* origin, TW_UINT32 dg, TW_UINT16 dat,
                                   TW_UINT16 msg, TW_MEMREF data) {
  return Source().Entry(origin, dg, dat, msg, data);
}

// The user closed the main dialog.
int WINAPI UICloseScan() {
  Source().RequestClose();
  return 1;
}

}  // extern "C"
