// The 8-bit display of the preview for grey image types and palette screens:
// the image converted in place to 8 bits per pixel with a grey ramp or an
// adaptive palette of 216 colours, and the logical palette that shows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv {

constexpr int kPaletteColours = 216;
constexpr size_t kDisplayHeaderBytes = 40 + 256 * 4;

// One colour-table entry: blue, green, red and the fourth byte.
struct ColourEntry {
  uint8_t blue = 0, green = 0, red = 0, extra = 0;
};

// The display header: a 40-byte information header of width x lines at 8
// bits and 256 colour-table entries. colours used: 216 on screens of 8 bits
// or fewer, else 256.
void InitDisplayHeader(uint8_t header[kDisplayHeaderBytes], int32_t width, int32_t lines,
                       int32_t screenBits);
void PutColourEntry(uint8_t header[kDisplayHeaderBytes], int index, const ColourEntry& c);

// Grey conversion: p = 256 levels on screens of more than 8 bits, else 216;
// each pixel becomes min(grey, p - 1) and the table p greys k x 255 / (p - 1).
void ConvertToGrey8(uint8_t* pixels, int32_t width, int32_t lines, int32_t screenBits,
                    int32_t dropout, uint8_t header[kDisplayHeaderBytes]);

// Bin of a pixel (bytes blue, green, red): the top four bits of red, green
// and blue.
inline int32_t ColourBinOf(const uint8_t* pixel) {
  return ((pixel[2] >> 4) << 8) | ((pixel[1] >> 4) << 4) | (pixel[0] >> 4);
}

// The adaptive palette: 216 colours from a sampled histogram of the bins,
// then every pixel mapped in place to its bin's colour or a neighbour's.
// False when the bin table cannot be had (the pixels are left as they are).
bool ConvertToPalette8(uint8_t* pixels, int32_t width, int32_t lines,
                       uint8_t header[kDisplayHeaderBytes]);

// Colours of a colour table: the colours-used field when not 0, else 2, 16
// or 256 for 1, 4 or 8 bits per pixel, else 0; a 12-byte core header gives
// its bit count only.
uint16_t PaletteColourCount(const uint8_t* header, size_t headerBytes);

// The entries of the logical palette for a colour table (red, green, blue,
// flags 0): on a screen of 8 bits or fewer with more than 16 colours the
// first 20 and the last 20 system entries around them, capped at 256. Empty
// unless the header is a 40-byte information header with a colour table.
struct PaletteColour {
  uint8_t red = 0, green = 0, blue = 0, flags = 0;
};
std::vector<PaletteColour> PreviewPaletteEntries(const uint8_t* header, size_t headerBytes,
                                                 int32_t screenBits,
                                                 const PaletteColour systemEntries[256]);

// The destination size fitted to the source's aspect ratio.
void FitDestination(int32_t sourceWidth, int32_t sourceHeight, int32_t* destWidth,
                    int32_t* destHeight);

}  // namespace qv
