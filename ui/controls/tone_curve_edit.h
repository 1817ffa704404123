// The tone curve record's editing: a channel's curve through its five
// points, moving one point, the graph's coordinates and hit test, and the
// working copy of the tone-curve list that the Tone Correction dialog saves
// into and deletes from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "named_list.h"

namespace qv {

constexpr int kToneChannels = 4;  // red, green, blue, master
constexpr int kTonePoints = 5;
constexpr int kToneMasterChannel = 3;
extern const int32_t kTonePointInputs[kTonePoints];  // 8, 64, 128, 192, 245

// Channel control ids 440 red .. 443 master.
constexpr int32_t kToneChannelIdRed = 440;
constexpr int32_t kToneChannelIdMaster = 443;

int32_t& ToneOutput(ToneCurveRecord& r, int channel, int point);
int32_t ToneOutput(const ToneCurveRecord& r, int channel, int point);
int32_t& ToneMask(ToneCurveRecord& r, int channel);
// The selected channel 0..3; an id outside 440..443 counts as the master.
int SelectedToneChannel(const ToneCurveRecord& r);

// The channel's curve through all five points, 256 entries in 0..255.
void ToneChannelCurve(const ToneCurveRecord& r, int channel, uint8_t curve[256]);
// The four channels' curves (the tone-curve maps).
void ToneCurveMaps(const ToneCurveRecord& r, uint8_t maps[kToneChannels][256]);

// Point k of the selected channel gets output v (0..255) and takes part; the
// channel is re-fitted through the points that take part and all five
// outputs follow the curve. k outside 0..4 changes nothing.
void MoveTonePoint(ToneCurveRecord* r, int k, int32_t v);

// Graph coordinates of the curve's value at input i in a w x h graph.
int32_t ToneGraphX(int i, int32_t w);
int32_t ToneGraphY(int32_t value, int32_t h);
// The first of the selected channel's five points within 3 pixels of (x, y)
// (graph coordinates) in both directions, or -1.
int HitTonePoint(const ToneCurveRecord& r, int32_t w, int32_t h, int32_t x, int32_t y);
// The output level that a cursor dy pixels below the graph's top stands for.
int32_t ToneValueAt(int32_t dy, int32_t h);
// An output edit's number limited to 0..255.
int32_t LimitToneOutput(int32_t v);

// The working copy of the tone-curve list while the dialog is open.
struct ToneCurveEditor {
  std::vector<ToneCurveRecord> entries;
  size_t capacity = 0;   // the list's size at opening plus 30
  int32_t selected = 0;  // equal to the count for the unnamed curve
};
constexpr int kToneBuiltInLast = 5;  // entries 0..5 are the built-in curves
constexpr int kToneEditorRoom = 30;

void BeginToneEditor(ToneCurveEditor* ed, const std::vector<ToneCurveRecord>& list,
                     int32_t index);

// First entry whose name begins with name (letters compared without regard
// to case, as a combo box finds its items), or -1.
int FindTonePrefix(const ToneCurveEditor& ed, const char* name);
// The entry whose name equals name byte for byte, or -1.
int FindToneExact(const ToneCurveEditor& ed, const char* name);

enum class ToneSaveAction { kAppend, kAskReplace, kFull };
struct ToneSavePlan {
  ToneSaveAction action = ToneSaveAction::kAppend;
  int index = -1;  // the entry to replace for kAskReplace
};
ToneSavePlan PlanToneSave(const ToneCurveEditor& ed, const char* name);

// Stores the working curve's 25 values under name at index (appending when
// index is the count); the selected index becomes index. False when the
// editor has no room for another entry.
bool StoreToneEntry(ToneCurveEditor* ed, int index, const char* name,
                    const ToneCurveRecord& working);

// Deletes entry index (above the built-ins); the selected index afterwards:
// the new last entry when it was the last, else unchanged.
bool DeleteToneEntry(ToneCurveEditor* ed, int index);

// Whether the twenty outputs differ.
bool ToneOutputsDiffer(const ToneCurveRecord& a, const ToneCurveRecord& b);

// The identity curve on every channel through its five points, the master
// channel selected.
ToneCurveRecord IdentityToneCurve();

}  // namespace qv
