/*
 * Tests the screen calibration from the slider arithmetic up to the file on disk. The dialog is
 * driven through a view that records what it is told and a store held in memory, with the file
 * writing passed to Ok as a function whose result decides whether the index is stored. The writer
 * runs on its own against the in-memory folder, where each step can be made to fail. What matters
 * there is the state left behind: a whole new file or the untouched previous one, and no working
 * file.
 */
#include "screen_calibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "calibration_file.h"
#include "memory_folder.h"

namespace qv::cpl {
namespace {

const char kWin[] = "C:\\WINDOWS";
const char kCal[] = "C:\\WINDOWS\\TWAIN\\CALIBRAT\\SCREEN.CAL";
// Same folder as the final file: the new bytes are gathered under this name and take the other
// only when complete.
const char kTmp[] = "C:\\WINDOWS\\TWAIN\\CALIBRAT\\SCREEN.TMP";

TEST(GammaPosition, TextAndGreyOfEveryPosition) {
  EXPECT_EQ(GammaText(0), "1.0");
  EXPECT_EQ(GammaText(12), "2.2");
  EXPECT_EQ(GammaText(20), "3.0");
  // The grey uses 0.6 + 0.1 x position, not the gamma shown as text: 255 x 0.5^(1/1.3) = 149.6, so
  // 150.
  EXPECT_EQ(GreyLevel(7), 150);
  for (int p = 0; p <= 20; ++p) {
    const double reference = 255.0 * std::pow(0.5, 1.0 / (0.6 + 0.1 * p));
    EXPECT_LE(std::fabs(GreyLevel(p) - reference), 1.0) << p;
  }
}

TEST(GammaPosition, StoredIndexOutsideTheSliderReadsAsZero) {
  struct Case {
    bool present;
    uint32_t stored;
    int position;
  };
  // An absent value is ignored whatever the number beside it; 21 is the first one past the slider.
  const Case cases[] = {{false, 7, 0}, {true, 0, 0}, {true, 12, 12}, {true, 20, 20},
                        {true, 21, 0},  {true, 0xFFFFFFFFu, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(PositionFromStored(c.present, c.stored), c.position) << c.stored;
}

TEST(GammaPosition, ScrollCodes) {
  struct Case {
    int from, code, thumb, to;
  };
  // A page moves one step, just as a line does. Thumb positions are clamped to 0..20, and other
  // codes keep the old position even though the thumb value passed is 0.
  const Case cases[] = {
      {5, kLineUp, 0, 4},        {0, kLineUp, 0, 0},         {5, kPageUp, 0, 4},
      {5, kLineDown, 0, 6},      {20, kLineDown, 0, 20},     {20, kPageDown, 0, 20},
      {3, kThumbTrack, 7, 7},    {3, kThumbPosition, 15, 15}, {3, kThumbTrack, 99, 20},
      {3, kThumbTrack, -4, 0},   {3, 6 /* top */, 0, 3},     {3, 8 /* end scroll */, 0, 3}};
  for (const Case& c : cases)
    EXPECT_EQ(ScrollTo(c.from, c.code, c.thumb), c.to) << c.from << " " << c.code;
}

TEST(GammaPosition, BandsWhileTheirRowsStartInsideTheControl) {
  // Bands start every 32 rows: a height of 32 holds only the one at 0, 33 also the one at 32, and
  // 97 the fourth at 96. Taller controls get no more than four.
  const int cases[][2] = {{0, 0}, {1, 1}, {32, 1}, {33, 2}, {97, 4}, {500, 4}};
  for (const auto& c : cases) EXPECT_EQ(BandCount(c[0]), c[1]) << c[0];
  EXPECT_TRUE(CheckerWhite(0, 0));
  EXPECT_FALSE(CheckerWhite(1, 0));
  EXPECT_TRUE(CheckerWhite(3, 5));
}

// The -1 values differ from every valid position, so a setter that was not called shows up.
struct RecordingView : CalibrationView {
  int low = -1, high = -1, slider = -1, invalidated = 0, ended = 0, notSaved = 0;
  std::string text;
  void SetSliderRange(int l, int h) override { low = l, high = h; }
  void SetSliderPosition(int p) override { slider = p; }
  void SetGammaText(const std::string& t) override { text = t; }
  void InvalidateBands() override { ++invalidated; }
  void ReportNotSaved() override { ++notSaved; }
  void End() override { ++ended; }
};

struct MemoryStore : GammaIndexStore {
  bool present = false;
  uint32_t value = 0;
  int writes = 0;
  bool Read(uint32_t* v) override {
    *v = value;
    // The number is handed out even when absent; the return value says whether it counts.
    return present;
  }
  void Write(uint32_t v) override {
    present = true;
    value = v;
    ++writes;
  }
};

// Filled directly rather than through Write, so that writes counts only what the dialog stores.
MemoryStore Stored(uint32_t value) {
  MemoryStore store;
  store.present = true;
  store.value = value;
  return store;
}

TEST(CalibrationDialog, InitScrollAndOk) {
  RecordingView view;
  MemoryStore store = Stored(12);
  CalibrationDialog dialog;
  dialog.Init(view, store);
  EXPECT_EQ(view.low, 0);
  EXPECT_EQ(view.high, 20);
  EXPECT_EQ(view.slider, 12);
  EXPECT_EQ(view.text, "2.2");

  // A full paint draws the checkerboard; a slider move only the grey.
  EXPECT_TRUE(dialog.BeginPaint());
  dialog.Scroll(view, kThumbTrack, 7);
  EXPECT_EQ(view.slider, 7);
  EXPECT_EQ(view.text, "1.7");
  EXPECT_EQ(view.invalidated, 1);
  EXPECT_FALSE(dialog.drawn());
  // BeginPaint changes state: it answers false once after a move, then goes back to full paints,
  // so the order of these calls matters.
  EXPECT_FALSE(dialog.BeginPaint());
  EXPECT_TRUE(dialog.BeginPaint());
  dialog.Scroll(view, kThumbTrack, 7);  // no change: nothing repainted
  EXPECT_EQ(view.invalidated, 1);

  double written = 0;
  dialog.Ok(view, store, [&](double g) {
    written = g;
    return kCalWritten;
  });
  // Position 7 reaches the writer as a gamma, 1.0 + 0.7, while the store below gets the position
  // itself.
  EXPECT_DOUBLE_EQ(written, 1.7);
  EXPECT_EQ(store.value, 7u);
  EXPECT_EQ(view.notSaved, 0);
  EXPECT_EQ(view.ended, 1);
}

// GammaIndex says where the slider opens next time; stored after a file that
// was not written, it would stand for a calibration that is not on disk.
TEST(CalibrationDialog, OkStoresGammaIndexOnlyWithTheFileWritten) {
  const struct {
    int result;
    bool stored;
  } cases[] = {{kCalWritten, true}, {kCalNotCreated, false}, {kCalShortWrite, false}};
  for (const auto& c : cases) {
    RecordingView view;
    MemoryStore store = Stored(3);
    CalibrationDialog dialog;
    dialog.Init(view, store);
    // Moved away from the stored 3, so that an index saved by mistake can be told from one left
    // alone.
    dialog.Scroll(view, kThumbTrack, 15);
    dialog.Ok(view, store, [&](double) { return c.result; });
    EXPECT_EQ(store.value, c.stored ? 15u : 3u) << c.result;
    EXPECT_EQ(store.writes, c.stored ? 1 : 0) << c.result;
    EXPECT_EQ(view.notSaved, c.stored ? 0 : 1) << c.result;
    // The dialog closes on failure too, after the one report.
    EXPECT_EQ(view.ended, 1) << c.result;
  }
}

TEST(CalibrationDialog, CancelWritesNothing) {
  RecordingView view;
  MemoryStore store;
  CalibrationDialog dialog;
  dialog.Init(view, store);
  // With nothing stored the slider starts at position 0.
  EXPECT_EQ(view.text, "1.0");
  dialog.Scroll(view, kLineDown, 0);
  dialog.Cancel(view);
  EXPECT_EQ(store.writes, 0);
  EXPECT_EQ(view.ended, 1);
  // Ended before the repaint of that move: the next dialog still draws its
  // checkerboard.
  EXPECT_FALSE(dialog.drawn());
  // The same dialog object is used again, so Init itself has to clear the state left by the
  // unpainted move.
  dialog.Init(view, store);
  EXPECT_TRUE(dialog.BeginPaint());
}

TEST(WriteScreenCalibration, WritesTheFileAndCreatesTheFolders) {
  test::MemoryFolder folder;
  EXPECT_EQ(WriteScreenCalibration(folder, kWin, 2.2, "Screen"), kCalWritten);
  // The parent must come first, and the Windows folder itself is not among those asked for.
  ASSERT_EQ(folder.created.size(), 2u);
  EXPECT_EQ(folder.created[0], "C:\\WINDOWS\\TWAIN");
  EXPECT_EQ(folder.created[1], "C:\\WINDOWS\\TWAIN\\CALIBRAT");
  ASSERT_TRUE(folder.files.count(kCal));
  EXPECT_FALSE(folder.files.count(kTmp));
  const std::vector<uint8_t>& b = folder.files[kCal];
  ASSERT_EQ(b.size(), 835u);
  EXPECT_EQ(std::memcmp(b.data(), "SCREEN", 7), 0);
  EXPECT_EQ(std::memcmp(b.data() + 16, "Screen", 7), 0);
  EXPECT_EQ(b[561 + 128], 186);
  // Low byte of the last matrix value, at 817 + 2 x 8.
  EXPECT_EQ(b[833], 100);
}

TEST(WriteScreenCalibration, FailuresLeaveThePreviousFileAndNoPartialOne) {
  // As long as a real file but filled with 7, so it cannot pass for newly written data.
  const std::vector<uint8_t> previous(835, 7);
  struct Case {
    const char* what;
    // Counts the writer's calls from 0: the base name is write 0, the blue curve 4 and the matrix
    // 5, so changing how the file is split into writes changes what these cases test.
    int shortWriteAt;
    bool refuseCreate, refuseReplace, failClose;
    std::string refuseFolder;
    int result;
  };
  const Case cases[] = {
      {"no TWAIN folder", -1, false, false, false, "C:\\WINDOWS\\TWAIN", kCalNotCreated},
      {"no CALIBRAT folder", -1, false, false, false, "C:\\WINDOWS\\TWAIN\\CALIBRAT",
       kCalNotCreated},
      {"not created", -1, true, false, false, "", kCalNotCreated},
      {"short name", 0, false, false, false, "", kCalShortWrite},
      {"short blue curve", 4, false, false, false, "", kCalShortWrite},
      {"short matrix", 5, false, false, false, "", kCalShortWrite},
      {"close fails", -1, false, false, true, "", kCalShortWrite},
      {"not replaced", -1, false, true, false, "", kCalNotCreated},
  };
  for (const Case& c : cases) {
    test::MemoryFolder folder;
    folder.files[kCal] = previous;
    folder.shortWriteAt = c.shortWriteAt;
    folder.refuseCreate = c.refuseCreate;
    folder.refuseReplace = c.refuseReplace;
    folder.failClose = c.failClose;
    folder.refuseFolder = c.refuseFolder;
    EXPECT_EQ(WriteScreenCalibration(folder, kWin, 1.5, "Screen"), c.result) << c.what;
    // Holds even for short writes, because they hit the working file and not this one.
    EXPECT_EQ(folder.files[kCal], previous) << c.what;
    EXPECT_FALSE(folder.files.count(kTmp)) << c.what;
  }
}

// Windows 95 and 98 have no move that replaces a file: the previous file
// steps aside while the new one takes its name, and nothing is lost when the
// new one cannot.
TEST(WriteScreenCalibration, WithoutAReplacingMove) {
  const std::vector<uint8_t> previous(835, 7);
  const std::string kOld = "C:\\WINDOWS\\TWAIN\\CALIBRAT\\SCREEN.OLD";
  const struct {
    const char* what;
    bool hadPrevious;
    std::string refuseMoveFrom;
    int result;
  } cases[] = {
      {"replaces the previous file", true, "", kCalWritten},
      {"first file", false, "", kCalWritten},
      {"new file cannot take the name", true, kTmp, kCalNotCreated},
      {"previous file cannot step aside", true, kCal, kCalNotCreated},
  };
  for (const auto& c : cases) {
    test::MemoryFolder folder;
    // Makes Replace answer kNoReplace, which sends the writer to its separate moves.
    folder.noReplace = true;
    // Refusing kTmp stops the second move, after the previous file has gone aside, so that file
    // must be moved back; refusing kCal stops the first, with nothing yet changed.
    folder.refuseMoveFrom = c.refuseMoveFrom;
    if (c.hadPrevious) folder.files[kCal] = previous;
    EXPECT_EQ(WriteScreenCalibration(folder, kWin, 2.2, "Screen"), c.result) << c.what;
    // Checked before the lookups below, since indexing the map would add an empty file under a
    // missing name.
    ASSERT_EQ(folder.files.count(kCal), c.result == kCalWritten || c.hadPrevious ? 1u : 0u)
        << c.what;
    if (c.result == kCalWritten) {
      EXPECT_EQ(folder.files[kCal].size(), 835u) << c.what;
      EXPECT_EQ(folder.files[kCal][561 + 128], 186) << c.what;  // gamma 2.2
    } else {
      EXPECT_EQ(folder.files[kCal], previous) << c.what;
    }
    EXPECT_FALSE(folder.files.count(kTmp)) << c.what;
    // The set-aside copy must be gone either way: removed after success, or back under its own
    // name after a failure.
    EXPECT_FALSE(folder.files.count(kOld)) << c.what;
  }
}

}  // namespace
}  // namespace qv::cpl
