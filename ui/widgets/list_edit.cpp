/*
 * Computes what the list dialogs show and store, without touching a control. The resolution list
 * read from the scan record yields the limits, and these bound both the scale range and a typed
 * resolution; the typed number or the selected item then becomes the stored value. For image
 * types, a view is first filled from an entry and afterwards adjusted in place when the pixel
 * depth or the B/W option changes. ListEdit holds a separate copy of the entries, and its Begin
 * has to run before anything is appended, since the capacity is 0 until then.
 */
#include "list_edit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qv {

const int kOptionControlIds[kImageTypeOptions] = {410, 415, 420, 425, 430, 435};
// Indexed by ImageTypeOption, like the ids above. ShowImageTypeOptions uses count - 1 as the
// highest valid selection, so a changed combo needs its count changed here.
const int kOptionItemCounts[kImageTypeOptions] = {3, 8, 4, 2, 3, 2};

std::vector<uint32_t> DeviceResolutions(const ScanRecord& rec) {
  constexpr int32_t kSlots = static_cast<int32_t>(sizeof rec.resolutionList / sizeof rec.resolutionList[0]);
  // The record is packed: its fields are read by value, never by reference.
  const int32_t count = rec.resolutionCount;
  // A negative count gives an empty list, and one beyond the array is cut to its size, so the loop
  // stays inside the record.
  const int32_t n = std::min(std::max(count, 0), kSlots);
  std::vector<uint32_t> list;
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t r = rec.resolutionList[i];
    list.push_back(r);
  }
  return list;
}

// Takes the first entry as the smallest and the last as the largest, so the list must be
// ascending. A list from 100 to 1200 gives 100 and 600; an empty one gives 0 for both.
void ResolutionLimits(const std::vector<uint32_t>& list, int32_t* minResolution,
                      int32_t* maxResolution) {
  if (list.empty()) {
    *minResolution = *maxResolution = 0;
    return;
  }
  *minResolution = static_cast<int32_t>(list.front());
  *maxResolution = static_cast<int32_t>(list.back() / 2);
}

// The inverse of the selection part of StoredDestinationResolution. With {100, 200, 400}, 150
// gives 1, 500 gives 3 (the 3/2 item) and 601 gives 4 (the double item).
int32_t ResolutionIndex(const std::vector<uint32_t>& list, int32_t value) {
  for (size_t i = 0; i < list.size(); ++i) {
    // Compared in 64 bits because a negative value turned unsigned would look larger than every
    // resolution; this way it gives index 0.
    if (static_cast<int64_t>(list[i]) >= value) return static_cast<int32_t>(i);
  }
  const int32_t count = static_cast<int32_t>(list.size());
  if (!list.empty() && static_cast<int64_t>(value) > static_cast<int64_t>(list.back()) * 3 / 2)
    return count + 1;
  return count;
}

uint32_t UsableDestinationResolution(int32_t value, const std::vector<uint32_t>& list) {
  if (value <= 0) return 0;
  // Doubled in 64 bits so that a large last entry can't wrap. A top of 0 means there is no list,
  // and then a positive value passes unlimited.
  const uint64_t top = list.empty() ? 0 : static_cast<uint64_t>(list.back()) * 2;
  return top != 0 && static_cast<uint64_t>(value) > top ? static_cast<uint32_t>(top)
                                                         : static_cast<uint32_t>(value);
}

// Finds the percentages at which resolution x scale / 100 stays between half of minResolution and
// twice maxResolution. The lower bound rounds up and the upper one down, so neither limit is
// crossed. For 300 with limits 100 and 600: 5000 / 300 = 16.7 gives 17, and 120000 / 300 gives
// 400.
ScaleRange ComputeScaleRange(int32_t resolution, int32_t minResolution, int32_t maxResolution) {
  ScaleRange s;
  s.resolution = std::max(resolution, minResolution);
  // A resolution that is still not positive (no device list) divides nothing.
  const int64_t r = s.resolution > 0 ? s.resolution : 1;
  const int64_t lo = (50 * static_cast<int64_t>(minResolution) + r - 1) / r;
  s.minScale = static_cast<int32_t>(std::max<int64_t>(lo, 1));
  s.maxScale = static_cast<int32_t>(200 * static_cast<int64_t>(maxResolution) / r);
  return s;
}

namespace {

std::string Number(int64_t v) {
  char buf[24];
  snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
  return buf;
}

bool IsItem(const std::vector<uint32_t>& list, int64_t v) {
  // The cast would turn a negative number into a large unsigned one that might match an entry,
  // hence the extra sign test.
  return std::find(list.begin(), list.end(), static_cast<uint32_t>(v)) != list.end() && v >= 0;
}

}  // namespace

// With {100, 200, 400} and limits 100 and 200, 50 becomes item 100 and 350 becomes item 200, both
// with typed 0. 150 stays as it is, with typed 150.
ResolutionBoxText ResolutionBoxFocusLost(const std::vector<uint32_t>& list, int32_t minResolution,
                                         int32_t maxResolution, uint32_t number) {
  ResolutionBoxText out;
  int64_t shown;
  if (static_cast<int64_t>(number) < minResolution) {
    shown = list.empty() ? minResolution : list.front();  // item 0
  } else if (static_cast<int64_t>(number) > maxResolution) {
    shown = maxResolution;
  } else {
    shown = number;
  }
  out.text = Number(shown);
  // A typed value of 0 makes StoredDestinationResolution go by the selected item instead.
  out.typed = IsItem(list, shown) ? 0 : static_cast<int32_t>(shown);
  return out;
}

uint32_t StoredDestinationResolution(const std::vector<uint32_t>& list, int32_t typed,
                                     int32_t selected) {
  if (typed > 0) return static_cast<uint32_t>(typed);
  if (list.empty()) return 0;
  // No selection counts as the first item.
  const int32_t i = selected < 0 ? 0 : selected;
  const int32_t count = static_cast<int32_t>(list.size());
  if (i < count) return list[static_cast<size_t>(i)];
  // The two positions after the list are computed: with a last entry of 400 they store 600 and
  // 800.
  if (i == count) return list.back() * 3 / 2;
  return list.back() * 2;
}

void ShowImageTypeOptions(const NamedListRecord& entry, int32_t commandLevel, ImageTypeView* v) {
  *v = ImageTypeView{};
  for (int k = 0; k < kImageTypeOptions; ++k) {
    // A stored value outside its combo goes to the nearest item: pixel depth 7 becomes 2, the last
    // of three.
    v->selection[k] = std::min(std::max(entry.values[k], 0), kOptionItemCounts[k] - 1);
  }
  const int32_t depth = v->selection[kOptPixelDepth];
  const bool bw = depth == kDepthBw, grey = depth == kDepthGrey;
  v->enabled[kOptHalftone] = bw;
  v->enabled[kOptDropout] = bw || grey;
  v->enabled[kOptScanMode] = commandLevel > 1;
  v->enabled[kOptDescreen] = commandLevel > 1;
  // Up to level 2 the stored selections are shown as they are, and both flags keep the false of
  // the reset above.
  if (commandLevel <= 2) return;
  if (!bw) {
    v->textEnhancement = v->areaSegmentation = false;
    v->selection[kOptBwOption] = kBwNone;
    v->enabled[kOptBwOption] = false;
    v->enabled[kOptDescreen] = true;
    if (grey) v->enabled[kOptDropout] = true;
    return;
  }
  const int32_t option = v->selection[kOptBwOption];
  v->textEnhancement = option == kBwTextEnhancement;
  v->areaSegmentation = option == kBwAreaSegmentation;
  v->enabled[kOptBwOption] = true;
  v->selection[kOptDescreen] = 1;  // "Off"
  v->enabled[kOptDescreen] = false;
  // Area segmentation keeps the stored halftone here, whereas BwOptionChanged sets it to item 1.
  if (v->textEnhancement) {
    v->selection[kOptHalftone] = 0;
    v->enabled[kOptHalftone] = false;
  }
  if (v->textEnhancement || v->areaSegmentation) {
    v->selection[kOptDropout] = 0;
    v->enabled[kOptDropout] = false;
  } else {
    v->enabled[kOptHalftone] = true;
    v->enabled[kOptDropout] = true;
  }
}

// Works on a view that is already filled. Unlike ShowImageTypeOptions it discards the earlier B/W
// option, so both flags are cleared as well.
void PixelDepthChanged(int32_t commandLevel, ImageTypeView* v) {
  const int32_t depth = v->selection[kOptPixelDepth];
  const bool bw = depth == kDepthBw, grey = depth == kDepthGrey;
  if (bw) {
    v->enabled[kOptHalftone] = true;
  } else {
    v->selection[kOptHalftone] = 0;
    v->enabled[kOptHalftone] = false;
  }
  v->enabled[kOptDropout] = bw || grey;
  if (commandLevel >= 3) {
    v->selection[kOptBwOption] = kBwNone;
    v->enabled[kOptBwOption] = bw;
    v->selection[kOptDescreen] = 1;
    v->enabled[kOptDescreen] = !bw;
    v->textEnhancement = v->areaSegmentation = false;
  }
}

// Looks at neither the depth nor the command level, and its last branch enables halftone and
// dropout, so call it only while the depth is B/W.
void BwOptionChanged(int32_t item, ImageTypeView* v) {
  const int32_t option = item < 0 ? kBwNone : item;
  v->selection[kOptBwOption] = option;
  v->textEnhancement = option == kBwTextEnhancement;
  v->areaSegmentation = option == kBwAreaSegmentation;
  if (v->textEnhancement) {
    v->selection[kOptHalftone] = 0;
    v->enabled[kOptHalftone] = false;
    v->selection[kOptDropout] = 0;
    v->enabled[kOptDropout] = false;
  } else if (v->areaSegmentation) {
    v->selection[kOptHalftone] = 1;  // "Mode A (Hard tone)"
    v->enabled[kOptHalftone] = true;
    v->selection[kOptDropout] = 0;
    v->enabled[kOptDropout] = false;
  } else {
    // The selections stay as the previous option left them; only the controls are enabled again.
    v->enabled[kOptHalftone] = true;
    v->enabled[kOptDropout] = true;
  }
}

void ListEdit::Begin(const std::vector<NamedListRecord>& live, int32_t currentIndex) {
  entries_ = live;
  // Fixed once from the size of the live list. Removing entries doesn't lower it, so each removal
  // makes room for another Append.
  capacity_ = NamedListEditRoom(live.size(), kSpareEntries);
  current_ = 0;
  SetCurrent(currentIndex);
}

// Clamps instead of refusing. An empty list also gives 0, so check entries() before using
// current() as an index.
void ListEdit::SetCurrent(int32_t i) {
  if (entries_.empty()) {
    current_ = 0;
    return;
  }
  current_ = std::min(std::max(i, 0), static_cast<int32_t>(entries_.size()) - 1);
}

// Blanks are dropped before the length is tested, so they don't count towards the 32, and a name
// of blanks alone is refused. On false, *name is untouched. Search with the result, not the typed
// text: "a,b" is kept as "a_b".
bool ListEdit::NormaliseName(const std::string& typed, bool destination, std::string* name) {
  size_t start = 0;
  while (start < typed.size() && typed[start] == ' ') ++start;
  std::string n = typed.substr(start);
  if (n.empty()) return false;
  if (destination && n.size() > 32) return false;
  // The name must fit the record with its terminator.
  if (n.size() >= kNamedListNameSize) n.resize(kNamedListNameSize - 1);
  std::replace(n.begin(), n.end(), ',', '_');
  *name = n;
  return true;
}

int32_t ListEdit::Find(const std::string& name) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    // The comparison is bounded by the record's array. A name too long to be stored with its
    // terminator is never a match.
    if (strncmp(entries_[i].name, name.c_str(), kNamedListNameSize) == 0 &&
        name.size() < kNamedListNameSize)
      return static_cast<int32_t>(i);
  }
  return -1;
}

// Doesn't look for duplicates; a caller that needs unique names asks Find first. When full, the
// current entry stays unchanged.
int32_t ListEdit::Append(const std::string& name) {
  if (entries_.size() >= capacity_) return -1;
  NamedListRecord r;
  snprintf(r.name, sizeof r.name, "%s", name.c_str());
  entries_.push_back(r);
  current_ = static_cast<int32_t>(entries_.size()) - 1;
  return current_;
}

bool ListEdit::Remove(int32_t i) {
  if (i < 0 || i >= static_cast<int32_t>(entries_.size())) return false;
  entries_.erase(entries_.begin() + i);
  // Has to follow the erase, as it clamps to the new size. Of three entries, removing 1 leaves 1
  // current, and removing 2 makes it 1.
  SetCurrent(i);
  return true;
}

}  // namespace qv
