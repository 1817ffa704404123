/*
 * Edits tone curves held as 25 numbers each, and the working list they are saved into. Slots 0 to
 * 19 hold five outputs per channel, 20 to 23 a mask per channel and 24 the selected channel's id.
 * BuildPostFitCurve turns outputs into a 256-entry curve whenever one is needed; the maps, the hit
 * test and point moves all read that curve. BeginToneEditor has to run before the list functions,
 * since it sets the capacity and the selection.
 */
#include "tone_curve_edit.h"

#include <cctype>
#include <cstring>

#include "post_fit_curve.h"

namespace qv {

const int32_t kTonePointInputs[kTonePoints] = {8, 64, 128, 192, 245};

namespace {

int32_t Clamp255(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

void Identity(uint8_t curve[256]) {
  for (int i = 0; i < 256; ++i) curve[i] = static_cast<uint8_t>(i);
}

}  // namespace

int32_t& ToneOutput(ToneCurveRecord& r, int ch, int p) { return r.values[ch * kTonePoints + p]; }
int32_t ToneOutput(const ToneCurveRecord& r, int ch, int p) {
  return r.values[ch * kTonePoints + p];
}
int32_t& ToneMask(ToneCurveRecord& r, int ch) { return r.values[20 + ch]; }

int SelectedToneChannel(const ToneCurveRecord& r) {
  const int32_t id = r.values[24];
  return (id >= kToneChannelIdRed && id <= kToneChannelIdMaster) ? id - kToneChannelIdRed
                                                                  : kToneMasterChannel;
}

// All five points take part here whatever the channel's mask says. A failed fit gives the
// identity, so the caller gets a filled curve either way.
void ToneChannelCurve(const ToneCurveRecord& r, int ch, uint8_t curve[256]) {
  PostFitPoint pts[kTonePoints];
  for (int p = 0; p < kTonePoints; ++p)
    pts[p] = {static_cast<int16_t>(kTonePointInputs[p]),
              static_cast<int16_t>(Clamp255(ToneOutput(r, ch, p))), 1};
  if (!BuildPostFitCurve(pts, curve)) Identity(curve);
}

void ToneCurveMaps(const ToneCurveRecord& r, uint8_t maps[kToneChannels][256]) {
  for (int ch = 0; ch < kToneChannels; ++ch) ToneChannelCurve(r, ch, maps[ch]);
}

void MoveTonePoint(ToneCurveRecord* r, int k, int32_t v) {
  if (k < 0 || k >= kTonePoints) return;
  const int ch = SelectedToneChannel(*r);
  const int32_t mask = ToneMask(*r, ch);
  PostFitPoint pts[kTonePoints];
  for (int p = 0; p < kTonePoints; ++p) {
    // The end points take part regardless of the mask, and so does the moved one. With mask 21
    // (binary 10101) and k = 1, points 0, 1, 2 and 4 shape the curve and point 3 merely follows
    // it.
    const bool part = p == 0 || p == 4 || (mask >> p & 1) != 0 || p == k;
    const int32_t out = p == k ? Clamp255(v) : Clamp255(ToneOutput(*r, ch, p));
    pts[p] = {static_cast<int16_t>(kTonePointInputs[p]), static_cast<int16_t>(out), part ? 1 : 0};
  }
  uint8_t curve[256];
  // Nothing has been written yet, so a failed fit leaves the record as it was.
  if (!BuildPostFitCurve(pts, curve)) return;
  for (int p = 0; p < kTonePoints; ++p) ToneOutput(*r, ch, p) = curve[kTonePointInputs[p]];
}

int32_t ToneGraphX(int i, int32_t w) { return w * i / 255; }
int32_t ToneGraphY(int32_t value, int32_t h) { return (255 - value) * h / 255; }

int HitTonePoint(const ToneCurveRecord& r, int32_t w, int32_t h, int32_t x, int32_t y) {
  uint8_t curve[256];
  ToneChannelCurve(r, SelectedToneChannel(r), curve);
  for (int p = 0; p < kTonePoints; ++p) {
    const int i = kTonePointInputs[p];
    const int32_t dx = x - ToneGraphX(i, w), dy = y - ToneGraphY(curve[i], h);
    if (dx >= -3 && dx <= 3 && dy >= -3 && dy <= 3) return p;
  }
  return -1;
}

// Inverse of ToneGraphY, but both divisions cut off the fraction: at h = 200 the value 192 is
// drawn at y = 49, and y = 49 reads back as 193. A cursor above the graph has a negative dy and
// gives 255.
int32_t ToneValueAt(int32_t dy, int32_t h) {
  if (h <= 0) return 0;
  return Clamp255(255 - dy * 255 / h);
}

int32_t LimitToneOutput(int32_t v) { return Clamp255(v); }

void BeginToneEditor(ToneCurveEditor* ed, const std::vector<ToneCurveRecord>& list,
                     int32_t index) {
  ed->entries = list;
  ed->capacity = NamedListEditRoom(list.size(), kToneEditorRoom);
  const int32_t n = static_cast<int32_t>(list.size());
  // An index equal to the count is valid and means the unnamed curve; anything outside the list
  // becomes that too.
  ed->selected = (index < 0 || index > n) ? n : index;
}

// An empty name matches the first entry, because no letter is left to compare.
int FindTonePrefix(const ToneCurveEditor& ed, const char* name) {
  const size_t len = std::strlen(name);
  for (size_t i = 0; i < ed.entries.size(); ++i) {
    const char* item = ed.entries[i].name;
    size_t j = 0;
    while (j < len && j < kNamedListNameSize && item[j] &&
           std::tolower(static_cast<unsigned char>(item[j])) ==
               std::tolower(static_cast<unsigned char>(name[j])))
      ++j;
    if (j == len) return static_cast<int>(i);
  }
  return -1;
}

int FindToneExact(const ToneCurveEditor& ed, const char* name) {
  for (size_t i = 0; i < ed.entries.size(); ++i)
    if (std::strncmp(ed.entries[i].name, name, kNamedListNameSize) == 0 &&
        std::strlen(name) < kNamedListNameSize)
      return static_cast<int>(i);
  return -1;
}

ToneSavePlan PlanToneSave(const ToneCurveEditor& ed, const char* name) {
  ToneSavePlan plan;
  if (FindTonePrefix(ed, name) >= 0) {
    const int exact = FindToneExact(ed, name);
    if (exact >= 0) {
      plan.action = ToneSaveAction::kAskReplace;
      plan.index = exact;
      return plan;
    }
  }
  // Tested only after the exact match, so a full editor can still replace an entry.
  if (ed.entries.size() >= ed.capacity) plan.action = ToneSaveAction::kFull;
  return plan;
}

bool StoreToneEntry(ToneCurveEditor* ed, int index, const char* name,
                    const ToneCurveRecord& working) {
  const int n = static_cast<int>(ed->entries.size());
  if (index < 0 || index > n) return false;
  if (index == n) {
    if (ed->entries.size() >= ed->capacity) return false;
    ed->entries.emplace_back();
  }
  ToneCurveRecord& e = ed->entries[static_cast<size_t>(index)];
  // With the field zeroed and one byte held back from the copy, a name that is too long is cut but
  // still terminated.
  std::memset(e.name, 0, sizeof e.name);
  std::strncpy(e.name, name, sizeof e.name - 1);
  std::memcpy(e.values, working.values, sizeof e.values);
  ed->selected = index;
  return true;
}

bool DeleteToneEntry(ToneCurveEditor* ed, int index) {
  const int n = static_cast<int>(ed->entries.size());
  if (index <= kToneBuiltInLast || index >= n) return false;
  ed->entries.erase(ed->entries.begin() + index);
  // With 8 entries, deleting 7 selects 6, while deleting 6 keeps 6, which is now the former entry
  // 7.
  if (index == n - 1) ed->selected = n - 2;
  else ed->selected = index;
  return true;
}

bool ToneOutputsDiffer(const ToneCurveRecord& a, const ToneCurveRecord& b) {
  return std::memcmp(a.values, b.values, 20 * sizeof(int32_t)) != 0;
}

ToneCurveRecord IdentityToneCurve() {
  ToneCurveRecord identity;
  for (int ch = 0; ch < kToneChannels; ++ch) {
    for (int p = 0; p < kTonePoints; ++p) ToneOutput(identity, ch, p) = kTonePointInputs[p];
    // Binary 10101: points 0, 2 and 4 take part.
    ToneMask(identity, ch) = 21;
  }
  identity.values[24] = kToneChannelIdMaster;
  return identity;
}

}  // namespace qv
