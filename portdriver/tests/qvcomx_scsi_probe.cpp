// A second process for the SCSI Wine tests, started with the system version
// that the test chose for it (Wine's per-program version setting), so that
// QVCOMX sees Windows 95 or 98. It loads QVCOMX, initialises it from a
// registry key of the current user and answers through its exit code:
//   qvcomx_scsi_probe single KEY   DDInit, DDOpen, ESC @ and its ACK
//   qvcomx_scsi_probe multi KEY    DDMultiInit with KEY, DDMultiOpen (0),
//                                  ESC @ and its ACK, DDMultiClose
// 0 = every step as expected; otherwise ten times the number of the failed
// step plus what that step answered (9 for anything else than 0..8).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "dd_interface.h"
#include "multi_device.h"

namespace {

template <typename F>
F Bind(HMODULE dll, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

HMODULE g_dll;

int Fail(int step, int value) {
  std::printf("step %d answered %d\n", step, value);
  return step * 10 + (value >= 0 && value < 9 ? value : 9);
}

// ESC @ and the scanner's ACK, with nothing more pending.
int ResetExchange(int firstStep) {
  auto write = Bind<qv::DDWriteProc>(g_dll, "DDWrite");
  auto read = Bind<qv::DDReadProc>(g_dll, "DDRead");
  const uint8_t reset[] = {0x1B, 0x40};
  int r = write(reset, 2);
  if (r != 0) return Fail(firstStep, r);
  uint8_t ack = 0;
  r = read(&ack, 1);
  if (r != 0) return Fail(firstStep + 1, r);
  if (ack != 0x06) return Fail(firstStep + 2, ack);
  r = read(&ack, 1);
  if (r == 0) return Fail(firstStep + 3, r);  // a short read is no reply
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 250;
  g_dll = LoadLibraryA("QVCOMX.DLL");
  if (!g_dll) return 251;
  auto opsys = Bind<qv::DDGetOpsysProc>(g_dll, "DDGetOpsys");
  int os = opsys();
  std::printf("OsType %d\n", os);
  int result = 252;
  if (std::strcmp(argv[1], "single") == 0) {
    auto init = Bind<qv::DDInitProc>(g_dll, "DDInit");
    auto open = Bind<qv::DDOpenProc>(g_dll, "DDOpen");
    auto close = Bind<qv::DDCloseProc>(g_dll, "DDClose");
    auto ready = Bind<qv::DDIsReadyProc>(g_dll, "DDIsReady");
    auto descrip = Bind<qv::DDGetPortDescripProc>(g_dll, "DDGetPortDescrip");
    init(HKEY_CURRENT_USER, argv[2], "", 1, "QVPDTEST", 0);
    char d[qv::kPortDescriptionSize] = {};
    int listed = descrip(0, d);
    std::printf("port 0: %d %s\n", listed, d);
    int r = open(0);
    if (r != 0) {
      result = Fail(1, r);
    } else if ((r = ready()) != 0) {
      result = Fail(2, r);
    } else {
      result = ResetExchange(3);
    }
    close(0);
    if (result == 0 && os == qv::kOsWin95 && std::strcmp(d, "ID 2 - ORVEX   Quiral Scan 4100"))
      result = Fail(8, listed);
  } else if (std::strcmp(argv[1], "multi") == 0) {
    auto init = Bind<qv::DDMultiInitProc>(g_dll, "DDMultiInit");
    auto open = Bind<qv::DDMultiOpenProc>(g_dll, "DDMultiOpen");
    auto close = Bind<qv::DDMultiCloseProc>(g_dll, "DDMultiClose");
    auto exitMulti = Bind<qv::DDMultiExitProc>(g_dll, "DDMultiExit");
    qv::DDMultiDeviceRecord records[2] = {{HKEY_CURRENT_USER, argv[2], ""},
                                          {nullptr, "qv_no_such.ini", "Port"}};
    init(2, records, 1);
    int r = open(1);
    if (r != 31) {
      result = Fail(1, r);  // the second device has no stored description
    } else if ((r = open(0)) != 0) {
      result = Fail(2, r);
    } else {
      result = ResetExchange(3);
      close(0, 0);
    }
    exitMulti();
  }
  FreeLibrary(g_dll);
  return result;
}
