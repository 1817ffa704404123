// Swaps the first and third byte of every three-byte pixel, turning
// blue-green-red rows into red-green-blue rows and back (around colour
// matching, and for the preview).
#pragma once

#include <cstdint>

namespace qv {

// In place: in each of `rows` rows, rowBytes apart, the first rowBytes / 3
// pixels; the bytes after the last whole pixel stay.
void SwapRedBlue(uint8_t* data, int32_t rowBytes, int32_t rows);

}  // namespace qv
