// Where the de-screening settings of a scan come from: the resolution the
// scanner scans at for a requested resolution, and the smoothing and
// sharpening parameters, from the built-in table or from the [MAXCNT] and
// [IDn] rows of QVSRCE.INI; and the unsharp-mask settings of [Other Settings].
#pragma once

#include <cstdint>

#include "filter_records.h"
#include "ini_store.h"

namespace qv {

struct DescreenRow {
  int32_t outResolution;  // covers every request up to this resolution
  int32_t inResolution;   // the scanner scans at this resolution
  int32_t smRadius;
  int32_t shStrength;
  int32_t shRadius;
  int32_t shClipping;
};

constexpr int kDescreenTableRows = 7;
extern const DescreenRow kDescreenTable[kDescreenTableRows];

// More INI rows than this are not looked at: the count comes from a file.
constexpr int kMaxIniDescreenRows = 256;

// The scan resolution for a requested resolution, or 0 when the table in use
// has no row for it (or its row would scan below the request).
int32_t DescreenInputResolution(IniStore& ini, int32_t requested);

struct DescreenParameters {
  int32_t maxOutputResolution = 0;
  FilterParams smoothing;   // radius only
  FilterParams sharpening;  // strength, radius, clipping
};

// The filter parameters of the row covering `requested`, and the highest
// output resolution of the table they come from.
DescreenParameters LookupDescreenParameters(IniStore& ini, int32_t requested);

// [Other Settings] "Radius", "Strength", "Clipping" of the unsharp mask.
FilterParams ReadUnsharpParameters(IniStore& ini);

}  // namespace qv
