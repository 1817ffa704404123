// Calibration files (*.cal, SCREEN.CAL among them) of any bytes. Promised:
// refused exactly when shorter than the format; the names end inside their
// fields; curves and matrix are the file's bytes, so that encoding gives the
// file back except for what follows a name's end.
#include <cstring>

#include "calibration_file.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv::cpl;
  CalibrationFile f;
  const bool ok = DecodeCalibration(data, size, &f);
  QV_FUZZ_CHECK(ok == (size >= kCalFileSize));
  if (!ok) return 0;
  QV_FUZZ_CHECK(std::memchr(f.baseName, 0, sizeof f.baseName) != nullptr);
  QV_FUZZ_CHECK(std::memchr(f.displayName, 0, sizeof f.displayName) != nullptr);
  const auto bytes = EncodeCalibration(f);
  QV_FUZZ_CHECK(std::memcmp(bytes.data() + kCalRedOffset, data + kCalRedOffset,
                            kCalFileSize - kCalRedOffset) == 0);
  QV_FUZZ_CHECK(std::strncmp(reinterpret_cast<const char*>(bytes.data()),
                             reinterpret_cast<const char*>(data), kCalBaseNameSize - 1) == 0);
  return 0;
}
