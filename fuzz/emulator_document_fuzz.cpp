// The emulated scanner's document file (binary PGM or PPM) of any bytes,
// scanned over a small area partly off the document's edge. Promised: a
// file it cannot take leaves the test pattern, one it takes is scanned; in
// both cases the whole area arrives, inside the buffers it was asked for.
#include "emulator_scan.h"
#include "fuzz_input.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv;
  emu::EmulatorConfig config = emu::DefaultEmulatorConfig();
  config.flatbedMaxWidth = 400;
  config.flatbedMaxHeight = 400;
  config.imageFile = fuzz::ScratchFile(data, size);
  emu::Emulator scanner(config);
  QV_FUZZ_CHECK(fuzz::ScanSmallArea(scanner, 12, 6, 2, 1) == fuzz::SmallScan::kWhole);
  return 0;
}
