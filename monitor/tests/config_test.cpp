// The monitor's INI file: which scanner is loaded, the chosen application,
// its version, the aware and compatible lists, and the history.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes.h"
#include "monitor_config.h"
#include "scanner_monitor.h"

namespace qv::mon::test {
namespace {

// The count is read with GetInt, which MemoryIni does not list in keysRead, so an empty list shows
// that no string was read after a refused count. "abc" has no leading digits and reads as 0.
TEST(ScannerCount, OnlyOneToFiveLoadsAndOnlyTheFirstScanner) {
  struct Case {
    const char* value;  // nullptr: key missing
    bool loaded;
  } cases[] = {{nullptr, false}, {"0", false}, {"6", false}, {"-1", false},
               {"abc", false},   {"1", true},  {"3", true},  {"5", true}};
  for (const Case& c : cases) {
    MemoryIni ini;
    if (c.value) ini.Set(kMonitorSection, "Number of Scanners", c.value);
    // A second id is stored in every case, so that loading more than the first scanner would show
    // up in keysRead.
    ini.Set(kMonitorSection, "ScannerID 1", "SECOND");
    FakeApps apps;
    FakeClock clock;
    FakeLoader loader(emu::DefaultEmulatorConfig());
    ScannerMonitor monitor(ini, apps, loader, clock, nullptr);
    const char* v = c.value ? c.value : "(missing)";
    EXPECT_EQ(monitor.LoadedCount(), c.loaded ? 1 : 0) << v;
    EXPECT_EQ(loader.inits.size(), c.loaded ? 1u : 0u) << v;
    if (!c.loaded) {
      // Nothing else is read: no scanner keys and no application settings.
      EXPECT_TRUE(ini.keysRead.empty()) << v;
      EXPECT_TRUE(monitor.App().chosenPath.empty()) << v;
    } else {
      for (const std::string& key : ini.keysRead) EXPECT_NE(key, "ScannerID 1") << v;
      EXPECT_EQ(monitor.Scanner(0).scannerId, "QVNDRV") << v;
    }
  }
}

// No id and no source name are stored, so both come from defaults. The second LoadConfiguration
// finds loadedCount_ at 1 and skips the scanner part, which is why the number of Init calls stays
// at one.
TEST(ScannerCount, TheDefaultIdNamesKeyAndFolder) {
  MemoryIni ini;
  ini.Set(kMonitorSection, "Number of Scanners", "1");
  FakeApps apps;
  FakeClock clock;
  FakeLoader loader(emu::DefaultEmulatorConfig());
  ScannerMonitor monitor(ini, apps, loader, clock, nullptr);
  ASSERT_EQ(loader.inits.size(), 1u);
  EXPECT_EQ(loader.inits[0].key, "Software\\ORVEX\\QVNDRV");
  EXPECT_EQ(loader.inits[0].folder, "QvdrvRV");
  EXPECT_EQ(monitor.Scanner(0).sourceName, "QVNDRV");
  // A second reading keeps the scanner and the binding.
  monitor.LoadConfiguration();
  EXPECT_EQ(loader.inits.size(), 1u);
}

// An id of 40 characters is kept as its first 31 and a source name of 100 as its first 63. An id
// stored as empty differs from a missing one: MemoryIni returns the empty value and not the
// default, so the scanner is refused. For refused ids the loader must not even be asked for the
// library.
TEST(ScannerCount, ScannerValuesAreCutToTheirFieldsAndIdsMustNameOneKey) {
  struct Case {
    std::string id;
    bool loaded;
    std::string storedId;
  } cases[] = {
      {std::string(40, 'A'), true, std::string(31, 'A')},
      {"", false, ""},
      {"..\\Other", false, ""},
      {"Scanner/2", false, ""},
  };
  for (const Case& c : cases) {
    MemoryIni ini;
    ini.Set(kMonitorSection, "Number of Scanners", "1");
    ini.Set(kMonitorSection, "ScannerID 0", c.id);
    ini.Set(kMonitorSection, "Twain ds 0", std::string(100, 's'));
    FakeApps apps;
    FakeClock clock;
    FakeLoader loader(emu::DefaultEmulatorConfig());
    ScannerMonitor monitor(ini, apps, loader, clock, nullptr);
    EXPECT_EQ(monitor.LoadedCount(), c.loaded ? 1 : 0) << c.id;
    EXPECT_EQ(loader.loads, c.loaded ? 1 : 0) << c.id;
    if (c.loaded) {
      EXPECT_EQ(monitor.Scanner(0).scannerId, c.storedId);
      EXPECT_EQ(monitor.Scanner(0).sourceName, std::string(63, 's'));
    }
  }
}

// Each Read starts again from the INI data, so a test can change one value and read again. History
// overwrites the index, the count and the entries it is given; entries of an earlier, longer
// history stay stored beyond the new count.
class AppConfig : public ::testing::Test {
 protected:
  AppSettings Read() { return ReadAppSettings(ini, apps); }
  void History(int defaultIndex, std::vector<std::string> paths) {
    ini.Set(kHistorySection, "Default App Index", std::to_string(defaultIndex));
    ini.Set(kHistorySection, "Number of Apps", std::to_string(paths.size()));
    for (size_t i = 0; i < paths.size(); ++i)
      ini.Set(kHistorySection, "App " + std::to_string(i), paths[i]);
  }
  MemoryIni ini;
  FakeApps apps;
};

// The path is taken in turn from the built-in default, from the launcher that AppInfo reports, and
// from the history entry at the default index. Index 7 with a single entry finds no stored path
// and so gives the launcher again.
TEST_F(AppConfig, TheChosenPathFallsBackToTheLauncher) {
  EXPECT_EQ(Read().chosenPath, "c:\\Program Files\\ORVEX\\Tandrel\\Tandrel.exe");
  apps.launcher = "D:\\Tools\\Tandrel\\Tandrel.exe";
  EXPECT_EQ(Read().chosenPath, "D:\\Tools\\Tandrel\\Tandrel.exe");
  // A default index past the history reads an empty entry.
  History(7, {"C:\\A\\one.exe"});
  EXPECT_EQ(Read().chosenPath, "D:\\Tools\\Tandrel\\Tandrel.exe");
  History(1, {"C:\\A\\one.exe", "C:\\B\\two.exe"});
  EXPECT_EQ(Read().chosenPath, "C:\\B\\two.exe");
}

// The whole file name has to match, ignoring case: tandrel.exe counts in any folder, while
// tandrel2.exe does not although it starts the same way.
TEST_F(AppConfig, TheLauncherIsAwareByItsFileNameInAnyFolder) {
  History(0, {"E:\\elsewhere\\tandrel.exe"});
  AppSettings s = Read();
  EXPECT_TRUE(s.aware);
  EXPECT_FALSE(s.compatible);
  History(0, {"E:\\elsewhere\\tandrel2.exe"});
  EXPECT_FALSE(Read().aware);
}

TEST_F(AppConfig, AnAwareFolderCoversEveryPathBelowItWhateverTheCase) {
  ini.Set(kAwareSection, "Number of Apps", "2");
  ini.Set(kAwareSection, "App 0", "C:\\Other\\");
  ini.Set(kAwareSection, "App 1", "C:\\Apps\\Aware\\");
  struct Case {
    const char* path;
    bool aware;
  } cases[] = {{"c:\\apps\\AWARE\\viewer.exe", true},
               {"C:\\Apps\\Aware\\sub\\x.exe", true},
               {"C:\\Apps\\Awarex\\y.exe", false},
               {"C:\\Apps\\y.exe", false}};
  for (const Case& c : cases) {
    History(0, {c.path});
    EXPECT_EQ(Read().aware, c.aware) << c.path;
  }
}

// All three entries name the same file in differing case, so the version alone decides between
// them. Entry 2 has no version and serves a program without version text; it is no fallback for an
// unlisted version, as the 3.0 case shows.
TEST_F(AppConfig, TheVersionIsWrittenBackAndChoosesTheCompatibleEntry) {
  ini.Set(kCompatibleSection, "Number of Apps", "3");
  ini.Set(kCompatibleSection, "App 0", "paint.exe");
  ini.Set(kCompatibleSection, "ver 0", "2.10");
  ini.Set(kCompatibleSection, "App 1", "PAINT.EXE");
  ini.Set(kCompatibleSection, "ver 1", "2.1");
  ini.Set(kCompatibleSection, "Title 1", "Paint Program");
  ini.Set(kCompatibleSection, "key 1", "ALT+F,DON,RET;");
  ini.Set(kCompatibleSection, "App 2", "paint.exe");
  ini.Set(kCompatibleSection, "Title 2", "Unversioned Paint");
  ini.Set(kCompatibleSection, "key 2", "RET;");
  History(0, {"C:\\Paint\\Paint.exe"});

  // Versions are compared as text, not as numbers: 2.10 is not 2.1, and a trailing space is enough
  // to miss. An empty title still means compatible, since the 2.10 case matches entry 0, which
  // stores no title. Empty version text is written back as NULL, whereas a missing resource writes
  // nothing.
  struct Case {
    const char* what;
    bool resource;
    const char* text;
    const char* written;  // nullptr: "App Version" not written
    const char* title;    // nullptr: not compatible
  } cases[] = {
      {"version 2.1", true, "2.1", "2.1", "Paint Program"},
      {"version 2.10: the first entry, which has no title", true, "2.10", "2.10", ""},
      {"no version text", true, "", "NULL", "Unversioned Paint"},
      {"no resource", false, "", nullptr, "Unversioned Paint"},
      {"another version", true, "3.0", "3.0", nullptr},
      {"version 2.1 with a space", true, "2.1 ", "2.1 ", nullptr},
  };
  for (const Case& c : cases) {
    // Read writes "App Version" into the INI data, so each case works from the same starting
    // state. Without the restore, the case with no resource would find the value written by the
    // case before it.
    MemoryIni saved = ini;
    apps.versions.clear();
    if (c.resource) apps.versions["C:\\Paint\\Paint.exe"] = c.text;
    AppSettings s = Read();
    if (c.written != nullptr) {
      EXPECT_EQ(ini.Value(kHistorySection, "App Version"), c.written) << c.what;
    } else {
      EXPECT_FALSE(ini.Has(kHistorySection, "App Version")) << c.what;
    }
    EXPECT_EQ(s.compatible, c.title != nullptr) << c.what;
    if (c.title) {
      EXPECT_EQ(s.windowTitle, c.title) << c.what;
    }
    ini = saved;
  }
  // The key sequence comes with the matching entry.
  apps.versions["C:\\Paint\\Paint.exe"] = "2.1";
  EXPECT_EQ(Read().keySequence, "ALT+F,DON,RET;");
}

// The second count is beyond the range of an int and MemoryIni saturates it at 0x7FFFFFFF; the
// negative history count has to come out as 0. The limit on reads shows that the loops stop at
// kMaxListEntries instead of following the stored counts.
TEST_F(AppConfig, CorruptCountsAreBounded) {
  ini.Set(kAwareSection, "Number of Apps", "2147483647");
  ini.Set(kCompatibleSection, "Number of Apps", "99999999999");
  ini.Set(kHistorySection, "Number of Apps", "-5");
  AppSettings s = Read();
  EXPECT_EQ(s.historyCount, 0);
  // At most kMaxListEntries aware entries and as many compatible names read.
  EXPECT_LE(ini.reads(), 3 + 2 * kMaxListEntries + 4);
}

TEST(HistoryList, AnEmptyHistoryShowsTheLauncher) {
  MemoryIni ini;
  FakeApps apps;
  History h = ReadHistory(ini, apps);
  EXPECT_EQ(h.entries, std::vector<std::string>{"c:\\Program Files\\ORVEX\\Tandrel\\Tandrel.exe"});
  EXPECT_EQ(h.selected, 0);
  apps.launcher = "F:\\T\\Tandrel.exe";
  EXPECT_EQ(ReadHistory(ini, apps).entries, std::vector<std::string>{"F:\\T\\Tandrel.exe"});
}

// The gaps are filled differently: a missing "App 0" becomes the launcher path, while a missing
// "App 1" stays in the list as an empty entry, so later entries keep their index.
TEST(HistoryList, StoredEntriesWithTheirDefaults) {
  MemoryIni ini;
  FakeApps apps;
  ini.Set(kHistorySection, "Number of Apps", "3");
  ini.Set(kHistorySection, "Default App Index", "2");
  ini.Set(kHistorySection, "App 2", "C:\\x.exe");
  History h = ReadHistory(ini, apps);
  EXPECT_EQ(h.entries, (std::vector<std::string>{"c:\\Program Files\\ORVEX\\Tandrel\\Tandrel.exe",
                                                 "", "C:\\x.exe"}));
  EXPECT_EQ(h.selected, 2);
  // With three entries the last valid index is 2, so 3 falls back to the first entry.
  ini.Set(kHistorySection, "Default App Index", "3");
  EXPECT_EQ(ReadHistory(ini, apps).selected, 0);
}

// The steps build on one another through h. A match returns the stored spelling, not the one typed
// in. A new path goes to the front and moves the others down, so two.exe goes from index 1 to 2
// and the selection becomes 0.
TEST(HistoryList, ConfirmingAPath) {
  History h;
  h.entries = {"C:\\A\\one.exe", "C:\\B\\two.exe"};
  h.selected = 0;
  // Different letter case: the entry is selected, the list stays.
  EXPECT_EQ(SelectInHistory(&h, "c:\\b\\TWO.EXE"), "C:\\B\\two.exe");
  EXPECT_EQ(h.entries.size(), 2u);
  EXPECT_EQ(h.selected, 1);
  // Empty: nothing changes.
  EXPECT_EQ(SelectInHistory(&h, ""), "C:\\B\\two.exe");
  EXPECT_EQ(h.selected, 1);
  // New: on top.
  EXPECT_EQ(SelectInHistory(&h, "D:\\three.exe"), "D:\\three.exe");
  EXPECT_EQ(h.entries, (std::vector<std::string>{"D:\\three.exe", "C:\\A\\one.exe",
                                                 "C:\\B\\two.exe"}));
  EXPECT_EQ(h.selected, 0);

  MemoryIni ini;
  WriteHistory(ini, h);
  EXPECT_EQ(ini.Value(kHistorySection, "Default App Index"), "0");
  EXPECT_EQ(ini.Value(kHistorySection, "Number of Apps"), "3");
  EXPECT_EQ(ini.Value(kHistorySection, "App 0"), "D:\\three.exe");
  EXPECT_EQ(ini.Value(kHistorySection, "App 2"), "C:\\B\\two.exe");
}

// New paths enter at the front, so the oldest is at the back. The list is filled with numbers from
// 0 to kMaxListEntries - 1; one insertion pushes out the last of them and leaves kMaxListEntries -
// 2 at the end.
TEST(HistoryList, AFullHistoryDropsItsOldestEntry) {
  History h;
  for (int i = 0; i < kMaxListEntries; ++i) h.entries.push_back("C:\\" + std::to_string(i) + ".exe");
  SelectInHistory(&h, "C:\\new.exe");
  ASSERT_EQ(h.entries.size(), size_t(kMaxListEntries));
  EXPECT_EQ(h.entries.front(), "C:\\new.exe");
  EXPECT_EQ(h.entries.back(), "C:\\" + std::to_string(kMaxListEntries - 2) + ".exe");
}

}  // namespace
}  // namespace qv::mon::test
