// QVSRCE.DS: the library entry, DS_Entry and the exports the user interface
// calls. The source's objects are created at the first call into the
// library rather than in DllMain, which loads no library and shows nothing:
// the check for the device module and its message come with that first call.
#include <windows.h>

#include "color_setup.h"
#include "data_source.h"
#include "driver_folder.h"
#include "global_memory.h"
#include "ini_store.h"
#include "paper_resolution_device.h"
#include "source_scanning.h"
#include "transfer_hook.h"
#include "transfer_seams.h"
#include "win32_adapters.h"
#include "win32_color_match.h"
#include "win32_meter_window.h"
#include "win32_pm_device.h"
#include "win32_session_adapters.h"
#include "win32_ui_library_binding.h"
#include "win32_warm_up_notice.h"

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

// The transfers' colour matching with the open session's record: the
// binding made once per process, the profile as the record names it when
// each band is matched. Without a record nothing is matched.
class SessionColorMatcher : public ColorMatcher {
 public:
  SessionColorMatcher(DataSource& source, const ColorMatchBinding& binding,
                      std::string profileFolder)
      : source_(source), binding_(binding), profileFolder_(std::move(profileFolder)) {}
  bool Match(uint8_t* rows, uint32_t rowBytes, uint32_t count) override {
    const ScanRecord* record = source_.context().scanRecord();
    if (!record) return false;
    Win32ColorMatcher matcher(binding_.osType(), binding_.entry(), *record, profileFolder_);
    return matcher.Match(rows, rowBytes, count);
  }

 private:
  DataSource& source_;
  const ColorMatchBinding& binding_;
  std::string profileFolder_;
};

// Members are built in this order and torn down in reverse: the scanning
// half detaches itself from the source before the source goes.
struct SourceObjects {
  Win32PmDevice device{DriverFile("QVDEVM.DLL")};
  // The whole source reaches the device module through this wrapper, so
  // that an open keeps the resolution at which the device reports a fed
  // sheet's size before the source replaces the resolution list.
  SessionState session;
  PaperResolutionDevice sessionDevice{device, session};
  Win32StringTable strings{g_module};
  Win32MessageBoxes boxes{strings};
  Win32IniStore ini{DriverFile("QVSRCE.INI")};
  Win32UiLibraryBinding ui{ini, boxes};
  Win32SourceManagerLink sourceManager;
  Win32MessageSink messages{g_module};
  Win32GlobalMemory memory;
  StdioFileSystem files;
  DataSource source{{sessionDevice, ui, sourceManager, messages, ini, memory}, LoadSourceStrings()};
  Win32MainDialog mainDialog{[this] { return source.uiDialog(); }, strings.Text(kStrCaption)};
  Win32DialogNotifier dialog{mainDialog};
  Win32MeterWindow meterWindow{g_module, mainDialog};
  // Colour: the profile folder under the Windows folder, the check's
  // message box with no owner when the source checks for itself, and on
  // Windows 98 the outside matching library.
  std::string profileFolder{ProfileFolder(WindowsFolder())};
  Win32ProfileCheckHost profileHost{nullptr};
  ModelColorSetup color{ini, profileHost, profileFolder};
  ColorMatchBinding colorBinding;
  SessionColorMatcher colorMatcher{source, colorBinding, profileFolder};
  SleepWaiter waiter;
  // De-screening and the unsharp mask of final scans, with their settings
  // from QVSRCE.INI; each scan hands it the record the device scans with.
  TransferPostProcessor postProcessing{ini};
  SourceScanning scanning{source, {sessionDevice, memory, files, meterWindow, strings, dialog,
                                   boxes, color, waiter, session}};
  Win32WarmUpNotice warmUp{g_module, strings};

  SourceObjects() {
    meterWindow.SetMeter(&scanning.meter());
    scanning.transfer().SetPostProcessor(&postProcessing);
    scanning.transfer().SetColorMatcher(&colorMatcher);
    source.SetCalibrationFiles(nullptr, WindowsFolder());
  }
};

SourceObjects* g_objects = nullptr;

SourceObjects& Objects() {
  if (!g_objects) g_objects = new SourceObjects;
  return *g_objects;
}

DataSource& Source() { return Objects().source; }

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

// The user asked for the final scan: prepare it and announce the transfer.
int WINAPI UIFinalScan() {
  Objects().scanning.FinalScan();
  return 1;
}

// The user asked for a preview: the preview image, or null.
HGLOBAL WINAPI UIPreviewScan() {
  return reinterpret_cast<HGLOBAL>(Objects().scanning.PreviewScan());
}

// The profile of the model (and light path) goes into the record's
// iccProfileName; the answer is that field, or null while no device is open.
LPSTR WINAPI UIGetIcmProfileName(LPCSTR modelCodeName) {
  ScanRecord* record = Source().context().scanRecord();
  return record ? ChooseProfile(*record, modelCodeName) : nullptr;
}

// 1 when the record's profile is in the profile folder; otherwise the
// message box owned by the user interface's window, and 0.
int WINAPI UICheckICMProfile(HWND owner) {
  ScanRecord* record = Source().context().scanRecord();
  if (!record) return 0;
  Win32ProfileCheckHost host(owner);
  return CheckProfile(*record, Objects().profileFolder, host);
}

// The device module's lamp warm-up notice.
int WINAPI DSShowWarmUp(BOOL show) {
  Objects().warmUp.Show(show != FALSE);
  return 1;
}

}  // extern "C"
