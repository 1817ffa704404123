// The three automatic tone tables built from an exposure analysis.
#pragma once

#include <cstdint>

#include "ini_store.h"

namespace qv {

// Fills tables[c][0..255] (c: 0 red, 1 green, 2 blue) from the analysis's
// per-channel slopeInv, offset and balance, the gamma g, the highlight h and
// shadow s (clamped by the caller to 61 .. 490 and 0 .. 60, g to 0.5 .. 5.0)
// and the balance strength in percent. In the negative mode (0) the tables
// then pass through the post-fit curve of QVSRCE.INI.
void BuildToneCurves(const float slopeInv[3], const float offset[3], float g,
                     const float balance[3], int h, int s, int strength, int mode,
                     IniStore& ini, uint8_t tables[3][256]);

}  // namespace qv
