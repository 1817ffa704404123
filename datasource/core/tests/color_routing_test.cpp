// The colour side of the entry: the model's coefficients and colour matrix
// written at open, and the two custom image triplets (DAT_AUTOTONETABLES,
// DAT_COLORMATRIX) reaching the record through DS_Entry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "color_triplets.h"
#include "data_source.h"
#include "fakes.h"
#include "fix32.h"

namespace qv {
namespace {

using namespace testing_fakes;

double Fix(TW_FIX32 f) { return f.Whole + f.Frac / 65536.0; }

class ColorRoutingTest : public ::testing::Test {
 protected:
  ColorRoutingTest() { app.Id = 7; }
  TW_UINT16 Call(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
    return rig.source.Entry(&app, dg, dat, msg, data);
  }
  TW_UINT16 Status() {
    TW_STATUS s{};
    Call(DG_CONTROL, DAT_STATUS, MSG_GET, &s);
    return s.ConditionCode;
  }
  void Open(const char* model) {
    std::strncpy(rig.device.modelCodeName, model, sizeof rig.device.modelCodeName - 1);
    TW_IDENTITY id{};
    id.Id = 42;
    ASSERT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &id));
  }
  ScanRecord& record() { return *rig.source.context().scanRecord(); }

  SourceRig rig;
  TW_IDENTITY app{};
};

TEST_F(ColorRoutingTest, OpenWritesTheModelsCoefficientsAndMatrix) {
  // TESSIRA's row 36, -2, -2, -3, 36, -1, 0, -10, 43 in device order
  // (natural 4, 1, 7, 3, 0, 6, 5, 2, 8), negative ones as 0x80 | magnitude.
  Open("TESSIRA");
  const uint8_t want[9] = {36, 0x82, 0x8A, 0x83, 36, 0, 0x81, 0x82, 43};
  EXPECT_EQ(0, std::memcmp(record().colorCoefficients, want, 9));
  EXPECT_FLOAT_EQ(1.125f, record().colorMatrix[0]);
  EXPECT_FLOAT_EQ(-10.0f / 32, record().colorMatrix[7]);
  EXPECT_FLOAT_EQ(43.0f / 32, record().colorMatrix[8]);
}

TEST_F(ColorRoutingTest, UnknownModelIsNeutralAndTheIniOverrides) {
  rig.ini.Set("ColorProfile", "Coeff0", "40");
  Open("");
  // Natural 0 is device byte 4.
  const uint8_t want[9] = {32, 0, 0, 0, 40, 0, 0, 0, 32};
  EXPECT_EQ(0, std::memcmp(record().colorCoefficients, want, 9));
  EXPECT_FLOAT_EQ(1.25f, record().colorMatrix[0]);
  EXPECT_FLOAT_EQ(1.0f, record().colorMatrix[4]);
}

TEST_F(ColorRoutingTest, ColorMatrixThroughTheEntry) {
  TW_FIX32 m[9] = {};
  // Before the open there is no record.
  EXPECT_EQ(TWRC_FAILURE, Call(DG_IMAGE, DAT_COLORMATRIX, MSG_GET, m));
  EXPECT_EQ(TWCC_SEQERROR, Status());

  Open("TESSIRA");
  ASSERT_EQ(TWRC_SUCCESS, Call(DG_IMAGE, DAT_COLORMATRIX, MSG_GET, m));
  EXPECT_DOUBLE_EQ(1.125, Fix(m[0]));
  EXPECT_DOUBLE_EQ(-0.3125, Fix(m[7]));

  for (auto& v : m) v = Fix32FromFloat(0.0f);
  m[0] = Fix32FromFloat(-5.0f);  // beyond the coding: magnitude 127
  m[4] = Fix32FromFloat(1.5f);
  ASSERT_EQ(TWRC_SUCCESS, Call(DG_IMAGE, DAT_COLORMATRIX, MSG_SET, m));
  EXPECT_EQ(0x80 | 127, record().colorCoefficients[4]);
  EXPECT_EQ(48, record().colorCoefficients[0]);
  TW_FIX32 back[9] = {};
  ASSERT_EQ(TWRC_SUCCESS, Call(DG_IMAGE, DAT_COLORMATRIX, MSG_GET, back));
  EXPECT_DOUBLE_EQ(-3.96875, Fix(back[0]));
  EXPECT_DOUBLE_EQ(1.5, Fix(back[4]));
  // The default is still the model's.
  ASSERT_EQ(TWRC_SUCCESS, Call(DG_IMAGE, DAT_COLORMATRIX, MSG_GETDEFAULT, back));
  EXPECT_DOUBLE_EQ(1.125, Fix(back[0]));
  EXPECT_EQ(TWRC_FAILURE, Call(DG_IMAGE, DAT_COLORMATRIX, MSG_GET, nullptr));
  EXPECT_EQ(TWCC_BADVALUE, Status());

  // Enabled: reading only.
  TW_USERINTERFACE ui{};
  ui.ShowUI = 1;
  ASSERT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui));
  EXPECT_EQ(TWRC_SUCCESS, Call(DG_IMAGE, DAT_COLORMATRIX, MSG_GET, back));
  EXPECT_EQ(TWRC_FAILURE, Call(DG_IMAGE, DAT_COLORMATRIX, MSG_RESET, nullptr));
  EXPECT_EQ(TWCC_SEQERROR, Status());
  EXPECT_EQ(0x80 | 127, record().colorCoefficients[4]);
}

// A bottom-up 24-bit DIB of 2 x 2 pixels, all of one grey level.
MemHandle UniformDib(FakeGlobalMemory& memory, uint8_t level) {
  const size_t stride = 8;
  MemHandle h = memory.Alloc(40 + 2 * stride);
  uint8_t* p = static_cast<uint8_t*>(memory.Lock(h));
  std::memset(p, 0, 40 + 2 * stride);
  p[0] = 40;
  p[4] = 2;   // width
  p[8] = 2;   // height
  p[12] = 1;  // planes
  p[14] = 24;
  for (int row = 0; row < 2; ++row) std::memset(p + 40 + row * stride, level, 6);
  memory.Unlock(h);
  return h;
}

// The tables of a uniform grey region of level 100 in the positive mode
// from 230 with display basis 1.0: highlight 100 and shadow 100 (clamped to
// 60), the green median 100 and d = 1, so v = 0, t = 0.5 and gamma = 2 x
// screen gamma; no balance. Worked in double precision.
double ExpectedEntry(int i, double gamma) {
  const double h = 100, s = 60;
  const double bh = -0.057717 - std::log2(h / 255) / gamma;
  const double c = 0.5 + 255 * std::pow(2.0, std::log2(s / 255) / gamma + bh);
  const double e = 237 / (245 - c), f = 8 - c * e;
  if (i == 0) return 0;
  double y = e * (0.5 + 255 * std::pow(2.0, std::log2(i / 255.0) / gamma + bh)) + f;
  y = y < 0 ? 0 : y > 255 ? 255 : y;
  return std::trunc(y + 0.45);
}

TEST_F(ColorRoutingTest, AutoToneTablesThroughTheEntry) {
  // The screen calibration below the Windows folder the shell names: blue
  // curve 150 at byte 128 is screen gamma 1.3.
  FakeFileOpener files;
  std::vector<uint8_t> cal(49 + 3 * 256, 0);
  cal[49 + 512 + 128] = 150;
  files.Put("C:\\WIN\\twain\\calibrat\\screen.cal", cal);
  rig.source.SetCalibrationFiles(&files, "C:\\WIN");

  AutoToneRequest req{};
  req.image = reinterpret_cast<TW_HANDLE>(UniformDib(rig.memory, 100));
  req.left = 0;
  req.top = 0;
  req.right = 1;
  req.bottom = 1;
  req.mode = 0;

  EXPECT_EQ(TWRC_FAILURE, Call(DG_IMAGE, DAT_AUTOTONETABLES, MSG_SET, &req));
  EXPECT_EQ(TWCC_SEQERROR, Status());
  Open("TESSIRA");
  EXPECT_EQ(TWRC_FAILURE, Call(DG_IMAGE, DAT_AUTOTONETABLES, MSG_GET, &req));
  EXPECT_EQ(TWCC_BADPROTOCOL, Status());

  struct Case {
    TW_FIX32 screenGamma;
    double gamma;
  } cases[] = {{Fix32FromFloat(1.0f), 2.0}, {Fix32FromFloat(0.0f), 2.6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gamma);
    req.screenGamma = c.screenGamma;
    ASSERT_EQ(TWRC_SUCCESS, Call(DG_IMAGE, DAT_AUTOTONETABLES, MSG_SET, &req));
    for (int t = 0; t < 3; ++t)
      for (int i = 0; i < 256; i += 15)
        EXPECT_NEAR(ExpectedEntry(i, c.gamma), record().toneTables[t][i], 1.0)
            << "table " << t << " entry " << i;
  }
  EXPECT_EQ(1u, files.opened().size());

  // A refused request leaves the tables as they are.
  uint8_t before[3][256];
  std::memcpy(before, record().toneTables, sizeof before);
  req.mode = 3;
  EXPECT_EQ(TWRC_FAILURE, Call(DG_IMAGE, DAT_AUTOTONETABLES, MSG_SET, &req));
  EXPECT_EQ(TWCC_BADVALUE, Status());
  EXPECT_EQ(TWRC_FAILURE, Call(DG_IMAGE, DAT_AUTOTONETABLES, MSG_SET, nullptr));
  EXPECT_EQ(TWCC_BADVALUE, Status());
  EXPECT_EQ(0, std::memcmp(before, record().toneTables, sizeof before));
}

}  // namespace
}  // namespace qv
