// The preview cache PREVIUB7.BMP in the driver folder: the last preview as an
// ordinary BMP file (14-byte file header, the preview's 40-byte information
// header unchanged, the pixels), so that it survives the closing of the
// dialog.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

constexpr size_t kBmpFileHeaderBytes = 14;
constexpr size_t kCacheIoPiece = 32000;
// A cache file larger than this is not taken for a preview.
constexpr uint32_t kMaxPreviewCacheBytes = 64u << 20;

extern const char kPreviewCacheName[];  // "\PREVIUB7.BMP"

// The 14-byte file header for a preview whose pixels take imageSize bytes.
void EncodeCacheFileHeader(uint32_t imageSize, uint8_t out[kBmpFileHeaderBytes]);

// Whether the cache was written on a screen of the same width class: "Src
// Size" (default 640) against 1024 above 1000 pixels, 640 below 800, else 800.
bool PreviewCacheTrusted(int32_t srcSize, int32_t screenWidth);

// Writes the packed DIB (header and pixels, dibBytes long) as the cache file
// at path, in pieces of at most 32000 bytes. Nothing is left behind when the
// DIB is not a 24-bit preview or a write fails.
bool WritePreviewCacheFile(const std::string& path, const uint8_t* dib, size_t dibBytes);

// Reads the cache file at path into a packed DIB (the bytes after the file
// header). False, with `dib` empty, when the file is short, damaged, too
// large, or does not hold a 24-bit preview that fits it.
bool ReadPreviewCacheFile(const std::string& path, std::vector<uint8_t>* dib);

}  // namespace qv
