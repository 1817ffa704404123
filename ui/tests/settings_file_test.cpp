/*
 * Checks the byte layout of settings files, how damaged or short ones are read, and the list that
 * saves and deletes them. A marquee list and a global snapshot go through BuildSettingsFile into
 * one byte vector, which the reading functions then take apart again. Tests damage that vector at
 * fixed offsets, so the 52-byte header, 518-byte node and 382-byte snapshot sizes must stay in
 * step with the encoders. Most file access goes through an in-memory FakeFiles; one test writes to
 * the real temporary folder. SettingsList is built from the files present, changed by Save and
 * Delete, and finished by End, which settles what stays on disk.
 */
#include "settings_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace qv {
namespace {

// The values are picked to show up byte by byte: 850 is 0x0352 and gives 0x52, 0x03, while -5
// gives 0xFB followed by 0xFF up to the fourth byte. Changing one means changing the offset table
// of the test below.
SettingsSnapshot Sample() {
  SettingsSnapshot s;
  s.docSource = 1;
  s.magnification = 150;
  s.sizeLock = 1;
  s.colorBalance[0] = -5;
  s.viewWidth = 850;
  s.selectRect = UiRect{3, 4, 300, 400};
  s.colorCoefficients[0] = 1.0f;
  s.bwImageType = 1;
  std::strcpy(s.toneCurve.name, "Darken");
  s.toneCurve.values[24] = 443;
  s.scanFrameWidth = 425;
  s.slider9 = 9;
  return s;
}

TEST(SettingsSnapshot, FieldsAtTheirOffsets) {
  uint8_t b[kSnapshotBytes];
  // A filler other than zero exposes bytes the encoder skips: offsets 378 and 381 are expected to
  // be 0, so the encoder has to write them even though Sample leaves them unset.
  std::memset(b, 0x77, sizeof b);
  EncodeSnapshot(Sample(), b);
  // Multi-byte values are stored low byte first. 1.0f is 0x3F800000, hence 0x00 at 140, 0x80 at
  // 142 and 0x3F at 143; the curve value 443 takes two bytes, 0xBB at 350 and 0x01 at 351.
  struct Case { size_t offset; uint8_t byte; } cases[] = {
      {0, 1},      {36, 150},   {44, 1},     {84, 0xFB}, {87, 0xFF}, {108, 0x52}, {109, 0x03},
      {124, 3},    {140, 0x00}, {142, 0x80}, {143, 0x3F}, {176, 1},  {180, 'D'},
      {350, 443 & 0xFF},        {351, 443 >> 8},         {354, 425 & 0xFF}, {374, 9},
      {378, 0},    {381, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(b[c.offset], c.byte) << c.offset;
  SettingsSnapshot back;
  DecodeSnapshot(b, &back);
  EXPECT_EQ(back.magnification, 150);
  EXPECT_EQ(back.selectRect, (UiRect{3, 4, 300, 400}));
  EXPECT_FLOAT_EQ(back.colorCoefficients[0], 1.0f);
  EXPECT_STREQ(back.toneCurve.name, "Darken");
  EXPECT_EQ(back.toneCurve.values[24], 443);
  EXPECT_EQ(back.slider9, 9);
}

TEST(SettingsFile, ThreeMarqueesRestoreTheFirstOnly) {
  MarqueeList l;
  l.SetTransform(0, 0, 850, 1170, 340, 468, 850, 1170, 340, 468);
  uint8_t snap[kSnapshotBytes] = {};
  for (uint8_t i = 1; i <= 3; ++i) {
    snap[0] = i;
    l.Add({i, i, 100, 100}, snap);
    l.current()->settings[0] = i;  // each marquee its own settings
  }
  // Differs from the marquee settings, so the 3 read back below shows that the global snapshot is
  // not used when the list holds marquees.
  uint8_t global[kSnapshotBytes] = {};
  std::vector<uint8_t> file = BuildSettingsFile("Three of them", l, global);
  // The header is 16 bytes of signature, 32 of name and a 4-byte count at offset 48; each marquee
  // adds one encoded node.
  ASSERT_EQ(file.size(), 52u + 3 * 518);
  EXPECT_EQ(std::memcmp(file.data(), "ORVEX Settings\0\0", 16), 0);
  EXPECT_EQ(std::memcmp(file.data() + 16, "Three of them\0", 14), 0);
  EXPECT_EQ(file[48], 3);
  // This byte is the low byte of the first node's viewRect.left, not a setting: the third marquee
  // starts at x = 3. Its settings begin 64 bytes further on, at 116.
  EXPECT_EQ(file[52], 3);  // the head, the newest marquee, comes first
  uint8_t read[kSnapshotBytes] = {};
  ASSERT_TRUE(FirstSnapshotOfFile(file, read));
  EXPECT_EQ(read[0], 3);
  std::string name;
  ASSERT_TRUE(DisplayNameOfFile(file, &name));
  EXPECT_EQ(name, "Three of them");
}

// Every marquee of a file, as far as the file and its count go; areas kept
// on the 8.50 x 11.70 inch glass. A damaged or short file gives what it
// holds and never more than its count.
TEST(SettingsFile, MarqueesOfAFileCheckedBeforeUse) {
  MarqueeList l;
  l.SetTransform(0, 0, 850, 1170, 340, 468, 850, 1170, 340, 468);
  uint8_t snap[kSnapshotBytes] = {};
  for (uint8_t i = 1; i <= 3; ++i) {
    snap[0] = i;
    l.Add({10 * i, 10 * i, 100, 100}, snap);
  }
  std::vector<uint8_t> good = BuildSettingsFile("Main", l, snap);
  // Add also copies its snapshot into the marquee that was current before, so the settings byte is
  // stamped straight into the file instead. The nodes then carry 3, 2, 1 from the head on, which
  // tells them apart after reading.
  for (uint8_t i = 0; i < 3; ++i) good[52 + 518 * i + 64] = static_cast<uint8_t>(3 - i);
  // Cuts or keeps the file at the given size, then overwrites the count if the header is complete.
  // Going through uint32_t gives -1 the bytes FF FF FF FF without shifting a negative number.
  auto withCount = [&](int32_t n, size_t size) {
    std::vector<uint8_t> f = good;
    f.resize(size);
    if (size >= 52) {
      for (int b = 0; b < 4; ++b) f[48 + b] = static_cast<uint8_t>(uint32_t(n) >> (8 * b));
    }
    return f;
  };
  // The node count is the smaller of the stored count and the whole nodes present. With 52 + 518 +
  // 200 bytes the second node is incomplete, so one remains. A complete header without nodes still
  // reads successfully, whereas a negative count fails.
  struct Case { const char* what; std::vector<uint8_t> file; bool read; size_t nodes; } cases[] = {
      {"whole", good, true, 3},
      {"count beyond the nodes", withCount(1000000, good.size()), true, 3},
      {"negative count", withCount(-1, good.size()), false, 0},
      {"fewer counted than held", withCount(2, good.size()), true, 2},
      {"cut inside the second node", withCount(3, 52 + 518 + 200), true, 1},
      {"header only", withCount(3, 52), true, 0},
      {"cut inside the header", withCount(3, 40), false, 0},
      {"nothing", {}, false, 0},
  };
  for (const Case& c : cases) {
    // Starts with five nodes so that leftovers show: the result must replace the vector's
    // contents, and a failed read must leave it empty.
    std::vector<MarqueeNode> nodes(5);
    EXPECT_EQ(MarqueesOfFile(c.file, 850, 1170, &nodes), c.read) << c.what;
    ASSERT_EQ(nodes.size(), c.nodes) << c.what;
    for (size_t i = 0; i < nodes.size(); ++i)
      EXPECT_EQ(nodes[i].settings[0], 3 - i) << c.what << ", node " << i;  // head first
  }
  // Areas outside the glass are cut to it; one left empty is dropped.
  std::vector<uint8_t> f = good;
  auto put = [&](size_t at, int32_t v) {
    for (int b = 0; b < 4; ++b) f[at + b] = static_cast<uint8_t>(uint32_t(v) >> (8 * b));
  };
  // scanRect1000 lies 48 bytes into a node, with left first and right 8 bytes later. It counts
  // thousandths of an inch while the glass size is passed in hundredths, so the limit for 850 is
  // 8500.
  put(52 + 48, -400);                  // node 0: left
  put(52 + 48 + 8, 2000000000);        // node 0: right
  put(52 + 518 + 48, 9000);            // node 1: left beyond the glass
  put(52 + 518 + 48 + 8, 9500);        // node 1: right beyond the glass
  std::vector<MarqueeNode> nodes;
  ASSERT_TRUE(MarqueesOfFile(f, 850, 1170, &nodes));
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].scanRect1000.left, 0);
  EXPECT_EQ(nodes[0].scanRect1000.right, 8500);
  // Node 1 ran from 9000 to 9500, wholly past 8500, and was dropped; the third node, stamped 1,
  // moves up into its place.
  EXPECT_EQ(nodes[1].settings[0], 1);
}

TEST(SettingsFile, WithoutMarqueesTheGlobalSnapshot) {
  MarqueeList l;
  uint8_t global[kSnapshotBytes] = {};
  global[0] = 0x42;
  global[381] = 0x43;
  std::vector<uint8_t> file =
      BuildSettingsFile("A name longer than the thirty-one bytes it may take", l, global);
  // With a count of zero the bare snapshot follows the header directly, without the 64 bytes of
  // rectangles that precede the settings in a node.
  ASSERT_EQ(file.size(), 52u + 382);
  EXPECT_EQ(file[16 + 30], 'o');
  EXPECT_EQ(file[16 + 31], 0);  // cut to 31 characters and ended
  EXPECT_EQ(file[52], 0x42);
  uint8_t read[kSnapshotBytes] = {};
  ASSERT_TRUE(FirstSnapshotOfFile(file, read));
  EXPECT_EQ(read[381], 0x43);
}

TEST(SettingsFile, ShortFilesAreReadAsFarAsTheyGo) {
  MarqueeList l;
  uint8_t global[kSnapshotBytes] = {};
  std::vector<uint8_t> none = BuildSettingsFile("x", l, global);
  l.Add({1, 1, 9, 9}, global);
  std::vector<uint8_t> one = BuildSettingsFile("x", l, global);
  std::vector<uint8_t> negative = none;
  // Offset 51 is the top byte of the count, so 0x80 sets its sign bit.
  negative[51] = 0x80;
  std::vector<uint8_t> foreign = none;
  std::memcpy(foreign.data(), "Something else", 14);
  // taken: how many of the snapshot's bytes the file gives.
  struct Case { std::vector<uint8_t> bytes; bool ok; size_t taken; } cases[] = {
      {{}, false, 0},
      {std::vector<uint8_t>(none.begin(), none.begin() + 51), false, 0},
      {std::vector<uint8_t>(none.begin(), none.begin() + 52), false, 0},
      {std::vector<uint8_t>(one.begin(), one.begin() + 52 + 64), false, 0},
      {std::vector<uint8_t>(none.begin(), none.end() - 1), true, 381},
      {std::vector<uint8_t>(one.begin(), one.begin() + 52 + 64 + 381), true, 381},
      {std::vector<uint8_t>(one.begin(), one.begin() + 52 + 64 + 382), true, 382},
      {std::vector<uint8_t>(none.begin(), none.begin() + 60), true, 8},
      {negative, false, 0},
      {foreign, true, 382},  // the signature is not checked
  };
  // The snapshot starts at 52 without marquees and at 116 with one. At least one snapshot byte
  // must be present for success: 60 bytes without marquees give 60 - 52 = 8, but 116 bytes with
  // one marquee give none.
  for (const Case& c : cases) {
    uint8_t read[kSnapshotBytes];
    std::memset(read, 0x99, sizeof read);
    EXPECT_EQ(FirstSnapshotOfFile(c.bytes, read), c.ok) << c.bytes.size();
    // The global snapshot written was all zero: the bytes taken are 0, the
    // others untouched.
    for (size_t i : {size_t(0), size_t(7), size_t(8), size_t(380), size_t(381)})
      EXPECT_EQ(read[i], i < c.taken ? 0 : 0x99) << c.bytes.size() << " byte " << i;
  }
}

TEST(SettingsFile, StdioWriteReplacesWholeOrNotAtAll) {
  const std::string dir = ::testing::TempDir();
  const std::string path = dir + "qv_ui_settings_test.stt";
  StdioSettingsFiles files;
  ASSERT_TRUE(files.WriteWhole(path, std::vector<uint8_t>(434, 1)));
  // Shorter than the first write, so writing over the old file without truncating it would leave
  // 424 old bytes at the end.
  ASSERT_TRUE(files.WriteWhole(path, std::vector<uint8_t>(10, 2)));
  std::vector<uint8_t> back;
  ASSERT_TRUE(files.Read(path, kSettingsReadBytes, &back));
  EXPECT_EQ(back, std::vector<uint8_t>(10, 2));
  // No file with the added suffix may remain beside the finished one.
  EXPECT_FALSE(files.Exists(path + ".new"));
  EXPECT_FALSE(files.WriteWhole(dir + "qv_ui_no_such_folder/ENV.stt", back));
  EXPECT_FALSE(files.Read(dir + "qv_ui_no_such_file.set", 10, &back));
  std::remove(path.c_str());
}

// Keeps files in a map keyed by full path. Writes always succeed and Read ignores its size limit,
// so neither write failures nor the limit can be tested through it.
class FakeFiles : public SettingsFiles {
 public:
  bool WriteWhole(const std::string& p, const std::vector<uint8_t>& b) override {
    files[p] = b;
    return true;
  }
  bool Read(const std::string& p, size_t, std::vector<uint8_t>* b) override {
    // Uses find because indexing the map would create an empty file for a missing path, and Exists
    // would then report it.
    auto it = files.find(p);
    if (it == files.end()) return false;
    *b = it->second;
    return true;
  }
  bool Exists(const std::string& p) override { return files.count(p) != 0; }
  bool Remove(const std::string& p) override { return files.erase(p) != 0; }
  std::vector<std::string> List(const std::string& folder, const std::string& suffix) override {
    std::vector<std::string> names;
    for (const auto& f : files) {
      const std::string& p = f.first;
      if (p.compare(0, folder.size() + 1, folder + "\\") != 0) continue;
      // The length test has to come first: the subtraction is unsigned and would wrap for a path
      // shorter than the suffix.
      if (p.size() < suffix.size() || p.compare(p.size() - suffix.size(), suffix.size(), suffix) != 0)
        continue;
      names.push_back(p.substr(folder.size() + 1));
    }
    // A folder lists in no particular order.
    std::reverse(names.begin(), names.end());
    return names;
  }
  std::map<std::string, std::vector<uint8_t>> files;
};

TEST(SettingsFile, NewNamesTakeTheFirstFreeNumberFromTheCount) {
  FakeFiles f;
  EXPECT_EQ(NewSettingsBaseName(&f, "S", 2), "ENV0002");  // even with ENV0000 free
  // An entry without bytes is enough, since only its existence makes the search move on to the
  // next number.
  f.files["S\\ENV0002.set"] = {};
  EXPECT_EQ(NewSettingsBaseName(&f, "S", 2), "ENV0003");
}

TEST(SettingsFile, NamesAndBatchKeys) {
  EXPECT_EQ(CleanSettingsName("  a,b,c"), "a_b_c");
  EXPECT_EQ(CleanSettingsName("   "), "");
  EXPECT_EQ(CleanSettingsName(std::string(50, 'n')).size(), 39u);
  EXPECT_EQ(BatchKey(0), "Batch 0");
  EXPECT_EQ(BatchKey(9), "Batch 9");
  EXPECT_EQ(BatchKey(10), "Batch10");
  FakeProfileStore ini;
  std::vector<std::string> names;
  // One name more than the list takes: the total becomes 80, the keys run from 0 to 79 and the
  // last name is left out.
  for (int i = 0; i < 81; ++i) names.push_back("ENV" + std::to_string(i));
  ASSERT_TRUE(WriteBatchList(&ini, names));
  EXPECT_EQ(ini.Value("BatchMode", "total"), "80");
  EXPECT_EQ(ini.Value("BatchMode", "Batch10"), "ENV10");
  EXPECT_FALSE(ini.Has("BatchMode", "Batch80"));
  EXPECT_EQ(BatchBaseName(&ini, 3), "ENV3");
  // An entry that was never written falls back to a fixed name, spelled with different capitals
  // from the ENV names.
  EXPECT_EQ(BatchBaseName(&ini, 90), "Env0000");
}

TEST(SettingsFile, SelectionOfTheScanFrame) {
  SettingsSnapshot s;
  s.scanFrameLeft = 85;
  s.scanFrameTop = 117;
  s.scanFrameWidth = 340;
  s.scanFrameHeight = 467;
  // Hundredths of an inch are scaled to pixels and cut: 85 x 340 / 850 = 34 and 117 x 468 / 1170 =
  // 46.8, so 46. The bottom is (117 + 467) x 468 / 1170 = 233.6, so 233; adding the separately cut
  // 46 and 186 would give 232.
  EXPECT_EQ(SelectionOfScanFrame(s, 0, 0, 850, 1170, 340, 468), (UiRect{34, 46, 170, 233}));
  s.scanFrameLeft = -100;
  s.scanFrameWidth = 2000;
  // The frame now spans -100 to 1900, or -40 to 760 pixels, and is held to the first and last
  // pixel columns, 0 and 339.
  EXPECT_EQ(SelectionOfScanFrame(s, 0, 0, 850, 1170, 340, 468), (UiRect{0, 46, 339, 233}));
  // A view without size gives an empty selection instead of a division by zero.
  EXPECT_EQ(SelectionOfScanFrame(s, 0, 0, 0, 0, 340, 468), UiRect{});
}

// Two of the four files are usable. TOOLONGNAME has well-formed contents, so its base name keeps
// it out; broken.set is shorter than the header.
struct SettingsListFixture : ::testing::Test {
  void SetUp() override {
    MarqueeList none;
    uint8_t global[kSnapshotBytes] = {};
    f.files["S\\ENV0001.set"] = BuildSettingsFile("Beta", none, global);
    f.files["S\\ENV0000.set"] = BuildSettingsFile("Alpha", none, global);
    f.files["S\\TOOLONGNAME.set"] = BuildSettingsFile("Long", none, global);
    f.files["S\\broken.set"] = std::vector<uint8_t>(10, 0);
    list.Build();
  }
  // Declared before the list, which holds a pointer to it, so that it is destroyed after the list.
  FakeFiles f;
  SettingsList list{&f, "S"};
};

TEST_F(SettingsListFixture, BuiltSortedFromReadableFiles) {
  ASSERT_EQ(list.entries().size(), 2u);
  // FakeFiles returns ENV0001 before ENV0000, so this order comes from sorting in Build.
  EXPECT_EQ(list.entries()[0].displayName, "Alpha");
  EXPECT_EQ(list.entries()[1].baseName, "ENV0001");
  EXPECT_EQ(list.entries()[1].flags, 1);
  EXPECT_EQ(list.Find("Beta"), 1);
  EXPECT_EQ(list.Find("beta"), -1);  // exact bytes
}

// Save returns the entry's index, or -1 when the display name is taken and replacing was not
// allowed. A replacement goes into the entry's existing file at once, without waiting for End.
TEST_F(SettingsListFixture, ExistingNameIsReplacedOnlyWhenAsked) {
  const std::vector<uint8_t> before = f.files["S\\ENV0001.set"];
  EXPECT_EQ(list.Save("Beta", {1, 2, 3}, false), -1);
  EXPECT_EQ(f.files["S\\ENV0001.set"], before);
  EXPECT_EQ(list.Save("Beta", {1, 2, 3}, true), 1);
  EXPECT_EQ(f.files["S\\ENV0001.set"], (std::vector<uint8_t>{1, 2, 3}));
}

// The new file takes number 2 because two entries are listed. End(false) undoes the session: the
// file Save created goes, and the one behind the deleted entry is still there.
TEST_F(SettingsListFixture, CancelRemovesWhatWasCreatedAndKeepsWhatWasDeleted) {
  EXPECT_EQ(list.Save("Gamma", {7}, false), 2);
  EXPECT_EQ(list.entries()[2].baseName, "ENV0002");
  ASSERT_TRUE(list.Delete(0));
  list.End(false);
  EXPECT_FALSE(f.Exists("S\\ENV0002.set"));
  EXPECT_TRUE(f.Exists("S\\ENV0000.set"));
}

TEST_F(SettingsListFixture, OkRemovesTheDeletedFiles) {
  EXPECT_EQ(list.Save("Gamma", {7}, false), 2);
  ASSERT_TRUE(list.Delete(0));
  // An index past the end is refused and must not affect which files End removes.
  EXPECT_FALSE(list.Delete(5));
  list.End(true);
  EXPECT_TRUE(f.Exists("S\\ENV0002.set"));
  EXPECT_FALSE(f.Exists("S\\ENV0000.set"));
  EXPECT_TRUE(f.Exists("S\\ENV0001.set"));
}

TEST(SettingsFile, EnvironmentAndMarqueeFilesReadBack) {
  FakeFiles f;
  MarqueeList l;
  uint8_t global[kSnapshotBytes] = {};
  global[5] = 55;
  ASSERT_TRUE(WriteEnvironmentFile(&f, "S", true, l, global));
  ASSERT_TRUE(WriteMarqueeFile(&f, "S", l, global));
  std::string name;
  ASSERT_TRUE(DisplayNameOfFile(f.files["S\\ENV.stt"], &name));
  // The true passed to WriteEnvironmentFile selects this display name; the marquee file carries
  // its own file name instead.
  EXPECT_EQ(name, "Zoom");
  ASSERT_TRUE(DisplayNameOfFile(f.files["S\\mrqsav.tmp"], &name));
  EXPECT_EQ(name, "mrqsav.tmp");
  uint8_t read[kSnapshotBytes] = {};
  ASSERT_TRUE(ReadSettingsFile(&f, "S\\ENV.stt", read));
  EXPECT_EQ(read[5], 55);
  // Zero bytes also mean a count of zero, so the snapshot starts at 52 and only its bytes 0 to 7
  // are present: byte 5 is overwritten and byte 8 keeps its 1.
  f.files["S\\short.set"] = std::vector<uint8_t>(60, 0);
  read[5] = read[8] = 1;
  EXPECT_TRUE(ReadSettingsFile(&f, "S\\short.set", read));  // 8 bytes of snapshot
  EXPECT_EQ(read[5], 0);
  EXPECT_EQ(read[8], 1);
  // Set again so that the last check shows both failed reads left the buffer alone.
  read[5] = 1;
  f.files["S\\header.set"] = std::vector<uint8_t>(52, 0);
  EXPECT_FALSE(ReadSettingsFile(&f, "S\\header.set", read));
  EXPECT_FALSE(ReadSettingsFile(&f, "S\\none.set", read));
  EXPECT_EQ(read[5], 1);
}

TEST(SettingsFile, SnapshotIndicesOutsideTheList) {
  // A valid index is kept. One past the end becomes 0, or the last entry for a marquee, so 6 of 6
  // gives 5; a negative index or an empty list gives 0 even then.
  struct Case { int32_t index, count; bool marquee; int32_t expected; } cases[] = {
      {2, 6, false, 2}, {6, 6, false, 0}, {6, 6, true, 5}, {-1, 6, true, 0}, {3, 0, true, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SnapshotListIndex(c.index, c.count, c.marquee), c.expected) << c.index;
}

}  // namespace
}  // namespace qv
