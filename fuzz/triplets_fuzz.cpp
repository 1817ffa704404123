// An application that sends the data source any sequence of triplets, with
// arbitrary structures, capability containers, images and memory blocks,
// through the whole portable stack (source core, device module core, port
// driver core, emulated scanner). What the source promises an application:
// return codes it defines, containers it answers that are well formed and fit
// their blocks, memory transfers that stay inside the application's buffer,
// native images whose rows fit their block, and, once it is disabled and
// closed, nothing of its own left allocated.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "auto_tone_tables.h"
#include "capability_set.h"
#include "color_triplets.h"
#include "fuzz_input.h"
#include "native_stack.h"

namespace {

using namespace qv;
using qv::bench::NativeStack;
using qv::fuzz::Input;

struct Dat {
  TW_UINT32 dg;
  TW_UINT16 dat;
  size_t size;  // of the structure the application passes
};

const Dat kDats[] = {
    {DG_CONTROL, DAT_IDENTITY, sizeof(TW_IDENTITY)},
    {DG_CONTROL, DAT_USERINTERFACE, sizeof(TW_USERINTERFACE)},
    {DG_CONTROL, DAT_CAPABILITY, sizeof(TW_CAPABILITY)},
    {DG_CONTROL, DAT_STATUS, sizeof(TW_STATUS)},
    {DG_CONTROL, DAT_SETUPMEMXFER, sizeof(TW_SETUPMEMXFER)},
    {DG_CONTROL, DAT_SETUPFILEXFER, sizeof(TW_SETUPFILEXFER)},
    {DG_CONTROL, DAT_XFERGROUP, sizeof(TW_UINT32)},
    {DG_CONTROL, DAT_PENDINGXFERS, sizeof(TW_PENDINGXFERS)},
    {DG_CONTROL, DAT_EVENT, sizeof(TW_EVENT)},
    {DG_IMAGE, DAT_IMAGEINFO, sizeof(TW_IMAGEINFO)},
    {DG_IMAGE, DAT_IMAGELAYOUT, sizeof(TW_IMAGELAYOUT)},
    {DG_IMAGE, DAT_IMAGEMEMXFER, sizeof(TW_IMAGEMEMXFER)},
    {DG_IMAGE, DAT_IMAGENATIVEXFER, sizeof(TW_HANDLE)},
    {DG_IMAGE, DAT_IMAGEFILEXFER, 0},
    {DG_IMAGE, DAT_PALETTE8, sizeof(TW_PALETTE8)},
    {DG_IMAGE, DAT_RGBRESPONSE, 256 * sizeof(TW_ELEMENT8)},
    {DG_IMAGE, DAT_AUTOTONETABLES, sizeof(AutoToneRequest)},
    {DG_IMAGE, DAT_COLORMATRIX, 9 * sizeof(TW_FIX32)},
};

const TW_UINT16 kMsgs[] = {MSG_GET,         MSG_GETCURRENT,   MSG_GETDEFAULT, MSG_GETFIRST,
                           MSG_GETNEXT,     MSG_SET,          MSG_RESET,      MSG_QUERYSUPPORT,
                           MSG_OPENDS,      MSG_CLOSEDS,      MSG_USERSELECT, MSG_DISABLEDS,
                           MSG_ENABLEDS,    MSG_ENABLEDSUIONLY, MSG_PROCESSEVENT, MSG_ENDXFER,
                           MSG_STOPFEEDER,  MSG_NULL};

const TW_UINT16 kCaps[] = {
    CAP_XFERCOUNT,      CAP_SUPPORTEDCAPS,   CAP_UICONTROLLABLE, CAP_INDICATORS,
    CAP_AUTOFEED,       CAP_CLEARPAGE,       CAP_FEEDERENABLED,  CAP_FEEDERLOADED,
    CAP_FEEDPAGE,       CAP_DEVICEONLINE,    ICAP_BITDEPTH,      ICAP_BITORDER,
    ICAP_BRIGHTNESS,    ICAP_COMPRESSION,    ICAP_CONTRAST,      ICAP_FRAMES,
    ICAP_GAMMA,         ICAP_HALFTONES,      ICAP_IMAGEFILEFORMAT, ICAP_LIGHTPATH,
    ICAP_MAXFRAMES,     ICAP_ORIENTATION,    ICAP_PHYSICALHEIGHT, ICAP_PHYSICALWIDTH,
    ICAP_PIXELFLAVOR,   ICAP_PIXELTYPE,      ICAP_PLANARCHUNKY,  ICAP_THRESHOLD,
    ICAP_UNITS,         ICAP_XFERMECH,       ICAP_XRESOLUTION,   ICAP_XSCALING,
    ICAP_YRESOLUTION,   ICAP_YSCALING,       QVCAP_CUSTOM8001,   QVCAP_FILMADAPTER,
    QVCAP_NEGATIVEFILM, QVCAP_DRAFTMODE,     QVCAP_TONETABLEMODE, QVCAP_GAMMACODE,
    QVCAP_NEUTRALTONES, QVCAP_COLORCOEFFSOURCE, QVCAP_DESCREENING, QVCAP_DESCREENLIMIT,
    QVCAP_SCANNERNAME};

// Bytes of one item of a TWAIN item type; 0 for a type that does not exist.
size_t ItemBytes(TW_UINT16 type) {
  static const size_t kBytes[] = {1, 2, 4, 1, 2, 4, 2, 4, 16, 34, 66, 130, 256};
  return type < sizeof kBytes / sizeof kBytes[0] ? kBytes[type] : 0;
}

template <typename T>
T Field(const uint8_t* block, size_t offset) {
  T v;
  std::memcpy(&v, block + offset, sizeof v);
  return v;
}

// The scanner: small, so that a whole page is a few hundred kilobytes and a
// run takes milliseconds; with sheets in a feeder on request.
emu::EmulatorConfig Scanner(Input& in) {
  emu::EmulatorConfig c = emu::DefaultEmulatorConfig();
  c.flatbedMaxWidth = 400;
  c.flatbedMaxHeight = 500;
  c.feederMaxWidth = 400;
  c.feederMaxHeight = 600;
  c.filmMaxWidth = 200;
  c.filmMaxHeight = 300;
  const uint8_t options = in.U8();
  switch (options & 3) {
    case 1: c.optionUnit = emu::OptionUnitKind::kFeeder; c.feederSheets = 2; break;
    case 2: c.optionUnit = emu::OptionUnitKind::kFilmAdapter; break;
    case 3: c.commandLevel = "B5"; break;
    default: break;
  }
  c.warmUpPolls = options & 4 ? 2 : 0;
  return c;
}

class Application {
 public:
  explicit Application(NativeStack& stack)
      : stack_(stack), memory_(static_cast<FakeGlobalMemory&>(stack.memory())) {}

  ~Application() {
    for (MemHandle h : owned_) memory_.Free(h);
  }

  void Step(Input& in) {
    const uint8_t pick = in.U8();
    Dat d{DG_CONTROL, 0, 64};
    if (pick < 0xF0) {
      d = kDats[pick % (sizeof kDats / sizeof kDats[0])];
    } else {  // any group and data type: a known type keeps its structure's size
      d.dg = in.U32();
      d.dat = in.U16();
      for (const Dat& known : kDats)
        if (known.dat == d.dat && known.size > d.size) d.size = known.size;
    }
    const uint8_t m = in.U8();
    const TW_UINT16 msg = m < 0xF0 ? kMsgs[m % (sizeof kMsgs / sizeof kMsgs[0])] : in.U16();
    // MSG_PROCESSEVENT takes a TW_EVENT whatever the data type says.
    const TW_UINT16 layout = msg == MSG_PROCESSEVENT ? DAT_EVENT : d.dat;
    if (layout == DAT_EVENT) d.size = sizeof(TW_EVENT);
    const uint8_t shape = in.U8();
    std::vector<uint8_t> block(d.size);
    in.Fill(block.data(), block.size());
    void* data = shape % 16 == 0 || block.empty() ? nullptr : block.data();

    // The origin: the application, rarely none or another one.
    TW_IDENTITY other{};
    other.Id = 2;
    const bool foreign = shape >= 0xF7;

    std::vector<uint8_t> buffer;      // a memory transfer's buffer, an event's message
    MemHandle passed = 0;             // a handle the application put in the structure
    if (data) Prepare(layout, in, block, &buffer, &passed);

    const TW_UINT16 rc = foreign ? stack_.CallFrom(shape == 0xF7 ? nullptr : &other, d.dg, d.dat, msg, data)
                                 : stack_.Call(d.dg, d.dat, msg, data);
    if (trace_) {
      std::fprintf(stderr, "@%zu dg %u dat 0x%04x msg 0x%04x data %s: rc %u cc %u\n", in.Position(),
                   static_cast<unsigned>(d.dg), d.dat, msg, data ? "yes" : "null", rc,
                   stack_.ConditionCode());
    }
    QV_FUZZ_CHECK(rc <= TWRC_DATANOTAVAILABLE);
    if (data) Judge(layout, msg, rc, block, buffer, passed);
  }

  // Disables and closes the source; then only the application's blocks may
  // be left, and they are freed here.
  void Close() {
    TW_USERINTERFACE ui{0, 0, nullptr};
    stack_.Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
    TW_IDENTITY id{};
    stack_.Call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &id);
    for (MemHandle h : owned_) memory_.Free(h);
    owned_.clear();
    QV_FUZZ_CHECK(memory_.LiveBlocks() == 0);
  }

 private:
  // A block of the application's global memory, of n bytes from the input.
  MemHandle Block(Input& in, size_t n) {
    const MemHandle h = memory_.Alloc(n);
    if (!h) return 0;
    owned_.insert(h);
    in.Fill(memory_.Lock(h), n);
    memory_.Unlock(h);
    return h;
  }

  // The handle an application puts in a structure: none, one that is not a
  // block, or a block of its own.
  MemHandle Handle(Input& in, uint8_t how, size_t n) {
    switch (how % 4) {
      case 0: return 0;
      case 1: return 0xBAD0;
      default: return Block(in, n);
    }
  }

  void Prepare(TW_UINT16 dat, Input& in, std::vector<uint8_t>& block,
               std::vector<uint8_t>* buffer, MemHandle* passed) {
    switch (dat) {
      case DAT_CAPABILITY: {
        TW_CAPABILITY c;
        std::memcpy(&c, block.data(), sizeof c);
        const uint8_t how = in.U8();
        if (how < 0xE0) c.Cap = kCaps[how % (sizeof kCaps / sizeof kCaps[0])];
        const uint8_t con = in.U8();
        if (con < 0xF0) c.ConType = static_cast<TW_UINT16>(TWON_ARRAY + con % 4);
        const uint8_t kind = in.U8();
        const size_t bytes = in.Below(400);
        *passed = Handle(in, kind, bytes);
        c.hContainer = reinterpret_cast<TW_HANDLE>(*passed);
        std::memcpy(block.data(), &c, sizeof c);
        break;
      }
      case DAT_USERINTERFACE: {
        TW_USERINTERFACE ui;
        std::memcpy(&ui, block.data(), sizeof ui);
        ui.hParent = nullptr;
        std::memcpy(block.data(), &ui, sizeof ui);
        break;
      }
      case DAT_EVENT: {
        TW_EVENT e;
        std::memcpy(&e, block.data(), sizeof e);
        buffer->resize(48);
        in.Fill(buffer->data(), buffer->size());
        e.pEvent = in.Bit() ? buffer->data() : nullptr;
        std::memcpy(block.data(), &e, sizeof e);
        break;
      }
      case DAT_SETUPFILEXFER: {
        // Names inside the run's scratch folder only; one without its zero.
        TW_SETUPFILEXFER f;
        std::memcpy(&f, block.data(), sizeof f);
        static const char* const kNames[] = {"scan.bmp", "", "no-such-folder/scan.bmp"};
        const uint8_t which = in.U8() % 4;
        if (which < 3) {
          std::memset(f.FileName, 0, sizeof f.FileName);
          std::strcpy(f.FileName, kNames[which]);
        } else {
          std::memset(f.FileName, 'a', sizeof f.FileName);
        }
        std::memcpy(block.data(), &f, sizeof f);
        break;
      }
      case DAT_IMAGEMEMXFER: {
        // The application's buffer: its own memory, a block of global
        // memory (sometimes smaller than it claims), or flags as they come.
        TW_IMAGEMEMXFER x;
        std::memcpy(&x, block.data(), sizeof x);
        x.Memory.Length = in.Below(70000);
        const uint8_t how = in.U8();
        buffer->assign(x.Memory.Length, 0xA5);
        x.Memory.TheMem = buffer->data();
        switch (how % 4) {
          case 0: x.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER; break;
          case 1:
          case 2: {
            const MemHandle h = memory_.Alloc(how % 4 == 1 ? x.Memory.Length : x.Memory.Length / 2);
            if (h) owned_.insert(h);
            *passed = h;
            x.Memory.Flags = TWMF_APPOWNS | TWMF_HANDLE;
            x.Memory.TheMem = reinterpret_cast<TW_MEMREF>(h);
            break;
          }
          default:
            if (how & 0x80) x.Memory.TheMem = nullptr;
            break;
        }
        std::memcpy(block.data(), &x, sizeof x);
        break;
      }
      case DAT_IMAGENATIVEXFER: {
        TW_HANDLE none = nullptr;
        std::memcpy(block.data(), &none, sizeof none);
        break;
      }
      case DAT_AUTOTONETABLES: {
        AutoToneRequest r;
        std::memcpy(&r, block.data(), sizeof r);
        const uint8_t how = in.U8();
        const size_t bytes = 40 + in.Below(20000);
        *passed = Handle(in, how, bytes);
        if (*passed && *passed != 0xBAD0 && how & 4) {
          // A header that passes the first look: 40 bytes, uncompressed,
          // 24 bits, its sizes from the input.
          uint8_t* dib = static_cast<uint8_t*>(memory_.Lock(*passed));
          const uint32_t size = 40;
          std::memcpy(dib, &size, 4);
          dib[12] = 1;
          dib[13] = 0;
          dib[14] = 24;
          dib[15] = 0;
          std::memset(dib + 16, 0, 4);
          memory_.Unlock(*passed);
        }
        r.image = reinterpret_cast<TW_HANDLE>(*passed);
        std::memcpy(block.data(), &r, sizeof r);
        break;
      }
      default:
        break;
    }
  }

  void Judge(TW_UINT16 dat, TW_UINT16 msg, TW_UINT16 rc, const std::vector<uint8_t>& block,
             const std::vector<uint8_t>& buffer, MemHandle passed) {
    switch (dat) {
      case DAT_CAPABILITY: {
        const bool answers = msg == MSG_GET || msg == MSG_GETCURRENT || msg == MSG_GETDEFAULT;
        TW_CAPABILITY c;
        std::memcpy(&c, block.data(), sizeof c);
        const MemHandle h = reinterpret_cast<MemHandle>(c.hContainer);
        if (answers && rc == TWRC_SUCCESS) {
          QV_FUZZ_CHECK(h != 0);
          JudgeContainer(c.ConType, h);
        }
        // The application owns what it was answered.
        if (h && h != passed && memory_.Size(h) > 0) owned_.insert(h);
        break;
      }
      case DAT_IMAGEMEMXFER: {
        // The strip stays inside the buffer, and a block is given back
        // unlocked.
        TW_IMAGEMEMXFER x;
        std::memcpy(&x, block.data(), sizeof x);
        size_t room = buffer.size();
        if (passed) {
          QV_FUZZ_CHECK(x.Memory.TheMem == reinterpret_cast<TW_MEMREF>(passed));
          QV_FUZZ_CHECK(memory_.LockCount(passed) == 0);
          room = memory_.Size(passed);
        } else {
          QV_FUZZ_CHECK(x.Memory.TheMem == buffer.data() || x.Memory.TheMem == nullptr);
        }
        if (rc == TWRC_SUCCESS || rc == TWRC_XFERDONE) {
          QV_FUZZ_CHECK(x.BytesWritten <= x.Memory.Length && x.BytesWritten <= room);
          QV_FUZZ_CHECK(static_cast<uint64_t>(x.BytesPerRow) * x.Rows <= x.BytesWritten);
        }
        break;
      }
      case DAT_IMAGENATIVEXFER: {
        TW_HANDLE out;
        std::memcpy(&out, block.data(), sizeof out);
        const MemHandle h = reinterpret_cast<MemHandle>(out);
        if (rc == TWRC_XFERDONE) {
          QV_FUZZ_CHECK(h != 0);
          JudgeDib(h);
        } else {
          QV_FUZZ_CHECK(h == 0);
        }
        if (h && memory_.Size(h) > 0) owned_.insert(h);
        break;
      }
      default:
        break;
    }
  }

  // A container as the source answers it: a known kind whose items lie in
  // its block, with current and default items among them.
  void JudgeContainer(TW_UINT16 conType, MemHandle h) {
    const size_t size = memory_.Size(h);
    QV_FUZZ_CHECK(size > 0);
    const uint8_t* p = static_cast<const uint8_t*>(memory_.Lock(h));
    QV_FUZZ_CHECK(p != nullptr);
    QV_FUZZ_CHECK(size >= 2);
    const TW_UINT16 type = Field<TW_UINT16>(p, 0);
    const size_t item = ItemBytes(type);
    QV_FUZZ_CHECK(item > 0);
    switch (conType) {
      case TWON_ONEVALUE:
        QV_FUZZ_CHECK(size >= 2 + (item < 4 ? 4 : item));
        break;
      case TWON_RANGE:
        QV_FUZZ_CHECK(size >= sizeof(TW_RANGE));
        break;
      case TWON_ENUMERATION: {
        QV_FUZZ_CHECK(size >= offsetof(TW_ENUMERATION, ItemList));
        const TW_UINT32 n = Field<TW_UINT32>(p, offsetof(TW_ENUMERATION, NumItems));
        QV_FUZZ_CHECK(n > 0);
        QV_FUZZ_CHECK(offsetof(TW_ENUMERATION, ItemList) + static_cast<uint64_t>(n) * item <= size);
        QV_FUZZ_CHECK(Field<TW_UINT32>(p, offsetof(TW_ENUMERATION, CurrentIndex)) < n);
        QV_FUZZ_CHECK(Field<TW_UINT32>(p, offsetof(TW_ENUMERATION, DefaultIndex)) < n);
        break;
      }
      case TWON_ARRAY: {
        QV_FUZZ_CHECK(size >= offsetof(TW_ARRAY, ItemList));
        const TW_UINT32 n = Field<TW_UINT32>(p, offsetof(TW_ARRAY, NumItems));
        QV_FUZZ_CHECK(offsetof(TW_ARRAY, ItemList) + static_cast<uint64_t>(n) * item <= size);
        break;
      }
      default:
        QV_FUZZ_CHECK(!"a container of a kind TWAIN does not define");
    }
    memory_.Unlock(h);
  }

  // A native image: a packed DIB whose colour table and rows fit its block.
  void JudgeDib(MemHandle h) {
    const size_t size = memory_.Size(h);
    QV_FUZZ_CHECK(size >= 40);
    const uint8_t* p = static_cast<const uint8_t*>(memory_.Lock(h));
    QV_FUZZ_CHECK(Field<uint32_t>(p, 0) == 40);
    const int32_t width = Field<int32_t>(p, 4), height = Field<int32_t>(p, 8);
    const uint16_t bits = Field<uint16_t>(p, 14);
    QV_FUZZ_CHECK(width > 0 && height != 0);
    QV_FUZZ_CHECK(bits == 1 || bits == 8 || bits == 24);
    uint64_t colours = Field<uint32_t>(p, 32);
    if (colours == 0 && bits <= 8) colours = 1u << bits;
    QV_FUZZ_CHECK(colours <= 256);
    const uint64_t row = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    const uint64_t rows = height < 0 ? -static_cast<int64_t>(height) : height;
    QV_FUZZ_CHECK(40 + colours * 4 + row * rows <= size);
    memory_.Unlock(h);
  }

  NativeStack& stack_;
  FakeGlobalMemory& memory_;
  // QV_FUZZ_TRACE set: every triplet and its answer on stderr, to see what
  // an input does.
  const bool trace_ = std::getenv("QV_FUZZ_TRACE") != nullptr;
  std::set<MemHandle> owned_;  // the application's blocks
};

// File transfers write into a scratch folder of the run's own.
void EnterScratchFolder() {
  static bool entered = false;
  if (entered) return;
  entered = true;
  char name[] = "/tmp/qv-triplets-XXXXXX";
  if (mkdtemp(name) && chdir(name) == 0) return;
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterScratchFolder();
  Input in(data, size);
  NativeStack stack(Scanner(in));
  {
    Application app(stack);
    for (int step = 0; step < 48 && !in.Empty(); ++step) app.Step(in);
    app.Close();
  }
  return 0;
}
