// The separable four-by-four kernel of the band resampler: the horizontal and
// vertical plans (which source pixels and which phase-table entry each output
// pixel takes) and the routine that makes output rows from a band.
#pragma once

#include <cstdint>

namespace qv {

// Where the kernel stands in the image; kept across the bands of one image.
struct ResampleState {
  int32_t inLines = 0;     // input lines of the whole image
  int32_t outLines = 0;    // output lines of the whole image
  int32_t rowsBefore = 0;  // input rows of earlier bands
  int32_t rowsDone = 0;    // output rows already made
};

// A source position and the phase-table entry that weighs the four samples
// at position - 1 .. position + 2.
struct ResamplePlanStep {
  int32_t position;
  int32_t entry;
};

// Output column j of a line of outWidth pixels made from inWidth pixels
// (both at least 2).
ResamplePlanStep HorizontalPlan(int32_t j, int32_t inWidth, int32_t outWidth);
// Absolute output row r of an image of outLines rows made from inLines rows
// (both at least 2).
ResamplePlanStep VerticalPlan(int32_t r, int32_t inLines, int32_t outLines);

// Makes rowsToMake output rows, continuing after state.rowsDone, from a band
// of bandRows input rows that starts at absolute input row state.rowsBefore.
// rows[i + 2] points at band row i for i = -2 .. bandRows + 1: the two rows
// above and below the band come from the neighbouring bands, or repeat the
// image's first or last row at its edges. Pixels are bytesPerPixel (1 or 3)
// independent samples. Answers 1, or 0 when its work tables cannot be had.
// Afterwards rowsDone grows by rowsToMake and rowsBefore by bandRows.
int ResampleRows(ResampleState& state, int bytesPerPixel, int32_t inWidth,
                 const uint8_t* const* rows, int32_t bandRows, int32_t outWidth,
                 int32_t rowsToMake, uint8_t* out, int32_t outBytesPerLine);

}  // namespace qv
