// The three named lists of the user interface (image types, destinations,
// tone curves): their 174-byte record, the six built-in entries of each, and
// their text form in the INI file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "profile_store.h"

namespace qv {

constexpr size_t kNamedListRecordBytes = 174;
constexpr size_t kNamedListNameSize = 40;
constexpr size_t kNamedListTextSize = 34;
constexpr int kNamedListValueCount = 25;

struct NamedListRecord {
  char name[kNamedListNameSize] = {};
  char text[kNamedListTextSize] = {};  // destination: output-device name
  int32_t values[kNamedListValueCount] = {};
};

// The kinds differ only in how many values they store and in the text.
using ImageTypeRecord = NamedListRecord;    // values 0..5
using DestinationRecord = NamedListRecord;  // values 0..2, text = device
using ToneCurveRecord = NamedListRecord;    // values 0..24

void EncodeNamedListRecord(const NamedListRecord& r, uint8_t out[kNamedListRecordBytes]);
void DecodeNamedListRecord(const uint8_t in[kNamedListRecordBytes], NamedListRecord* r);

enum class NamedListKind { kImageTypes, kDestinations, kToneCurves };

struct NamedListLayout {
  const char* section;
  const char* countKey;
  const char* stem;
  int valueCount;
};
const NamedListLayout& LayoutOf(NamedListKind kind);

// Built-in entries; region is the library's region letter ("J" gives the OCR
// destination 400 dpi).
std::vector<NamedListRecord> BuiltInImageTypes();
std::vector<NamedListRecord> BuiltInDestinations(char region);
std::vector<NamedListRecord> BuiltInToneCurves();

// More entries than this in a count key are taken as a damaged file: the
// count sizes the list's memory.
constexpr int kMaxNamedListEntries = 256;

// The entries an edit of a list of `live` entries may hold: thirty more, but
// not more than the next reading of the file takes back (so that nothing
// saved is lost), and never fewer than the list has.
size_t NamedListEditRoom(size_t live, size_t spare);

// Reads count entries; missing or empty ones are dropped.
std::vector<NamedListRecord> ReadNamedList(ProfileStore* ini, NamedListKind kind, int count);
bool WriteNamedList(ProfileStore* ini, NamedListKind kind,
                    const std::vector<NamedListRecord>& list);

// The list as loaded at dialog creation: from the INI file when its count key
// is positive and at least one of its entries can be read, else the
// built-ins (destinationIndex then becomes 4).
std::vector<NamedListRecord> LoadNamedList(ProfileStore* ini, NamedListKind kind, char region,
                                           int32_t* destinationIndex);

// Saves the list and its count key. For image types and destinations the
// first entry named "Application Defined" is left out and the current index
// follows the entries that move up (never below 0). The count key lies in the
// list's own section.
bool SaveNamedList(ProfileStore* ini, NamedListKind kind, std::vector<NamedListRecord> list,
                   int32_t* currentIndex);

// "GAMMA MAP" as the index of the tone curve in use: the count (user-defined
// curve), a negative or a larger value all give 0.
int32_t ToneCurveIndexFrom(int32_t stored, int32_t count);

}  // namespace qv
