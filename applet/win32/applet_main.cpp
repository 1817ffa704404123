// QVPANL.CPL's entry points: the module entry, the Control Panel protocol
// and the rundll32-form and direct entries of the two dialogs.
#include <windows.h>
#include <cpl.h>

#include <cstring>

#include "applet_shell.h"
#include "resource.h"

namespace qv::cpl {
namespace {

// Null until DllMain stores the handle at process attach. Strings, icon and dialog templates are
// loaded through it, since a null handle would make Windows search the host program's own
// resources.
HINSTANCE g_module = nullptr;

#if !defined(_WIN64)
// Five 4-byte fields and texts of 32, 64 and 128 bytes make 244. The check is limited to 32-bit
// builds because the handle and lData are wider on 64-bit ones.
static_assert(sizeof(NEWCPLINFOA) == 244, "NEWCPLINFO as the Control Panel reads it");
#endif

// Cuts the text to size - 1 bytes so that the field stays zero-terminated: a 40-character name
// keeps 31 characters in a 32-byte field. The size must be at least 1.
void CopyText(char* field, size_t size, const std::string& text) {
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), text.size() < size ? text.size() : size - 1);
}

}  // namespace

HINSTANCE Module() { return g_module; }
void SetModule(HINSTANCE module) { g_module = module; }

std::string LoadText(int id) {
  char text[256];
  // A missing string yields an empty result, not an error; longer ones are cut to 255 characters.
  int n = LoadStringA(g_module, UINT(id), text, sizeof text);
  return n > 0 ? std::string(text, size_t(n)) : std::string();
}

}  // namespace qv::cpl

extern "C" {

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (module == nullptr) return FALSE;
  if (reason == DLL_PROCESS_ATTACH) qv::cpl::SetModule(module);
  return TRUE;
}

__declspec(dllexport) int WINAPI Setup(HWND parent) { return qv::cpl::RunSetupDialog(parent); }

__declspec(dllexport) int WINAPI ScreenCalibration(HWND parent) {
  return qv::cpl::RunScreenCalibration(parent);
}

__declspec(dllexport) int WINAPI SetupSupport(HWND window, HINSTANCE, LPSTR, int) {
  return ScreenCalibration(window);
}

// The Control Panel goes on after CPL_INIT only if the answer is nonzero, then asks for the item
// count, here one. CPL_INQUIRE answers with resource ids, CPL_NEWINQUIRE with the loaded icon and
// texts. CPL_DBLCLK returns only once the modal setup dialog has closed.
__declspec(dllexport) LONG WINAPI CPlApplet(HWND window, UINT message, LPARAM, LPARAM info) {
  switch (message) {
    case CPL_INIT: return 1;
    case CPL_GETCOUNT: return 1;
    case CPL_INQUIRE: {
      // The item's resources, so that a Control Panel that asks only this
      // finds them.
      if (CPLINFO* cpl = reinterpret_cast<CPLINFO*>(info)) {
        cpl->idIcon = IDI_APPLET;
        cpl->idName = qv::cpl::kStrItemName;
        cpl->idInfo = qv::cpl::kStrItemInfo;
        cpl->lData = 0;
      }
      return 0;
    }
    case CPL_SELECT: return 1;
    case CPL_DBLCLK:
      Setup(window);
      return 1;
    case CPL_STOP: return 0;
    case CPL_EXIT: return 0;
    case CPL_NEWINQUIRE: {
      NEWCPLINFOA* cpl = reinterpret_cast<NEWCPLINFOA*>(info);
      if (cpl == nullptr) return 1;
      std::memset(cpl, 0, sizeof *cpl);
      cpl->dwSize = sizeof *cpl;
      cpl->hIcon = LoadIconA(qv::cpl::Module(), MAKEINTRESOURCEA(IDI_APPLET));
      qv::cpl::CopyText(cpl->szName, sizeof cpl->szName, qv::cpl::LoadText(qv::cpl::kStrItemName));
      qv::cpl::CopyText(cpl->szInfo, sizeof cpl->szInfo, qv::cpl::LoadText(qv::cpl::kStrItemInfo));
      return 1;
    }
    default: return 1;
  }
}

}  // extern "C"
