/*
 * Tests the reading and writing of the ini settings on a FakeProfileStore: the profile reading
 * rules, the named lists, the user-interface settings and the image settings. The load tests start
 * from an empty store or from raw strings and check which values are kept, cut or replaced by
 * defaults. The save tests compare exact strings, because section names, key names and number
 * scales must stay the same for existing files to be read. No store is shared between tests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "image_settings.h"
#include "named_list.h"
#include "profile_store.h"
#include "ui_settings.h"

namespace qv {
namespace {

TEST(ProfileStore, IntegersAsTheProfileApiReadsThem) {
  FakeProfileStore ini;
  struct Case { const char* value; int def; int expected; } cases[] = {
      {nullptr, 7, 7}, {"", 7, 7}, {"12", 7, 12}, {"  -3x", 7, -3}, {"abc", 7, 0},
      {"+5", 7, 5},    {"99999999999", 7, -1},  // saturates at the 32 bits of the answer
  };
  // Each case overwrites the same key, written as S and k but read as s and K, so the lookup has
  // to ignore case. The null value stands for a missing key and gives the default, as an empty
  // string does, while text without a leading number gives 0.
  for (const Case& c : cases) {
    ini.WriteString("S", "k", c.value);
    EXPECT_EQ(ini.GetInt("s", "K", c.def), c.expected) << (c.value ? c.value : "(none)");
  }
  char buf[4];
  ini.WriteString("S", "long", "abcdef");
  // The 4-byte buffer holds three characters and the terminator, and the result counts the
  // characters copied, not the six stored.
  EXPECT_EQ(ini.GetString("S", "LONG", "", buf, sizeof buf), 3u);
  EXPECT_STREQ(buf, "abc");
}

TEST(NamedList, BuiltInFaxDestinationTextAndReadBack) {
  FakeProfileStore ini;
  int32_t index = 0;
  std::vector<NamedListRecord> dest = LoadNamedList(&ini, NamedListKind::kDestinations, 'A', &index);
  ASSERT_EQ(dest.size(), 6u);
  // The index started at 0, so the 4 comes from loading: the built-in destinations bring their own
  // current entry.
  EXPECT_EQ(index, 4);
  ASSERT_TRUE(SaveNamedList(&ini, NamedListKind::kDestinations, dest, &index));
  EXPECT_EQ(ini.Value("DESTINATION", "NUMBER OF TARGET MODES"), "6");
  // The stored form is the name, three numbers and the text, joined by commas.
  EXPECT_EQ(ini.Value("DESTINATION", "TARGET MODE1"), "Fax,2,200,200,Fax");
  std::vector<NamedListRecord> back = LoadNamedList(&ini, NamedListKind::kDestinations, 'A', nullptr);
  ASSERT_EQ(back.size(), 6u);
  EXPECT_STREQ(back[1].name, "Fax");
  EXPECT_STREQ(back[1].text, "Fax");
  EXPECT_EQ(back[1].values[0], 2);
  EXPECT_EQ(back[1].values[1], 200);
  EXPECT_EQ(back[1].values[2], 200);
  EXPECT_STREQ(back[4].text, "ORVEX Quiral Printer(Photo)");
  EXPECT_EQ(BuiltInDestinations('J')[2].values[1], 400);
}

TEST(NamedList, ImageTypesAndToneCurvesRoundTrip) {
  FakeProfileStore ini;
  std::vector<NamedListRecord> types = LoadNamedList(&ini, NamedListKind::kImageTypes, 'A', nullptr);
  ASSERT_EQ(types.size(), 6u);
  int32_t index = 0;
  ASSERT_TRUE(SaveNamedList(&ini, NamedListKind::kImageTypes, types, &index));
  EXPECT_EQ(ini.Value("IMAGE TYPES", "NUMBER OF SCAN MODES"), "6");
  // An image type is stored as its name and six numbers, with no text at the end.
  EXPECT_EQ(ini.Value("IMAGE TYPES", "SCAN MODE0"), "Color Photo,0,0,0,0,2,1");
  EXPECT_EQ(ini.Value("IMAGE TYPES", "SCAN MODE5"), "Copy & Fax,2,1,0,1,1,1");
  std::vector<NamedListRecord> curves = BuiltInToneCurves();
  ASSERT_TRUE(SaveNamedList(&ini, NamedListKind::kToneCurves, curves, nullptr));
  EXPECT_EQ(ini.Value("GAMMA CORR", "GAMMA MAPS2 NAME"), "Darken");
  // A curve takes two keys, NAME and VALUE, and VALUE holds 25 numbers.
  EXPECT_EQ(ini.Value("GAMMA CORR", "GAMMA MAPS2 VALUE"),
            "8,64,128,192,245,8,64,128,192,245,8,64,128,192,245,11,38,82,152,245,21,21,21,14,443");
  const std::string linear = ini.Value("GAMMA CORR", "GAMMA MAPS0 VALUE");
  // The last 15 characters are the final five numbers: four of two digits, one of three, and four
  // commas, 8 + 3 + 4.
  EXPECT_EQ(linear.substr(linear.size() - 15), "21,21,21,21,443");
  std::vector<NamedListRecord> back = LoadNamedList(&ini, NamedListKind::kToneCurves, 'A', nullptr);
  ASSERT_EQ(back.size(), 6u);
  EXPECT_EQ(std::memcmp(back[2].values, curves[2].values, sizeof curves[2].values), 0);
}

TEST(NamedList, DamagedEntriesAreDroppedCutOrZeroed) {
  FakeProfileStore ini;
  ini.WriteString("DESTINATION", "NUMBER OF TARGET MODES", "5");
  ini.WriteString("DESTINATION", "TARGET MODE0", "Short,2,x");        // numbers missing
  ini.WriteString("DESTINATION", "TARGET MODE1", "");                 // empty: dropped
  // key 2 missing: dropped
  ini.WriteString("DESTINATION", "TARGET MODE3",
                  "A name well beyond the forty bytes of its field,1,2,3,"
                  "A device name longer than thirty-four bytes");
  ini.WriteString("DESTINATION", "TARGET MODE4", "NoCommas");
  std::vector<NamedListRecord> l = LoadNamedList(&ini, NamedListKind::kDestinations, 'A', nullptr);
  // Of the five announced entries, 1 and 2 are dropped and the others close up, so l[1] is TARGET
  // MODE3 and l[2] is TARGET MODE4.
  ASSERT_EQ(l.size(), 3u);
  EXPECT_STREQ(l[0].name, "Short");
  EXPECT_EQ(l[0].values[0], 2);
  EXPECT_EQ(l[0].values[1], 0);
  EXPECT_EQ(l[0].values[2], 0);
  EXPECT_STREQ(l[0].text, "");
  // The 40-byte field keeps 39 characters and a terminator, the 34-byte one 33. The numbers
  // between them still arrive whole.
  EXPECT_EQ(std::strlen(l[1].name), 39u);
  EXPECT_EQ(std::strlen(l[1].text), 33u);
  EXPECT_EQ(l[1].values[2], 3);
  EXPECT_STREQ(l[2].name, "NoCommas");
  EXPECT_EQ(l[2].values[0], 0);
}

TEST(NamedList, CountsFromTheFileAreBounded) {
  FakeProfileStore ini;
  ini.WriteString("IMAGE TYPES", "NUMBER OF SCAN MODES", "2000000000");
  ini.WriteString("IMAGE TYPES", "SCAN MODE0", "One,0,0,0,0,2,1");
  EXPECT_EQ(LoadNamedList(&ini, NamedListKind::kImageTypes, 'A', nullptr).size(), 1u);
  ini.WriteString("IMAGE TYPES", "NUMBER OF SCAN MODES", "-4");  // built-ins
  EXPECT_EQ(LoadNamedList(&ini, NamedListKind::kImageTypes, 'A', nullptr).size(), 6u);
}

// The count keys of both lists as a damaged file may hold them, with the
// entries that are really there: the list is what can be read, at most the
// reader's limit, and the built-ins when nothing can be.
TEST(NamedList, CountsAgainstTheEntriesPresent) {
  struct Case {
    const char* count;
    int present;      // entries 0 .. present - 1 written
    size_t expected;  // 0: the built-ins
  } cases[] = {
      {"-4", 2, 0},       {"0", 2, 0},          {"abc", 2, 0},   {"", 2, 0},
      {"5", 0, 0},        // a count with nothing behind it
      {"5", 2, 2},        // past the entries present
      {"2000000000", 3, 3},
      {"-2147483648", 3, 0},
      {"3x", 5, 3},       // the number the profile reading takes
      {"300", 300, static_cast<size_t>(kMaxNamedListEntries)},  // an oversized list
  };
  for (NamedListKind kind : {NamedListKind::kImageTypes, NamedListKind::kDestinations}) {
    const bool types = kind == NamedListKind::kImageTypes;
    const char* section = types ? "IMAGE TYPES" : "DESTINATION";
    const size_t builtIns = types ? BuiltInImageTypes().size() : BuiltInDestinations('A').size();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(section) + " count [" + c.count + "] with " +
                   std::to_string(c.present));
      FakeProfileStore ini;
      ini.WriteString(section, types ? "NUMBER OF SCAN MODES" : "NUMBER OF TARGET MODES", c.count);
      for (int i = 0; i < c.present; ++i) {
        const std::string key = (types ? "SCAN MODE" : "TARGET MODE") + std::to_string(i);
        const std::string name = "Entry " + std::to_string(i);
        ini.WriteString(section, key.c_str(),
                        (name + (types ? ",0,0,0,0,2,1" : ",2,150,300,Screen")).c_str());
      }
      // Starts at -1 so that the checks below can tell whether loading set it: the built-in
      // destinations set 4, a list from the file leaves it alone.
      int32_t destination = -1;
      const std::vector<NamedListRecord> l = LoadNamedList(&ini, kind, 'A', &destination);
      if (c.expected == 0) {
        ASSERT_EQ(l.size(), builtIns);
        EXPECT_STRNE(l[0].name, "Entry 0");
        if (!types) {
          EXPECT_EQ(destination, 4);
        }
      } else {
        ASSERT_EQ(l.size(), c.expected);
        EXPECT_STREQ(l[0].name, "Entry 0");
        // Entries are numbered from 0, so the last name carries the expected size less one: count
        // 3x with 5 present ends at Entry 2.
        EXPECT_STREQ(l.back().name, ("Entry " + std::to_string(c.expected - 1)).c_str());
        EXPECT_EQ(destination, -1) << "the file's own list keeps the stored index";
      }
    }
  }
}

TEST(NamedList, ApplicationDefinedIsNotWritten) {
  struct Case { int32_t dropAt, current, expected; } cases[] = {
      {2, 2, 1},  // it was current: the previous entry becomes current
      {0, 0, 0},  // first and current: stays 0
      {1, 3, 2},  // current behind it moves up with its entry
      {3, 1, 1},
  };
  for (const Case& c : cases) {
    FakeProfileStore ini;
    std::vector<NamedListRecord> types = BuiltInImageTypes();
    std::strcpy(types[c.dropAt].name, "Application Defined");
    // The current entry's name, taken before the save so that its new place can be checked. When
    // the dropped entry is the current one, entry 0 is a mere filler and the check below is
    // skipped.
    const std::string follower = types[c.current == c.dropAt ? 0 : c.current].name;
    int32_t index = c.current;
    ASSERT_TRUE(SaveNamedList(&ini, NamedListKind::kImageTypes, types, &index));
    EXPECT_EQ(ini.Value("IMAGE TYPES", "NUMBER OF SCAN MODES"), "5");
    EXPECT_FALSE(ini.Has("IMAGE TYPES", "SCAN MODE5"));
    EXPECT_EQ(index, c.expected) << c.dropAt << " " << c.current;
    if (c.current != c.dropAt) {
      // Dropping 1 with 3 current gives index 2, and SCAN MODE2 must start with the name that was
      // at 3. Just the beginning is compared, as the numbers follow the name in the stored value.
      std::string key = "SCAN MODE" + std::to_string(index);
      EXPECT_EQ(ini.Value("IMAGE TYPES", key).substr(0, follower.size()), follower);
    }
  }
}

TEST(NamedList, ToneCurveIndex) {
  // With six curves the valid indexes are 0 to 5; the count itself, a larger number and a negative
  // one fall back to 0.
  EXPECT_EQ(ToneCurveIndexFrom(6, 6), 0);
  EXPECT_EQ(ToneCurveIndexFrom(5, 6), 5);
  EXPECT_EQ(ToneCurveIndexFrom(9, 6), 0);
  EXPECT_EQ(ToneCurveIndexFrom(-1, 6), 0);
}

TEST(NamedList, RecordBytes) {
  NamedListRecord r = BuiltInDestinations('A')[3];
  uint8_t b[kNamedListRecordBytes];
  EncodeNamedListRecord(r, b);
  // The lengths 15 and 27 take in the terminating null. The name begins at byte 0, the text at 40
  // and the numbers at 74.
  EXPECT_EQ(std::memcmp(b, "Printer (Fine)", 15), 0);
  EXPECT_EQ(std::memcmp(b + 40, "ORVEX Quiral Printer(Fine)", 27), 0);
  // The second number, low byte first: 360 is 256 + 104, so the bytes are 104 and 1.
  EXPECT_EQ(b[74 + 4], 360 & 0xFF);
  EXPECT_EQ(b[74 + 5], 360 >> 8);
  std::memset(b, 'x', 74);  // no terminator in the file
  NamedListRecord back;
  DecodeNamedListRecord(b, &back);
  EXPECT_EQ(std::strlen(back.name), 39u);
  EXPECT_EQ(std::strlen(back.text), 33u);
  EXPECT_EQ(back.values[2], 150);
}

TEST(UiSettings, DefaultsOfAnEmptyFileAndTheirSave) {
  FakeProfileStore ini;
  UiSettings s = LoadUiSettings(&ini, 'A', 2, 2);
  EXPECT_EQ(s.docOption, 3);
  EXPECT_EQ(s.units, 0);
  EXPECT_EQ(s.saveValues, 1);
  EXPECT_EQ(s.icmEnabled, 0);
  EXPECT_EQ(s.previewSizeId, 739);
  EXPECT_EQ(s.settingsFolder, "\\TWAIN_32\\QVDRVFB\\SETTINGS");
  // Has to run before the save below, while the store is still empty, so that the default for the
  // letter E shows and not a stored value.
  EXPECT_EQ(LoadUiSettings(&ini, 'E', 2, 2).units, 2);
  UiSaveState st;
  st.screenWidth = 1000;
  ASSERT_TRUE(SaveUiSettings(&ini, &s, st));
  EXPECT_EQ(ini.Value("Settings", "Current Marquee"), "-1");  // no marquee
  EXPECT_EQ(ini.Value("Settings", "Src Size"), "800");
  EXPECT_EQ(ini.Value("Settings", "Preview size"), "1");
  EXPECT_EQ(ini.Value("QVTWAINds", "Dialog"), "0");
  EXPECT_EQ(ini.Value("Dialog Position", "Color Y"), "0");
  ini.failWrites = true;
  EXPECT_FALSE(SaveUiSettings(&ini, &s, st));
}

TEST(UiSettings, FlagsOnlyForOneAndNegotiatedPixelType) {
  FakeProfileStore ini;
  ini.WriteString("Settings", "Save values", "2");
  ini.WriteString("Settings", "Windows 95 ICM", "1");
  ini.WriteString("Settings", "SCAN MODE", "-3");
  UiSettings s = LoadUiSettings(&ini, 'A', 1, 2);  // the application asked for grey
  EXPECT_EQ(s.saveValues, 0);
  EXPECT_EQ(s.icmEnabled, 1);
  // Pixel type 1 gives index 2 and pixel type 0 gives 3 in place of the stored number; with type 2
  // the stored -3 is used and becomes 0.
  EXPECT_EQ(s.imageTypeIndex, 2);
  EXPECT_EQ(LoadUiSettings(&ini, 'A', 0, 2).imageTypeIndex, 3);
  EXPECT_EQ(LoadUiSettings(&ini, 'A', 2, 2).imageTypeIndex, 0);  // negative taken as 0
}

TEST(UiSettings, SrcSizeAndOptionUnitChange) {
  EXPECT_STREQ(SrcSizeForScreen(799), "640");
  EXPECT_STREQ(SrcSizeForScreen(800), "800");
  EXPECT_STREQ(SrcSizeForScreen(1000), "800");
  EXPECT_STREQ(SrcSizeForScreen(1001), "1024");
  struct Case { int32_t a, c, src; bool reset; } cases[] = {
      {0, 1, 1, true},   // feeder to film adapter with a source chosen
      {0, 1, 0, false},  // the flatbed was chosen
      {2, 0, 1, false},  // none to either unit keeps them
      {2, 1, 1, false},
      {1, 2, 1, true},
      {3, 1, 1, false},  // not yet known
      {1, 1, 1, false},
  };
  for (const Case& c : cases) {
    OptionUnitDecision d = CheckOptionUnitChange(c.a, c.c, c.src);
    EXPECT_EQ(d.resetDocSource, c.reset) << c.a << c.c;
    // Both answers go together: when the document source is reset, the cached preview is to be
    // deleted as well.
    EXPECT_EQ(d.deletePreviewCache, c.reset);
  }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST(ImageSettings, DefaultsAndRoundTrip) {
  FakeProfileStore ini;
  int32_t defaults[kImageSliderCount];
  // The defaults all differ, so a slider that took another one's entry would show: slider 13 must
  // come back as 23.
  for (int i = 0; i < kImageSliderCount; ++i) defaults[i] = 10 + i;
  ImageSettings s = LoadImageSettings(&ini, defaults, 850, 1170);
  EXPECT_EQ(s.sliders[13], 23);
  EXPECT_EQ(s.colorSwitches[2], 1);
  EXPECT_EQ(s.magnification, 100);
  EXPECT_EQ(s.resolution, 72);
  EXPECT_EQ(s.viewHeight, 1170);
  EXPECT_FLOAT_EQ(s.fg[1], 1.0f);
  s.gl[0] = 0.25f;
  s.fyp[2] = -0.5f;
  s.sizeLock = 1;
  s.selection = UiRect{1, 2, 3, 4};
  ASSERT_TRUE(SaveImageSettings(&ini, s));
  // Fractions are stored as scaled whole numbers, and the scale depends on the key: GL uses 100
  // (0.25 is 25), FYP and FG use 1000 (-0.5 is -500).
  EXPECT_EQ(ini.Value("ImageSetting", "GLRed"), "25");
  EXPECT_EQ(ini.Value("ImageSetting", "FYPBlue"), "-500");
  EXPECT_EQ(ini.Value("ImageSetting", "IprocValue18"), "1");
  EXPECT_EQ(ini.Value("ImageSetting", "FGGreen"), "1000");
  ImageSettings back = LoadImageSettings(&ini, defaults, 1, 1);
  EXPECT_EQ(back.sizeLock, 1);
  EXPECT_EQ(back.selection, (UiRect{1, 2, 3, 4}));
  EXPECT_FLOAT_EQ(back.gl[0], 0.25f);
  EXPECT_EQ(back.viewWidth, 850);  // the stored size wins over the current one
}

TEST(ImageSettings, DamagedValues) {
  FakeProfileStore ini;
  ini.WriteString("ImageSetting", "IprocValue15", "2");  // a flag only when 1
  ini.WriteString("ImageSetting", "Magnification", "0");
  ini.WriteString("ImageSetting", "Resolution", "-300");
  int32_t defaults[kImageSliderCount] = {};
  ImageSettings s = LoadImageSettings(&ini, defaults, 850, 1170);
  EXPECT_EQ(s.widthLock, 0);
  // A stored 0 or negative number is treated like a missing one: the defaults 100 and 72 come
  // back.
  EXPECT_EQ(s.magnification, 100);
  EXPECT_EQ(s.resolution, 72);
}

}  // namespace
}  // namespace qv
