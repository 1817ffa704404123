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

// The first marquee's snapshot (or the file's only one) out of a file's bytes.
// False, and snapshot untouched, for a file too short for its header and that
// record or with a negative marquee count.
bool FirstSnapshotOfFile(const std::vector<uint8_t>& file, uint8_t snapshot[kSnapshotBytes]);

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
};

// The C library's files: a temporary file beside the target, then a rename.
class StdioSettingsFiles : public SettingsFiles {
 public:
  bool WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes) override;
  bool Read(const std::string& path, size_t maxBytes, std::vector<uint8_t>* bytes) override;
  bool Exists(const std::string& path) override;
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

}  // namespace qv
