// The user interface's settings files (.set, ENV.stt, mrqsav.tmp) as they
// come from disk: the first snapshot and the display name of any bytes.
// Promised: a refused file leaves the snapshot untouched; a taken one gives
// the bytes of the file's first record, as far as the file has them; the name ends inside the header;
// decoded snapshots, marquee nodes and list records encode back to the same
// bytes wherever they hold numbers; the marquees taken back are no more
// than the header counts, the file holds whole and the reader's limit, each
// with an area inside the glass, and they restore into a marquee list.
#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz_input.h"
#include "marquee_list.h"
#include "named_list.h"
#include "settings_file.h"

namespace {

// A record decoded from any bytes encodes to bytes that decode and encode
// to themselves: whatever the reader kept, the writer keeps.
template <typename Record, size_t kBytes>
void EncodesStably(const uint8_t* data, void (*decode)(const uint8_t*, Record*),
                   void (*encode)(const Record&, uint8_t*)) {
  Record first;
  decode(data, &first);
  uint8_t once[kBytes], twice[kBytes];
  encode(first, once);
  Record second;
  decode(once, &second);
  encode(second, twice);
  QV_FUZZ_CHECK(std::memcmp(once, twice, kBytes) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv;
  const std::vector<uint8_t> file(data, data + size);

  uint8_t snapshot[kSnapshotBytes];
  std::memset(snapshot, 0x6B, sizeof snapshot);
  // The header ends with the marquee count; with marquees the snapshot is
  // the first node's, 64 bytes into it.
  int32_t count = 0;
  if (size >= kSettingsHeaderBytes) std::memcpy(&count, data + 48, 4);
  const size_t at = kSettingsHeaderBytes + (count > 0 ? 64 : 0);
  // A short record is taken as far as it goes; the rest of the snapshot
  // keeps what it held.
  const bool usable = size >= kSettingsHeaderBytes && count >= 0 && size > at;
  QV_FUZZ_CHECK(FirstSnapshotOfFile(file, snapshot) == usable);
  const size_t have = usable ? std::min(size - at, kSnapshotBytes) : 0;
  if (have) QV_FUZZ_CHECK(std::memcmp(snapshot, data + at, have) == 0);
  for (size_t i = have; i < kSnapshotBytes; ++i) QV_FUZZ_CHECK(snapshot[i] == 0x6B);

  std::vector<MarqueeNode> nodes;
  const bool listed = MarqueesOfFile(file, 850, 1170, &nodes);
  QV_FUZZ_CHECK(listed == (size >= kSettingsHeaderBytes && count >= 0));
  if (listed) {
    const size_t whole = (size - kSettingsHeaderBytes) / kMarqueeNodeBytes;
    QV_FUZZ_CHECK(nodes.size() <= whole && nodes.size() <= static_cast<size_t>(count) &&
                  nodes.size() <= static_cast<size_t>(kMaxFileMarquees));
    for (const MarqueeNode& n : nodes) {
      const UiRect& r = n.scanRect1000;
      QV_FUZZ_CHECK(r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
                    r.right <= 8500 && r.bottom <= 11700);
    }
    MarqueeList list;
    list.SetTransform(100, 200, 400, 500, 320, 400, 850, 1170, 340, 468);
    list.Restore(nodes, count, true);
    QV_FUZZ_CHECK(list.count() == static_cast<int32_t>(nodes.size()));
    QV_FUZZ_CHECK(nodes.empty() == (list.current() == nullptr));
  } else {
    QV_FUZZ_CHECK(nodes.empty());
  }

  std::string name = "unchanged";
  if (DisplayNameOfFile(file, &name)) {
    QV_FUZZ_CHECK(name.size() < kSettingsHeaderBytes);
    QV_FUZZ_CHECK(name.find('\0') == std::string::npos);
  }

  // The records inside, decoded and encoded again.
  if (size >= kSnapshotBytes) EncodesStably<SettingsSnapshot, kSnapshotBytes>(data, DecodeSnapshot, EncodeSnapshot);
  if (size >= kMarqueeNodeBytes)
    EncodesStably<MarqueeNode, kMarqueeNodeBytes>(data, DecodeMarqueeNode, EncodeMarqueeNode);
  if (size >= kNamedListRecordBytes) {
    NamedListRecord r;
    DecodeNamedListRecord(data, &r);
    QV_FUZZ_CHECK(std::memchr(r.name, 0, sizeof r.name) != nullptr);
    QV_FUZZ_CHECK(std::memchr(r.text, 0, sizeof r.text) != nullptr);
    uint8_t again[kNamedListRecordBytes];
    EncodeNamedListRecord(r, again);
    QV_FUZZ_CHECK(std::memcmp(again + kNamedListNameSize + kNamedListTextSize,
                              data + kNamedListNameSize + kNamedListTextSize,
                              kNamedListRecordBytes - kNamedListNameSize - kNamedListTextSize) == 0);
  }
  return 0;
}
