/*
 * Drives the two colour triplets directly, without a dispatcher, and checks return code, condition
 * code and what is left in the scan record. The matrix tests follow values between the record's
 * sign-and-magnitude bytes in device order and the caller's TW_FIX32 in natural order. The tone
 * table tests build small DIBs in fake global memory, pass their handles in a request and look for
 * changes against a known fill pattern. Both fixtures clear the condition before a call, so a code
 * seen afterwards belongs to that call.
 */
#include "color_triplets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "global_memory.h"
#include "ini_store.h"
#include "screen_gamma.h"

namespace {

// A TESSIRA record with an empty INI store. The coefficients start at zero, so tests that read
// them back fill them first.
struct Fixture {
  qv::ScanRecord record{};
  qv::FakeIniStore ini;
  TW_UINT16 condition = 0;

  Fixture() { std::strcpy(record.modelCodeName, "TESSIRA"); }
  TW_UINT16 Matrix(int32_t state, TW_UINT16 msg, TW_FIX32* data) {
    condition = 0;
    return qv::ColorMatrixTriplet({&record, state, msg, data, &condition}, ini);
  }
};

// The value is whole + frac / 65536 with an unsigned fraction, so negative numbers round the whole
// part down: -0.0625 is whole -1, frac 61440.
TW_FIX32 Fix(int16_t whole, uint16_t frac) {
  TW_FIX32 f;
  f.Whole = whole;
  f.Frac = frac;
  return f;
}

// A known message in the wrong state is a sequence error, while a message the triplet does not
// handle is a protocol error, as 0x0099 shows in state 500, where MSG_SET gives the sequence
// error.
TEST(ColorMatrixTriplet, StatesAndMessages) {
  struct Case {
    int32_t state;
    TW_UINT16 msg;
    TW_UINT16 rc, condition;
  } cases[] = {
      {300, MSG_GET, TWRC_FAILURE, TWCC_SEQERROR},
      {700, MSG_GET, TWRC_FAILURE, TWCC_SEQERROR},
      {400, MSG_GET, TWRC_SUCCESS, 0},
      {500, MSG_GET, TWRC_SUCCESS, 0},
      {600, MSG_GET, TWRC_SUCCESS, 0},
      {600, MSG_GETDEFAULT, TWRC_SUCCESS, 0},
      {400, MSG_SET, TWRC_SUCCESS, 0},
      {500, MSG_SET, TWRC_FAILURE, TWCC_SEQERROR},
      {600, MSG_SET, TWRC_FAILURE, TWCC_SEQERROR},
      {400, MSG_RESET, TWRC_SUCCESS, 0},
      {500, MSG_RESET, TWRC_FAILURE, TWCC_SEQERROR},
      {400, MSG_GETCURRENT, TWRC_FAILURE, TWCC_BADPROTOCOL},
      {500, 0x0099, TWRC_FAILURE, TWCC_BADPROTOCOL},
  };
  for (const Case& c : cases) {
    // A fresh record for each case keeps a MSG_SET or MSG_RESET from affecting the next one.
    Fixture f;
    TW_FIX32 values[9] = {};
    EXPECT_EQ(f.Matrix(c.state, c.msg, values), c.rc) << c.state << " " << c.msg;
    EXPECT_EQ(f.condition, c.condition) << c.state << " " << c.msg;
  }
}

TEST(ColorMatrixTriplet, NullDataIsBadValue) {
  // State 400 permits all three messages, so the null pointer alone causes the refusal.
  for (TW_UINT16 msg : {MSG_GET, MSG_GETDEFAULT, MSG_SET}) {
    Fixture f;
    EXPECT_EQ(f.Matrix(400, msg, nullptr), TWRC_FAILURE);
    EXPECT_EQ(f.condition, TWCC_BADVALUE) << msg;
  }
  Fixture f;  // MSG_RESET takes no data
  EXPECT_EQ(f.Matrix(400, MSG_RESET, nullptr), TWRC_SUCCESS);
}

TEST(ColorMatrixTriplet, NoRecordIsSequenceError) {
  Fixture f;
  TW_FIX32 values[9] = {};
  // Called without the Matrix helper, which always passes the fixture's record. The state, message
  // and data would otherwise succeed.
  EXPECT_EQ(qv::ColorMatrixTriplet({nullptr, 400, MSG_GET, values, &f.condition}, f.ini),
            TWRC_FAILURE);
  EXPECT_EQ(f.condition, TWCC_SEQERROR);
}

TEST(ColorMatrixTriplet, GetAnswersNaturalOrder) {
  Fixture f;
  // As opening a TESSIRA scanner leaves the record (36, -2, -2 / -3, 36, -1 /
  // 0, -10, 43 in device order 4, 1, 7, 3, 0, 6, 5, 2, 8).
  const uint8_t bytes[9] = {0x24, 0x82, 0x8A, 0x83, 0x24, 0x00, 0x81, 0x82, 0x2B};
  std::memcpy(f.record.colorCoefficients, bytes, 9);
  TW_FIX32 v[9];
  ASSERT_EQ(f.Matrix(500, MSG_GET, v), TWRC_SUCCESS);
  // 36/32 = 1.125; -2/32 = -0.0625 = -1 + 61440/65536; -10/32 = -0.3125.
  EXPECT_EQ(v[0].Whole, 1);
  // 0.125 x 65536 = 8192.
  EXPECT_EQ(v[0].Frac, 8192);
  EXPECT_EQ(v[1].Whole, -1);
  EXPECT_EQ(v[1].Frac, 61440);
  EXPECT_EQ(v[6].Whole, 0);
  EXPECT_EQ(v[6].Frac, 0);
  // Natural 7 comes from device byte 2, 0x8A: sign bit set and magnitude 10. The result -0.3125 is
  // -1 + 45056 / 65536.
  EXPECT_EQ(v[7].Whole, -1);
  EXPECT_EQ(v[7].Frac, 45056);
  EXPECT_EQ(v[8].Whole, 1);
  EXPECT_EQ(v[8].Frac, 22528);  // 43/32 = 1.34375
}

TEST(ColorMatrixTriplet, MinusZeroByteReadsAsZero) {
  Fixture f;
  // 0x80 is the sign bit with no magnitude; it must not come out as a negative number.
  std::memset(f.record.colorCoefficients, 0x80, 9);
  TW_FIX32 v[9];
  ASSERT_EQ(f.Matrix(400, MSG_GET, v), TWRC_SUCCESS);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(v[i].Whole, 0) << i;
    EXPECT_EQ(v[i].Frac, 0) << i;
  }
}

TEST(ColorMatrixTriplet, SetCodesAndPermutes) {
  Fixture f;
  TW_FIX32 in[9];
  for (auto& x : in) x = Fix(0, 0);
  in[0] = Fix(-5, 0);          // -160: the magnitude clamps at 127
  in[1] = Fix(0, 0xFD71);      // 0.99 x 32 = 31.68, truncated to 31
  in[2] = Fix(-1, 0x028F);     // -0.99: -31 (towards zero)
  in[3] = Fix(1, 0x8000);      // 1.5 = 48
  in[8] = Fix(100, 0);         // 3200 clamps at 127
  ASSERT_EQ(f.Matrix(400, MSG_SET, in), TWRC_SUCCESS);
  // Device byte i holds natural value deviceOrder[i] = 4, 1, 7, 3, 0, 6, 5, 2, 8.
  const uint8_t expected[9] = {0x00, 31, 0x00, 48, 0xFF, 0x00, 0x00, 0x80 | 31, 0x7F};
  // For example, natural 0 lands in device byte 4 as 0xFF, sign bit plus magnitude 127, and
  // natural 2 in byte 7 as 0x80 | 31.
  EXPECT_EQ(std::memcmp(f.record.colorCoefficients, expected, 9), 0);

  // Reading back shows what the byte coding loses: -5 returns as -3.96875, whereas 1.5 is exactly
  // 48 / 32 and survives.
  TW_FIX32 out[9];
  ASSERT_EQ(f.Matrix(400, MSG_GET, out), TWRC_SUCCESS);
  // -127/32 = -3.96875 = -4 + 2048/65536.
  EXPECT_EQ(out[0].Whole, -4);
  EXPECT_EQ(out[0].Frac, 2048);
  EXPECT_EQ(out[3].Whole, 1);
  EXPECT_EQ(out[3].Frac, 0x8000);
}

TEST(ColorMatrixTriplet, DefaultAndResetUseModelAndIni) {
  Fixture f;
  f.ini.Set("ColorProfile", "Coeff0", "40");  // natural 0 = 1.25
  // With the record zeroed, the values answered below cannot have come from it.
  std::memset(f.record.colorCoefficients, 0, 9);
  TW_FIX32 v[9];
  ASSERT_EQ(f.Matrix(600, MSG_GETDEFAULT, v), TWRC_SUCCESS);
  EXPECT_EQ(v[0].Whole, 1);
  EXPECT_EQ(v[0].Frac, 16384);
  EXPECT_EQ(v[4].Whole, 1);  // TESSIRA's 36
  EXPECT_EQ(v[4].Frac, 8192);
  // GETDEFAULT leaves the record alone; RESET loads it.
  EXPECT_EQ(f.record.colorCoefficients[4], 0);
  ASSERT_EQ(f.Matrix(400, MSG_RESET, nullptr), TWRC_SUCCESS);
  // Coeff0 counts in natural order, so its 40 appears in device byte 4; the other bytes are
  // TESSIRA's own.
  const uint8_t expected[9] = {0x24, 0x82, 0x8A, 0x83, 40, 0x00, 0x81, 0x82, 0x2B};
  EXPECT_EQ(std::memcmp(f.record.colorCoefficients, expected, 9), 0);
}

// ---- DAT_AUTOTONETABLES -------------------------------------------------

struct DibShape {
  uint32_t headerSize = 40;
  int32_t width = 4, height = 3;
  uint16_t bitCount = 24;
  uint32_t compression = 0;
  int32_t blockShortBy = 0;  // bytes missing from the block's end
};

// Stores the value low byte first, as a DIB header needs. A height of -3 cast to unsigned becomes
// FD FF FF FF.
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Builds a 40-byte header followed by pixel rows filled with one level, and returns the block
// unlocked. The defaults give 40 + 12 x 3 = 76 bytes. The shape may contradict itself on purpose,
// since the header is written as asked whatever the block holds.
qv::MemHandle MakeDib(qv::FakeGlobalMemory& memory, const DibShape& s, uint8_t level) {
  // A negative height still gets its full pixel memory, so the top-down case is refused for its
  // sign and not for a short block.
  const int32_t rows = s.height < 0 ? -s.height : s.height;
  // Rows are padded to a multiple of four bytes: width 3 needs 9 bytes and takes 12.
  const size_t stride = (static_cast<size_t>(s.width) * 3 + 3) / 4 * 4;
  const size_t bytes = 40 + stride * rows - s.blockShortBy;
  const qv::MemHandle h = memory.Alloc(bytes);
  uint8_t* p = static_cast<uint8_t*>(memory.Lock(h));
  std::memset(p + 40, level, bytes - 40);
  Put32(p, s.headerSize);
  Put32(p + 4, static_cast<uint32_t>(s.width));
  Put32(p + 8, static_cast<uint32_t>(s.height));
  p[12] = 1;  // planes
  p[14] = static_cast<uint8_t>(s.bitCount);
  Put32(p + 16, s.compression);
  memory.Unlock(h);
  return h;
}

struct ToneFixture {
  qv::ScanRecord record{};
  qv::FakeGlobalMemory memory;
  qv::FakeIniStore ini;
  qv::FakeFileOpener files;
  TW_UINT16 condition = 0;

  // The 0x5A fill lets TablesUntouched notice a table that was written, including one written with
  // zeros.
  ToneFixture() { std::memset(record.toneTables, 0x5A, sizeof record.toneTables); }
  TW_UINT16 Run(int32_t state, TW_UINT16 msg, qv::AutoToneRequest* request) {
    condition = 0;
    // The sources point into the fixture and live until the call returns.
    const qv::AutoToneSources sources{&memory, &ini, &files, "C:\\WINDOWS"};
    return qv::AutoToneTablesTriplet({&record, state, msg, request, &condition}, sources);
  }
  bool TablesUntouched() const {
    for (const auto& t : record.toneTables)
      for (uint8_t b : t)
        if (b != 0x5A) return false;
    return true;
  }
};

// Right 3 and bottom 2 are the last column and row of the default 4 by 3 image, counted from zero.
qv::AutoToneRequest Request(qv::MemHandle image, int16_t mode) {
  qv::AutoToneRequest r{};
  r.image = reinterpret_cast<TW_HANDLE>(image);
  r.left = 0;
  r.top = 0;
  r.right = 3;
  r.bottom = 2;
  r.mode = mode;
  r.screenGamma.Whole = 1;  // given, so no calibration file is read
  r.strength = 100;
  return r;
}

TEST(AutoToneTablesTriplet, StatesAndMessages) {
  struct Case {
    int32_t state;
    TW_UINT16 msg;
    TW_UINT16 rc, condition;
  } cases[] = {
      {400, MSG_SET, TWRC_SUCCESS, 0},
      {300, MSG_SET, TWRC_FAILURE, TWCC_SEQERROR},
      {500, MSG_SET, TWRC_FAILURE, TWCC_SEQERROR},
      {600, MSG_SET, TWRC_FAILURE, TWCC_SEQERROR},
      {400, MSG_GET, TWRC_FAILURE, TWCC_BADPROTOCOL},
      {400, MSG_RESET, TWRC_FAILURE, TWCC_BADPROTOCOL},
  };
  for (const Case& c : cases) {
    ToneFixture f;
    // The image is usable in each case, so state and message alone decide the outcome.
    qv::AutoToneRequest r = Request(MakeDib(f.memory, DibShape(), 100), 0);
    EXPECT_EQ(f.Run(c.state, c.msg, &r), c.rc) << c.state << " " << c.msg;
    EXPECT_EQ(f.condition, c.condition) << c.state << " " << c.msg;
  }
}

TEST(AutoToneTablesTriplet, UnusableImagesRefused) {
  // Each shape departs from the accepted default in a single field, which ties the refusal to that
  // field.
  struct Case {
    const char* what;
    DibShape shape;
  } cases[] = {
      {"header of another size", [] { DibShape s; s.headerSize = 108; return s; }()},
      {"top-down rows", [] { DibShape s; s.height = -3; return s; }()},
      {"block shorter than the pixels", [] { DibShape s; s.blockShortBy = 1; return s; }()},
      {"compressed", [] { DibShape s; s.compression = 3; return s; }()},
      {"8 bits", [] { DibShape s; s.bitCount = 8; return s; }()},
      {"no width", [] { DibShape s; s.width = 0; return s; }()},
  };
  for (const Case& c : cases) {
    ToneFixture f;
    qv::AutoToneRequest r = Request(MakeDib(f.memory, c.shape, 100), 0);
    EXPECT_EQ(f.Run(400, MSG_SET, &r), TWRC_FAILURE) << c.what;
    EXPECT_EQ(f.condition, TWCC_BADVALUE) << c.what;
    EXPECT_TRUE(f.TablesUntouched()) << c.what;
  }
}

TEST(AutoToneTablesTriplet, MissingRequestOrImageOrModeRefused) {
  ToneFixture f;
  EXPECT_EQ(f.Run(400, MSG_SET, nullptr), TWRC_FAILURE);
  EXPECT_EQ(f.condition, TWCC_BADVALUE);
  // Handle 0 stands for a request without an image.
  qv::AutoToneRequest none = Request(0, 0);
  EXPECT_EQ(f.Run(400, MSG_SET, &none), TWRC_FAILURE);
  EXPECT_EQ(f.condition, TWCC_BADVALUE);
  qv::AutoToneRequest stale = Request(0xDEAD0, 0);  // not a block of ours
  EXPECT_EQ(f.Run(400, MSG_SET, &stale), TWRC_FAILURE);
  // The image is good here; mode 3 lies outside the modes 0, 1 and 2 that are accepted below.
  qv::AutoToneRequest mode = Request(MakeDib(f.memory, DibShape(), 100), 3);
  EXPECT_EQ(f.Run(400, MSG_SET, &mode), TWRC_FAILURE);
  EXPECT_EQ(f.condition, TWCC_BADVALUE);
  // The same fixture served all the refusals above, so this covers each of them.
  EXPECT_TRUE(f.TablesUntouched());
}

TEST(AutoToneTablesTriplet, TablesWrittenAndImageUnlocked) {
  // Positive requests start every table at 0 and rise; the negative one
  // inverts (255 before its post-fit curve) and falls.
  struct Case {
    int16_t mode;
    bool inverted;
  } cases[] = {{0, false}, {2, false}, {1, true}};
  for (const Case& c : cases) {
    ToneFixture f;
    const qv::MemHandle h = MakeDib(f.memory, DibShape(), 100);
    qv::AutoToneRequest r = Request(h, c.mode);
    ASSERT_EQ(f.Run(400, MSG_SET, &r), TWRC_SUCCESS) << c.mode;
    EXPECT_FALSE(f.TablesUntouched());
    for (int t = 0; t < 3; ++t) {
      const uint8_t* table = f.record.toneTables[t];
      if (c.inverted) {
        // The curve applied after inversion may move the first entry off 255, so the test asks for
        // more than 240 and not an exact value.
        EXPECT_GT(table[0], 240) << c.mode;
        EXPECT_GT(table[0], table[255]) << c.mode;
      } else {
        EXPECT_EQ(table[0], 0) << c.mode;
        EXPECT_LT(table[0], table[255]) << c.mode;
      }
    }
    // MakeDib released its own lock, so a count of zero means the triplet also gave back what it
    // took.
    EXPECT_EQ(f.memory.LockCount(h), 0);
  }
}

}  // namespace
