// The emulated scanner's configuration file (QV_EMULATOR_CONFIG under Wine)
// of any text. Promised: a refused file says why; a taken one gives a
// scanner that the device module can open and scan a small area from,
// faults and all, without the emulator reading or writing out of bounds.
// (Its document file is another target: a path from the input would read
// whatever file it names.)
#include <string>

#include "emulator_scan.h"
#include "fuzz_input.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv;
  emu::EmulatorConfig config;
  std::string error;
  if (!emu::LoadEmulatorConfig(fuzz::ScratchFile(data, size), &config, &error)) {
    QV_FUZZ_CHECK(!error.empty());
    return 0;
  }
  config.imageFile.clear();
  // Sizes beyond any scanner would only make the run slow.
  if (config.flatbedMaxWidth > 20000 || config.flatbedMaxHeight > 20000) return 0;
  emu::Emulator scanner(config);
  fuzz::ScanSmallArea(scanner, 16, 8, 0, 0);
  return 0;
}
