/*
 * Turns an application's DIB into three tone curves: the block is locked and its header checked,
 * AnalyzeExposure measures the region, and BuildToneCurves works from the clamped results. The
 * pixels are read in place, so the lock lasts until the analysis returns. Curves are built in a
 * local array and copied out last, which keeps the caller's tables unchanged on every refusal.
 */
#include "auto_tone_tables.h"

#include <cstring>

#include "exposure_analysis.h"
#include "fix32.h"
#include "tone_curves.h"

namespace qv {
namespace {

const size_t kInfoHeaderBytes = 40;

// Assembles little-endian bytes, so p needs no alignment. Widening to unsigned first keeps the
// shift by 24 out of the sign bit.
int32_t ReadInt32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 |
                              static_cast<uint32_t>(p[3]) << 24);
}
uint16_t ReadUint16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

template <typename T>
T Clamp(T v, T lo, T hi) { return v < lo ? lo : v > hi ? hi : v; }

// The analysis mode of a request mode; -1 for none.
int AnalysisMode(int requestMode) {
  // Request and analysis numbers differ: 0 becomes 1, 1 becomes 0 and 2 stays 2, so a request mode
  // must not be passed on directly.
  switch (requestMode) {
    case 0: return kExposurePositiveFrom230;
    case 1: return kExposureNegative;
    case 2: return kExposurePositiveFrom255;
    default: return -1;
  }
}

}  // namespace

int AutoToneTables(const AutoToneRequest* request, const AutoToneSources& sources,
                   uint8_t toneTables[3][256]) {
  if (!request || !sources.memory || !sources.ini || !sources.files) return 0;
  const int mode = AnalysisMode(request->mode);
  if (mode < 0) return 0;
  const MemHandle handle = reinterpret_cast<MemHandle>(request->image);
  const uint8_t* dib = handle ? static_cast<const uint8_t*>(sources.memory->Lock(handle)) : nullptr;
  if (!dib) return 0;

  // The header, field by field; the image must fill no more than its block
  // and its sizes must fit the analysis's 16-bit fields.
  const size_t blockBytes = sources.memory->Size(handle);
  // Also keeps the unsigned subtraction of the header size below from wrapping.
  bool usable = blockBytes >= kInfoHeaderBytes;
  int32_t width = 0, height = 0, stride = 0;
  if (usable) {
    width = ReadInt32(dib + 4);
    height = ReadInt32(dib + 8);
    const uint16_t bitCount = ReadUint16(dib + 14);
    usable = bitCount == 24 && width > 0 && height > 0 && width <= INT16_MAX / 3 &&
             height <= INT16_MAX;
    // The row size only once the width is known to be small: an
    // application's width near the int limit would overflow it.
    if (usable) stride = (width * 3 + 3) / 4 * 4;
    // The width limit alone is not enough: 10922 pixels take 32766 bytes, which pad to 32768, one
    // past the 16-bit maximum.
    usable = usable && stride <= INT16_MAX &&
             static_cast<uint64_t>(stride) * height <= blockBytes - kInfoHeaderBytes;
  }
  if (!usable) {
    sources.memory->Unlock(handle);
    return 0;
  }

  const float displayBasis = request->displayBasis != 0 ? 1.8f : 1.0f;
  float screenGamma = Fix32ToFloat(request->screenGamma);
  if (screenGamma == 0.0f) screenGamma = ScreenGamma(*sources.files, sources.windowsFolder);

  ExposureRegion region;
  region.width = static_cast<int16_t>(width);
  region.rows = static_cast<int16_t>(height);
  region.stride = static_cast<int16_t>(stride);
  // The region goes in unclipped; the analysis limits it to the image, and one wholly outside
  // counts no pixels.
  region.left = request->left;
  region.top = request->top;
  region.right = request->right;
  region.bottom = request->bottom;
  region.pixels = dib + kInfoHeaderBytes;

  float slopeInv[3], offset[3], balance[3], gamma;
  int16_t highlight, shadow;
  AnalyzeExposure(slopeInv, offset, &highlight, &shadow, &gamma, balance, &region,
                  static_cast<int16_t>(mode), displayBasis, screenGamma);
  sources.memory->Unlock(handle);

  // These ranges keep the highlight above the shadow: an empty positive region yields 25 and 0,
  // which become 61 and 0.
  const int h = Clamp<int>(highlight, 61, 490);
  const int s = Clamp<int>(shadow, 0, 60);
  gamma = Clamp(gamma, 0.5f, 5.0f);
  // Clamp passes NaN through because both its comparisons are false; the negated test catches it.
  if (!(gamma >= 0.5f)) gamma = 0.5f;  // not a number
  const int strength = Clamp<int>(request->strength, 0, 100);

  uint8_t tables[3][256];
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i) tables[c][i] = static_cast<uint8_t>(i);
  // Takes the analysis mode, not the request's.
  BuildToneCurves(slopeInv, offset, gamma, balance, h, s, strength, mode, *sources.ini, tables);
  // The scan record keeps blue, green, red.
  std::memcpy(toneTables[0], tables[kBlue], 256);
  std::memcpy(toneTables[1], tables[kGreen], 256);
  std::memcpy(toneTables[2], tables[kRed], 256);
  return 1;
}

}  // namespace qv
