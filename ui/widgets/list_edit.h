// The image-type and destination lists' dialogs without the dialogs: the
// device resolutions and the scale range they give, the resolution boxes of
// the destination dialog, which image-type options are enabled and what they
// show, and the working copy that the list dialogs edit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "named_list.h"
#include "scan_record.h"

namespace qv {

// The scanner's resolutions from the scan record (the count is taken as the
// record says only up to the array's size).
std::vector<uint32_t> DeviceResolutions(const ScanRecord& rec);
// minResolution: the first entry; maxResolution: the last divided by 2.
void ResolutionLimits(const std::vector<uint32_t>& list, int32_t* minResolution,
                      int32_t* maxResolution);

// The first i with list[i] >= value; else the count, or the count + 1 above
// the last resolution x 3 / 2.
int32_t ResolutionIndex(const std::vector<uint32_t>& list, int32_t value);

// A destination's resolution from the file as the main dialog uses it: at
// most twice the last resolution, the largest its dialog can store (a
// larger one would leave no scale at which the scanner can take it); 0 for
// none or a negative one.
uint32_t UsableDestinationResolution(int32_t value, const std::vector<uint32_t>& list);

struct ScaleRange {
  int32_t resolution = 0;  // raised to minResolution
  int32_t minScale = 1, maxScale = 1;
};
ScaleRange ComputeScaleRange(int32_t resolution, int32_t minResolution, int32_t maxResolution);

// A destination resolution box that lost the focus with a typed number that
// is not one of its items: the text it then shows and the typed resolution
// it stands for (0 when the text is an item).
struct ResolutionBoxText {
  std::string text;
  int32_t typed = 0;
};
ResolutionBoxText ResolutionBoxFocusLost(const std::vector<uint32_t>& list, int32_t minResolution,
                                         int32_t maxResolution, uint32_t number);
// The resolution a destination stores: the typed one, else the selected item
// (-1: none), one past the list for 3/2 of the last, further for twice it.
uint32_t StoredDestinationResolution(const std::vector<uint32_t>& list, int32_t typed,
                                     int32_t selected);

// Options of an image type: the six combo boxes of the SCANMODE dialog.
enum ImageTypeOption : int {
  kOptPixelDepth = 0,
  kOptHalftone = 1,
  kOptDropout = 2,
  kOptScanMode = 3,
  kOptBwOption = 4,
  kOptDescreen = 5,
  kImageTypeOptions = 6,
};
extern const int kOptionControlIds[kImageTypeOptions];  // 410, 415, 420, 425, 430, 435
extern const int kOptionItemCounts[kImageTypeOptions];  // 3, 8, 4, 2, 3, 2

// Pixel depths in the table's order.
enum PixelDepthItem : int32_t { kDepthColour = 0, kDepthGrey = 1, kDepthBw = 2 };

// B/W options.
enum BwOptionItem : int32_t { kBwTextEnhancement = 0, kBwAreaSegmentation = 1, kBwNone = 2 };

struct ImageTypeView {
  int32_t selection[kImageTypeOptions] = {};
  bool enabled[kImageTypeOptions] = {true, true, true, true, true, true};
  bool textEnhancement = false, areaSegmentation = false;
};
// The controls showing an entry's options.
void ShowImageTypeOptions(const NamedListRecord& entry, int32_t commandLevel, ImageTypeView* v);
// The pixel depth combo changed to v->selection[kOptPixelDepth].
void PixelDepthChanged(int32_t commandLevel, ImageTypeView* v);
// The B/W option combo changed to item (-1: none, counts as "None").
void BwOptionChanged(int32_t item, ImageTypeView* v);

// The working copy of a list while its dialog is open.
class ListEdit {
 public:
  // Room for this many more entries than the live list had.
  static constexpr int kSpareEntries = 30;

  void Begin(const std::vector<NamedListRecord>& live, int32_t currentIndex);
  const std::vector<NamedListRecord>& entries() const { return entries_; }
  std::vector<NamedListRecord>& entries() { return entries_; }
  int32_t current() const { return current_; }
  void SetCurrent(int32_t i);

  // The name as saved: leading blanks dropped, "," replaced by "_"; false
  // when it is empty or (destinations) longer than 32 characters.
  static bool NormaliseName(const std::string& typed, bool destination, std::string* name);
  // Position of the entry with exactly this name, or -1.
  int32_t Find(const std::string& name) const;
  // A new entry at the end, made current; -1 when the working copy is full.
  int32_t Append(const std::string& name);
  // Removes entry i; the current entry becomes the one now at i, or the last.
  bool Remove(int32_t i);

 private:
  std::vector<NamedListRecord> entries_;
  int32_t current_ = 0;
  size_t capacity_ = 0;
};

}  // namespace qv
