// Container byte images of the value classes and the rules of their Set.
#include <gtest/gtest.h>

#include "cap_enum.h"
#include "cap_value.h"
#include "capability_test_support.h"

namespace {

using qv::test::Bytes;
using qv::test::Fix;

// Holds the fake global memory shared by a test's calls, so the lock and block counts cover what
// the whole test allocated.
class CapValues : public ::testing::Test {
 protected:
  // Runs a get operation and answers the container's bytes.
  template <typename Op>
  Bytes Answer(Op op, TW_UINT16 expectedConType) {
    // The lists in these tests carry other ids than this preset Cap, so capAnswered shows whether
    // a get wrote the list's own id.
    TW_CAPABILITY cap = {0x4242, 0, nullptr};
    EXPECT_EQ(op(cap), TWRC_SUCCESS);
    EXPECT_EQ(cap.ConType, expectedConType);
    capAnswered = cap.Cap;
    return qv::test::Take(mem, cap.hContainer);
  }
  // Runs Set with a container of the application; the block must end up
  // unlocked whatever the answer.
  TW_UINT16 SetWith(qv::CapMember& m, TW_UINT16 conType, const Bytes& bytes) {
    TW_CAPABILITY cap = {0x4242, conType, qv::test::Put(mem, bytes)};
    TW_UINT16 rc = m.Set(mem, &cap);
    EXPECT_EQ(mem.LockCount(qv::ToMemHandle(cap.hContainer)), 0);
    // The block still belongs to the caller after Set, so it is freed here.
    mem.Free(qv::ToMemHandle(cap.hContainer));
    return rc;
  }

  qv::FakeGlobalMemory mem;
  TW_UINT16 capAnswered = 0;
};

TEST_F(CapValues, OneValueImages) {
  qv::CapInt16 count;
  count.SetCurrent16(-1);
  // The item is cast through uint16_t before it is widened, so -1 fills only the low half: type 1,
  // then FF FF and two zero bytes.
  EXPECT_EQ(Answer([&](TW_CAPABILITY& c) { return count.Get(mem, &c); }, TWON_ONEVALUE),
            (Bytes{0x01, 0x00, 0xFF, 0xFF, 0x00, 0x00}));
  EXPECT_EQ(count.Current16(), -1);

  qv::CapBool flag;
  // Only the default is set, so GetDefault must answer 1 while GetCurrent still answers the
  // initial 0.
  flag.SetDefault16(1);
  EXPECT_EQ(Answer([&](TW_CAPABILITY& c) { return flag.GetDefault(mem, &c); }, TWON_ONEVALUE),
            (Bytes{0x06, 0x00, 0x01, 0x00, 0x00, 0x00}));
  EXPECT_EQ(Answer([&](TW_CAPABILITY& c) { return flag.GetCurrent(mem, &c); }, TWON_ONEVALUE),
            (Bytes{0x06, 0x00, 0x00, 0x00, 0x00, 0x00}));

  qv::CapUInt16 format;
  format.SetCurrent16(0xFFFE);
  EXPECT_EQ(format.Current16(), 0xFFFE);  // unsigned, not sign-extended

  qv::CapFix32 gamma;
  // Whole goes first and Frac second, both low byte first: 2 gives 02 00 and 13107, which is
  // 0x3333, gives 33 33.
  gamma.SetCurrent({2, 13107});
  EXPECT_EQ(Answer([&](TW_CAPABILITY& c) { return gamma.Get(mem, &c); }, TWON_ONEVALUE),
            (Bytes{0x07, 0x00, 0x02, 0x00, 0x33, 0x33}));
  EXPECT_EQ(mem.LiveBlocks(), 0u);
}

TEST_F(CapValues, OneValueSetRules) {
  qv::CapFix32 v;
  EXPECT_EQ(SetWith(v, TWON_ONEVALUE, qv::test::OneValue(TWTY_FIX32, Fix(1, 0x8000))),
            TWRC_SUCCESS);
  EXPECT_EQ(v.current().Whole, 1);
  EXPECT_EQ(v.current().Frac, 0x8000);
  // A range gives its CurrentValue.
  EXPECT_EQ(SetWith(v, TWON_RANGE, qv::test::Range(TWTY_FIX32, 1, 2, 3, 4, Fix(7, 0))),
            TWRC_SUCCESS);
  EXPECT_EQ(v.CurrentWhole(), 7);
  // Other containers, and blocks too small for their container, change nothing.
  EXPECT_EQ(SetWith(v, TWON_ENUMERATION, qv::test::Enumeration(TWTY_FIX32, 1, 0, 0, {9, 0})),
            TWRC_FAILURE);
  // Four bytes cannot hold the six of a one-value; the next block is a full one-value, but too
  // short for the range it is labelled as.
  EXPECT_EQ(SetWith(v, TWON_ONEVALUE, Bytes{0x07, 0x00, 0x09, 0x00}), TWRC_FAILURE);
  EXPECT_EQ(SetWith(v, TWON_RANGE, qv::test::OneValue(TWTY_FIX32, Fix(9, 0))), TWRC_FAILURE);
  EXPECT_EQ(v.CurrentWhole(), 7);
  // Neither a null handle nor one that names no block yields any bytes, so Has refuses both and
  // WriteCurrent is not reached.
  TW_CAPABILITY none = {0x4242, TWON_ONEVALUE, nullptr};
  EXPECT_EQ(v.Set(mem, &none), TWRC_FAILURE);
  TW_CAPABILITY stale = {0x4242, TWON_ONEVALUE, qv::ToTwHandle(0xDEAD0)};
  EXPECT_EQ(v.Set(mem, &stale), TWRC_FAILURE);

  qv::CapInt16 n;
  n.SetDefault16(-1);
  // WriteCurrent masks the item with 0xFFFF, so 0xFFFF0005 is stored as 5.
  EXPECT_EQ(SetWith(n, TWON_ONEVALUE, qv::test::OneValue(TWTY_INT16, 0xFFFF0005u)), TWRC_SUCCESS);
  EXPECT_EQ(n.Current16(), 5);  // the 16-bit item only
  n.Reset();
  EXPECT_EQ(n.Current16(), -1);
}

TEST_F(CapValues, FailedAllocationHandsNothingOver) {
  qv::CapBool flag;
  // The failure stays in force for all three gets below, so neither family may publish a handle.
  mem.FailAllocationAfter(0);
  TW_CAPABILITY cap = {0x4242, 0, nullptr};
  EXPECT_EQ(flag.Get(mem, &cap), TWRC_FAILURE);
  EXPECT_TRUE(cap.hContainer == nullptr);
  qv::CapEnumUInt16 list;
  uint16_t items[] = {1, 2};
  list.InitFromValues(0x0101, items, 2);
  EXPECT_EQ(list.Get(mem, &cap), TWRC_FAILURE);
  EXPECT_EQ(list.GetCurrent(mem, &cap), TWRC_FAILURE);
  EXPECT_TRUE(cap.hContainer == nullptr);
}

TEST_F(CapValues, EnumerationImages) {
  qv::CapEnumUInt16 mech;
  const uint16_t items[] = {2, 0, 1};
  mech.InitFromValues(0x0103, items, 3);
  // Makes index 1 the default, because that is where value 0 stands in the unsorted list; current
  // stays at index 0. The image below therefore carries count 3, current 0 and default 1 ahead of
  // the items 2, 0, 1 and one trailing byte.
  mech.SelectDefaultByValue(0);
  // count x 2 + 15 bytes: header, then the items.
  EXPECT_EQ(Answer([&](TW_CAPABILITY& c) { return mech.Get(mem, &c); }, TWON_ENUMERATION),
            (Bytes{0x04, 0x00, 3, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0}));
  EXPECT_EQ(capAnswered, 0x0103);
  // One item in a one-value whose Item has zero high bytes (2 + 5 bytes).
  EXPECT_EQ(Answer([&](TW_CAPABILITY& c) { return mech.GetCurrent(mem, &c); }, TWON_ONEVALUE),
            (Bytes{0x04, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(Answer([&](TW_CAPABILITY& c) { return mech.GetDefault(mem, &c); }, TWON_ONEVALUE),
            (Bytes{0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));

  qv::CapEnumFix32 res;
  res.Init(0x1118, 2);
  res.SetItemFix32(0, {300, 0});
  res.SetItemFix32(1, {600, 0});
  // Index 1 is 600, or 0x0258, so the item bytes are 58 02 and a zero Frac; the container has 4 +
  // 5 bytes.
  res.SetDefaultIndex(1);
  EXPECT_EQ(Answer([&](TW_CAPABILITY& c) { return res.GetDefault(mem, &c); }, TWON_ONEVALUE),
            (Bytes{0x07, 0x00, 0x58, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00}));

  qv::CapEnumStr32 names;
  names.Init(0x1109, 2);
  names.SetString(0, "None");
  names.SetString(1, "0123456789012345678901234567890123456789");  // cut to 33
  Bytes cur = Answer([&](TW_CAPABILITY& c) { return names.GetCurrent(mem, &c); }, TWON_ONEVALUE);
  // The same rule for a string item: 34 + 5 bytes.
  ASSERT_EQ(cur.size(), 39u);
  EXPECT_EQ(cur[0], 0x09);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&cur[2])), "None");
  EXPECT_EQ(std::string(names.StringAt(1)).size(), 33u);
  Bytes all = Answer([&](TW_CAPABILITY& c) { return names.Get(mem, &c); }, TWON_ENUMERATION);
  EXPECT_EQ(all.size(), 2u * 34 + 15);
  // The items start after the 14-byte header, so the second string begins at 14 + 34 = 48.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&all[14 + 34])).substr(0, 3), "012");
  EXPECT_EQ(mem.LiveBlocks(), 0u);
}

struct EnumSetCase {
  const char* what;
  TW_UINT16 conType;
  Bytes container;
  TW_UINT16 rc;
  uint32_t currentAfter;
};

// The list {0, 1, 5} with the current index 1 before each case.
TEST_F(CapValues, EnumerationSetRules) {
  // Success does not imply a change: ranges, arrays and enumeration indexes equal to the count are
  // accepted and leave index 1 in place. The enumeration with items 0 and 5 names its own index 1,
  // yet the result is index 2, because the value 5 is looked up in the member's list.
  const EnumSetCase cases[] = {
      {"one-value found", TWON_ONEVALUE, qv::test::OneValue(TWTY_UINT16, 5), TWRC_SUCCESS, 2},
      {"one-value low 16 bits", TWON_ONEVALUE, qv::test::OneValue(TWTY_UINT16, 0x70000), TWRC_SUCCESS, 0},
      {"one-value missing", TWON_ONEVALUE, qv::test::OneValue(TWTY_UINT16, 3), TWRC_FAILURE, 1},
      {"one-value string", TWON_ONEVALUE, qv::test::Str32Value("5"), TWRC_FAILURE, 1},
      {"one-value too small", TWON_ONEVALUE, Bytes{0x04, 0x00, 0x05}, TWRC_FAILURE, 1},
      {"enumeration current item", TWON_ENUMERATION,
       qv::test::Enumeration(TWTY_UINT16, 2, 1, 0, {0, 5}), TWRC_SUCCESS, 2},
      {"enumeration item type", TWON_ENUMERATION,
       qv::test::Enumeration(TWTY_INT16, 2, 1, 0, {0, 5}), TWRC_FAILURE, 1},
      {"enumeration current index = count", TWON_ENUMERATION,
       qv::test::Enumeration(TWTY_UINT16, 2, 2, 0, {0, 5}), TWRC_SUCCESS, 1},
      {"enumeration default index = count", TWON_ENUMERATION,
       qv::test::Enumeration(TWTY_UINT16, 2, 0, 2, {0, 5}), TWRC_SUCCESS, 1},
      {"enumeration item not offered", TWON_ENUMERATION,
       qv::test::Enumeration(TWTY_UINT16, 1, 0, 0, {7}), TWRC_FAILURE, 1},
      {"enumeration claims more items than its block", TWON_ENUMERATION,
       qv::test::Enumeration(TWTY_UINT16, 100000, 99999, 0, {0, 5}), TWRC_FAILURE, 1},
      {"enumeration header cut short", TWON_ENUMERATION, Bytes{0x04, 0x00, 1, 0, 0, 0},
       TWRC_FAILURE, 1},
      {"range ignored", TWON_RANGE, qv::test::Range(TWTY_UINT16, 0, 5, 1, 0, 5), TWRC_SUCCESS, 1},
      {"array ignored", TWON_ARRAY, Bytes{0x04, 0x00, 1, 0, 0, 0, 5, 0}, TWRC_SUCCESS, 1},
  };
  for (const auto& c : cases) {
    // A fresh list for each case keeps an earlier selection from hiding a wrong result.
    qv::CapEnumUInt16 units;
    const uint16_t items[] = {0, 1, 5};
    units.InitFromValues(0x0102, items, 3);
    units.SetCurrentIndex(1);
    EXPECT_EQ(SetWith(units, c.conType, c.container), c.rc) << c.what;
    EXPECT_EQ(units.CurrentIndex(), c.currentAfter) << c.what;
  }
}

TEST_F(CapValues, Fix32ListComparesWholePart) {
  qv::CapEnumFix32 res;
  res.Init(0x1118, 3);
  res.SetItemFix32(0, {75, 0});
  res.SetItemFix32(1, {150, 0});
  res.SetItemFix32(2, {300, 0});
  // The list lookup compares just the first 16 bits of an item, which is Whole in a TW_FIX32, so
  // 300.5 selects the entry 300.
  EXPECT_EQ(SetWith(res, TWON_ONEVALUE, qv::test::OneValue(TWTY_FIX32, Fix(300, 0x8000))),
            TWRC_SUCCESS);
  EXPECT_EQ(res.CurrentItem16(), 300);
}

TEST_F(CapValues, StringListSetRules) {
  qv::CapEnumStr32 names;
  names.Init(0x1109, 2);
  names.SetString(0, "None");
  names.SetString(1, "Mode A (Hard tone)");
  EXPECT_EQ(SetWith(names, TWON_ONEVALUE, qv::test::Str32Value("Mode A (Hard tone)")),
            TWRC_SUCCESS);
  EXPECT_EQ(names.CurrentIndex(), 1u);
  EXPECT_EQ(SetWith(names, TWON_ONEVALUE, qv::test::Str32Value("mode a (hard tone)")),
            TWRC_FAILURE);  // case-sensitive
  // The type is right, but this container only has room for a 4-byte item, not for the 34 bytes of
  // a string.
  EXPECT_EQ(SetWith(names, TWON_ONEVALUE, qv::test::OneValue(TWTY_STR32, 0)), TWRC_FAILURE);
  EXPECT_EQ(names.CurrentIndex(), 1u);

  // Enumeration indexes refer to the source's own list: a default inside
  // it is taken, a current outside it falls back to that default.
  names.SetCurrentIndex(0);
  // Claims six items with current 5 and default 1 and carries none of them. The member has two
  // names, so 1 is taken and 5 is out of range.
  Bytes e = qv::test::Enumeration(TWTY_STR32, 6, 5, 1, {});
  EXPECT_EQ(SetWith(names, TWON_ENUMERATION, e), TWRC_SUCCESS);
  EXPECT_EQ(names.DefaultIndex(), 1u);
  EXPECT_EQ(names.CurrentIndex(), 1u);
}

TEST_F(CapValues, ListHelpers) {
  qv::CapEnumUInt16 list;
  const uint16_t items[] = {0, 1, 5};
  list.InitFromValues(0x0102, items, 3);
  list.SelectDefaultByValue(9);  // missing: the last item
  EXPECT_EQ(list.DefaultIndex(), 2u);
  EXPECT_EQ(list.SelectCurrentByValue(9), 1);
  EXPECT_EQ(list.SelectCurrentByValue(1), 0);
  // Index 3 equals the count and is refused; the current item stays the 1 selected just before.
  EXPECT_EQ(list.SetCurrentIndex(3), 1);
  EXPECT_EQ(list.CurrentItem16(), 1);
  list.Reset();
  EXPECT_EQ(list.CurrentItem16(), 5);
  EXPECT_EQ(list.ItemAt16(3), 0);
  EXPECT_EQ(list.ItemPointer(3), nullptr);

  // Released at close and filled again at the next open with the same count.
  list.FreeItems();
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.CurrentItem16(), 0);
  // The count is the same as before, but no array is held after FreeItems, so a new one is needed.
  list.InitFromValues(0x0102, items, 3);
  EXPECT_EQ(list.Count(), 3u);
  EXPECT_EQ(list.ItemAt16(2), 5);

  // An empty list answers an empty enumeration and a zero item.
  list.FreeItems();
  TW_CAPABILITY cap = {0x0102, 0, nullptr};
  EXPECT_EQ(list.Get(mem, &cap), TWRC_SUCCESS);
  // With no items only the fixed 15 bytes remain.
  EXPECT_EQ(qv::test::Take(mem, cap.hContainer).size(), 15u);
  EXPECT_EQ(list.GetCurrent(mem, &cap), TWRC_SUCCESS);
  // The item size is still 2, giving 2 + 5 bytes with a zero item.
  EXPECT_EQ(qv::test::Take(mem, cap.hContainer), (Bytes{0x04, 0x00, 0, 0, 0, 0, 0}));
}

}  // namespace
