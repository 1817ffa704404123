/*
 * Runs one scan through the TWAIN states: settings, enable, wait, transfer page by page, disable.
 * Acquire drives the sequence and calls Negotiate first, because the settings have to be in place
 * before the source is enabled. For each page it picks MemoryTransfer, FileTransfer or
 * NativeTransfer by the same option that Negotiate turned into the transfer mechanism, so the two
 * choices must agree. The session and the state of its source are shared by all steps.
 */
#include "acquire.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bmp_image.h"

namespace qvscan {

namespace {

const DWORD kTransferReadyWaitMs = 120000;
// The buffer offered for each memory strip when the source suggests none
// that fits.
const uint32_t kDefaultStripBytes = 0x10000;

// Only TWRC_SUCCESS passes, so callers deal with TWRC_XFERDONE and TWRC_CHECKSTATUS before
// calling. The condition code is fetched at once, before another call to the source can replace
// it.
bool Check(TwainSession& session, const char* what, TW_UINT16 rc) {
  if (rc == TWRC_SUCCESS) return true;
  std::printf("%s: failed, return code %u, condition code %u\n", what, rc, session.Condition());
  return false;
}

TW_FIX32 ToFix32(double v) {
  // Rounding comes before the split, so a fraction near 1 carries into the whole part. -0.5 gives
  // -32768, which splits into Whole -1 and Frac 0x8000; FromFix32 adds them back to -0.5. v has to
  // lie from -32768 to just under 32768.
  const long whole = std::lround(v * 65536.0);
  TW_FIX32 f;
  f.Whole = static_cast<TW_INT16>(whole >> 16);
  f.Frac = static_cast<TW_UINT16>(whole & 0xFFFF);
  return f;
}

double FromFix32(const TW_FIX32& f) { return f.Whole + f.Frac / 65536.0; }

// Sets a one-value capability of a 16-bit or fix32 item.
bool SetOne(TwainSession& session, TW_UINT16 capId, TW_UINT16 itemType, TW_UINT32 item,
            const char* what) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(TW_ONEVALUE));
  if (!h) return false;
  TW_ONEVALUE* one = static_cast<TW_ONEVALUE*>(GlobalLock(h));
  one->ItemType = itemType;
  one->Item = item;
  GlobalUnlock(h);
  TW_CAPABILITY cap{capId, TWON_ONEVALUE, h};
  // On a set the container stays the application's, so it is freed here whatever the source
  // answers.
  const TW_UINT16 rc = session.ToSource(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
  GlobalFree(h);
  // The source may take a close value instead (TWRC_CHECKSTATUS).
  if (rc == TWRC_CHECKSTATUS) return true;
  return Check(session, what, rc);
}

bool SetFix32(TwainSession& session, TW_UINT16 capId, double v, const char* what) {
  const TW_FIX32 f = ToFix32(v);
  // Lays the halves out as TW_FIX32 has them in memory, Whole in the low 16 bits: 2.2 becomes
  // 0x33330002. The unsigned cast keeps a negative Whole from spreading its sign over Frac.
  TW_UINT32 item = static_cast<TW_UINT16>(f.Whole) | static_cast<TW_UINT32>(f.Frac) << 16;
  return SetOne(session, capId, TWTY_FIX32, item, what);
}

bool WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) {
    std::printf("cannot create %s\n", name.c_str());
    return false;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The file is closed even after a short write, and the close counts, because buffered bytes may
  // fail only then.
  return (std::fclose(f) == 0) && ok;
}

void PrintProgress(uint32_t rows, uint32_t total) {
  // Multiplied in 64 bits, as rows x 100 overflows 32 bits above 42949672 rows. An image of no
  // rows counts as complete.
  const unsigned percent = total ? static_cast<unsigned>(uint64_t(rows) * 100 / total) : 100;
  std::printf("\r  %3u%%  %u of %u rows", percent, rows, total);
  // Not a line of its own: without a flush the terminal would see nothing
  // until the scan's end.
  std::fflush(stdout);
}

// Acquire treats kCancelled like kFailed: no further page is transferred and it returns false.
enum class Outcome { kDone, kCancelled, kFailed };

Outcome MemoryTransfer(TwainSession& session, const TW_IMAGEINFO& info, const std::string& name) {
  TW_SETUPMEMXFER setup{};
  if (!Check(session, "setup memory transfer",
             session.ToSource(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup))) {
    return Outcome::kFailed;
  }
  uint32_t bytes = setup.Preferred;
  // Preferred is used when it is at least MinBufSize and at most 16 MiB (0x1000000); 0 or a value
  // outside gives 64 KiB.
  if (bytes == 0 || bytes < setup.MinBufSize || bytes > 0x1000000) bytes = kDefaultStripBytes;
  StripImage image;
  if (!image.Begin(info.ImageWidth, info.ImageLength, info.BitsPerPixel)) {
    std::printf("image information the program cannot write: %d x %d at %d bits\n",
                info.ImageWidth, info.ImageLength, info.BitsPerPixel);
    return Outcome::kFailed;
  }
  std::vector<uint8_t> buffer(bytes);
  const uint32_t total = static_cast<uint32_t>(info.ImageLength);
  for (;;) {
    // The source overwrites this structure with the strip's place and size, so it is filled anew
    // for each request. The flags say that the memory is the application's and given as a plain
    // pointer.
    TW_IMAGEMEMXFER mx{};
    mx.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
    mx.Memory.Length = bytes;
    mx.Memory.TheMem = buffer.data();
    const TW_UINT16 rc = session.ToSource(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &mx);
    if (rc == TWRC_CANCEL) {
      std::printf("\n  cancelled\n");
      return Outcome::kCancelled;
    }
    if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) {
      std::printf("\n");
      Check(session, "memory transfer", rc);
      return Outcome::kFailed;
    }
    // The last strip arrives with TWRC_XFERDONE, so it is placed before that code ends the loop.
    // BytesWritten is held to the buffer's length first, since Place knows the buffer only by the
    // size it is given.
    if (mx.BytesWritten > bytes ||
        !image.Place(mx.XOffset, mx.YOffset, mx.Columns, mx.Rows, mx.BytesPerRow, buffer.data(),
                     mx.BytesWritten)) {
      std::printf("\n  the source sent a strip outside the image (offset %u, %u rows)\n",
                  mx.YOffset, mx.Rows);
      return Outcome::kFailed;
    }
    PrintProgress(image.rowsFilled(), total);
    if (rc == TWRC_XFERDONE) break;
  }
  std::printf("\n");
  const uint32_t dpi = static_cast<uint32_t>(std::lround(FromFix32(info.XResolution)));
  return WriteFile(name, BmpFromStrips(image, dpi)) ? Outcome::kDone : Outcome::kFailed;
}

Outcome NativeTransfer(TwainSession& session, const std::string& name) {
  TW_HANDLE handle = nullptr;
  std::printf("  scanning...\n");
  const TW_UINT16 rc = session.ToSource(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle);
  if (rc == TWRC_CANCEL) {
    std::printf("  cancelled\n");
    if (handle) GlobalFree(handle);
    return Outcome::kCancelled;
  }
  if (rc != TWRC_XFERDONE || !handle) {
    Check(session, "native transfer", rc == TWRC_XFERDONE ? static_cast<TW_UINT16>(TWRC_FAILURE) : rc);
    if (handle) GlobalFree(handle);
    return Outcome::kFailed;
  }
  // The memory is the application's to free. GlobalSize bounds the reading, and a failed lock is
  // passed on as size 0. bmp holds its own bytes, so the handle can go before the file is written.
  const size_t size = GlobalSize(handle);
  const uint8_t* dib = static_cast<const uint8_t*>(GlobalLock(handle));
  std::vector<uint8_t> bmp;
  std::string error;
  const bool ok = BmpFromPackedDib(dib, dib ? size : 0, &bmp, &error);
  if (dib) GlobalUnlock(handle);
  GlobalFree(handle);
  if (!ok) {
    std::printf("  the native image is unusable: %s\n", error.c_str());
    return Outcome::kFailed;
  }
  return WriteFile(name, bmp) ? Outcome::kDone : Outcome::kFailed;
}

Outcome FileTransfer(TwainSession& session, const std::string& name) {
  TW_SETUPFILEXFER setup{};
  // The name must leave room for its terminator, which comes from the zeroed setup: a 256-byte
  // field takes 255 characters.
  if (name.size() >= sizeof setup.FileName) {
    std::printf("the file name is too long for a file transfer\n");
    return Outcome::kFailed;
  }
  std::memcpy(setup.FileName, name.c_str(), name.size());
  setup.Format = TWFF_BMP;
  if (!Check(session, "setup file transfer",
             session.ToSource(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup))) {
    return Outcome::kFailed;
  }
  std::printf("  scanning...\n");
  // The source writes the file itself, so this call takes no data and no WriteFile follows.
  const TW_UINT16 rc = session.ToSource(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr);
  if (rc == TWRC_CANCEL) {
    std::printf("  cancelled\n");
    return Outcome::kCancelled;
  }
  if (rc != TWRC_XFERDONE) {
    Check(session, "file transfer", rc);
    return Outcome::kFailed;
  }
  return Outcome::kDone;
}

bool Negotiate(TwainSession& session, const ScanOptions& o) {
  // Negotiation stops at the first setting that fails; those already made stay in the source.
  const TW_UINT16 mech = o.transfer == Transfer::kMemory ? TWSX_MEMORY
                         : o.transfer == Transfer::kFile ? TWSX_FILE : TWSX_NATIVE;
  if (!SetOne(session, ICAP_XFERMECH, TWTY_UINT16, mech, "transfer mechanism")) return false;
  // The enum's value goes to the source unchanged, so Pixel has to keep the numbering of
  // ICAP_PIXELTYPE.
  if (!SetOne(session, ICAP_PIXELTYPE, TWTY_UINT16, static_cast<TW_UINT16>(o.pixel),
              "pixel type")) {
    return false;
  }
  if (o.dpi > 0 && (!SetFix32(session, ICAP_XRESOLUTION, o.dpi, "x resolution") ||
                    !SetFix32(session, ICAP_YRESOLUTION, o.dpi, "y resolution"))) {
    return false;
  }
  if (o.hasFrame) {
    TW_IMAGELAYOUT layout{};
    layout.Frame.Left = ToFix32(o.frame[0]);
    layout.Frame.Top = ToFix32(o.frame[1]);
    layout.Frame.Right = ToFix32(o.frame[2]);
    layout.Frame.Bottom = ToFix32(o.frame[3]);
    const TW_UINT16 rc = session.ToSource(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout);
    // TWRC_CHECKSTATUS means the source took a close frame instead, accepted here as in SetOne.
    if (rc != TWRC_CHECKSTATUS && !Check(session, "frame", rc)) return false;
  }
  // The progress shows on the terminal, not in the source's meter.
  if (!SetOne(session, CAP_INDICATORS, TWTY_BOOL, FALSE, "indicators")) return false;
  return SetOne(session, CAP_XFERCOUNT, TWTY_INT16, static_cast<TW_UINT16>(o.pages),
                "transfer count");
}

}  // namespace

bool Acquire(TwainSession& session, const ScanOptions& o) {
  if (!Negotiate(session, o)) return false;
  TW_USERINTERFACE ui{o.showUi ? TRUE : FALSE, FALSE, nullptr};
  // Once this succeeds, every path has to reach MSG_DISABLEDS, so the page loop breaks on failure
  // instead of returning.
  if (!Check(session, "enable", session.ToSource(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui))) {
    return false;
  }
  if (o.showUi) std::printf("the source's dialog is open: press Scan there (or Close)\n");
  // With the dialog the wait is the person's: as long as messages come.
  const TW_UINT16 msg = session.WaitForSourceMessage(o.showUi ? INFINITE : kTransferReadyWaitMs);
  bool ok = msg == MSG_XFERREADY;
  if (!ok)
    std::printf(msg == MSG_CLOSEDSREQ ? "the source asks to be closed\n"
                                      : "the source did not become ready to transfer\n");
  for (int page = 1; ok && page <= o.pages; ++page) {
    TW_IMAGEINFO info{};
    if (!Check(session, "image information",
               session.ToSource(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info))) {
      ok = false;
      break;
    }
    const std::string name = PageFileName(o.output, page);
    std::printf("page %d: %d x %d pixels, %d bits per pixel, %.0f dpi\n", page, info.ImageWidth,
                info.ImageLength, info.BitsPerPixel, FromFix32(info.XResolution));
    Outcome out = o.transfer == Transfer::kMemory ? MemoryTransfer(session, info, name)
                  : o.transfer == Transfer::kFile ? FileTransfer(session, name)
                                                  : NativeTransfer(session, name);
    if (out == Outcome::kDone) std::printf("  wrote %s\n", name.c_str());
    ok = out == Outcome::kDone;
    // MSG_ENDXFER follows failed and cancelled pages too: it closes the transfer and tells how
    // many images remain.
    TW_PENDINGXFERS pending{};
    if (!Check(session, "end of transfer",
               session.ToSource(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending))) {
      ok = false;
      break;
    }
    // A source with fewer pages than asked for ends the loop here, and that alone is no failure.
    if (pending.Count == 0) break;
    if (page == o.pages) {
      // With 2 pages asked for and 3 in the feeder, Count is 1 here. The rest is dropped so that
      // the source leaves its transfer state and can be disabled.
      session.ToSource(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
    }
  }
  if (!Check(session, "disable", session.ToSource(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui))) {
    return false;
  }
  return ok;
}

}  // namespace qvscan
