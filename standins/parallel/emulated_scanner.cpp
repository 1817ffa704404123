#include "emulated_scanner.h"

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

namespace qv {

emu::Emulator* EmulatedScanner() {
  static std::unique_ptr<emu::Emulator> scanner;
  static bool tried = false;
  if (!tried) {
    tried = true;
    emu::EmulatorConfig config = emu::DefaultEmulatorConfig();
    // The process environment as it is now, not the C runtime's copy from
    // start-up: a test may name the file after the program started.
    char path[MAX_PATH] = {};
    DWORD n = GetEnvironmentVariableA(kEmulatorConfigVariable, path, sizeof path);
    std::string error;
    if (n >= sizeof path) {
      std::fprintf(stderr, "emulated scanner: %s is too long\n", kEmulatorConfigVariable);
      return nullptr;
    }
    if (n > 0 && !emu::LoadEmulatorConfig(path, &config, &error)) {
      std::fprintf(stderr, "emulated scanner: %s: %s\n", path, error.c_str());
      return nullptr;
    }
    scanner.reset(new emu::Emulator(config));
  }
  return scanner.get();
}

size_t ReadFromScanner(emu::Emulator& scanner, void* out, size_t n) {
  // The reply may be collected in pieces; take what is pending up to n.
  uint8_t* p = static_cast<uint8_t*>(out);
  size_t got = 0;
  while (got < n) {
    size_t k = scanner.HostRead(p + got, n - got);
    if (k == 0) break;
    got += k;
  }
  return got;
}

}  // namespace qv
