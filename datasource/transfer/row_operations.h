// Row operations of the transfers: turning a strip upside down, and the
// colour-matching pass over red-green-blue or blue-green-red rows.
#pragma once

#include <cstdint>

#include "filter_records.h"
#include "global_memory.h"
#include "swap_red_blue.h"
#include "transfer_seams.h"

namespace qv {

// Exchanges line i with line lines - 1 - i through a one-row work buffer
// taken from memory; 1, or 0 (rows unchanged) when the buffer cannot be had
// or the strip is unusable.
int FlipRows(GlobalMemory& memory, ImageStrip* strip);

// Colour-matches `rows` rows of rowBytes bytes in chunks of at most
// 2000000 bytes. Bitmap rows are blue-green-red and are swapped to
// red-green-blue around each chunk; memory strips are red-green-blue
// already. False when a chunk fails (its bytes are swapped back).
bool ColorMatchPass(ColorMatcher& matcher, uint8_t* data, uint32_t rowBytes, uint32_t rows,
                    bool bitmapOrder);

}  // namespace qv
