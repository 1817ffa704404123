// Every triplet the source routes, in every TWAIN state from 3 (loaded) to 7
// (transferring), with null, undersized and well-formed data, through the
// whole stack (stand-in source manager, QVSRCE.DS, QVDEVM.DLL, QVCOMX.DLL,
// the QVSCANIO stand-in over the emulated scanner).
//
// Each state runs in a process of its own. Before every cell the source is
// brought into the cell's state the way an application brings it there:
// open, enable without the user interface, MSG_XFERREADY, DAT_IMAGEINFO,
// the first strip of a memory transfer (state 7), or every strip (state 7
// with its image done, before MSG_ENDXFER). The cell's answer, its
// condition code, the message boxes it showed and the state it leaves are
// compared with a table written here from the TWAIN protocol and the
// source's documented rules; a cell that leaves a transfer ready or under
// way is followed by the rest of the image, which must be the emulator's
// pattern. Every block the source reads or writes ends where a page
// without access begins, so that a write past it ends the process.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "message_box_hook.h"
#include "scan_test_support.h"
#include "triplet_tables.h"

namespace qv {
namespace test {
namespace {

const char kStateVariable[] = "QV_STATE_MATRIX_STATE";
const TW_UINT16 kAutoToneTables = 0x8001;
const TW_UINT16 kColorMatrix = 0x8002;
const TW_UINT16 kNoSuchMessage = MSG_GETNEXT;  // no data type of the source takes it
const char kTooWide[] = "Requested image is too wide";

// States of the table; 7 twice: a memory transfer under way, and one whose
// last strip answered TWRC_XFERDONE (still state 7 until MSG_ENDXFER).
enum State { k3, k4, k5, k6, k7, k7Done, kStates };
const char* const kStateNames[] = {"3", "4", "5", "6", "7", "7-done"};
// What the probe can tell apart: 6 and both 7s look alike from outside.
int Observable(State s) { return s == k7 || s == k7Done ? k6 : s; }

enum class Data { kNull, kUndersized, kWellFormed };
const char* const kDataNames[] = {"null", "undersized", "well-formed"};

// The image of every scan: grey at 100 dpi, 50 x 25 pixels, 52 bytes a
// padded row, handed out three rows a strip.
const int kWidth = 50, kHeight = 25, kRowBytes = 52;
const uint32_t kStripBytes = 3 * kRowBytes;

struct Cell {
  TW_UINT32 dg;
  TW_UINT16 dat, msg;
  Data data;
};

struct Outcome {
  TW_UINT16 rc;
  TW_UINT16 condition;  // with TWRC_FAILURE
  State next;
  const char* box;      // the one message box shown, or null
};

Outcome Ok(State next) { return {TWRC_SUCCESS, 0, next, nullptr}; }
Outcome Failure(TW_UINT16 cc, State s) { return {TWRC_FAILURE, cc, s, nullptr}; }

// Messages of each data type in the TWAIN protocol, the ones the source
// takes and one it does not. Null when the test does not know the type: a
// row added to the source's tables then fails the test until it is here.
const std::vector<TW_UINT16>* MessagesOf(TW_UINT32 dg, TW_UINT16 dat) {
  static const std::vector<TW_UINT16> identity{MSG_GET, MSG_OPENDS, MSG_CLOSEDS, kNoSuchMessage};
  static const std::vector<TW_UINT16> ui{MSG_ENABLEDS, MSG_DISABLEDS, kNoSuchMessage};
  static const std::vector<TW_UINT16> getSetFull{MSG_GET,   MSG_GETCURRENT, MSG_GETDEFAULT,
                                                 MSG_SET,   MSG_RESET,      kNoSuchMessage};
  static const std::vector<TW_UINT16> status{MSG_GET, kNoSuchMessage};
  static const std::vector<TW_UINT16> pending{MSG_GET, MSG_ENDXFER, MSG_RESET, kNoSuchMessage};
  static const std::vector<TW_UINT16> getSet{MSG_GET, MSG_GETDEFAULT, MSG_SET, MSG_RESET,
                                             kNoSuchMessage};
  static const std::vector<TW_UINT16> getOnly{MSG_GET, kNoSuchMessage};
  static const std::vector<TW_UINT16> setOnly{MSG_SET, kNoSuchMessage};
  static const std::vector<TW_UINT16> palette{MSG_GET, MSG_SET, kNoSuchMessage};
  if (dg == DG_CONTROL) {
    switch (dat) {
      case DAT_IDENTITY: return &identity;
      case DAT_USERINTERFACE: return &ui;
      case DAT_CAPABILITY: return &getSetFull;
      case DAT_STATUS: return &status;
      case DAT_PENDINGXFERS: return &pending;
      case DAT_SETUPMEMXFER: return &getSetFull;
      case DAT_SETUPFILEXFER: return &getSetFull;
      case DAT_XFERGROUP: return &getSetFull;
      case DAT_EVENT: return &status;  // MSG_PROCESSEVENT, below
    }
  } else if (dg == DG_IMAGE) {
    switch (dat) {
      case DAT_IMAGEINFO: return &getOnly;
      case DAT_IMAGELAYOUT: return &getSet;
      case DAT_IMAGEMEMXFER: return &getOnly;
      case DAT_IMAGENATIVEXFER: return &getOnly;
      case DAT_IMAGEFILEXFER: return &getOnly;
      case DAT_PALETTE8: return &palette;
      case DAT_RGBRESPONSE: return &getSet;
      case kAutoToneTables: return &setOnly;
      case kColorMatrix: return &getSet;
    }
  }
  return nullptr;
}

// Where a size can be too small: the capability container the source
// reads, the application's strip buffer, the DIB of DAT_AUTOTONETABLES.
bool HasUndersized(const Cell& c) {
  return (c.dat == DAT_CAPABILITY && c.msg == MSG_SET) ||
         (c.dat == DAT_IMAGEMEMXFER && c.msg == MSG_GET) ||
         (c.dat == kAutoToneTables && c.msg == MSG_SET);
}
// Triplets whose data the source does not use.
bool TakesNoData(const Cell& c) {
  return (c.dat == DAT_IDENTITY && c.msg == MSG_CLOSEDS) ||
         (c.dat == DAT_IMAGEFILEXFER) || (c.dat == DAT_USERINTERFACE && c.msg == MSG_DISABLEDS) ||
         (c.msg == MSG_RESET && c.dat != DAT_PENDINGXFERS && c.dat != DAT_CAPABILITY &&
          c.dat != DAT_XFERGROUP);
}

// The expected answer. A data type allowed in some states only answers a
// sequence error outside them whatever its message and data; one whose
// messages have states of their own answers an unknown message with
// TWCC_BADPROTOCOL in every state. Unusable data comes last, except that a
// capability is looked up before its message.
Outcome Expected(State s, const Cell& c) {
  const bool open = s != k3;
  const bool enabled = s >= k5;
  const bool ready = s >= k6;  // a transfer ready, under way or done
  const bool bad = c.data != Data::kWellFormed;
  auto seq = [&] { return Failure(TWCC_SEQERROR, s); };
  auto protocol = [&] { return Failure(TWCC_BADPROTOCOL, s); };
  auto value = [&] { return Failure(TWCC_BADVALUE, s); };
  // After the end of the transfers the source is enabled again.
  const State afterEnd = k5;

  if (c.dg == DG_CONTROL) {
    switch (c.dat) {
      case DAT_EVENT:  // MSG_PROCESSEVENT in every state
        if (c.msg != MSG_PROCESSEVENT) return protocol();
        if (bad) return value();
        return {TWRC_NOTDSEVENT, 0, s, nullptr};
      case DAT_STATUS:  // every state
        if (c.msg != MSG_GET) return protocol();
        return bad ? value() : Ok(s);
      case DAT_IDENTITY:
        switch (c.msg) {
          case MSG_GET: return bad ? value() : Ok(s);
          case MSG_OPENDS:
            if (open) return seq();
            return bad ? value() : Ok(k4);
          case MSG_CLOSEDS:  // closing also ends an enabled or transferring session
            return open ? Ok(k3) : seq();
          default: return protocol();  // each message has its own states
        }
      case DAT_USERINTERFACE:
        switch (c.msg) {
          case MSG_ENABLEDS:
            if (s != k4) return seq();
            return bad ? value() : Ok(k6);  // without the user interface: ready at once
          case MSG_DISABLEDS: return open ? Ok(k4) : seq();
          default: return protocol();
        }
      case DAT_CAPABILITY:
        if (!open) return seq();
        // Once a transfer is ready its image keeps the settings that its
        // DAT_IMAGEINFO gave: none is set or reset until the transfers end.
        if ((c.msg == MSG_SET || c.msg == MSG_RESET) && ready) return seq();
        // The capability is looked up before the message: a null one is
        // unusable whatever the message; MSG_SET reads the container.
        if (c.data == Data::kNull) return value();
        if (c.msg == kNoSuchMessage) return protocol();
        return bad ? value() : Ok(s);
      case DAT_PENDINGXFERS:
        switch (c.msg) {
          case MSG_GET:
            if (!open) return seq();
            return bad ? value() : Ok(s);
          case MSG_ENDXFER:
            if (!enabled) return seq();
            return bad ? value() : Ok(afterEnd);
          case MSG_RESET:  // in every state; it ends the transfers that are ready
            if (bad) return value();
            return Ok(ready ? afterEnd : s);
          default: return protocol();
        }
      case DAT_SETUPMEMXFER:
      case DAT_SETUPFILEXFER:
      case DAT_XFERGROUP: {
        if (!open) return seq();
        if (c.msg == kNoSuchMessage) return protocol();
        const bool reads = c.msg != MSG_RESET || c.dat == DAT_XFERGROUP;
        const bool uses = c.msg != MSG_SET || c.dat == DAT_SETUPFILEXFER;
        if (bad && (c.msg == MSG_RESET ? reads : uses)) return value();
        return Ok(s);
      }
    }
  } else {
    switch (c.dat) {
      case DAT_IMAGEINFO:  // states 6 and 7
        if (!ready) return seq();
        if (c.msg != MSG_GET) return protocol();
        return bad ? value() : Ok(s);
      case DAT_IMAGELAYOUT:
        if (c.msg == kNoSuchMessage) return protocol();  // in every state
        if (!open) return seq();
        // Once a transfer is ready the application may hold the image's
        // DAT_IMAGEINFO: its frame no longer changes.
        if ((c.msg == MSG_SET || c.msg == MSG_RESET) && ready) return seq();
        if (bad && c.msg != MSG_RESET) return value();
        return Ok(s);
      case DAT_IMAGEMEMXFER:
        // States 6 and 7; not again after the image is done.
        if (!ready || s == k7Done) return seq();
        if (c.msg != MSG_GET) return protocol();
        if (c.data == Data::kNull) return value();
        if (c.data == Data::kUndersized) {
          // Not one row fits: the image is given up with its message.
          return {TWRC_FAILURE, TWCC_OPERATIONERROR, k6, kTooWide};
        }
        return {TWRC_SUCCESS, 0, k7, nullptr};
      case DAT_IMAGENATIVEXFER:
      case DAT_IMAGEFILEXFER:
        // A whole image in one call, from state 6 only: not in the middle
        // of a memory transfer, nor again before MSG_ENDXFER.
        if (s != k6) return seq();
        if (c.msg != MSG_GET) return protocol();
        if (bad && c.dat == DAT_IMAGENATIVEXFER) return value();
        return {TWRC_XFERDONE, 0, k7Done, nullptr};
      case DAT_PALETTE8:  // every state
        if (c.msg != MSG_GET) return protocol();
        return bad ? value() : Ok(s);
      case DAT_RGBRESPONSE:
      case kColorMatrix:
        // Read in states 4 to 7, changed only in state 4.
        if (!open) return seq();
        if (c.msg == kNoSuchMessage) return protocol();
        if ((c.msg == MSG_SET || c.msg == MSG_RESET) && s != k4) return seq();
        if (bad && c.msg != MSG_RESET) return value();
        return Ok(s);
      case kAutoToneTables:  // state 4 only
        if (s != k4) return seq();
        if (c.msg != MSG_SET) return protocol();
        return bad ? value() : Ok(s);
    }
  }
  ADD_FAILURE() << "no expectation for DAT 0x" << std::hex << c.dat;
  return Failure(0xFFFF, s);
}

// A block of `size` bytes that ends where a page without access begins.
class GuardedBlock {
 public:
  explicit GuardedBlock(size_t size) {
    const size_t page = 4096;
    const size_t pages = (size + page - 1) / page + 1;
    base_ = static_cast<uint8_t*>(
        VirtualAlloc(nullptr, pages * page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    DWORD old = 0;
    if (base_) VirtualProtect(base_ + (pages - 1) * page, page, PAGE_NOACCESS, &old);
    data_ = base_ ? base_ + (pages - 1) * page - size : nullptr;
    if (data_) std::memset(data_, 0, size);
  }
  ~GuardedBlock() {
    if (base_) VirtualFree(base_, 0, MEM_RELEASE);
  }
  GuardedBlock(const GuardedBlock&) = delete;
  GuardedBlock& operator=(const GuardedBlock&) = delete;
  template <typename T>
  T* as() { return reinterpret_cast<T*>(data_); }

 private:
  uint8_t* base_ = nullptr;
  uint8_t* data_ = nullptr;
};

HGLOBAL GlobalBlock(const void* bytes, size_t size) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (h && bytes) {
    std::memcpy(GlobalLock(h), bytes, size);
    GlobalUnlock(h);
  }
  return h;
}

void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A packed 24-bit DIB of 4 x 4 mid-grey pixels; undersized, its header
// claims 400 x 400 pixels in the same block.
HGLOBAL ToneImage(bool undersized) {
  const int side = 4, stride = 12;
  std::vector<uint8_t> dib(40 + stride * side, 0x80);
  std::memset(dib.data(), 0, 40);
  PutU32(&dib[0], 40);
  PutU32(&dib[4], undersized ? 400 : side);
  PutU32(&dib[8], undersized ? 400 : side);
  dib[12] = 1;
  dib[14] = 24;
  return GlobalBlock(dib.data(), dib.size());
}

class StateMatrix : public ScanFixture {
 protected:
  void SetUp() override {
    char state[16] = {};
    const DWORD n = GetEnvironmentVariableA(kStateVariable, state, sizeof state);
    inState_ = n > 0 && n < sizeof state;
    if (!inState_) {
      ASSERT_TRUE(InstallDriverFolder(DeviceModule::kReal));
      return;
    }
    state_ = static_cast<State>(std::atoi(state));
    // The emulated scanner with its defaults, configured for this process.
    configPath_ = BinFolder() + "\\state_matrix_" + std::to_string(GetCurrentProcessId()) + ".conf";
    FILE* f = std::fopen(configPath_.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fclose(f);
    SetEnvironmentVariableA("QV_EMULATOR_CONFIG", configPath_.c_str());
    ASSERT_TRUE(dsm.ok());
    HWND none = nullptr;
    ASSERT_EQ(TWRC_SUCCESS, dsm(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &none));
    ASSERT_EQ(TWRC_SUCCESS, OpenSource());
    // The source manager passes every triplet for an open source straight
    // through; the source's own open and close are cells and steps of the
    // table, so the manager keeps it loaded (and open, to its knowledge)
    // from here to the end.
    opened_ = source;
    ASSERT_TRUE(AnswerMessageBoxes());
  }
  void TearDown() override {
    if (!inState_) return;
    StopAnsweringMessageBoxes();
    ScanFixture::TearDown();
    DeleteFileA(configPath_.c_str());
  }

  // Brings the source from wherever the last cell left it into state s.
  void Reach(State s) {
    TW_USERINTERFACE ui{FALSE, FALSE, nullptr};
    TW_IDENTITY id = opened_;
    // Disable and close (each refused where it does not apply), then open.
    Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
    Call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, nullptr);
    Status();
    // The application's loop takes the source's last message (a cell that
    // enabled left MSG_XFERREADY with the source manager).
    MSG loop{};
    TW_EVENT event{&loop, MSG_NULL};
    Call(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
    AnsweredBoxes().clear();
    strips_.clear();
    if (s == k3) return;
    ASSERT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &id)) << Status();
    Configure(TWPT_GRAY, 100, 0.5, TWSX_MEMORY);
    if (s == k4) return;
    ASSERT_EQ(MSG_XFERREADY, EnableWithoutUi());
    if (s == k5) {
      TW_PENDINGXFERS pending{};
      ASSERT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending));
      return;
    }
    TW_IMAGEINFO info{};
    ASSERT_EQ(TWRC_SUCCESS, Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info));
    ASSERT_EQ(kWidth, info.ImageWidth);
    ASSERT_EQ(kHeight, info.ImageLength);
    if (s == k6) return;
    TW_UINT16 rc = NextStrip();
    ASSERT_EQ(TWRC_SUCCESS, rc) << "the first strip";
    if (s == k7) return;
    while (rc == TWRC_SUCCESS) rc = NextStrip();
    ASSERT_EQ(TWRC_XFERDONE, rc) << "the last strip";
  }

  // One memory strip into a buffer of three rows; strips are kept.
  TW_UINT16 NextStrip() {
    GuardedBlock buffer(kStripBytes);
    TW_IMAGEMEMXFER mx{};
    mx.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
    mx.Memory.Length = kStripBytes;
    mx.Memory.TheMem = buffer.as<uint8_t>();
    const TW_UINT16 rc = Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &mx);
    if (rc == TWRC_SUCCESS || rc == TWRC_XFERDONE) KeepStrip(mx, buffer.as<uint8_t>());
    return rc;
  }
  void KeepStrip(const TW_IMAGEMEMXFER& mx, const uint8_t* bytes) {
    EXPECT_EQ(static_cast<TW_UINT32>(kWidth), mx.Columns);
    EXPECT_LE(mx.BytesPerRow * mx.Rows, kStripBytes);
    EXPECT_LE(mx.YOffset + mx.Rows, static_cast<TW_UINT32>(kHeight));
    if (mx.YOffset == 0) strips_.clear();  // a new image
    for (TW_UINT32 r = 0; r < mx.Rows && mx.YOffset + r < TW_UINT32(kHeight); ++r)
      strips_.push_back({mx.YOffset + r, std::vector<uint8_t>(bytes + r * mx.BytesPerRow,
                                                              bytes + r * mx.BytesPerRow + kWidth)});
  }

  // The rest of a memory image; it must be the emulator's pattern, every
  // row once.
  void FinishImage(const std::string& what) {
    TW_UINT16 rc = TWRC_SUCCESS;
    for (int i = 0; i < 2 * kHeight && rc == TWRC_SUCCESS; ++i) rc = NextStrip();
    ASSERT_EQ(TWRC_XFERDONE, rc) << what << ": the rest of the image, condition " << Status();
    Image got{kWidth, kHeight, 1, std::vector<uint8_t>(kWidth * kHeight, 0)};
    std::vector<int> seen(kHeight, 0);
    for (const auto& row : strips_) {
      ++seen[row.first];
      std::memcpy(&got.samples[row.first * kWidth], row.second.data(), kWidth);
    }
    for (int y = 0; y < kHeight; ++y) ASSERT_EQ(1, seen[y]) << what << ": row " << y;
    ExpectSameImage(PatternImage(TWPT_GRAY, kWidth, kHeight), got, what.c_str());
  }

  // The state the source is in, as far as triplets show it: 3 refuses the
  // pending transfers, 6 (and 7) have one pending, 4 takes a new response
  // curve and 5 does not.
  int Probe() {
    TW_PENDINGXFERS pending{};
    if (Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &pending) != TWRC_SUCCESS) {
      Status();
      return k3;
    }
    if (pending.Count == 1) return k6;
    GuardedBlock curve(256 * sizeof(TW_ELEMENT8));
    EXPECT_EQ(TWRC_SUCCESS, Call(DG_IMAGE, DAT_RGBRESPONSE, MSG_GET, curve.as<void>()));
    const TW_UINT16 rc = Call(DG_IMAGE, DAT_RGBRESPONSE, MSG_SET, curve.as<void>());
    Status();
    return rc == TWRC_SUCCESS ? k4 : k5;
  }

  // Runs one cell and checks it against the table.
  void RunCell(const Cell& c, const Outcome& want, const std::string& name);

  bool inState_ = false;
  State state_ = k3;
  std::string configPath_;
  TW_IDENTITY opened_{};
  std::vector<std::pair<TW_UINT32, std::vector<uint8_t>>> strips_;
};

void StateMatrix::RunCell(const Cell& c, const Outcome& want, const std::string& name) {
  SCOPED_TRACE(name);
  // The cell's data: the well-formed value of its triplet, placed at the
  // end of its accessible memory; undersized where a size can be short.
  const bool null = c.data == Data::kNull;
  const bool small = c.data == Data::kUndersized;
  void* data = nullptr;
  std::vector<HGLOBAL> handles;
  HGLOBAL* toneImage = nullptr;
  std::string file;
  size_t size = 0;
  switch (c.dg == DG_CONTROL ? c.dat : c.dat | 0x10000) {
    case DAT_EVENT: size = sizeof(TW_EVENT); break;
    case DAT_STATUS: size = sizeof(TW_STATUS); break;
    case DAT_IDENTITY: size = sizeof(TW_IDENTITY); break;
    case DAT_USERINTERFACE: size = sizeof(TW_USERINTERFACE); break;
    case DAT_CAPABILITY: size = sizeof(TW_CAPABILITY); break;
    case DAT_PENDINGXFERS: size = sizeof(TW_PENDINGXFERS); break;
    case DAT_SETUPMEMXFER: size = sizeof(TW_SETUPMEMXFER); break;
    case DAT_SETUPFILEXFER: size = sizeof(TW_SETUPFILEXFER); break;
    case DAT_XFERGROUP: size = sizeof(TW_UINT32); break;
    case DAT_IMAGEINFO | 0x10000: size = sizeof(TW_IMAGEINFO); break;
    case DAT_IMAGELAYOUT | 0x10000: size = sizeof(TW_IMAGELAYOUT); break;
    case DAT_IMAGEMEMXFER | 0x10000: size = sizeof(TW_IMAGEMEMXFER); break;
    case DAT_IMAGENATIVEXFER | 0x10000: size = sizeof(TW_HANDLE); break;
    case DAT_IMAGEFILEXFER | 0x10000: size = 0; break;
    case DAT_PALETTE8 | 0x10000: size = sizeof(TW_PALETTE8); break;
    case DAT_RGBRESPONSE | 0x10000: size = 256 * sizeof(TW_ELEMENT8); break;
    case kAutoToneTables | 0x10000: size = 22 + sizeof(TW_HANDLE); break;
    case kColorMatrix | 0x10000: size = 9 * sizeof(TW_FIX32); break;
  }
  GuardedBlock exact(size ? size : 1);
  if (!null) data = exact.as<void>();
  MSG appMessage{};
  GuardedBlock strip(kStripBytes);
  if (!null) {
    switch (c.dg == DG_CONTROL ? c.dat : c.dat | 0x10000) {
      case DAT_EVENT: exact.as<TW_EVENT>()->pEvent = &appMessage; break;
      case DAT_IDENTITY: *exact.as<TW_IDENTITY>() = opened_; break;
      case DAT_CAPABILITY: {
        TW_CAPABILITY* cap = exact.as<TW_CAPABILITY>();
        cap->Cap = ICAP_PIXELTYPE;
        cap->ConType = c.msg == MSG_SET ? TWON_ONEVALUE : TWON_DONTCARE16;
        if (c.msg == MSG_SET) {
          // Colour in place of grey, a change of the image; undersized: the
          // container's first two bytes.
          TW_ONEVALUE one{TWTY_UINT16, TWPT_RGB};
          cap->hContainer = GlobalBlock(&one, small ? 2 : sizeof one);
          handles.push_back(cap->hContainer);
        }
        break;
      }
      case DAT_PENDINGXFERS: break;
      case DAT_SETUPFILEXFER: {
        TW_SETUPFILEXFER* setup = exact.as<TW_SETUPFILEXFER>();
        file = BinFolder() + "\\state_matrix_" + std::to_string(GetCurrentProcessId()) + ".bmp";
        std::strncpy(setup->FileName, file.c_str(), sizeof setup->FileName - 1);
        setup->Format = TWFF_BMP;
        break;
      }
      case DAT_IMAGELAYOUT | 0x10000:
        if (c.msg == MSG_SET) {
          // The frame as it is, 0.5 x 0.25 inches.
          TW_IMAGELAYOUT* layout = exact.as<TW_IMAGELAYOUT>();
          layout->Frame.Right.Frac = 0x8000;
          layout->Frame.Bottom.Frac = 0x4000;
        }
        break;
      case DAT_IMAGEMEMXFER | 0x10000: {
        TW_IMAGEMEMXFER* mx = exact.as<TW_IMAGEMEMXFER>();
        mx->Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
        mx->Memory.Length = small ? kRowBytes - 1 : kStripBytes;
        mx->Memory.TheMem = strip.as<uint8_t>() + kStripBytes - mx->Memory.Length;
        break;
      }
      case DAT_RGBRESPONSE | 0x10000:
        if (c.msg == MSG_SET) {
          TW_ELEMENT8* e = exact.as<TW_ELEMENT8>();
          for (int i = 0; i < 256; ++i) {
            const uint8_t v = static_cast<uint8_t>(i);
            e[i] = {v, v, v, v};
          }
        }
        break;
      case kAutoToneTables | 0x10000: {
        uint8_t* request = exact.as<uint8_t>();
        toneImage = reinterpret_cast<HGLOBAL*>(request);
        *toneImage = ToneImage(small);
        handles.push_back(*toneImage);
        int16_t* region = reinterpret_cast<int16_t*>(request + sizeof(TW_HANDLE));
        region[0] = 0, region[1] = 0, region[2] = 3, region[3] = 3;  // inclusive
        region[4] = 0;                                               // positive from 230
        region[5] = 0;                                               // display basis 1.0
        PutU32(request + sizeof(TW_HANDLE) + 12, 0x00010000);        // screen gamma 1.0
        region[8] = 0;                                               // no colour balance
        break;
      }
      case kColorMatrix | 0x10000:
        if (c.msg == MSG_SET) {
          // The identity matrix.
          TW_FIX32* m = exact.as<TW_FIX32>();
          for (int i = 0; i < 9; ++i) m[i] = TW_FIX32{static_cast<TW_INT16>(i % 4 == 0), 0};
        }
        break;
    }
    if (c.dat == DAT_IMAGEFILEXFER && c.dg == DG_IMAGE) {
      TW_SETUPFILEXFER setup{};
      file = BinFolder() + "\\state_matrix_" + std::to_string(GetCurrentProcessId()) + ".bmp";
      std::strncpy(setup.FileName, file.c_str(), sizeof setup.FileName - 1);
      setup.Format = TWFF_BMP;
      if (Observable(state_) != k3) Call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup);
      DeleteFileA(file.c_str());
      data = nullptr;
    }
  }
  if (c.dat == DAT_IMAGENATIVEXFER && !null) *exact.as<TW_HANDLE>() = nullptr;
  if (c.dat == DAT_IDENTITY && c.msg == MSG_CLOSEDS) data = nullptr;

  const TW_UINT16 rc = Call(c.dg, c.dat, c.msg, data);
  EXPECT_EQ(want.rc, rc);
  if (rc == TWRC_FAILURE) {
    EXPECT_EQ(want.condition, Status());
  } else if (want.rc == TWRC_FAILURE) {
    Status();
  }
  // What a successful answer carries.
  if (rc == TWRC_SUCCESS && !null) {
    switch (c.dg == DG_CONTROL ? c.dat : c.dat | 0x10000) {
      case DAT_IDENTITY:
        if (c.msg == MSG_GET) {
          EXPECT_STREQ("ORVEX Quiral Scan FB", exact.as<TW_IDENTITY>()->ProductName);
        }
        break;
      case DAT_CAPABILITY: {
        TW_CAPABILITY* cap = exact.as<TW_CAPABILITY>();
        if (c.msg != MSG_SET && c.msg != MSG_RESET) {
          EXPECT_NE(nullptr, cap->hContainer);
          if (cap->hContainer) GlobalFree(cap->hContainer);
        }
        break;
      }
      case DAT_PENDINGXFERS:
        // One transfer pending while it is ready; none once they ended.
        if (c.msg == MSG_GET) {
          EXPECT_EQ(Observable(state_) == k6 ? 1 : 0, +exact.as<TW_PENDINGXFERS>()->Count);
        } else {
          EXPECT_EQ(0, +exact.as<TW_PENDINGXFERS>()->Count);
        }
        break;
      case DAT_SETUPMEMXFER:
        if (c.msg != MSG_SET && c.msg != MSG_RESET) {
          EXPECT_EQ(65536u, exact.as<TW_SETUPMEMXFER>()->MinBufSize);
          EXPECT_EQ(131072u, exact.as<TW_SETUPMEMXFER>()->MaxBufSize);
        }
        break;
      case DAT_XFERGROUP:
        if (c.msg != MSG_SET) {
          EXPECT_EQ(static_cast<TW_UINT32>(DG_IMAGE), *exact.as<TW_UINT32>());
        }
        break;
      case DAT_IMAGEINFO | 0x10000:
        EXPECT_EQ(kWidth, exact.as<TW_IMAGEINFO>()->ImageWidth);
        EXPECT_EQ(8, exact.as<TW_IMAGEINFO>()->BitsPerPixel);
        break;
      case DAT_IMAGEMEMXFER | 0x10000:
        KeepStrip(*exact.as<TW_IMAGEMEMXFER>(), strip.as<uint8_t>());
        break;
      case DAT_PALETTE8 | 0x10000:
        // Grey while open; closed, the palette of the default pixel type.
        if (Observable(state_) != k3) {
          EXPECT_EQ(256, exact.as<TW_PALETTE8>()->NumColors);
        }
        break;
    }
  }
  if (rc == TWRC_XFERDONE && c.dat == DAT_IMAGENATIVEXFER) {
    // The DIB: header, 256 greys, 25 rows of 52 bytes.
    TW_HANDLE h = *exact.as<TW_HANDLE>();
    ASSERT_NE(nullptr, h);
    EXPECT_GE(GlobalSize(h), 40u + 1024u + kRowBytes * kHeight);
    GlobalFree(h);
  }
  if (rc == TWRC_XFERDONE && c.dat == DAT_IMAGEFILEXFER) {
    Image fromFile;
    EXPECT_TRUE(ReadBmpFile(file, &fromFile));
    ExpectSameImage(PatternImage(TWPT_GRAY, kWidth, kHeight), fromFile, "the file");
  }
  if (!file.empty()) DeleteFileA(file.c_str());
  for (HGLOBAL h : handles) GlobalFree(h);

  const std::vector<std::string> boxes = AnsweredBoxTexts();
  if (want.box) {
    EXPECT_EQ(std::vector<std::string>{want.box}, boxes);
  } else {
    EXPECT_TRUE(boxes.empty()) << "a message: " << (boxes.empty() ? "" : boxes.front());
  }
  AnsweredBoxes().clear();
  // A null handle or event message the source kept would show here.
  if (c.dat == DAT_EVENT && !null) {
    EXPECT_EQ(&appMessage, exact.as<TW_EVENT>()->pEvent);
  }

  // The state it leaves, and a transfer ready or under way still gives the
  // emulator's pattern.
  EXPECT_EQ(Observable(want.next), Probe()) << "the state after the cell";
  if (want.next == k6 || want.next == k7) FinishImage(name);
}

TEST_F(StateMatrix, OneState) {
  if (!inState_) return;
  std::vector<Cell> cells;
  auto add = [&](TW_UINT32 dg, TW_UINT16 dat) {
    const std::vector<TW_UINT16>* messages = MessagesOf(dg, dat);
    ASSERT_NE(nullptr, messages) << "a data type the table does not know: 0x" << std::hex << dat;
    for (TW_UINT16 msg : *messages) {
      if (dat == DAT_EVENT && msg == MSG_GET) msg = MSG_PROCESSEVENT;
      for (Data d : {Data::kNull, Data::kUndersized, Data::kWellFormed}) {
        const Cell c{dg, dat, msg, d};
        if (d == Data::kUndersized && !HasUndersized(c)) continue;
        if (d == Data::kNull && TakesNoData(c)) continue;
        cells.push_back(c);
      }
    }
  };
  for (TW_UINT16 dat : kControlTableDats) add(DG_CONTROL, dat);
  for (TW_UINT16 dat : kImageTableDats) add(DG_IMAGE, dat);
  add(DG_CONTROL, DAT_EVENT);  // MSG_PROCESSEVENT, answered before the tables

  int failures = 0;
  for (const Cell& c : cells) {
    std::ostringstream name;
    name << "state " << kStateNames[state_] << ": " << (c.dg == DG_CONTROL ? "CONTROL" : "IMAGE")
         << " DAT 0x" << std::hex << c.dat << " MSG 0x" << c.msg << std::dec << " "
         << kDataNames[static_cast<int>(c.data)];
    const bool fatalBefore = HasFatalFailure();
    Reach(state_);
    if (HasFatalFailure() && !fatalBefore) return;
    const int before = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    RunCell(c, Expected(state_, c), name.str());
    if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() != before)
      ++failures;
  }
  std::printf("state %s: %zu cells, %d failed\n", kStateNames[state_], cells.size(), failures);

  // Still usable: a whole memory scan is the pattern, and the source closes.
  Reach(k6);
  FinishImage("the scan after the table");
  TW_PENDINGXFERS pending{};
  EXPECT_EQ(TWRC_SUCCESS, Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending));
  Disable();
  EXPECT_EQ(TWRC_SUCCESS, CloseSource());
}

TEST_F(StateMatrix, EveryTripletInEveryState) {
  if (inState_) return;
  std::vector<std::string> failed;
  for (int s = k3; s < kStates; ++s) {
    if (RunSelf("StateMatrix.OneState", kStateVariable, std::to_string(s), 300000) != 0)
      failed.push_back(kStateNames[s]);
  }
  std::string list;
  for (const std::string& s : failed) list += " " + s;
  EXPECT_TRUE(failed.empty()) << "states whose table failed (their output is above):" << list;
}

}  // namespace
}  // namespace test
}  // namespace qv
