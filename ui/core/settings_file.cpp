/*
 * Turns scan settings and marquees into a fixed byte layout and back, and keeps the list of saved
 * settings files. A file is a header, with the name at 16 and the marquee count at 48, followed by
 * that many marquee nodes or, for a count of 0, by one snapshot. Writers go through
 * BuildSettingsFile to WriteWhole; readers take a bounded Read and then pick out the snapshot or
 * the marquees. SettingsList is filled by Build, changed by Save and Delete, and closed by End,
 * which either carries out the deletions or takes back the new files.
 */
#include "settings_file.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

#include "le_bytes.h"

namespace qv {
namespace {

constexpr size_t kMaxBatchEntries = 80;

}  // namespace

void EncodeSnapshot(const SettingsSnapshot& s, uint8_t out[kSnapshotBytes]) {
  std::memset(out, 0, kSnapshotBytes);
  // The order is the file layout: 21 values fill bytes 0 to 83, and the colour balance starts at
  // 84. DecodeSnapshot lists the same fields in the same order, so the two have to change
  // together.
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

// Values are taken as they are, without a range check, so a caller has to bound what it uses as a
// list index; SnapshotListIndex does that.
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
  // The vector starts as zeros, which pads the name and ends it: at most 31 characters are copied
  // into bytes 16 to 47.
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
  // With marquees in the file, the snapshot of the first one lies 64 bytes into its node; without,
  // the snapshot follows the header directly.
  const size_t at = kSettingsHeaderBytes + (n > 0 ? 64 : 0);
  // A short file is read as far as it goes: the bytes it has replace the
  // snapshot's first bytes, the rest stays as it was.
  if (file.size() <= at) return false;
  const size_t have = file.size() - at < kSnapshotBytes ? file.size() - at : kSnapshotBytes;
  std::memcpy(snapshot, file.data() + at, have);
  return true;
}

bool MarqueesOfFile(const std::vector<uint8_t>& file, int32_t fullWidth, int32_t fullHeight,
                    std::vector<MarqueeNode>* nodes) {
  nodes->clear();
  if (file.size() < kSettingsHeaderBytes) return false;
  const int32_t n = GetI32(file.data() + 48);
  if (n < 0) return false;
  // The count in the header is only an upper bound: a file that says 5 but has bytes for two and a
  // half nodes gives 2, and kMaxFileMarquees is a further limit.
  size_t take = (file.size() - kSettingsHeaderBytes) / kMarqueeNodeBytes;
  if (take > static_cast<size_t>(n)) take = static_cast<size_t>(n);
  if (take > static_cast<size_t>(kMaxFileMarquees)) take = kMaxFileMarquees;
  // scanRect1000 is in 1/1000 inch and the full area in 1/100, hence the factor 10.
  const int64_t maxX = fullWidth > 0 ? int64_t(fullWidth) * 10 : 0;
  const int64_t maxY = fullHeight > 0 ? int64_t(fullHeight) * 10 : 0;
  auto clamp = [](int32_t v, int64_t hi) {
    return static_cast<int32_t>(v < 0 ? 0 : (v > hi ? hi : v));
  };
  for (size_t i = 0; i < take; ++i) {
    MarqueeNode node;
    DecodeMarqueeNode(file.data() + kSettingsHeaderBytes + i * kMarqueeNodeBytes, &node);
    UiRect& r = node.scanRect1000;
    r = UiRect{clamp(r.left, maxX), clamp(r.top, maxY), clamp(r.right, maxX), clamp(r.bottom, maxY)};
    // A rectangle wholly outside collapses in the clamp and is dropped: with maxX 8500, 9000 to
    // 9500 becomes 8500 to 8500.
    if (r.left >= r.right || r.top >= r.bottom) continue;
    nodes->push_back(node);
  }
  return true;
}

bool DisplayNameOfFile(const std::vector<uint8_t>& file, std::string* name) {
  // The name field ends at byte 48, so this much of a file is enough, and strnlen stops at the
  // field's end when no zero is there.
  if (file.size() < 48) return false;
  const char* p = reinterpret_cast<const char*>(file.data() + 16);
  *name = std::string(p, strnlen(p, 32));
  return true;
}

bool StdioSettingsFiles::WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes) {
  // Writing beside the target first means that a failed write leaves the old file as it was.
  const std::string temp = path + ".new";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Buffered bytes may be written only in fclose, so its result counts too; it stands first so
  // that the file is closed even after a failed write.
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

bool StdioSettingsFiles::Remove(const std::string& path) { return std::remove(path.c_str()) == 0; }

std::string NewSettingsBaseName(SettingsFiles* files, const std::string& folder, int count) {
  char base[16];
  // The search goes upward from count and does not look below it: with count 3 and ENV0003.set
  // present it gives ENV0004 if that is free. An empty string means that no number up to 9999 was.
  for (int n = count < 0 ? 0 : count; n <= 9999; ++n) {
    std::snprintf(base, sizeof base, "%s%04d", "ENV", n);
    if (!files->Exists(folder + "\\" + base + ".set")) return base;
  }
  return std::string();
}

std::string CleanSettingsName(const std::string& typed) {
  // The cut comes before the blanks are dropped, so two leading blanks leave at most 37
  // characters.
  std::string s = typed.substr(0, 39);
  const size_t start = s.find_first_not_of(' ');
  s = start == std::string::npos ? std::string() : s.substr(start);
  for (char& c : s)
    if (c == ',') c = '_';
  return s;
}

std::string BatchKey(int index) {
  char key[24];
  // The number is padded with a blank, as in "Batch 0" and "Batch12"; writer and reader both take
  // the key from here so that they agree.
  std::snprintf(key, sizeof key, "Batch%2d", index);
  return key;
}

bool WriteBatchList(ProfileStore* ini, const std::vector<std::string>& baseNames) {
  // Entries beyond the limit are dropped, and total gets the capped number. A failed entry does
  // not stop the ones after it, but the result is false.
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

bool WriteEnvironmentFile(SettingsFiles* files, const std::string& folder, bool zoomed,
                          const MarqueeList& marquees,
                          const uint8_t globalSnapshot[kSnapshotBytes]) {
  // The header's name field tells a zoomed state from a full one, so DisplayNameOfFile can read it
  // back.
  return files->WriteWhole(folder + "\\ENV.stt",
                           BuildSettingsFile(zoomed ? "Zoom" : "Main", marquees, globalSnapshot));
}

bool WriteMarqueeFile(SettingsFiles* files, const std::string& folder,
                      const MarqueeList& marquees, const uint8_t globalSnapshot[kSnapshotBytes]) {
  return files->WriteWhole(folder + "\\mrqsav.tmp",
                           BuildSettingsFile("mrqsav.tmp", marquees, globalSnapshot));
}

bool ReadSettingsFile(SettingsFiles* files, const std::string& path,
                      uint8_t globalSnapshot[kSnapshotBytes]) {
  std::vector<uint8_t> bytes;
  if (!files->Read(path, kSettingsReadBytes, &bytes)) return false;
  return FirstSnapshotOfFile(bytes, globalSnapshot);
}

bool ReadSettingsMarquees(SettingsFiles* files, const std::string& path, int32_t fullWidth,
                          int32_t fullHeight, std::vector<MarqueeNode>* nodes) {
  std::vector<uint8_t> bytes;
  const size_t most = kSettingsHeaderBytes + size_t(kMaxFileMarquees) * kMarqueeNodeBytes;
  if (!files->Read(path, most, &bytes)) return false;
  return MarqueesOfFile(bytes, fullWidth, fullHeight, nodes);
}

// With a count of 5, index 7 becomes 4 for a marquee and 0 otherwise; -1 becomes 0 in both cases.
int32_t SnapshotListIndex(int32_t index, int32_t count, bool fromMarquee) {
  if (index >= 0 && index < count) return index;
  if (count <= 0) return 0;
  // A negative index from a file is as far outside the list as a large one.
  return fromMarquee && index >= count ? count - 1 : 0;
}

UiRect SelectionOfScanFrame(const SettingsSnapshot& s, int32_t ox, int32_t oy, uint32_t vw,
                            uint32_t vh, uint32_t pw, uint32_t ph) {
  auto map = [](int64_t v, int64_t origin, int64_t px, int64_t view) {
    // A frame edge at 312 with the view at 100, 308 pixels and 850 hundredths maps to 212 * 308 /
    // 850 = 76. With px 0 the upper limit gives -1, which the last line turns into 0.
    int64_t p = view ? (v - origin) * px / view : 0;
    if (p < 0) p = 0;
    if (p > px - 1) p = px - 1;
    return static_cast<int32_t>(p < 0 ? 0 : p);
  };
  return UiRect{map(s.scanFrameLeft, ox, pw, vw), map(s.scanFrameTop, oy, ph, vh),
                map(static_cast<int64_t>(s.scanFrameLeft) + s.scanFrameWidth, ox, pw, vw),
                map(static_cast<int64_t>(s.scanFrameTop) + s.scanFrameHeight, oy, ph, vh)};
}

void SettingsList::Build() {
  entries_.clear();
  deleted_.clear();
  created_ = 0;
  std::vector<std::string> names = files_->List(folder_, ".set");
  std::sort(names.begin(), names.end());
  for (const std::string& file : names) {
    if (file.size() <= 4 || file.size() - 4 > 9) continue;
    SettingsListEntry e;
    e.baseName = file.substr(0, file.size() - 4);
    std::vector<uint8_t> bytes;
    if (!files_->Read(PathOf(e), 48, &bytes) || !DisplayNameOfFile(bytes, &e.displayName)) continue;
    // 1 marks a file found on disk, 4 in Save one made since Build; End goes by the 4.
    e.flags = 1;
    entries_.push_back(e);
  }
}

int SettingsList::Find(const std::string& displayName) const {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].displayName == displayName) return static_cast<int>(i);
  return -1;
}

int SettingsList::Save(const std::string& displayName, const std::vector<uint8_t>& bytes,
                       bool replace) {
  int index = Find(displayName);
  if (index >= 0) {
    // -1 stands for a name already taken as well as for a failed write, so a caller that needs to
    // tell them apart asks Find first.
    if (!replace) return -1;
    // Replacing writes to the disk at once and keeps the entry's flags; End without commit does
    // not bring the earlier content back.
    return files_->WriteWhole(PathOf(entries_[static_cast<size_t>(index)]), bytes) ? index : -1;
  }
  if (created_ >= kMaxCreated) return -1;
  SettingsListEntry e;
  e.displayName = displayName.substr(0, 39);
  e.baseName = NewSettingsBaseName(files_, folder_, static_cast<int>(entries_.size()));
  if (e.baseName.empty()) return -1;
  e.flags = 4;
  // The entry stays even when its file cannot be written, so that undo can
  // still clear up after it.
  entries_.push_back(e);
  ++created_;
  return files_->WriteWhole(PathOf(e), bytes) ? static_cast<int>(entries_.size() - 1) : -1;
}

bool SettingsList::Delete(size_t index) {
  if (index >= entries_.size() || deleted_.size() >= kMaxDeleted) return false;
  // The file itself stays until End, so an undo needs no copy, and NewSettingsBaseName still finds
  // it and does not give its name out again.
  deleted_.push_back(entries_[index]);
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
  return true;
}

void SettingsList::End(bool commit) {
  if (commit) {
    for (const SettingsListEntry& e : deleted_) files_->Remove(PathOf(e));
  } else {
    // An entry may have been made and then deleted since Build, so both lists are searched for
    // files to take back.
    for (const auto* list : {&entries_, &deleted_})
      for (const SettingsListEntry& e : *list)
        if (e.flags & 4) files_->Remove(PathOf(e));
  }
  entries_.clear();
  deleted_.clear();
  created_ = 0;
}

}  // namespace qv
