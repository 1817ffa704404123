/*
 * Supplies and stores the three named lists, which share one fixed-size record and differ through
 * a layout table. LoadNamedList reads entries through ReadNamedList and falls back to a built-in
 * list when none are usable; SaveNamedList writes the count and passes the entries to
 * WriteNamedList. Image types and destinations take one comma-separated line per entry, while tone
 * curves split name and numbers over two keys. The binary form of a record is separate from this
 * text form.
 */
#include "named_list.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "le_bytes.h"

namespace qv {
namespace {

const char kApplicationDefined[] = "Application Defined";

// Copies at most size - 1 bytes over a zeroed field, so the result is always terminated and the
// unused bytes are 0. src need not end at len, which lets ReadNamedList cut a name out of a longer
// line.
void CopyField(char* dst, size_t size, const char* src, size_t len) {
  std::memset(dst, 0, size);
  std::memcpy(dst, src, len < size - 1 ? len : size - 1);
}

void SetName(NamedListRecord* r, const char* s) { CopyField(r->name, sizeof r->name, s, std::strlen(s)); }

NamedListRecord Entry(const char* name, std::initializer_list<int32_t> values,
                      const char* text = "") {
  NamedListRecord r;
  SetName(&r, name);
  CopyField(r.text, sizeof r.text, text, std::strlen(text));
  int i = 0;
  // Values not given stay 0. The list is not checked against the 25 slots, so an entry must not
  // pass more than that.
  for (int32_t v : values) r.values[i++] = v;
  return r;
}

// Numbers of an entry, each ended by "," or the end; missing ones are 0.
// Returns where the text behind the last one read begins.
const char* ReadNumbers(const char* p, int count, int32_t* values) {
  // For "2,96,96,Screen/Web" and a count of 3 this returns "Screen/Web". For "2,96" the third
  // value is 0 and the result is null, as no text follows.
  for (int i = 0; i < count; ++i) {
    if (!p) {
      values[i] = 0;
      continue;
    }
    // Numbers reads negative values back through this line: -1 is written as 4294967295 and
    // narrows to -1 again. The 64-bit parse matters, because strtol would clamp that number where
    // long has 32 bits.
    values[i] = static_cast<int32_t>(std::strtoll(p, nullptr, 10));
    const char* comma = std::strchr(p, ',');
    p = comma ? comma + 1 : nullptr;
  }
  return p;
}

std::string Numbers(const int32_t* values, int count, bool leadingComma) {
  std::string s;
  char buf[16];
  for (int i = 0; i < count; ++i) {
    std::snprintf(buf, sizeof buf, "%u", static_cast<unsigned>(values[i]));
    if (leadingComma || i > 0) s += ',';
    s += buf;
  }
  return s;
}

}  // namespace

// The name takes bytes 0 to 39, the text 40 to 73 and the 25 values 74 to 173.
void EncodeNamedListRecord(const NamedListRecord& r, uint8_t out[kNamedListRecordBytes]) {
  std::memcpy(out, r.name, kNamedListNameSize);
  std::memcpy(out + 40, r.text, kNamedListTextSize);
  for (int i = 0; i < kNamedListValueCount; ++i) PutI32(out + 74 + 4 * i, r.values[i]);
}

void DecodeNamedListRecord(const uint8_t in[kNamedListRecordBytes], NamedListRecord* r) {
  std::memcpy(r->name, in, kNamedListNameSize);
  std::memcpy(r->text, in + 40, kNamedListTextSize);
  // Names from a file are shown and compared as strings: keep them ended.
  r->name[kNamedListNameSize - 1] = 0;
  r->text[kNamedListTextSize - 1] = 0;
  for (int i = 0; i < kNamedListValueCount; ++i) r->values[i] = GetI32(in + 74 + 4 * i);
}

const NamedListLayout& LayoutOf(NamedListKind kind) {
  // The rows are indexed by the enum value, so their order must follow NamedListKind. The last
  // number is how many values an entry stores in the file.
  static const NamedListLayout layouts[] = {
      {"IMAGE TYPES", "NUMBER OF SCAN MODES", "SCAN MODE", 6},
      {"DESTINATION", "NUMBER OF TARGET MODES", "TARGET MODE", 3},
      {"GAMMA CORR", "NUMBER OF GAMMA MAPS", "GAMMA MAPS", 25},
  };
  return layouts[static_cast<int>(kind)];
}

std::vector<NamedListRecord> BuiltInImageTypes() {
  return {Entry("Color Photo", {0, 0, 0, 0, 2, 1}),
          Entry("Color Photo De-screening", {0, 0, 0, 0, 2, 0}),
          Entry("Black & White Photo", {1, 0, 0, 0, 2, 1}),
          Entry("Line Art", {2, 0, 0, 1, 2, 1}),
          Entry("OCR", {2, 0, 0, 0, 0, 1}),
          Entry("Copy & Fax", {2, 1, 0, 1, 1, 1})};
}

std::vector<NamedListRecord> BuiltInDestinations(char region) {
  // The region letter changes only the OCR entry, whose second and third values become 400 instead
  // of 300.
  const int32_t ocr = region == 'J' ? 400 : 300;
  return {Entry("Screen/Web", {2, 96, 96}, "Screen/Web"),
          Entry("Fax", {2, 200, 200}, "Fax"),
          Entry("OCR", {2, ocr, ocr}, "OCR"),
          Entry("Printer (Fine)", {2, 360, 150}, "ORVEX Quiral Printer(Fine)"),
          Entry("Printer (Photo)", {2, 720, 300}, "ORVEX Quiral Printer(Photo)"),
          Entry("Laser Printer", {2, 600, 200}, "Laser Printer")};
}

std::vector<NamedListRecord> BuiltInToneCurves() {
  struct Curve { const char* name; int32_t master[5]; };
  static const Curve curves[] = {
      {"Linear", {8, 64, 128, 192, 245}},        {"Lighten", {4, 74, 133, 193, 245}},
      {"Darken", {11, 38, 82, 152, 245}},        {"Flat Contrast", {2, 72, 129, 182, 245}},
      {"High Contrast", {2, 51, 129, 204, 245}}, {"Open Shadow", {5, 80, 129, 193, 245}},
  };
  static const int32_t linear[5] = {8, 64, 128, 192, 245};
  std::vector<NamedListRecord> list;
  for (const Curve& c : curves) {
    NamedListRecord r;
    SetName(&r, c.name);
    // Values 0 to 14 hold five points for each of three channels, the same linear set in each
    // built-in curve. The curve's own points go to 15 to 19.
    for (int ch = 0; ch < 3; ++ch)
      for (int i = 0; i < 5; ++i) r.values[ch * 5 + i] = linear[i];
    for (int i = 0; i < 5; ++i) r.values[15 + i] = c.master[i];
    r.values[20] = r.values[21] = r.values[22] = 21;
    // The list is still empty only for the first curve, so Linear gets 21 here and the others get
    // 14.
    r.values[23] = list.empty() ? 21 : 14;
    r.values[24] = 443;
    list.push_back(r);
  }
  return list;
}

std::vector<NamedListRecord> ReadNamedList(ProfileStore* ini, NamedListKind kind, int count) {
  const NamedListLayout& layout = LayoutOf(kind);
  std::vector<NamedListRecord> list;
  // A count above the limit is cut to 256; a negative one skips the loop and gives an empty list.
  if (count > kMaxNamedListEntries) count = kMaxNamedListEntries;
  char key[64];
  char value[256];
  for (int n = 0; n < count; ++n) {
    NamedListRecord r;
    if (kind == NamedListKind::kToneCurves) {
      std::snprintf(key, sizeof key, "%s%u NAME", layout.stem, static_cast<unsigned>(n));
      char name[256];
      // A curve needs both its NAME and its VALUE key. Skipped entries leave no gap, so list
      // positions can differ from key numbers: with only 0 and 2 present, entry 2 lands at
      // position 1.
      if (ini->GetString(layout.section, key, "", name, sizeof name) == 0) continue;
      std::snprintf(key, sizeof key, "%s%u VALUE", layout.stem, static_cast<unsigned>(n));
      if (ini->GetString(layout.section, key, "", value, sizeof value) == 0) continue;
      SetName(&r, name);
      ReadNumbers(value, layout.valueCount, r.values);
    } else {
      std::snprintf(key, sizeof key, "%s%u", layout.stem, static_cast<unsigned>(n));
      if (ini->GetString(layout.section, key, "", value, sizeof value) == 0) continue;
      const char* comma = std::strchr(value, ',');
      // The name ends at the first comma. A line without one is all name, and its numbers become
      // 0.
      const size_t nameLen = comma ? static_cast<size_t>(comma - value) : std::strlen(value);
      CopyField(r.name, sizeof r.name, value, nameLen);
      const char* rest = ReadNumbers(comma ? comma + 1 : nullptr, layout.valueCount, r.values);
      if (kind == NamedListKind::kDestinations && rest)
        CopyField(r.text, sizeof r.text, rest, std::strlen(rest));
    }
    list.push_back(r);
  }
  return list;
}

bool WriteNamedList(ProfileStore* ini, NamedListKind kind,
                    const std::vector<NamedListRecord>& list) {
  const NamedListLayout& layout = LayoutOf(kind);
  bool ok = true;
  char key[64];
  for (size_t n = 0; n < list.size(); ++n) {
    const NamedListRecord& r = list[n];
    // The length is bounded by the field, so a name that fills all 40 bytes without a terminator
    // is not read past its end.
    std::string name(r.name, strnlen(r.name, sizeof r.name));
    if (kind == NamedListKind::kToneCurves) {
      std::snprintf(key, sizeof key, "%s%u NAME", layout.stem, static_cast<unsigned>(n));
      ok &= ini->WriteString(layout.section, key, name.c_str());
      std::snprintf(key, sizeof key, "%s%u VALUE", layout.stem, static_cast<unsigned>(n));
      ok &= ini->WriteString(layout.section, key, Numbers(r.values, layout.valueCount, false).c_str());
    } else {
      // A destination comes out as "Fax,2,200,200,Fax": name, three values, then the text after
      // one more comma.
      std::string v = name + Numbers(r.values, layout.valueCount, true);
      if (kind == NamedListKind::kDestinations) v += ',';
      v += std::string(r.text, strnlen(r.text, sizeof r.text));
      std::snprintf(key, sizeof key, "%s%u", layout.stem, static_cast<unsigned>(n));
      ok &= ini->WriteString(layout.section, key, v.c_str());
    }
  }
  return ok;
}

std::vector<NamedListRecord> LoadNamedList(ProfileStore* ini, NamedListKind kind, char region,
                                           int32_t* destinationIndex) {
  const NamedListLayout& layout = LayoutOf(kind);
  // A missing count key reads as 0 and leads to the built-in list, as does a negative count.
  const int count = ini->GetInt(layout.section, layout.countKey, 0);
  if (count > 0) {
    // A count with none of its entries behind it leaves no list to choose
    // from: the file holds no usable list, as without a count.
    std::vector<NamedListRecord> list = ReadNamedList(ini, kind, count);
    if (!list.empty()) return list;
  }
  switch (kind) {
    case NamedListKind::kImageTypes: return BuiltInImageTypes();
    case NamedListKind::kDestinations:
      // Index 4 is "Printer (Photo)" in the built-in destinations. A list read from the file
      // leaves the caller's index alone.
      if (destinationIndex) *destinationIndex = 4;
      return BuiltInDestinations(region);
    default: return BuiltInToneCurves();
  }
}

bool SaveNamedList(ProfileStore* ini, NamedListKind kind, std::vector<NamedListRecord> list,
                   int32_t* currentIndex) {
  const NamedListLayout& layout = LayoutOf(kind);
  if (kind != NamedListKind::kToneCurves) {
    for (size_t i = 0; i < list.size(); ++i) {
      if (std::strncmp(list[i].name, kApplicationDefined, sizeof list[i].name) != 0) continue;
      // list is a by-value copy, so the caller's own list keeps the entry. If position 2 is
      // dropped, a current index of 4 becomes 3, 2 becomes 1, and 1 stays.
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      // The current entry keeps its place in the list as written: lowered when
      // it was the dropped one (but not below 0) or lay behind it.
      if (currentIndex && *currentIndex >= static_cast<int32_t>(i) && *currentIndex > 0)
        --*currentIndex;
      break;
    }
  }
  // The count is taken after the removal, so it matches the entries written. Entries left from a
  // longer earlier list are not deleted, but lie beyond the count and are not read.
  bool ok = ini->WriteInt(layout.section, layout.countKey, static_cast<int>(list.size()));
  ok &= WriteNamedList(ini, kind, list);
  return ok;
}

size_t NamedListEditRoom(size_t live, size_t spare) {
  const size_t most = static_cast<size_t>(kMaxNamedListEntries);
  const size_t room = live + spare;
  // With 30 spare, 20 live entries give 50, 240 give 256, and 300 stay at 300.
  return room <= most ? room : live > most ? live : most;
}

int32_t ToneCurveIndexFrom(int32_t stored, int32_t count) {
  // With six curves, 5 stays 5 and 6 becomes 0. A count of 0 also gives 0, which is then not a
  // valid position in the list.
  return stored < 0 || stored >= count ? 0 : stored;
}

}  // namespace qv
