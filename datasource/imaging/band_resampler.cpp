#include "band_resampler.h"

#include <cstring>
#include <new>

#include "filter_memory.h"

namespace qv {
namespace {

int64_t OutputRowsAfter(int64_t inputLines, const ScalingDescriptor& g) {
  // Output rows whose source row lies within the first inputLines lines.
  return static_cast<int64_t>(g.outHeight - 1) * (inputLines - 1) / (g.inHeight - 1) + 1;
}

// Row pointers for kernel rows -2 .. bandRows + 1, one allocation per band.
const uint8_t** AllocRowTable(int32_t bandRows) {
  return static_cast<const uint8_t**>(
      AllocZeroed(sizeof(uint8_t*) * (static_cast<size_t>(bandRows) + 4)));
}

void CopyRows(const uint8_t* const* rowTable, int32_t first, int32_t count,
              uint8_t* out, int32_t outBytesPerLine, int32_t rowBytes) {
  for (int32_t j = 0; j < count; ++j)
    std::memcpy(out + static_cast<int64_t>(j) * outBytesPerLine, rowTable[first + j + 2],
                rowBytes);
}

}  // namespace

BandResampler::BandResampler(const ScalingDescriptor& g, uint8_t m)
    : geometry(g), method(m) {
  const int64_t carry = 4 * static_cast<int64_t>(geometry.inBytesPerLine);
  carryBytes = carry > 0 && carry <= INT32_MAX ? static_cast<int32_t>(carry) : 0;
  twoLinesBytes = carryBytes / 2;
  if (carryBytes > 0) {
    carryNew = static_cast<uint8_t*>(AllocZeroed(carryBytes));
    carryOld = static_cast<uint8_t*>(AllocZeroed(carryBytes));
  }
  void* state = AllocZeroed(sizeof(ResampleState));
  if (state) {
    kernelState = new (state) ResampleState;
    kernelState->inLines = geometry.inHeight;
    kernelState->outLines = geometry.outHeight;
  }
}

BandResampler::~BandResampler() {
  FreeIfSet(carryNew);
  FreeIfSet(carryOld);
  FreeIfSet(kernelState);
}

int32_t BandResampler::MinimumLines() const {
  if (geometry.heightRatio >= 1.0f) return 5;
  // No output rows: no band can be enough.
  if (geometry.outHeight < 1) return geometry.inHeight < INT32_MAX ? geometry.inHeight + 1 : INT32_MAX;
  return static_cast<int32_t>(static_cast<int64_t>(geometry.inHeight) * 2 / geometry.outHeight + 3);
}

int BandResampler::Process(const ImageStrip& in, ImageStrip& out) {
  if (!carryNew || !carryOld || !kernelState) return kResampleNoMemory;
  const ScalingDescriptor& g = geometry;
  if (g.inWidth < 2 || g.inHeight < 2 || g.outWidth < 2 || g.outHeight < 2)
    return kResampleTooSmall;
  if (!in.data || !out.data) return kResampleNoMemory;
  const int bytesPerPixel = in.bitsPerPixel / 8;
  if (in.bitsPerPixel % 8 != 0 || (bytesPerPixel != 1 && bytesPerPixel != 3))
    return kResampleBadLayout;
  // The strip must be the image the resampler was made for, with lines wide
  // enough for their pixels, and must not run past the image's last line.
  if (in.bitsPerPixel != g.bitsPerPixel || in.width != g.inWidth ||
      static_cast<int64_t>(in.bytesPerLine) != g.inBytesPerLine ||
      static_cast<int64_t>(g.inWidth) * bytesPerPixel > g.inBytesPerLine ||
      static_cast<int64_t>(g.outWidth) * bytesPerPixel > g.outBytesPerLine)
    return kResampleTooSmall;
  if (in.lines < 1 || in.lines > g.inHeight - linesReceived) return kResampleTooSmall;

  if (firstBand && in.lines == g.inHeight) return ProcessWhole(in, out, bytesPerPixel);
  return ProcessBand(in, out, bytesPerPixel);
}

int BandResampler::ProcessWhole(const ImageStrip& in, ImageStrip& out, int bytesPerPixel) {
  const ScalingDescriptor& g = geometry;
  const uint8_t** rows = AllocRowTable(g.inHeight);
  if (!rows) return kResampleNoMemory;
  for (int32_t i = -2; i < g.inHeight + 2; ++i) {
    const int32_t k = i < 0 ? 0 : i >= g.inHeight ? g.inHeight - 1 : i;
    rows[i + 2] = in.data + static_cast<int64_t>(k) * in.bytesPerLine;
  }
  if (g.inWidth == g.outWidth && g.inHeight == g.outHeight) {
    CopyRows(rows, 0, g.outHeight, out.data, g.outBytesPerLine, g.outWidth * bytesPerPixel);
    kernelState->rowsDone = g.outHeight;
    kernelState->rowsBefore = g.inHeight;
  } else if (!ResampleRows(*kernelState, bytesPerPixel, g.inWidth, rows, g.inHeight,
                           g.outWidth, g.outHeight, out.data, g.outBytesPerLine)) {
    FreeIfSet(rows);
    return kResampleNoMemory;
  }
  FreeIfSet(rows);
  linesReceived = inputLinesCounted = g.inHeight;
  outputLinesDone = g.outHeight;
  firstBand = 0;
  out.width = g.outWidth;
  out.lines = g.outHeight;
  out.bytesPerLine = static_cast<uint32_t>(g.outBytesPerLine);
  out.bitsPerPixel = g.bitsPerPixel;
  return kResampleOk;
}

int BandResampler::ProcessBand(const ImageStrip& in, ImageStrip& out, int bytesPerPixel) {
  const ScalingDescriptor& g = geometry;
  const int32_t lines = in.lines;
  const bool last = linesReceived + lines == g.inHeight;
  const int32_t bpl = g.inBytesPerLine;

  // The first band holds back its last two lines; every later band starts
  // with the two lines held back before it, and the last band releases them.
  int32_t accounted;
  if (firstBand) {
    if (lines < MinimumLines()) return kResampleTooSmall;
    accounted = lines - 2;
  } else {
    accounted = last ? lines + 2 : lines;
  }
  if (accounted < 2) return kResampleTooSmall;

  const int32_t counted = inputLinesCounted + accounted;
  int64_t rows = OutputRowsAfter(counted, g) - outputLinesDone;
  // A band before the last must make two rows at least; the last band makes
  // whatever the image still lacks, which may be a single row.
  if (rows < (last ? 1 : 2)) return kResampleTooSmall;
  const int64_t remaining = g.outHeight - outputLinesDone;
  const int32_t make = static_cast<int32_t>(rows < remaining ? rows : remaining);

  const uint8_t** rowTable = AllocRowTable(accounted);
  if (!rowTable) return kResampleNoMemory;
  if (firstBand) {
    for (int32_t i = -2; i < accounted + 2; ++i) {
      const int32_t k = i < 0 ? 0 : i >= lines ? lines - 1 : i;
      rowTable[i + 2] = in.data + static_cast<int64_t>(k) * bpl;
    }
  } else {
    // The band as it follows the four carried lines: kernel row i is line
    // i + 2 of that run; past the image's end its last line repeats.
    const int32_t runLines = 4 + lines;
    for (int32_t i = -2; i < accounted + 2; ++i) {
      int32_t k = i + 2;
      if (k >= runLines) k = runLines - 1;
      rowTable[i + 2] = k < 4 ? carryOld + static_cast<int64_t>(k) * bpl
                              : in.data + static_cast<int64_t>(k - 4) * bpl;
    }
  }
  if (!last) {
    // The last four lines of the band (of the carried run when the band is
    // shorter than four lines) are what the next band continues from.
    for (int32_t k = 0; k < 4; ++k)
      std::memcpy(carryNew + static_cast<int64_t>(k) * bpl,
                  rowTable[accounted - 2 + k + 2], bpl);
  }

  if (g.inWidth == g.outWidth && g.inHeight == g.outHeight) {
    CopyRows(rowTable, kernelState->rowsDone - kernelState->rowsBefore, make, out.data,
             g.outBytesPerLine, g.outWidth * bytesPerPixel);
    kernelState->rowsDone += make;
    kernelState->rowsBefore += accounted;
  } else if (!ResampleRows(*kernelState, bytesPerPixel, g.inWidth, rowTable, accounted,
                           g.outWidth, make, out.data, g.outBytesPerLine)) {
    FreeIfSet(rowTable);
    return kResampleNoMemory;
  }
  FreeIfSet(rowTable);

  if (!last) {
    uint8_t* spare = carryOld;
    carryOld = carryNew;
    carryNew = spare;
  }
  linesReceived += lines;
  inputLinesCounted = counted;
  outputLinesDone += static_cast<int32_t>(rows);
  firstBand = 0;
  out.width = g.outWidth;
  out.lines = make;
  out.bytesPerLine = static_cast<uint32_t>(g.outBytesPerLine);
  out.bitsPerPixel = g.bitsPerPixel;
  return kResampleOk;
}

}  // namespace qv
