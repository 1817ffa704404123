/*
 * Checks both directions between container bytes and text. DescribeContainer is given hand-written
 * little-endian blocks, first well-formed ones and then ones whose size does not match their
 * claims. BuildOneValue is given text and must produce exact bytes or refuse. The byte tables
 * therefore also show the layout that the two functions share.
 */
#include "container_text.h"

#include <gtest/gtest.h>

#include <cstring>

#include "twain_protocol.h"

namespace qvscan {
namespace {

TEST(ContainerTextTest, DescribesEachContainerKind) {
  struct Case {
    uint16_t conType;
    std::vector<uint8_t> bytes;
    const char* text;
  } cases[] = {
      {TWON_ENUMERATION,
       {4, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 2, 0},
       "enumeration uint16 items 0 1 2 current 2 default 1"},
      // -1000..1000 step 1 as fix32 items, default 0, current 2.5
      {TWON_RANGE,
       {7, 0, 0x18, 0xFC, 0, 0, 0xE8, 3, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0x80},
       "range fix32 min -1000 max 1000 step 1 default 0 current 2.5"},
      {TWON_ONEVALUE, {1, 0, 0xFF, 0xFF, 0, 0}, "onevalue int16 -1"},
      {TWON_ONEVALUE, {6, 0, 1, 0, 0, 0}, "onevalue bool 1"},
      // 2.2 is {2, 13107}
      {TWON_ONEVALUE, {7, 0, 2, 0, 0x33, 0x33}, "onevalue fix32 2.2"},
      {TWON_ARRAY, {5, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0}, "array uint32 items 1 256"},
  };
  // An enumeration has a 2-byte type, a 4-byte count, then current and default as indexes into the
  // items: index 2 of 0 1 2 prints 2. In the range, 0xFC18 is -1000 as a signed whole part and {2,
  // 0x8000} is 2.5. The int16 has zeros in its upper two value bytes and still reads -1, so only
  // the item's own bytes count.
  for (const Case& c : cases) {
    EXPECT_EQ(c.text, DescribeContainer(c.conType, c.bytes.data(), c.bytes.size()));
  }
}

TEST(ContainerTextTest, StringsAndFramesInOneValues) {
  // Two bytes of type, then the 34 bytes of a str32. Trailing spaces are kept in the text.
  std::vector<uint8_t> str(2 + 34, 0);
  str[0] = TWTY_STR32;
  std::memcpy(&str[2], "TEST FLATBED    ", 16);
  EXPECT_EQ("onevalue str32 \"TEST FLATBED    \"", DescribeContainer(TWON_ONEVALUE, str.data(), str.size()));
  // A string that fills its field without a terminator stops at the field.
  std::memset(&str[2], 'x', 34);
  EXPECT_EQ("onevalue str32 \"" + std::string(34, 'x') + "\"",
            DescribeContainer(TWON_ONEVALUE, str.data(), str.size()));
  // 0, 0, 8.5, 11.69 inches (8.5 = {8, 0x8000}, 11.69 ~ {11, 45219})
  std::vector<uint8_t> frame = {8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0x80, 11, 0, 0xA3, 0xB0};
  EXPECT_EQ("onevalue frame 0,0,8.5,11.69", DescribeContainer(TWON_ONEVALUE, frame.data(), frame.size()));
}

TEST(ContainerTextTest, ShortOrOddContainersAreNotReadPastTheirEnd) {
  // Claims 1000 items in a block holding two.
  std::vector<uint8_t> e = {4, 0, 0xE8, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0};
  // 1000 items of 2 bytes need 2000 bytes; after the 14 header bytes only 4 remain.
  EXPECT_EQ("malformed enumeration", DescribeContainer(TWON_ENUMERATION, e.data(), e.size()));
  // Count so large that count x item size wraps.
  std::vector<uint8_t> w = {4, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0};
  // In 32 bits 0xFFFFFFFF x 2 wraps to 0xFFFFFFFE, and adding the 14 header bytes gives 12, which
  // would seem to fit in these 16.
  EXPECT_EQ("malformed enumeration", DescribeContainer(TWON_ENUMERATION, w.data(), w.size()));
  std::vector<uint8_t> r(21, 0);
  r[0] = TWTY_FIX32;
  // A range takes 2 + 5 x 4 = 22 bytes, one more than this block has.
  EXPECT_EQ("malformed range", DescribeContainer(TWON_RANGE, r.data(), r.size()));
  std::vector<uint8_t> s = {9, 0, 'a', 'b', 0, 0};  // a str32 needs 36 bytes
  EXPECT_EQ("malformed onevalue", DescribeContainer(TWON_ONEVALUE, s.data(), s.size()));
  std::vector<uint8_t> t = {0x40, 0, 0, 0, 0, 0};
  EXPECT_EQ("unknown item type 64", DescribeContainer(TWON_ONEVALUE, t.data(), t.size()));
  // Null with size 0 must still give a text: PrintContainer passes that when a lock fails.
  EXPECT_EQ("malformed container", DescribeContainer(TWON_ONEVALUE, nullptr, 0));
  EXPECT_EQ("unknown container 9", DescribeContainer(9, s.data(), s.size()));
}

TEST(ContainerTextTest, BuildsOneValuesAndRefusesWhatDoesNotFit) {
  struct Case {
    uint16_t type;
    std::string text;
    std::vector<uint8_t> bytes;  // empty: refused
  } cases[] = {
      {TWTY_UINT16, "257", {4, 0, 1, 1, 0, 0}},
      {TWTY_UINT16, "0x0101", {4, 0, 1, 1, 0, 0}},
      {TWTY_INT16, "-1", {1, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
      {TWTY_BOOL, "1", {6, 0, 1, 0, 0, 0}},
      {TWTY_FIX32, "2.2", {7, 0, 2, 0, 0x33, 0x33}},
      {TWTY_FIX32, "-0.5", {7, 0, 0xFF, 0xFF, 0, 0x80}},
      {TWTY_FRAME, "0,0,1,2.5", {8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0x80}},
      {TWTY_UINT16, "65536", {}},
      {TWTY_UINT16, "-1", {}},
      {TWTY_INT16, "32768", {}},
      {TWTY_BOOL, "2", {}},
      {TWTY_UINT16, "12x", {}},
      {TWTY_UINT16, "", {}},
      {TWTY_FIX32, "40000", {}},
      {TWTY_FRAME, "0,0,1", {}},
      {TWTY_FRAME, "0,0,1,2,3", {}},
      {TWTY_STR32, std::string(34, 'a'), {}},
  };
  // -0.5 is stored as whole -1 plus 0x8000 / 65536, since the fraction is unsigned. An int16 of -1
  // extends its sign over all four value bytes. 40000 is above 32767, the largest whole part of a
  // fix32, and 34 letters leave a str32 no room for its terminator.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + c.text);
    std::vector<uint8_t> out;
    bool ok = BuildOneValue(c.type, c.text, &out);
    EXPECT_EQ(!c.bytes.empty(), ok);
    if (ok) {
      EXPECT_EQ(c.bytes, out);
    }
  }
  std::vector<uint8_t> out;
  ASSERT_TRUE(BuildOneValue(TWTY_STR32, "abc", &out));
  ASSERT_EQ(36u, out.size());
  EXPECT_EQ('a', out[2]);
  // Two type bytes and three letters put the terminator at byte 5.
  EXPECT_EQ(0, out[5]);
}

}  // namespace
}  // namespace qvscan
