// ICMRT20A.DLL: the outside colour-matching library as the data source
// binds it on Windows 98. It matches nothing; it records each call so that
// tests can see what the source handed over, and answers success.
//
// Each call appends one record to the file named by QV_ICM_RECORD (when
// set), little-endian:
//   "ICM2"        4 bytes
//   flags         uint32
//   reserved      uint32 (the fifth argument)
//   profile name  32 bytes, zero-padded (longer names are cut)
//   header        40 bytes, the BITMAPINFOHEADER as received
//   pixel bytes   uint32 n, then n bytes (biSizeImage of the header)
// QV_ICM_RESULT, when set, is answered instead of 0.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void PutUint32(FILE* f, uint32_t v) {
  const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                              static_cast<unsigned char>(v >> 16),
                              static_cast<unsigned char>(v >> 24)};
  std::fwrite(b, 1, 4, f);
}

}  // namespace

extern "C" int WINAPI DoColorMatch2(HDC dc, BITMAPINFOHEADER* header, void* pixels,
                                    LPCSTR profileName, DWORD reserved, DWORD flags) {
  (void)dc;
  char path[MAX_PATH] = {0};
  char result[32] = {0};
  const int answer = GetEnvironmentVariableA("QV_ICM_RESULT", result, sizeof result) > 0
                         ? std::atoi(result)
                         : 0;
  if (GetEnvironmentVariableA("QV_ICM_RECORD", path, sizeof path) == 0) return answer;
  FILE* f = std::fopen(path, "ab");
  if (!f) return answer;
  std::fwrite("ICM2", 1, 4, f);
  PutUint32(f, flags);
  PutUint32(f, reserved);
  char name[32] = {0};
  if (profileName) std::strncpy(name, profileName, sizeof name - 1);
  std::fwrite(name, 1, sizeof name, f);
  unsigned char h[40] = {0};
  if (header) std::memcpy(h, header, sizeof h);
  std::fwrite(h, 1, sizeof h, f);
  const uint32_t n = header && pixels ? header->biSizeImage : 0;
  PutUint32(f, n);
  if (n) std::fwrite(pixels, 1, n, f);
  std::fclose(f);
  return answer;
}
