#include "emulated_scanner.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace qv {

emu::Emulator* EmulatedScanner() {
  static std::unique_ptr<emu::Emulator> scanner;
  static bool tried = false;
  if (!tried) {
    tried = true;
    emu::EmulatorConfig config = emu::DefaultEmulatorConfig();
    const char* path = std::getenv(kEmulatorConfigVariable);
    std::string error;
    if (path != nullptr && *path != 0 && !emu::LoadEmulatorConfig(path, &config, &error)) {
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
