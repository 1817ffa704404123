// The settings snapshot (the complete scan settings of one marquee, 382
// bytes) and the settings files that store it: user settings (.set), the
// environment file (ENV.stt) and the marquee save file (mrqsav.tmp). Files are
// written whole to a temporary file and then put in place, so that a failed
// write never leaves half a file under the real name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "marquee_list.h"
#include "named_list.h"
#include "profile_store.h"
#include "ui_rect.h"

namespace qv {

struct SettingsSnapshot {
  int32_t docSource = 0;
  int32_t imageTypeIndex = 0;
  int32_t destinationIndex = 0;
  int32_t resolution = 0;
  int32_t units = 0;
  int32_t sourceWidth = 0, sourceHeight = 0;
  int32_t targetWidth = 0, targetHeight = 0;
  int32_t magnification = 0;
  int32_t invert = 0;
  int32_t sizeLock = 0;
  int32_t exposure = 0, gamma100 = 0, highlight = 0, shadow = 0;
  int32_t unsharpMask = 0;
  int32_t threshold = 0;
  int32_t toneCurveIndex = 0;
  int32_t greyBalance = 0, saturation = 0;
  int32_t colorBalance[6] = {};
  int32_t viewWidth = 0, viewHeight = 0, viewOriginX = 0, viewOriginY = 0;
  UiRect selectRect;
  float colorCoefficients[9] = {};
  int32_t bwImageType = 0;
  ToneCurveRecord toneCurve;
  int32_t scanFrameWidth = 0, scanFrameHeight = 0, scanFrameLeft = 0, scanFrameTop = 0;
  int32_t slider8 = 0, slider9 = 0;
};

void EncodeSnapshot(const SettingsSnapshot& s, uint8_t out[kSnapshotBytes]);
void DecodeSnapshot(const uint8_t in[kSnapshotBytes], SettingsSnapshot* s);

constexpr size_t kSettingsHeaderBytes = 52;  // signature, name, marquee count
constexpr char kSettingsSignature[] = "ORVEX Settings";

// The bytes of a settings file: the header with name (cut to 31 characters)
// and the marquees from the list head, or the snapshot when there is none.
std::vector<uint8_t> BuildSettingsFile(const std::string& name, const MarqueeList& marquees,
                                       const uint8_t globalSnapshot[kSnapshotBytes]);

// The first marquee's snapshot (or the file's only one) out of a file's bytes;
// a file that ends inside the snapshot gives the bytes it has. False, and
// snapshot untouched, for a file that ends before the snapshot or with a
// negative marquee count.
bool FirstSnapshotOfFile(const std::vector<uint8_t>& file, uint8_t snapshot[kSnapshotBytes]);

// Most marquees a settings file's reader takes back.
constexpr int32_t kMaxFileMarquees = 64;

// The marquees of a file's bytes, head first: no more than its header
// counts, than whole nodes it holds, or than kMaxFileMarquees. Each node's
// place on the scan area is kept inside the full area (fullWidth x
// fullHeight, 1/100 inch) and a node left empty by that is dropped. False
// for a file without a whole header or with a negative count.
bool MarqueesOfFile(const std::vector<uint8_t>& file, int32_t fullWidth, int32_t fullHeight,
                    std::vector<MarqueeNode>* nodes);

// The display name stored in a file's header; false when the file is shorter.
bool DisplayNameOfFile(const std::vector<uint8_t>& file, std::string* name);

// Files of the settings folder, behind a seam.
class SettingsFiles {
 public:
  virtual ~SettingsFiles() = default;
  // Replaces the whole file, or leaves the old one when anything fails.
  virtual bool WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes) = 0;
  // At most maxBytes of the file; false when it cannot be opened.
  virtual bool Read(const std::string& path, size_t maxBytes, std::vector<uint8_t>* bytes) = 0;
  virtual bool Exists(const std::string& path) = 0;
  virtual bool Remove(const std::string& path) = 0;
  // Names (without folder) of the files in folder ending in suffix.
  virtual std::vector<std::string> List(const std::string& folder, const std::string& suffix) = 0;
};

// The C library's files: a temporary file beside the target, then a rename.
class StdioSettingsFiles : public SettingsFiles {
 public:
  bool WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes) override;
  bool Read(const std::string& path, size_t maxBytes, std::vector<uint8_t>* bytes) override;
  bool Exists(const std::string& path) override;
  bool Remove(const std::string& path) override;
  // The C library cannot list a folder: the Win32 side lists it.
  std::vector<std::string> List(const std::string&, const std::string&) override { return {}; }
};

// Largest file a reader takes in: the header and one node is all it uses.
constexpr size_t kSettingsReadBytes = kSettingsHeaderBytes + kMarqueeNodeBytes;

// A new base name: "ENV" and a four-digit number, the first from count up
// whose ".set" file does not exist in folder. Empty when all are taken.
std::string NewSettingsBaseName(SettingsFiles* files, const std::string& folder, int count);

// A typed settings name as it is stored: at most 39 characters, leading
// blanks dropped, every comma an underscore.
std::string CleanSettingsName(const std::string& typed);

// [BatchMode] "Batch%2d" for entry index.
std::string BatchKey(int index);
// Writes "total" and the base names; at most 80 entries are taken.
bool WriteBatchList(ProfileStore* ini, const std::vector<std::string>& baseNames);
// The base name of batch entry index ("Env0000" when missing).
std::string BatchBaseName(ProfileStore* ini, int index);

// The environment file ENV.stt (header name "Main" or "Zoom") and the marquee
// save file mrqsav.tmp, written whole into folder.
bool WriteEnvironmentFile(SettingsFiles* files, const std::string& folder, bool zoomed,
                          const MarqueeList& marquees,
                          const uint8_t globalSnapshot[kSnapshotBytes]);
bool WriteMarqueeFile(SettingsFiles* files, const std::string& folder,
                      const MarqueeList& marquees, const uint8_t globalSnapshot[kSnapshotBytes]);
// Reads the first snapshot of a settings file into globalSnapshot, as far as
// the file goes; false, and globalSnapshot untouched, when the file cannot be
// read or ends before the snapshot.
bool ReadSettingsFile(SettingsFiles* files, const std::string& path,
                      uint8_t globalSnapshot[kSnapshotBytes]);

// The marquees of a settings file (see MarqueesOfFile); false when it
// cannot be read.
bool ReadSettingsMarquees(SettingsFiles* files, const std::string& path, int32_t fullWidth,
                          int32_t fullHeight, std::vector<MarqueeNode>* nodes);

// A snapshot's list index as the dialog takes it: beyond the list 0 (from
// the batch and the environment) or the last entry (from a marquee).
int32_t SnapshotListIndex(int32_t index, int32_t count, bool fromMarquee);

// The selection in preview pixels of a snapshot's scan frame (1/100 inch),
// kept inside the preview.
UiRect SelectionOfScanFrame(const SettingsSnapshot& s, int32_t viewOriginX, int32_t viewOriginY,
                            uint32_t viewWidth, uint32_t viewHeight, uint32_t previewWidth,
                            uint32_t previewHeight);

// The entries of the Settings dialog: the .set files of the settings folder,
// those created and those deleted while the dialog is open.
struct SettingsListEntry {
  std::string displayName;  // at most 39 characters
  std::string baseName;     // at most 9 characters
  uint16_t flags = 0;       // bit 0 on disk at start, bit 2 created here
};

class SettingsList {
 public:
  static constexpr size_t kMaxCreated = 30, kMaxDeleted = 30;
  SettingsList(SettingsFiles* files, std::string folder)
      : files_(files), folder_(std::move(folder)) {}
  // The readable .set files, sorted by base name; files whose base name is
  // longer than 9 characters or that cannot be read are left out.
  void Build();
  int Find(const std::string& displayName) const;
  // Saves bytes under displayName. An existing entry is replaced only when
  // replace says so; a new one takes a new base name. The entry's index, or
  // -1 when nothing was written.
  int Save(const std::string& displayName, const std::vector<uint8_t>& bytes, bool replace);
  bool Delete(size_t index);
  // Commit removes the deleted entries' files; undo those created here.
  void End(bool commit);
  std::string PathOf(const SettingsListEntry& e) const { return folder_ + "\\" + e.baseName + ".set"; }
  const std::vector<SettingsListEntry>& entries() const { return entries_; }

 private:
  SettingsFiles* files_;
  std::string folder_;
  std::vector<SettingsListEntry> entries_, deleted_;
  size_t created_ = 0;
};

}  // namespace qv
