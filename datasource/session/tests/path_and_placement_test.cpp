/*
 * Checks the user-interface library's path, with its default folder, ini override and length
 * limit, and the placing of one window over another.
 */
#include <gtest/gtest.h>

#include "ini_store.h"
#include "ui_library_path.h"
#include "window_placement.h"

namespace qv {
namespace {

TEST(UiLibraryPathTest, DriverFolderFromTheIniFile) {
  FakeIniStore ini;
  EXPECT_EQ(UiLibraryPath("C:\\WINDOWS", ini), "C:\\WINDOWS\\TWAIN_32\\QVDRVFB\\QVUIDL.DLL");
  ini.Set("QVTWAINds", "Qvtwain", "\\TWAIN_32\\OTHER");
  EXPECT_EQ(UiLibraryPath("C:\\WINDOWS", ini), "C:\\WINDOWS\\TWAIN_32\\OTHER\\QVUIDL.DLL");
  // The key is read into 80 bytes: 79 characters of it are used.
  ini.Set("QVTWAINds", "Qvtwain", "\\" + std::string(100, 'D'));
  // The 79 characters kept are the backslash and 78 of the 100 letters.
  EXPECT_EQ(UiLibraryPath("W", ini), "W\\" + std::string(78, 'D') + "\\QVUIDL.DLL");
}

TEST(PlaceOverTest, CentredAndOneSixthDown) {
  int x = -1, y = -1;
  ASSERT_TRUE(PlaceOver({100, 50, 700, 650}, 200, 60, &x, &y));
  EXPECT_EQ(x, 300);        // 100 + (600 - 200) / 2
  EXPECT_EQ(y, 50 + 90);    // (600 - 60) / 6
  // Equal width, or equal height in the next case, is already too big.
  EXPECT_FALSE(PlaceOver({0, 0, 200, 600}, 200, 60, &x, &y));
  EXPECT_FALSE(PlaceOver({0, 0, 600, 60}, 200, 60, &x, &y));
}

}  // namespace
}  // namespace qv
