// A second process for the port driver's Windows tests. It loads QVCOMX,
// initialises it from a registry key of the current user and answers
// through its exit code:
//   qvcomx_probe settings KEY FOLDER  -> DDGetDriver() * 10 + DDGetPort()
//   qvcomx_probe open KEY FOLDER      -> the result of DDOpen (then DDClose)
// Anything unexpected exits with 99 or more.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "dd_interface.h"

namespace {

template <typename F>
F Bind(HMODULE dll, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 99;
  HMODULE dll = LoadLibraryA("QVCOMX.DLL");
  if (!dll) return 100;
  auto init = Bind<qv::DDInitProc>(dll, "DDInit");
  auto open = Bind<qv::DDOpenProc>(dll, "DDOpen");
  auto close = Bind<qv::DDCloseProc>(dll, "DDClose");
  auto driver = Bind<qv::DDGetDriverProc>(dll, "DDGetDriver");
  auto port = Bind<qv::DDGetPortProc>(dll, "DDGetPort");
  if (!init || !open || !close || !driver || !port) return 101;
  init(HKEY_CURRENT_USER, argv[2], "", 1, argv[3], 0);
  int result = 102;
  if (std::strcmp(argv[1], "settings") == 0) {
    result = driver() * 10 + port();
  } else if (std::strcmp(argv[1], "open") == 0) {
    result = open(0);
    close(0);
  }
  FreeLibrary(dll);
  return result;
}
