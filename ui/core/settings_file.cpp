#include "settings_file.h"

#include <cstdio>
#include <cstring>

#include "le_bytes.h"

namespace qv {
namespace {

constexpr size_t kMaxBatchEntries = 80;

}  // namespace

void EncodeSnapshot(const SettingsSnapshot& s, uint8_t out[kSnapshotBytes]) {
  std::memset(out, 0, kSnapshotBytes);
  const int32_t head[] = {s.docSource,   s.imageTypeIndex, s.destinationIndex, s.resolution,
                          s.units,       s.sourceWidth,    s.sourceHeight,     s.targetWidth,
                          s.targetHeight, s.magnification, s.invert,           s.sizeLock,
                          s.exposure,    s.gamma100,       s.highlight,        s.shadow,
                          s.unsharpMask, s.threshold,      s.toneCurveIndex,   s.greyBalance,
                          s.saturation};
  for (size_t i = 0; i < sizeof head / sizeof head[0]; ++i) PutI32(out + 4 * i, head[i]);
  for (int i = 0; i < 6; ++i) PutI32(out + 84 + 4 * i, s.colorBalance[i]);
  const int32_t view[] = {s.viewWidth, s.viewHeight, s.viewOriginX, s.viewOriginY,
                          s.selectRect.left, s.selectRect.top, s.selectRect.right,
                          s.selectRect.bottom};
  for (int i = 0; i < 8; ++i) PutI32(out + 108 + 4 * i, view[i]);
  for (int i = 0; i < 9; ++i) PutF32(out + 140 + 4 * i, s.colorCoefficients[i]);
  PutI32(out + 176, s.bwImageType);
  EncodeNamedListRecord(s.toneCurve, out + 180);
  const int32_t tail[] = {s.scanFrameWidth, s.scanFrameHeight, s.scanFrameLeft, s.scanFrameTop,
                          s.slider8,        s.slider9,         0};
  for (int i = 0; i < 7; ++i) PutI32(out + 354 + 4 * i, tail[i]);
}

void DecodeSnapshot(const uint8_t in[kSnapshotBytes], SettingsSnapshot* s) {
  int32_t* head[] = {&s->docSource,   &s->imageTypeIndex, &s->destinationIndex, &s->resolution,
                     &s->units,       &s->sourceWidth,    &s->sourceHeight,     &s->targetWidth,
                     &s->targetHeight, &s->magnification, &s->invert,           &s->sizeLock,
                     &s->exposure,    &s->gamma100,       &s->highlight,        &s->shadow,
                     &s->unsharpMask, &s->threshold,      &s->toneCurveIndex,   &s->greyBalance,
                     &s->saturation};
  for (size_t i = 0; i < sizeof head / sizeof head[0]; ++i) *head[i] = GetI32(in + 4 * i);
  for (int i = 0; i < 6; ++i) s->colorBalance[i] = GetI32(in + 84 + 4 * i);
  int32_t* view[] = {&s->viewWidth,       &s->viewHeight,     &s->viewOriginX,
                     &s->viewOriginY,     &s->selectRect.left, &s->selectRect.top,
                     &s->selectRect.right, &s->selectRect.bottom};
  for (int i = 0; i < 8; ++i) *view[i] = GetI32(in + 108 + 4 * i);
  for (int i = 0; i < 9; ++i) s->colorCoefficients[i] = GetF32(in + 140 + 4 * i);
  s->bwImageType = GetI32(in + 176);
  DecodeNamedListRecord(in + 180, &s->toneCurve);
  int32_t* tail[] = {&s->scanFrameWidth, &s->scanFrameHeight, &s->scanFrameLeft,
                     &s->scanFrameTop,   &s->slider8,         &s->slider9};
  for (int i = 0; i < 6; ++i) *tail[i] = GetI32(in + 354 + 4 * i);
}

std::vector<uint8_t> BuildSettingsFile(const std::string& name, const MarqueeList& marquees,
                                       const uint8_t globalSnapshot[kSnapshotBytes]) {
  const size_t n = static_cast<size_t>(marquees.count());
  std::vector<uint8_t> bytes(kSettingsHeaderBytes +
                             (n > 0 ? n * kMarqueeNodeBytes : kSnapshotBytes));
  std::memcpy(bytes.data(), kSettingsSignature, sizeof kSettingsSignature);
  std::memcpy(bytes.data() + 16, name.data(), name.size() < 31 ? name.size() : 31);
  PutI32(bytes.data() + 48, static_cast<int32_t>(n));
  if (n == 0) {
    std::memcpy(bytes.data() + kSettingsHeaderBytes, globalSnapshot, kSnapshotBytes);
    return bytes;
  }
  size_t at = kSettingsHeaderBytes;
  for (const MarqueeNode& node : marquees.nodes()) {
    EncodeMarqueeNode(node, bytes.data() + at);
    at += kMarqueeNodeBytes;
  }
  return bytes;
}

bool FirstSnapshotOfFile(const std::vector<uint8_t>& file, uint8_t snapshot[kSnapshotBytes]) {
  if (file.size() < kSettingsHeaderBytes) return false;
  const int32_t n = GetI32(file.data() + 48);
  if (n < 0) return false;
  const size_t at = kSettingsHeaderBytes + (n > 0 ? 64 : 0);
  if (file.size() < at + kSnapshotBytes) return false;  // short: nothing half-read
  std::memcpy(snapshot, file.data() + at, kSnapshotBytes);
  return true;
}

bool DisplayNameOfFile(const std::vector<uint8_t>& file, std::string* name) {
  if (file.size() < 48) return false;
  const char* p = reinterpret_cast<const char*>(file.data() + 16);
  *name = std::string(p, strnlen(p, 32));
  return true;
}

bool StdioSettingsFiles::WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::string temp = path + ".new";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) {
    std::remove(temp.c_str());
    return false;
  }
#if defined(_WIN32)
  // The C library's rename does not replace an existing file here.
  std::remove(path.c_str());
#endif
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

bool StdioSettingsFiles::Read(const std::string& path, size_t maxBytes,
                              std::vector<uint8_t>* bytes) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  bytes->assign(maxBytes, 0);
  const size_t got = std::fread(bytes->data(), 1, maxBytes, f);
  std::fclose(f);
  bytes->resize(got);
  return true;
}

bool StdioSettingsFiles::Exists(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

std::string NewSettingsBaseName(SettingsFiles* files, const std::string& folder, int count) {
  char base[16];
  for (int n = count < 0 ? 0 : count; n <= 9999; ++n) {
    std::snprintf(base, sizeof base, "%s%04d", "ENV", n);
    if (!files->Exists(folder + "\\" + base + ".set")) return base;
  }
  return std::string();
}

std::string CleanSettingsName(const std::string& typed) {
  std::string s = typed.substr(0, 39);
  const size_t start = s.find_first_not_of(' ');
  s = start == std::string::npos ? std::string() : s.substr(start);
  for (char& c : s)
    if (c == ',') c = '_';
  return s;
}

std::string BatchKey(int index) {
  char key[24];
  std::snprintf(key, sizeof key, "Batch%2d", index);
  return key;
}

bool WriteBatchList(ProfileStore* ini, const std::vector<std::string>& baseNames) {
  const size_t n = baseNames.size() < kMaxBatchEntries ? baseNames.size() : kMaxBatchEntries;
  bool ok = ini->WriteInt("BatchMode", "total", static_cast<int>(n));
  for (size_t i = 0; i < n; ++i)
    ok &= ini->WriteString("BatchMode", BatchKey(static_cast<int>(i)).c_str(), baseNames[i].c_str());
  return ok;
}

std::string BatchBaseName(ProfileStore* ini, int index) {
  char buf[80];
  ini->GetString("BatchMode", BatchKey(index).c_str(), "Env0000", buf, sizeof buf);
  return buf;
}

}  // namespace qv
