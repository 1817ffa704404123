// DAT_CAPABILITY negotiation against a fake device and fake global memory.
#include "capability_negotiation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "capability_test_support.h"

namespace {

using qv::test::Bytes;
using qv::test::Fix;

// Every query gets the same answer, the status set by the test beforehand, and enabling and
// ejecting report success. The logged units and sources let a test prove that the device was
// asked, or that it was left alone.
class FakeDevice : public qv::CapabilityDevice {
 public:
  int GetOptionStatus(int optionUnit) override {
    statusQueries.push_back(optionUnit);
    return status;
  }
  int EnableOption(int documentSource) override {
    enabled.push_back(documentSource);
    return 1;
  }
  // The comma expression counts the call and then yields 1, so the second and later ejects are
  // acknowledged like the first.
  int Eject() override { return ++ejects, 1; }
  // Seventeen bytes are the 16 characters, two trailing blanks included, and the closing zero that
  // the interface demands.
  void GetScannerName(char* name) override { std::memcpy(name, "QUIRAL FB 4800  ", 17); }

  int status = 0;
  int ejects = 0;
  std::vector<int> statusQueries, enabled;
};

// Plays the application's side of the protocol: it allocates the containers it sends, and takes
// and frees those it is answered. The context points at the fixture's own members, and each test
// runs on a fresh fixture, so nothing carries over between tests.
class Negotiation : public ::testing::Test {
 protected:
  void SetUp() override { Open(7, {50, 1200}, 0); }

  // A freshly opened device: flatbed 8.50 x 11.70 in, option unit 8.50 x 14.00 in.
  void Open(int32_t level, std::initializer_list<uint32_t> resolutions, int32_t optionUnit) {
    // Tests call Open a second time to get another device, so the record is cleared first and no
    // field of the previous one survives.
    std::memset(&rec, 0, sizeof rec);
    rec.commandLevel = level;
    rec.optionUnit = optionUnit;
    // Record sizes are hundredths of an inch. The scan frame starts at the full flatbed, and its
    // height is what later shows whether the flatbed (1170) or the option unit (1400) is selected.
    rec.flatbedMaxWidth = rec.frameWidth = 850;
    rec.flatbedMaxHeight = rec.frameHeight = 1170;
    rec.optionMaxWidth = 850;
    rec.optionMaxHeight = 1400;
    rec.halftoneCount = 4;
    int i = 0;
    for (uint32_t v : resolutions) rec.resolutionList[i++] = v;
    rec.resolutionCount = i;
    // The set takes its values from the record, so this has to follow the filling of every field
    // above.
    caps.InitFromDevice(rec, ini);
    ctx.caps = &caps;
    ctx.record = &rec;
    ctx.state = 400;
    ctx.memory = &mem;
    ctx.device = &dev;
  }

  // Sends msg for capId, with a container of the application when given.
  TW_UINT16 Send(TW_UINT16 msg, TW_UINT16 capId, TW_UINT16 conType = 0,
                 const Bytes* container = nullptr) {
    // Without a container the handle stays null, which is how a get is sent and also how a set
    // lacking its value is simulated.
    cap = {capId, conType, container ? qv::test::Put(mem, *container) : nullptr};
    // The handle is remembered because a get stores its answer in the same field of cap.
    TW_HANDLE mine = cap.hContainer;
    // A marker that is none of the condition codes expected here. Finding it afterwards shows that
    // a successful call wrote no code.
    cc = 0xBEEF;
    TW_UINT16 rc = qv::NegotiateCapability(ctx, msg, &cap, &cc);
    // The block sent belongs to the application, so it must come back unlocked and is freed here.
    // The handle in cap is cleared only if it still names that block; an answer put there by the
    // negotiation has to survive for Answer to collect.
    if (mine) {
      EXPECT_EQ(mem.LockCount(qv::ToMemHandle(mine)), 0) << "container left locked";
      mem.Free(qv::ToMemHandle(mine));
      if (cap.hContainer == mine) cap.hContainer = nullptr;
    }
    return rc;
  }
  // The item is the raw 32-bit field of the container. Fix packs a TW_FIX32 into it, while 16-bit
  // types use the low half, so an INT16 of -1 can be passed as 0xFFFF.
  TW_UINT16 Set(TW_UINT16 capId, TW_UINT16 type, uint32_t item) {
    Bytes b = qv::test::OneValue(type, item);
    return Send(MSG_SET, capId, TWON_ONEVALUE, &b);
  }
  // Builds the 18 bytes of a one-value frame: a 16-bit type and then left, top, right and bottom
  // at four bytes each. The values are read in whatever unit ICAP_UNITS currently selects.
  TW_UINT16 SetFrame(uint32_t l, uint32_t t, uint32_t r, uint32_t b) {
    Bytes c;
    qv::test::Append16(c, TWTY_FRAME);
    for (uint32_t v : {l, t, r, b}) qv::test::Append32(c, v);
    return Send(MSG_SET, ICAP_FRAMES, TWON_ONEVALUE, &c);
  }
  // The answered container, freed.
  Bytes Answer() {
    Bytes b = qv::test::Take(mem, cap.hContainer);
    // Clearing the handle keeps the freed block from being taken a second time.
    cap.hContainer = nullptr;
    return b;
  }
  // Offset 2 is the item of a one-value container, just after its 16-bit type. An answer too short
  // for the read gives all ones, so the comparison fails instead of reading past the end.
  uint32_t AnswerU32(size_t offset) {
    Bytes b = Answer();
    return b.size() >= offset + 4 ? qv::GetU32(&b[offset]) : 0xFFFFFFFFu;
  }
  // The current value of a one-value get.
  uint32_t Current(TW_UINT16 capId) {
    EXPECT_EQ(Send(MSG_GETCURRENT, capId), TWRC_SUCCESS);
    return AnswerU32(qv::kOneValueItem);
  }

  qv::FakeGlobalMemory mem;
  qv::FakeIniStore ini;
  qv::ScanRecord rec;
  qv::CapabilitySet caps;
  FakeDevice dev;
  qv::NegotiationContext ctx;
  TW_CAPABILITY cap = {0, 0, nullptr};
  TW_UINT16 cc = 0;
};

TEST_F(Negotiation, RefusesWithoutAnOpenDevice) {
  // Each pass breaks one condition: state 300 with a record, then state 400 without one. Either is
  // enough for a refusal, and no container may be left behind.
  for (int state : {300, 400}) {
    ctx.state = state;
    ctx.record = state == 300 ? &rec : nullptr;
    EXPECT_EQ(Send(MSG_GET, ICAP_PIXELTYPE), TWRC_FAILURE);
    EXPECT_EQ(cc, TWCC_SEQERROR);
    EXPECT_TRUE(cap.hContainer == nullptr);
  }
  ctx.record = &rec;
  ctx.state = 400;
  // Called directly because Send supplies a capability structure of its own. The context is valid
  // again at this point, so the null pointer is what gets refused.
  EXPECT_EQ(qv::NegotiateCapability(ctx, MSG_GET, nullptr, &cc), TWRC_FAILURE);
  EXPECT_EQ(cc, TWCC_BADVALUE);
  ctx.memory = nullptr;
  EXPECT_EQ(Send(MSG_GET, ICAP_PIXELTYPE), TWRC_FAILURE);
  EXPECT_EQ(cc, TWCC_BUMMER);
}

// One request that must fail, with the condition code expected. An empty container means that no
// block is sent at all, not a block of zero length.
struct FailCase {
  const char* what;
  TW_UINT16 msg, capId, conType;
  Bytes container;
  TW_UINT16 cc;
};

TEST_F(Negotiation, BadRequests) {
  // The one-value frame has 6 bytes where 18 are needed. The two cases built as ranges have 22
  // bytes, so length is not what is wrong with them: one carries the wrong item type, the other
  // the wrong container type.
  const FailCase cases[] = {
      {"native resolution", MSG_GET, ICAP_XNATIVERESOLUTION, 0, {}, TWCC_BADCAP},
      {"unknown capability", MSG_SET, 0x8006, TWON_ONEVALUE, qv::test::OneValue(4, 0), TWCC_BADCAP},
      {"get first", MSG_GETFIRST, ICAP_PIXELTYPE, 0, {}, TWCC_BADPROTOCOL},
      {"query support", MSG_QUERYSUPPORT, ICAP_PIXELTYPE, 0, {}, TWCC_BADPROTOCOL},
      {"set without container", MSG_SET, ICAP_PIXELTYPE, TWON_ONEVALUE, {}, TWCC_BADVALUE},
      {"set value class without container", MSG_SET, CAP_INDICATORS, TWON_ONEVALUE, {}, TWCC_BADVALUE},
      {"block shorter than a one-value", MSG_SET, CAP_INDICATORS, TWON_ONEVALUE,
       Bytes{6, 0, 1, 0}, TWCC_BADVALUE},
      {"brightness as enumeration", MSG_SET, ICAP_BRIGHTNESS, TWON_ENUMERATION,
       qv::test::Enumeration(TWTY_FIX32, 1, 0, 0, {0, 0}), TWCC_BADVALUE},
      {"brightness as uint16", MSG_SET, ICAP_BRIGHTNESS, TWON_ONEVALUE,
       qv::test::OneValue(TWTY_UINT16, 5), TWCC_BADVALUE},
      {"frame in a short block", MSG_SET, ICAP_FRAMES, TWON_ONEVALUE,
       qv::test::OneValue(TWTY_FRAME, 0), TWCC_BADVALUE},
      {"frame of the wrong item type", MSG_SET, ICAP_FRAMES, TWON_ONEVALUE,
       qv::test::Range(TWTY_FIX32, 0, 0, Fix(1, 0), 0, Fix(1, 0)), TWCC_BADVALUE},
      {"frame as a range", MSG_SET, ICAP_FRAMES, TWON_RANGE,
       qv::test::Range(TWTY_FRAME, 0, 0, Fix(1, 0), 0, Fix(1, 0)), TWCC_BADVALUE},
      {"pixel type not offered", MSG_SET, ICAP_PIXELTYPE, TWON_ONEVALUE,
       qv::test::OneValue(TWTY_UINT16, TWPT_PALETTE), TWCC_BADVALUE},
      {"feeder enabled in a short block", MSG_SET, CAP_FEEDERENABLED, TWON_ONEVALUE,
       Bytes{6, 0, 1}, TWCC_BADVALUE},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Send(c.msg, c.capId, c.conType, c.container.empty() ? nullptr : &c.container),
              TWRC_FAILURE)
        << c.what;
    EXPECT_EQ(cc, c.cc) << c.what;
  }
  // The refused sets asked for a palette and sent broken containers for the indicators. Both
  // members still hold their initial values, so a failed set changes nothing here.
  EXPECT_EQ(Current(ICAP_PIXELTYPE), TWPT_RGB);
  EXPECT_TRUE(caps.indicators.IsTrue());

  // A handle the application never allocated.
  cap = {CAP_INDICATORS, TWON_ONEVALUE, qv::ToTwHandle(0xDEAD0)};
  // Send would allocate a real block, so this goes to the negotiation directly. A handle that
  // memory does not know must end in a bad value, not in a read through it.
  EXPECT_EQ(qv::NegotiateCapability(ctx, MSG_SET, &cap, &cc), TWRC_FAILURE);
  EXPECT_EQ(cc, TWCC_BADVALUE);
}

TEST_F(Negotiation, NoMemoryForTheAnswer) {
  // The five answers differ in form: an enumeration, a range, a frame, a plain value and a string.
  // Each has to report the failed allocation by itself.
  const TW_UINT16 ids[] = {ICAP_PIXELTYPE, ICAP_GAMMA, ICAP_FRAMES, CAP_INDICATORS, 0x800C};
  for (TW_UINT16 id : ids) {
    // Zero makes the very next allocation fail. A get sends no container, so that allocation is
    // the one for the answer; -1 further down lifts the limit.
    mem.FailAllocationAfter(0);
    EXPECT_EQ(Send(MSG_GET, id), TWRC_FAILURE) << id;
    EXPECT_EQ(cc, TWCC_LOWMEMORY) << id;
    EXPECT_TRUE(cap.hContainer == nullptr) << id;
  }
  mem.FailAllocationAfter(-1);
  EXPECT_EQ(mem.LiveBlocks(), 0u);
}

TEST_F(Negotiation, ReadOnlyCapabilities) {
  const TW_UINT16 ids[] = {CAP_FEEDERLOADED,   CAP_SUPPORTEDCAPS,   CAP_UICONTROLLABLE,
                           CAP_DEVICEONLINE,   ICAP_PHYSICALWIDTH,  ICAP_PHYSICALHEIGHT,
                           0x8001,             0x8002,              0x800B,
                           0x800C,             ICAP_LIGHTPATH};
  for (TW_UINT16 id : ids) {
    // The code must be TWCC_BADCAP rather than TWCC_BADVALUE: the capability cannot be set at all,
    // whatever the value.
    EXPECT_EQ(Set(id, TWTY_UINT16, 0), TWRC_FAILURE) << std::hex << id;
    EXPECT_EQ(cc, TWCC_BADCAP) << std::hex << id;
  }
  // A reset keeps what the source reports.
  for (TW_UINT16 id : ids) EXPECT_EQ(Send(MSG_RESET, id), TWRC_SUCCESS) << std::hex << id;
  EXPECT_EQ(Current(CAP_UICONTROLLABLE), 1u);
  EXPECT_EQ(Current(0x800B), 800u);
  EXPECT_EQ(Current(0x8001), 257u);
  EXPECT_EQ(caps.supportedCaps.Count(), 47u);
  EXPECT_EQ(Set(0x800A, TWTY_BOOL, 1), TWRC_SUCCESS);  // the limit is still 800
}

// The item is raw, as Set takes it, so a row can hold bit patterns that are no valid value of the
// type.
struct ValueCase {
  TW_UINT16 capId, type;
  uint32_t item;
  bool accepted;
};

TEST_F(Negotiation, ValueChecks) {
  // The rows sit on both sides of each limit, often one fraction step (1/65536) apart. Fix(-1,
  // 0xFFFF) is -1 + 65535/65536, just below zero, and must be refused as a threshold rather than
  // rounded to 0. Resolutions may reach 1200 x 200 percent = 2400, so 1201 passes and 2401 does
  // not.
  const ValueCase cases[] = {
      {CAP_XFERCOUNT, TWTY_INT16, 0, false},
      {CAP_XFERCOUNT, TWTY_INT16, 0xFFFE, false},  // -2
      {CAP_XFERCOUNT, TWTY_INT16, 16385, false},
      {CAP_XFERCOUNT, TWTY_INT16, 0xFFFF, true},   // -1
      {CAP_XFERCOUNT, TWTY_INT16, 0xFFFFFFFF, true},  // -1 sign-extended
      {CAP_XFERCOUNT, TWTY_INT16, 1, true},
      {CAP_XFERCOUNT, TWTY_INT16, 16384, true},
      {CAP_XFERCOUNT, TWTY_UINT16, 1, false},
      {ICAP_MAXFRAMES, TWTY_UINT16, 1, true},
      {ICAP_MAXFRAMES, TWTY_UINT16, 2, false},
      {ICAP_IMAGEFILEFORMAT, TWTY_UINT16, TWFF_BMP, true},
      {ICAP_IMAGEFILEFORMAT, TWTY_UINT16, TWFF_TIFF, false},
      {ICAP_BRIGHTNESS, TWTY_FIX32, Fix(1000, 0), true},
      {ICAP_BRIGHTNESS, TWTY_FIX32, Fix(1000, 0x8000), false},
      {ICAP_BRIGHTNESS, TWTY_FIX32, Fix(-1000, 0), true},
      {ICAP_CONTRAST, TWTY_FIX32, Fix(-1001, 0), false},
      {ICAP_GAMMA, TWTY_FIX32, Fix(0, 0x8000), true},
      {ICAP_GAMMA, TWTY_FIX32, Fix(0, 0x7FFF), false},
      {ICAP_GAMMA, TWTY_FIX32, Fix(3, 0), true},
      {ICAP_GAMMA, TWTY_FIX32, Fix(3, 1), false},
      {ICAP_THRESHOLD, TWTY_FIX32, Fix(255, 0), true},
      {ICAP_THRESHOLD, TWTY_FIX32, Fix(256, 0), false},
      {ICAP_THRESHOLD, TWTY_FIX32, Fix(-1, 0xFFFF), false},
      {ICAP_XSCALING, TWTY_FIX32, Fix(0, 0x8000), true},
      {ICAP_XSCALING, TWTY_FIX32, Fix(2, 0), true},
      {ICAP_YSCALING, TWTY_FIX32, Fix(2, 1), false},
      // The device offers 50 to 1200 dpi and scales up to 200 percent.
      {ICAP_XRESOLUTION, TWTY_FIX32, Fix(50, 0), true},
      {ICAP_XRESOLUTION, TWTY_FIX32, Fix(49, 0xFFFF), false},
      {ICAP_XRESOLUTION, TWTY_FIX32, Fix(1200, 0), true},
      {ICAP_YRESOLUTION, TWTY_FIX32, Fix(1201, 0), true},
      {ICAP_XRESOLUTION, TWTY_FIX32, Fix(2400, 0), true},
      {ICAP_YRESOLUTION, TWTY_FIX32, Fix(2401, 0), false},
      {ICAP_YRESOLUTION, TWTY_FIX32, Fix(9600, 0), false},
      {ICAP_PIXELTYPE, TWTY_UINT16, TWPT_GRAY, true},
      {ICAP_UNITS, TWTY_UINT16, TWUN_PICAS, false},
  };
  // The rows share one set without a reset between them, so accepted values stay in force for the
  // rows that follow.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.capId << " item " << c.item);
    EXPECT_EQ(Set(c.capId, c.type, c.item), c.accepted ? TWRC_SUCCESS : TWRC_FAILURE);
    // The condition code is left alone on success.
    EXPECT_EQ(cc, c.accepted ? 0xBEEF : TWCC_BADVALUE);
  }
}

TEST_F(Negotiation, GammaAnswersTheValueNotTheStoredHundredths) {
  // Before any set: 2.20 everywhere, never 220.
  EXPECT_EQ(Current(ICAP_GAMMA), Fix(2, 13107));
  EXPECT_EQ(Send(MSG_GETDEFAULT, ICAP_GAMMA), TWRC_SUCCESS);
  EXPECT_EQ(AnswerU32(2), Fix(2, 13107));

  // The set stores 1.8 as 180. Read back, the fraction is 80 x 655.36 = 52428.8, cut to 52428, so
  // the answer is one step below the 52429 that was sent.
  EXPECT_EQ(Set(ICAP_GAMMA, TWTY_FIX32, Fix(1, 52429)), TWRC_SUCCESS);  // 1.8
  EXPECT_EQ(caps.gamma.CurrentWhole(), 180);
  EXPECT_EQ(Send(MSG_GET, ICAP_GAMMA), TWRC_SUCCESS);
  EXPECT_EQ(cap.ConType, TWON_RANGE);
  Bytes range = Answer();
  // The order is minimum, maximum, step, default, current. The step of 0.10 is 10 x 655.36 =
  // 6553.6, cut to 6553, and the default stays 2.20 although the current value has moved.
  Bytes expected = qv::test::Range(TWTY_FIX32, Fix(0, 0x8000), Fix(3, 0), Fix(0, 6553),
                                   Fix(2, 13107), Fix(1, 52428));
  EXPECT_EQ(range, expected);
  EXPECT_EQ(Current(ICAP_GAMMA), Fix(1, 52428));
  EXPECT_EQ(Send(MSG_RESET, ICAP_GAMMA), TWRC_SUCCESS);
  EXPECT_EQ(caps.gamma.CurrentWhole(), 220);
}

TEST_F(Negotiation, ScalingRoundsToPercent) {
  EXPECT_EQ(Current(ICAP_XSCALING), Fix(1, 0));
  // 21627 / 65536 is 0.330002, so the factor is stored as 133 percent. On the way back scaling
  // adds a half before cutting, which gamma does not, and so this value returns exactly as sent.
  EXPECT_EQ(Set(ICAP_XSCALING, TWTY_FIX32, Fix(1, 21627)), TWRC_SUCCESS);  // 1.33
  EXPECT_EQ(caps.xScaling.CurrentWhole(), 133);
  // 33 x 655.36 + 0.5 = 21627.38
  EXPECT_EQ(Current(ICAP_XSCALING), Fix(1, 21627));
  EXPECT_EQ(Send(MSG_GET, ICAP_XSCALING), TWRC_SUCCESS);
  EXPECT_EQ(Answer(), qv::test::Range(TWTY_FIX32, Fix(0, 0x8000), Fix(2, 0), Fix(0, 655),
                                      Fix(1, 0), Fix(1, 21627)));
  EXPECT_EQ(Send(MSG_GETDEFAULT, ICAP_XSCALING), TWRC_SUCCESS);
  EXPECT_EQ(AnswerU32(2), Fix(1, 0));
  EXPECT_EQ(Send(MSG_RESET, ICAP_XSCALING), TWRC_SUCCESS);
  EXPECT_EQ(caps.xScaling.CurrentWhole(), 100);
}

TEST_F(Negotiation, Ranges) {
  caps.brightness.SetCurrentWhole(-250);
  EXPECT_EQ(Send(MSG_GET, ICAP_BRIGHTNESS), TWRC_SUCCESS);
  // A TW_FIX32 has its whole part in the low 16 bits, so whole numbers appear as they are: 1000 is
  // 1000.0, and -1000 is 65536 - 1000 = 0xFC18 with a zero fraction.
  EXPECT_EQ(Answer(), qv::test::Range(TWTY_FIX32, 0xFC18, 1000, 1, 0, Fix(-250, 0)));
  EXPECT_EQ(Send(MSG_GET, ICAP_THRESHOLD), TWRC_SUCCESS);
  EXPECT_EQ(Answer(), qv::test::Range(TWTY_FIX32, 0, 255, 1, 128, 128));
  EXPECT_EQ(Set(ICAP_YRESOLUTION, TWTY_FIX32, Fix(600, 0)), TWRC_SUCCESS);
  EXPECT_EQ(Send(MSG_GET, ICAP_YRESOLUTION), TWRC_SUCCESS);
  EXPECT_EQ(Answer(), qv::test::Range(TWTY_FIX32, 50, 1200, 1, 300, 600));
}

// At this level a resolution must be one of the listed values. 200 lies between 75 and 600 and is
// still refused, and the 150 negotiated before stays current.
TEST_F(Negotiation, ResolutionListsBelowCommandLevel3) {
  Open(2, {75, 150, 300, 600}, 2);
  EXPECT_EQ(Set(ICAP_XRESOLUTION, TWTY_FIX32, Fix(150, 0)), TWRC_SUCCESS);
  EXPECT_EQ(Set(ICAP_XRESOLUTION, TWTY_FIX32, Fix(200, 0)), TWRC_FAILURE);  // not in the list
  EXPECT_EQ(cc, TWCC_BADVALUE);
  EXPECT_EQ(Current(ICAP_XRESOLUTION), Fix(150, 0));
  // The range shows the list's bounds and the resolution negotiated.
  EXPECT_EQ(Send(MSG_GET, ICAP_XRESOLUTION), TWRC_SUCCESS);
  EXPECT_EQ(Answer(), qv::test::Range(TWTY_FIX32, 75, 600, 1, 300, 150));
  EXPECT_EQ(Send(MSG_GETDEFAULT, ICAP_YRESOLUTION), TWRC_SUCCESS);
  EXPECT_EQ(AnswerU32(2), Fix(300, 0));
}

TEST_F(Negotiation, UnusableResolutionListIsRefused) {
  // The count is changed after the set was initialised and still takes effect, so the list is
  // consulted in the record at each request. A get then reports an operation error, while a set
  // reports a bad value.
  rec.resolutionCount = 0;
  EXPECT_EQ(Send(MSG_GET, ICAP_XRESOLUTION), TWRC_FAILURE);
  EXPECT_EQ(cc, TWCC_OPERATIONERROR);
  EXPECT_EQ(Set(ICAP_XRESOLUTION, TWTY_FIX32, Fix(300, 0)), TWRC_FAILURE);
  EXPECT_EQ(cc, TWCC_BADVALUE);
}

TEST_F(Negotiation, PhysicalSizeInEachUnit) {
  // 8.50 in wide at 300 dpi and 100 percent.
  struct { uint16_t units; uint32_t width; } cases[] = {
      {TWUN_INCHES, Fix(8, 32768)},        // 850 hundredths, 50 x 655.36
      {TWUN_CENTIMETERS, Fix(21, 38666)},  // 2159: 59 x 655.36 = 38666.24
      {TWUN_PIXELS, Fix(2550, 0)},
  };
  for (const auto& c : cases) {
    // The unit is selected in the set itself, which leaves resolution and scaling at 300 dpi and
    // 100 percent.
    caps.units.SelectCurrentByValue(c.units);
    EXPECT_EQ(Send(MSG_GET, ICAP_PHYSICALWIDTH), TWRC_SUCCESS);
    EXPECT_EQ(AnswerU32(2), c.width) << c.units;
    EXPECT_EQ(Current(ICAP_PHYSICALWIDTH), c.width) << c.units;
  }
  // Pixels follow the vertical resolution and scaling for a height:
  // 11.70 in x 600 dpi x 50 percent = 3510.
  caps.yResolution.SetCurrentWhole(600);
  // The horizontal values remain at 300 dpi and 100 percent. Using them for the height by mistake
  // would also give 3510, so this case rests on 600 x 50 percent equalling 300 x 100 percent.
  caps.yScaling.SetCurrentWhole(50);
  EXPECT_EQ(Send(MSG_GETDEFAULT, ICAP_PHYSICALHEIGHT), TWRC_SUCCESS);
  EXPECT_EQ(AnswerU32(2), Fix(3510, 0));
}

TEST_F(Negotiation, FramesInEachUnit) {
  // Inches.
  EXPECT_EQ(SetFrame(Fix(1, 0), Fix(1, 0x8000), Fix(2, 0), Fix(3, 0)), TWRC_SUCCESS);
  // The frame is kept in inches whatever the unit in use, so these checks read hundredths of an
  // inch even after a set in centimetres or pixels.
  EXPECT_EQ(qv::Fix32ToHundredths(caps.frame.Top), 150);
  // Centimetres: 2.54 cm = {2, 35389} -> 254 hundredths -> (25400 + 177) / 254 = 100.
  caps.units.SelectCurrentByValue(TWUN_CENTIMETERS);
  EXPECT_EQ(SetFrame(Fix(2, 35389), 0, Fix(5, 5243), Fix(10, 0)), TWRC_SUCCESS);
  EXPECT_EQ(qv::Fix32ToHundredths(caps.frame.Left), 100);
  EXPECT_EQ(qv::Fix32ToHundredths(caps.frame.Right), 200);  // 508 -> 200.69
  EXPECT_EQ(qv::Fix32ToHundredths(caps.frame.Bottom), 394);  // 1000 -> 394.4
  // Pixels at 300 dpi, 100 percent: (15000 + 30000 x 100) / 30000 = 100.
  caps.units.SelectCurrentByValue(TWUN_PIXELS);
  // The top edge shows the rounding: (15000 + 150 x 10000) / 30000 = 50.5, cut to 50. The divisor
  // is 300 dpi x 100 percent, and 15000 is half of it.
  EXPECT_EQ(SetFrame(Fix(300, 0), Fix(150, 0), Fix(600, 0), Fix(900, 0)), TWRC_SUCCESS);
  EXPECT_EQ(qv::Fix32ToHundredths(caps.frame.Left), 100);
  EXPECT_EQ(qv::Fix32ToHundredths(caps.frame.Top), 50);
  EXPECT_EQ(qv::Fix32ToHundredths(caps.frame.Right), 200);
  EXPECT_EQ(qv::Fix32ToHundredths(caps.frame.Bottom), 300);
  // Read back in pixels, and MSG_GETDEFAULT answers the current frame.
  for (TW_UINT16 msg : {MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT}) {
    EXPECT_EQ(Send(msg, ICAP_FRAMES), TWRC_SUCCESS);
    Bytes f = Answer();
    // An assertion that ends the test, because the reads below go up to byte 17 of the answer.
    ASSERT_EQ(f.size(), 18u);
    EXPECT_EQ(qv::GetU16(&f[0]), TWTY_FRAME);
    EXPECT_EQ(qv::GetU32(&f[2]), Fix(300, 0));
    EXPECT_EQ(qv::GetU32(&f[6]), Fix(150, 0));
    EXPECT_EQ(qv::GetU32(&f[10]), Fix(600, 0));
    EXPECT_EQ(qv::GetU32(&f[14]), Fix(900, 0));
  }
  // A reset of the frame succeeds but keeps the negotiated frame, in line with MSG_GETDEFAULT
  // answering the current one.
  EXPECT_EQ(Send(MSG_RESET, ICAP_FRAMES), TWRC_SUCCESS);
  EXPECT_EQ(qv::Fix32ToHundredths(caps.frame.Right), 200);
}

TEST_F(Negotiation, FramesOutsideTheGlass) {
  struct { const char* what; uint32_t l, t, r, b; bool ok; } cases[] = {
      {"whole width", 0, 0, Fix(8, 32768), Fix(11, 45875), true},  // 8.50 x 11.70
      {"right beyond the width", 0, 0, Fix(8, 40000), Fix(2, 0), false},  // 8.61
      {"bottom beyond the height", 0, 0, Fix(2, 0), Fix(11, 52429), false},  // 11.80
      {"left equals right", Fix(2, 0), 0, Fix(2, 0), Fix(3, 0), false},
      {"top after bottom", 0, Fix(3, 0), Fix(2, 0), Fix(1, 0), false},
      {"negative left", Fix(-1, 0), 0, Fix(2, 0), Fix(3, 0), false},
  };
  for (const auto& c : cases) {
    // Each case starts from a frame of one by one inch. A refused frame must leave the right edge
    // at 1, which shows that the checks come before the store.
    caps.frame = {{0, 0}, {0, 0}, {1, 0}, {1, 0}};
    EXPECT_EQ(SetFrame(c.l, c.t, c.r, c.b), c.ok ? TWRC_SUCCESS : TWRC_FAILURE) << c.what;
    if (!c.ok) {
      EXPECT_EQ(cc, TWCC_BADVALUE) << c.what;
      EXPECT_EQ(caps.frame.Right.Whole, 1) << c.what;
    }
  }
  // No resolution to convert pixels with: refused, not divided by zero.
  caps.units.SelectCurrentByValue(TWUN_PIXELS);
  caps.xResolution.SetCurrentWhole(0);
  EXPECT_EQ(SetFrame(0, 0, Fix(100, 0), Fix(100, 0)), TWRC_FAILURE);
  EXPECT_EQ(cc, TWCC_BADVALUE);
}

TEST_F(Negotiation, Descreening) {
  EXPECT_EQ(Set(0x800A, TWTY_BOOL, 1), TWRC_SUCCESS);  // 300 dpi, 100 percent
  // While descreening is on, resolution and scaling are locked. Even setting the scaling to the
  // 100 percent it already has is refused, and so are resets; descreening must be turned off
  // first.
  EXPECT_EQ(Set(ICAP_XRESOLUTION, TWTY_FIX32, Fix(600, 0)), TWRC_FAILURE);
  EXPECT_EQ(cc, TWCC_BADCAP);
  EXPECT_EQ(Set(ICAP_YSCALING, TWTY_FIX32, Fix(1, 0)), TWRC_FAILURE);
  EXPECT_EQ(cc, TWCC_BADCAP);
  EXPECT_EQ(Send(MSG_RESET, ICAP_XSCALING), TWRC_FAILURE);
  EXPECT_EQ(cc, TWCC_BADCAP);
  EXPECT_EQ(Send(MSG_RESET, ICAP_XRESOLUTION), TWRC_FAILURE);
  EXPECT_EQ(Set(0x800A, TWTY_BOOL, 0), TWRC_SUCCESS);

  // 900 dpi x 100 percent exceeds the 800 dpi limit.
  EXPECT_EQ(Set(ICAP_XRESOLUTION, TWTY_FIX32, Fix(900, 0)), TWRC_SUCCESS);
  EXPECT_EQ(Set(ICAP_YRESOLUTION, TWTY_FIX32, Fix(900, 0)), TWRC_SUCCESS);
  EXPECT_EQ(Set(0x800A, TWTY_BOOL, 1), TWRC_FAILURE);
  EXPECT_EQ(cc, qv::QVCC_DESCREENRESOLUTION);
  // The refused attempt leaves descreening off, so resolution and scaling can still be changed
  // below.
  EXPECT_EQ(Send(MSG_GET, 0x800A), TWRC_SUCCESS);
  EXPECT_EQ(AnswerU32(2), 0u);
  // 900 x 50 percent = 450 across, 300 x 100 percent down: not equal.
  EXPECT_EQ(Set(ICAP_XSCALING, TWTY_FIX32, Fix(0, 0x8000)), TWRC_SUCCESS);
  EXPECT_EQ(Set(ICAP_YRESOLUTION, TWTY_FIX32, Fix(300, 0)), TWRC_SUCCESS);
  EXPECT_EQ(Set(0x800A, TWTY_BOOL, 1), TWRC_FAILURE);
  // 300 dpi x 150 percent = 450 matches 900 x 50 percent across. With both products equal and
  // under the limit, descreening is accepted.
  EXPECT_EQ(Set(ICAP_YSCALING, TWTY_FIX32, Fix(1, 0x8000)), TWRC_SUCCESS);  // 450 both
  EXPECT_EQ(Set(0x800A, TWTY_BOOL, 1), TWRC_SUCCESS);
}

TEST_F(Negotiation, DocumentFeederSelectsItsArea) {
  EXPECT_EQ(Set(CAP_FEEDERENABLED, TWTY_BOOL, 1), TWRC_SUCCESS);
  // The unary plus hands EXPECT_EQ a plain number instead of a reference to the record's field.
  EXPECT_EQ(+rec.feederMode, 1);
  EXPECT_EQ(+rec.documentSource, 1);
  // Selecting the feeder replaces the flatbed area by that of the option unit. The record, the
  // physical height and the negotiated frame all have to move to 1400 together.
  EXPECT_EQ(+rec.frameHeight, 1400);
  EXPECT_EQ(Current(ICAP_PHYSICALHEIGHT), Fix(14, 0));
  EXPECT_EQ(qv::Fix32ToHundredths(caps.frame.Bottom), 1400);

  dev.status = 13;  // out of paper
  EXPECT_EQ(Send(MSG_GET, CAP_FEEDERLOADED), TWRC_SUCCESS);
  EXPECT_EQ(AnswerU32(2), 0u);
  // The set and the probe together have enabled a source just once, and it was source 1.
  EXPECT_EQ(dev.enabled, std::vector<int>{1});
  dev.status = 0;
  EXPECT_EQ(Current(CAP_FEEDERLOADED), 1u);  // GETCURRENT probes too

  // A reset returns to the flatbed as a set of FALSE does.
  EXPECT_EQ(Send(MSG_RESET, CAP_FEEDERENABLED), TWRC_SUCCESS);
  EXPECT_EQ(+rec.documentSource, 0);
  EXPECT_EQ(+rec.feederMode, 0);
  EXPECT_EQ(+rec.frameHeight, 1170);
  EXPECT_EQ(Current(ICAP_PHYSICALHEIGHT), Fix(11, 45875));  // 11.70
  EXPECT_EQ(Set(CAP_FEEDERENABLED, TWTY_BOOL, 1), TWRC_SUCCESS);
  EXPECT_EQ(Set(CAP_FEEDERENABLED, TWTY_BOOL, 0), TWRC_SUCCESS);
  EXPECT_EQ(+rec.documentSource, 0);
  EXPECT_EQ(+rec.frameHeight, 1170);
  // A reset that changes nothing keeps the frame chosen.
  caps.frame.Right = {2, 0};
  EXPECT_EQ(Send(MSG_RESET, CAP_FEEDERENABLED), TWRC_SUCCESS);
  EXPECT_EQ(caps.frame.Right.Whole, 2);
  // The fake would report status 0, which counted as loaded above. With the flatbed selected the
  // answer is FALSE, and the empty log proves that it was given without asking the device.
  dev.statusQueries.clear();
  EXPECT_EQ(Send(MSG_GET, CAP_FEEDERLOADED), TWRC_SUCCESS);
  EXPECT_EQ(AnswerU32(2), 0u);
  EXPECT_TRUE(dev.statusQueries.empty());

  // Setting this to TRUE is a command rather than a state: the device ejects once and the value
  // reads FALSE again afterwards.
  EXPECT_EQ(Set(CAP_CLEARPAGE, TWTY_BOOL, 1), TWRC_SUCCESS);
  EXPECT_EQ(dev.ejects, 1);
  EXPECT_FALSE(caps.clearPage.IsTrue());
}

TEST_F(Negotiation, NoFeederInstalled) {
  Open(7, {50, 1200}, 2);
  // Without a feeder a get denies the capability, while a set of TRUE counts as a bad value.
  // Setting FALSE still succeeds, so an application may switch the feeder off without asking
  // whether there is one.
  EXPECT_EQ(Send(MSG_GET, CAP_FEEDERENABLED), TWRC_FAILURE);
  EXPECT_EQ(cc, TWCC_BADCAP);
  EXPECT_EQ(Set(CAP_FEEDERENABLED, TWTY_BOOL, 1), TWRC_FAILURE);
  EXPECT_EQ(cc, TWCC_BADVALUE);
  EXPECT_EQ(Set(CAP_FEEDERENABLED, TWTY_BOOL, 0), TWRC_SUCCESS);
}

TEST_F(Negotiation, FilmAdapterLightPath) {
  Open(7, {50, 1200}, 1);
  EXPECT_EQ(Send(MSG_GET, 0x8002), TWRC_SUCCESS);
  EXPECT_EQ(AnswerU32(2), 1u);
  // The light path moves the source and the scan area as the feeder does with option unit 0. With
  // that unit the light path cannot be set, as the read-only test shows.
  EXPECT_EQ(Set(ICAP_LIGHTPATH, TWTY_UINT16, TWLP_TRANSMISSIVE), TWRC_SUCCESS);
  EXPECT_EQ(+rec.documentSource, 1);
  EXPECT_EQ(+rec.frameHeight, 1400);
  EXPECT_EQ(Set(ICAP_LIGHTPATH, TWTY_UINT16, TWLP_REFLECTIVE), TWRC_SUCCESS);
  EXPECT_EQ(+rec.documentSource, 0);
}

TEST_F(Negotiation, DeviceProbes) {
  dev.status = 7;  // the status query failed
  EXPECT_EQ(Send(MSG_GET, CAP_DEVICEONLINE), TWRC_SUCCESS);
  EXPECT_EQ(AnswerU32(2), 0u);
  EXPECT_EQ(dev.statusQueries.back(), 0);
  dev.status = 0;
  EXPECT_EQ(Send(MSG_GET, CAP_DEVICEONLINE), TWRC_SUCCESS);
  EXPECT_EQ(AnswerU32(2), 1u);

  EXPECT_EQ(Send(MSG_GET, 0x800C), TWRC_SUCCESS);
  EXPECT_EQ(cap.ConType, TWON_ONEVALUE);
  Bytes name = Answer();
  // The type takes 2 bytes and a TW_STR32 takes 34. The 16 characters of the name start at offset
  // 2, and the last byte of the field must be zero.
  ASSERT_EQ(name.size(), 36u);
  EXPECT_EQ(qv::GetU16(&name[0]), TWTY_STR32);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&name[2])), "QUIRAL FB 4800  ");
  EXPECT_EQ(name[35], 0);
}

TEST_F(Negotiation, EnumerationsThroughTheNegotiation) {
  EXPECT_EQ(Send(MSG_GET, ICAP_PIXELTYPE), TWRC_SUCCESS);
  EXPECT_EQ(cap.ConType, TWON_ENUMERATION);
  // Type 4 is TWTY_UINT16, followed by three items, current index 2, default index 2 and the
  // values 0, 1, 2. The spare byte at the end comes from the structure's one-byte item list: 15 +
  // 3 x 2 = 21.
  EXPECT_EQ(Answer(), (Bytes{4, 0, 3, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1, 0, 2, 0, 0}));
  // The application offers two values with current index 0, which selects the item 0, black and
  // white. The index refers to the list sent, not to the source's own list.
  Bytes e = qv::test::Enumeration(TWTY_UINT16, 2, 0, 1, {0, 2});
  EXPECT_EQ(Send(MSG_SET, ICAP_PIXELTYPE, TWON_ENUMERATION, &e), TWRC_SUCCESS);
  EXPECT_EQ(Current(ICAP_PIXELTYPE), TWPT_BW);
  EXPECT_EQ(Send(MSG_RESET, ICAP_PIXELTYPE), TWRC_SUCCESS);
  EXPECT_EQ(Current(ICAP_PIXELTYPE), TWPT_RGB);
  // Halftones are chosen by name. This name is found at index 3, the last of the four the record
  // announces.
  Bytes s = qv::test::Str32Value("Mode C (Net Screen)");
  EXPECT_EQ(Send(MSG_SET, ICAP_HALFTONES, TWON_ONEVALUE, &s), TWRC_SUCCESS);
  EXPECT_EQ(caps.halftones.CurrentIndex(), 3u);
}

TEST_F(Negotiation, CloseAndOpenAgain) {
  // Closing takes both steps: the set is told, and the context loses its record and device.
  // Opening again has to bring back the full list and the default pixel type.
  caps.OnDeviceClosed();
  ctx.record = nullptr;
  ctx.device = nullptr;
  ctx.state = 300;
  EXPECT_EQ(Send(MSG_GET, ICAP_PIXELTYPE), TWRC_FAILURE);
  EXPECT_EQ(cc, TWCC_SEQERROR);
  Open(7, {50, 1200}, 0);
  EXPECT_EQ(Send(MSG_GET, CAP_SUPPORTEDCAPS), TWRC_SUCCESS);
  Bytes all = Answer();
  // The list is an enumeration too: 14 bytes of header, two bytes for each of the 47 capabilities
  // and one spare byte. The first item is therefore at offset 14.
  ASSERT_EQ(all.size(), 47u * 2 + 15);
  EXPECT_EQ(qv::GetU32(&all[2]), 47u);
  EXPECT_EQ(qv::GetU16(&all[14]), 0x1007);
  EXPECT_EQ(Current(ICAP_PIXELTYPE), TWPT_RGB);
  EXPECT_EQ(mem.LiveBlocks(), 0u);
}

}  // namespace

namespace {

// The pieces the set offers on their own behave as through the dispatch.
TEST_F(Negotiation, PiecesOfTheSet) {
  Bytes frame;
  qv::test::Append16(frame, TWTY_FRAME);
  for (uint32_t v : {0u, 0u, Fix(1, 0), Fix(9, 0)}) qv::test::Append32(frame, v);
  // These calls bypass Send, so the test frees its own containers after each use.
  cap = {ICAP_FRAMES, TWON_ONEVALUE, qv::test::Put(mem, frame)};
  EXPECT_EQ(caps.Frames(ctx, &cap, &cc), TWRC_SUCCESS);
  EXPECT_EQ(caps.frame.Bottom.Whole, 9);
  mem.Free(qv::ToMemHandle(cap.hContainer));

  Bytes gamma = qv::test::OneValue(TWTY_FIX32, Fix(4, 0));
  cap = {ICAP_GAMMA, TWON_ONEVALUE, qv::test::Put(mem, gamma)};
  // A gamma of 4.0 lies above the limit of 3.0, so the range check also holds when this method is
  // called without the dispatch.
  EXPECT_EQ(caps.SetChecked(ctx, &cap, &cc), TWRC_FAILURE);
  EXPECT_EQ(cc, TWCC_BADVALUE);
  mem.Free(qv::ToMemHandle(cap.hContainer));

  cap = {ICAP_GAMMA, 0, nullptr};
  EXPECT_EQ(caps.GetSpecial(ctx, &cap, &cc), TWRC_SUCCESS);
  EXPECT_EQ(cap.ConType, TWON_RANGE);
  // The content does not matter here; taking the answer frees its block before cap is used again.
  Answer();
  ctx.record = nullptr;
  // The method checks for an open device itself and does not rely on the dispatch having done so.
  EXPECT_EQ(caps.GetSpecial(ctx, &cap, &cc), TWRC_FAILURE);
  EXPECT_EQ(cc, TWCC_SEQERROR);
}

}  // namespace
