/*
 * Checks an in-place swap of the first and third byte of each whole three-byte pixel, row by row.
 */
#include "swap_red_blue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(SwapRedBlue, SwapsWholePixelsOfEachRow) {
  struct Case {
    int rowBytes, rows;
    std::vector<uint8_t> before, after;
  };
  const Case cases[] = {
      // Rows of 7 bytes: bytes 0/2 and 3/5 swap, byte 6 stays.
      {7, 2, {1, 2, 3, 4, 5, 6, 7, 11, 12, 13, 14, 15, 16, 17},
       {3, 2, 1, 6, 5, 4, 7, 13, 12, 11, 16, 15, 14, 17}},
      {3, 1, {1, 2, 3}, {3, 2, 1}},
      {2, 2, {1, 2, 3, 4}, {1, 2, 3, 4}},  // shorter than a pixel
      {6, 0, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
      {6, -1, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> data = c.before;
    // The swap restarts at each multiple of rowBytes, so leftover bytes never pair with the next
    // row; zero or negative rows change nothing.
    qv::SwapRedBlue(data.data(), c.rowBytes, c.rows);
    EXPECT_EQ(data, c.after) << c.rowBytes << " x " << c.rows;
  }
}

}  // namespace
