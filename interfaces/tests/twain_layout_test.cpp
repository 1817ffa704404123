// Field offsets of the TWAIN structures that an application and the source
// exchange, checked against the protocol's two-byte-packed layout.
#include "twain_protocol.h"

#include <gtest/gtest.h>

namespace {

// Expected values that depend on a pointer are written with this, so the same checks hold in
// 32-bit and 64-bit builds.
constexpr size_t kPtr = sizeof(void*);

TEST(TwainLayout, IdentityFieldsSitWhereTheProtocolPutsThem) {
  EXPECT_EQ(offsetof(TW_IDENTITY, Version), 4u);
  EXPECT_EQ(offsetof(TW_IDENTITY, ProtocolMajor), 46u);
  // 50 is not a multiple of 4, so natural alignment would push this four-byte field to 52. The
  // strings then follow 34 bytes apart, at 54, 88 and 122, and end at 156.
  EXPECT_EQ(offsetof(TW_IDENTITY, SupportedGroups), 50u);
  EXPECT_EQ(offsetof(TW_IDENTITY, Manufacturer), 54u);
  EXPECT_EQ(offsetof(TW_IDENTITY, ProductFamily), 88u);
  EXPECT_EQ(offsetof(TW_IDENTITY, ProductName), 122u);
  EXPECT_EQ(sizeof(TW_IDENTITY), 156u);
}

TEST(TwainLayout, ContainersAndTransfersArePackedToTwoBytes) {
  EXPECT_EQ(offsetof(TW_ONEVALUE, Item), 2u);
  EXPECT_EQ(offsetof(TW_ENUMERATION, NumItems), 2u);
  EXPECT_EQ(offsetof(TW_ENUMERATION, DefaultIndex), 10u);
  EXPECT_EQ(offsetof(TW_RANGE, CurrentValue), 18u);
  EXPECT_EQ(offsetof(TW_CAPABILITY, hContainer), 4u);
  EXPECT_EQ(offsetof(TW_IMAGEINFO, SamplesPerPixel), 16u);
  EXPECT_EQ(offsetof(TW_IMAGEINFO, BitsPerPixel), 34u);
  EXPECT_EQ(offsetof(TW_IMAGEINFO, Compression), 40u);
  EXPECT_EQ(offsetof(TW_IMAGEMEMXFER, BytesPerRow), 2u);
  EXPECT_EQ(offsetof(TW_IMAGEMEMXFER, BytesWritten), 22u);
  EXPECT_EQ(offsetof(TW_IMAGEMEMXFER, Memory), 26u);
  // Memory starts at 26 and holds 8 bytes plus a pointer, giving 38 bytes with 4-byte pointers and
  // 42 with 8-byte ones.
  EXPECT_EQ(sizeof(TW_IMAGEMEMXFER), 26u + 8u + kPtr);
  EXPECT_EQ(offsetof(TW_SETUPFILEXFER, Format), 256u);
  EXPECT_EQ(offsetof(TW_PENDINGXFERS, EOJ), 2u);
  EXPECT_EQ(offsetof(TW_USERINTERFACE, hParent), 4u);
  EXPECT_EQ(offsetof(TW_EVENT, TWMessage), kPtr);
  EXPECT_EQ(offsetof(TW_PALETTE8, Colors), 4u);
}

// The value is Whole + Frac / 65536 with Frac unsigned, so a negative fraction takes the next
// lower Whole: -0.5 is -1 + 32768 / 65536. These cases are exact in binary, so the round trip
// loses nothing.
TEST(TwainLayout, Fix32RoundTrips) {
  struct {
    double value;
    int16_t whole;
    uint16_t frac;
  } cases[] = {{300.0, 300, 0}, {0.5, 0, 0x8000}, {-1.0, -1, 0}, {-0.5, -1, 0x8000},
               {2.25, 2, 0x4000}};
  for (const auto& c : cases) {
    TW_FIX32 f = DoubleToFix32(c.value);
    EXPECT_EQ(f.Whole, c.whole) << c.value;
    EXPECT_EQ(f.Frac, c.frac) << c.value;
    EXPECT_DOUBLE_EQ(Fix32ToDouble(f), c.value);
  }
}

}  // namespace
