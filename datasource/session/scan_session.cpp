/*
 * Runs a scan from its preparation to the end of its last page. The final scan and the preview
 * each reset the device, check the option unit, feed and measure a first sheet if the feeder is
 * used, and only then pass the record to the capabilities. After each image PendingTransfers leads
 * to EndTransfers, which asks FeederPages whether another page follows and moves the source's
 * state accordingly. Failures are passed on as the context's message code, and feederEnd carries
 * the feeder's progress from one page to the next.
 */
#include "scan_session.h"

#include <cstring>

#include "data_source.h"
#include "record_translation.h"
#include "scan_error.h"

namespace qv {

namespace {

constexpr int kFeederUnit = 0, kFilmAdapter = 1, kNoOptionUnit = 2;
constexpr int16_t kMorePages = -1;

// The whole name has to match, not just its beginning; the field's size bounds the comparison in
// case the name has no terminator.
bool IsTessira(const ScanRecord& r) {
  return std::strncmp(r.modelCodeName, "TESSIRA", sizeof r.modelCodeName) == 0;
}

int64_t NonNegative(int64_t v) { return v < 0 ? 0 : v; }

}  // namespace

void ScanSession::RecordToCapabilities() {
  if (ScanRecord* r = context_.scanRecord()) qv::RecordToCapabilities(*r, caps_, ports_.host.UiShown());
}

bool ScanSession::CapabilitiesToRecord() {
  ScanRecord* r = context_.scanRecord();
  if (!r) {
    context_.setMessageCode(kErrNotReady);
    return false;
  }
  const int code = qv::CapabilitiesToRecord(*r, caps_, state_, ports_.host.UiShown(), ports_.color);
  if (code != 0) context_.setMessageCode(code);
  return code == 0;
}

bool ScanSession::FeederScan() const {
  const ScanRecord& r = *context_.scanRecord();
  return r.adfPresent && r.optionUnit == kFeederUnit && r.documentSource != 0;
}

void ScanSession::NotifyDialog(int lParam) {
  if (ports_.dialog.Found()) ports_.dialog.ScanNotify(kScanNotifyDone, lParam);
}

void ScanSession::Fail(int code, bool notify) {
  messages_.ShowMessage(code);
  context_.setMessageCode(code);
  if (notify) NotifyDialog(0);
}

// The unit is enabled before its status is read. A preview shows the message itself but keeps no
// code and does not notify the dialog; a final scan does all three.
ScanSession::Outcome ScanSession::CheckOptionUnit(bool preview) {
  ScanRecord& r = *context_.scanRecord();
  PmDevice& dev = context_.device();
  int status = 0;
  if (r.optionUnit == kNoOptionUnit) {
    status = dev.GetOptionStatus(kNoOptionUnit);
  } else if (r.optionUnit == kFeederUnit || r.optionUnit == kFilmAdapter) {
    const int enabled = dev.EnableOption(r.documentSource);
    if (!enabled && r.optionUnit == kFilmAdapter && IsTessira(r)) {
      ports_.boxes.ShowNotice(kStrCheckFilmAdapter);
      // The notice has already told the user, and ShowMessage ignores this code, so no second
      // message appears.
      if (!preview) context_.setMessageCode(kErrSilent);
      return Outcome::kStop;
    }
    status = dev.GetOptionStatus(r.optionUnit);
  }
  if (status == 0) return Outcome::kGoOn;
  if (preview) {
    messages_.ShowMessage(status);
  } else {
    Fail(status, true);
  }
  return Outcome::kStop;
}

bool ScanSession::FitFedPage(bool preview, bool nextPage) {
  ScanRecord& r = *context_.scanRecord();
  int w = 0, h = 0;
  const int rc = context_.device().GetScanPaperSize(0, &w, &h);
  // A failed or empty read leaves the frame and the device area as they were.
  if (rc != 0 || w <= 0 || h <= 0) {
    context_.setMessageCode(rc != 0 && rc <= kScanErrorMax ? rc : kErrNoReply);
    return false;
  }
  // The sheet's size arrives in pixels at this resolution, so a wrong value would scale the whole
  // page: 2550 pixels at 300 dpi are 850 hundredths of an inch.
  int64_t m = state_.paperResolution;
  if (m <= 0) {
    const int32_t n = r.resolutionCount;
    m = (n >= 1 && n <= 30) ? r.resolutionList[n - 1] : 0;
  }
  const int64_t xd = FromPercent(r.xResolution, r.xScale);
  const int64_t yd = FromPercent(r.yResolution, r.yScale);
  if (m <= 0 || xd <= 0 || yd <= 0) {
    context_.setMessageCode(m <= 0 ? kErrModelUnsupported : kErrAreaForResolution);
    return false;
  }
  const int64_t frameWidth = int64_t(w) * 100 / m;
  const int64_t frameHeight = int64_t(h) * 100 / m;
  const int64_t maxw = (int64_t(w) * NonNegative(r.xResolution) / m) * NonNegative(r.xScale) / 100;
  const int64_t maxh = (int64_t(h) * NonNegative(r.yResolution) / m) * NonNegative(r.yScale) / 100;
  // The width is rounded up to a multiple of 8 and, if that exceeds the sheet, taken back by 8 to
  // stay a multiple. A sheet 2550 wide read and scanned at 300 dpi gives 2552, then 2544, and a
  // frame of 848 hundredths.
  int64_t pw = (frameWidth * xd / 100 + 7) / 8 * 8;
  int64_t ph = frameHeight * yd / 100;
  int64_t fw = frameWidth, fh = frameHeight;
  if (pw > maxw) {
    pw -= 8;
    fw = pw * 100 / xd;
  }
  if (ph > maxh) {
    ph = maxh;
    fh = maxh * 100 / yd;
  }
  // This is the last check before the record is written, so a refused page leaves its frame and
  // device area unchanged.
  if (pw < 1 || ph < 1 || pw > kMaxDeviceWidth || ph > kMaxDeviceLines) {
    context_.setMessageCode(kErrAreaForResolution);
    return false;
  }
  r.frameWidth = static_cast<int32_t>(fw);
  r.frameHeight = static_cast<int32_t>(fh);
  r.frameTop = 0;
  if (preview) {
    // The sheet centred across the glass, by its size as fed.
    r.frameLeft = static_cast<int32_t>((r.flatbedMaxWidth - frameWidth + 1) / 2);
    r.devicePixelWidth = static_cast<int32_t>(pw);
    r.devicePixelLines = static_cast<int32_t>(ph);
    r.devicePixelX = r.devicePixelY = 0;
  } else {
    r.frameLeft = 0;
    if (r.marqueePresent) {
      // The marquee the user drew limits the page, and the frame is the
      // marquee's place and size on it, so that the image the application
      // is told of is the area scanned.
      if (r.devicePixelWidth > pw) r.devicePixelWidth = static_cast<int32_t>(pw);
      if (r.devicePixelLines > ph) r.devicePixelLines = static_cast<int32_t>(ph);
      r.frameLeft = ToPercent(r.devicePixelX, static_cast<int32_t>(xd));
      r.frameTop = ToPercent(r.devicePixelY, static_cast<int32_t>(yd));
      r.frameWidth = ToPercent(r.devicePixelWidth, static_cast<int32_t>(xd));
      r.frameHeight = ToPercent(r.devicePixelLines, static_cast<int32_t>(yd));
    } else {
      r.devicePixelWidth = static_cast<int32_t>(pw);
      r.devicePixelLines = static_cast<int32_t>(ph);
    }
    // The next page's image: the marquee's area, or the whole sheet as read
    // (before the device area was fitted to the scanner's limits).
    if (nextPage) {
      // Only following pages set the capability frame here; for the first sheet,
      // RecordToCapabilities copies the record's frame later if the user interface is shown.
      if (r.marqueePresent) {
        caps_.SetFrame({r.xResolution, r.yResolution, r.xScale, r.yScale, r.frameLeft, r.frameTop,
                        r.frameWidth, r.frameHeight});
      } else {
        caps_.SetFrame({r.xResolution, r.yResolution, r.xScale, r.yScale, 0, 0,
                        static_cast<int32_t>(frameWidth), static_cast<int32_t>(frameHeight)});
      }
    }
  }
  return true;
}

ScanSession::Outcome ScanSession::FeedFirstSheet(bool preview) {
  ScanRecord& r = *context_.scanRecord();
  PmDevice& dev = context_.device();
  if (!preview) {
    // CommonStart has set the feeder mode to 0 or 1; two-sided feeding is recognised only here,
    // and FeederPages relies on the 2.
    if (r.duplexPresent && r.documentSource == 2) {
      r.feederMode = 2;
      dev.EnableOption(2);
    } else {
      dev.EnableOption(r.documentSource);
    }
    const int status = dev.GetOptionStatus(kFeederUnit);
    if (status != 0) {
      Fail(status, true);
      return Outcome::kStop;
    }
  }
  dev.Feed();
  // After feeding, only a jam stops the scan. An empty feeder is no error now, because the sheet
  // just taken in may have been the last.
  const int status = dev.GetOptionStatus(kFeederUnit);
  if (status == kErrPaperJam) {
    ports_.boxes.ShowNotice(kStrPaperJam);
    if (!preview) {
      context_.setMessageCode(kErrPaperJam);
      NotifyDialog(0);
    }
    return Outcome::kStop;
  }
  // With -1 set, FeederPages feeds nothing more after this page and ejects it. Two-sided scans are
  // left out because the back side is still to come.
  if (!preview && status == kErrFeederEmpty && r.adfAllPages && r.documentSource == 1) {
    state_.feederEnd = -1;  // the feeder is already empty
  }
  // A final scan shows the message here; for a preview the code is left for PreviewScan to show.
  if (!FitFedPage(preview)) {
    if (!preview) {
      messages_.ShowMessage(context_.messageCode());
      NotifyDialog(0);
    }
    return Outcome::kStop;
  }
  return Outcome::kGoOn;
}

ScanSession::Outcome ScanSession::CommonStart() {
  ScanRecord* rp = context_.scanRecord();
  if (!rp) {
    context_.setMessageCode(kErrNotReady);
    return Outcome::kStop;
  }
  ScanRecord& r = *rp;
  PmDevice& dev = context_.device();
  r.preview = 0;
  context_.setMessageCode(0);
  dev.Reset();
  if (r.colorMatching && !ports_.color.ProfileAvailable(r)) {
    context_.setMessageCode(kErrSilent);
    return Outcome::kStop;
  }
  caps_.autoFeed.SetCurrent16(r.documentSource != 0 ? 1 : 0);
  if (ports_.host.UiShown()) caps_.feederEnabled.SetCurrent16(0);
  r.feederMode = (caps_.autoFeed.IsTrue() || caps_.feederEnabled.IsTrue()) ? 1 : 0;
  if (CheckOptionUnit(false) == Outcome::kStop) return Outcome::kStop;
  // Has to come before the first sheet is fed, which may set it to -1.
  state_.feederEnd = 0;
  if (FeederScan() && FeedFirstSheet(false) == Outcome::kStop) return Outcome::kStop;
  // Sizes left by an earlier image would otherwise replace the device area in step 11 of
  // CapabilitiesToRecord.
  state_.outputImageWidth = state_.outputImageHeight = 0;
  context_.setMessageCode(0);
  return Outcome::kGoOn;
}

void ScanSession::PrepareFinalScan() {
  if (CommonStart() == Outcome::kStop) return;
  context_.device().SetFocus(0, context_.scanRecord()->focusPosition);
  // Follows the feeding in CommonStart, so that the capabilities receive the frame fitted to the
  // sheet and not the one before it.
  RecordToCapabilities();
  ports_.host.TransferReady();
}

void ScanSession::PrepareScanWithoutUi() {
  if (CommonStart() == Outcome::kStop) return;
  RecordToCapabilities();
}

uintptr_t ScanSession::PreviewScan() {
  ScanRecord* rp = context_.scanRecord();
  if (!rp) return 0;
  ScanRecord& r = *rp;
  PmDevice& dev = context_.device();
  context_.setMessageCode(0);
  state_.outputImageWidth = state_.outputImageHeight = 0;
  // Keeps a forced output size from being applied to the preview.
  r.preview = 1;
  dev.Reset();
  if (r.colorMatching && !ports_.color.ProfileAvailable(r)) {
    context_.setMessageCode(kErrSilent);
    return 0;
  }
  dev.SetFocus(0, r.focusPosition);
  caps_.autoFeed.SetCurrent16(r.documentSource != 0 ? 1 : 0);
  r.feederMode = (caps_.autoFeed.IsTrue() || caps_.feederEnabled.IsTrue()) ? 1 : 0;
  if (CheckOptionUnit(true) == Outcome::kStop) return 0;
  const bool feeder = FeederScan();
  if (feeder && FeedFirstSheet(true) == Outcome::kStop) {
    const int code = context_.messageCode();
    // A jam has had its notice and left the code at 0, so this shows only a failure to fit the
    // sheet.
    if (code != 0) messages_.ShowMessage(code);
    return 0;
  }
  RecordToCapabilities();

  auto freeUserPreview = [&] {
    // The image is freed only if it is not the host's own preview object, and the field is cleared
    // so that the second call below cannot free it again.
    if (r.previewImage != 0 &&
        LoadMemoryHandle32(r.previewImage) != ports_.host.PreviewObjectImage()) {
      ports_.host.FreeGlobal(LoadMemoryHandle32(r.previewImage));
      r.previewImage = 0;
    }
  };
  freeUserPreview();
  const bool ok = ports_.host.TransferPreview();
  NotifyDialog(0);
  // A cancel in the meter ends the image without one, but it is no
  // failure: no message, and the scanner was already aborted.
  if (ok || meter_.cancelled()) {
    if (feeder && dev.GetOptionStatus(kFeederUnit) == kErrPaperJam) {
      ports_.boxes.ShowNotice(kStrPaperJam);
    }
    if (meter_.cancelled()) return 0;
    return ports_.host.PreviewObjectImage();
  }
  messages_.ShowMessage(context_.messageCode());
  freeUserPreview();
  dev.Reset();
  return 0;
}

// Answers kMorePages when another page is ready to scan, or 0 when the feeder is done, cancelled
// or failed. The loop repeats only after a paper jam that the user chose to retry.
int16_t ScanSession::FeederPages() {
  ScanRecord& r = *context_.scanRecord();
  PmDevice& dev = context_.device();
  const bool duplex = r.feederMode == 2;
  for (;;) {
    const int s = dev.GetOptionStatus(r.optionUnit);
    if (s == kErrOptionCover) {
      messages_.ShowMessage(kErrOptionCover);
      context_.setMessageCode(kErrOptionCover);
      return 0;
    }
    if (s == kErrPaperJam) {
      if (!ports_.boxes.AskRetry(kStrPaperJam)) return 0;
      dev.Reset();
      dev.EnableOption(r.documentSource);
      continue;
    }
    // An empty feeder still gets a feed in two-sided mode, since the last sheet's back side may be
    // outstanding; -1 means nothing is left.
    const bool feed = s != kErrFeederEmpty || (duplex && state_.feederEnd != -1);
    if (feed && !meter_.cancelled()) dev.Feed();
    if (meter_.cancelled()) return 0;

    ports_.waiter.WaitMs(1000);
    const int s2 = dev.GetOptionStatus(r.optionUnit);
    int16_t count;
    if (s2 == 0) {
      count = kMorePages;
      // Counts the sides fed after the first while sheets remain. With two sheets, the first back
      // side makes it 1. The second front side empties the feeder at an odd count, which becomes
      // 2; the last back side finds 2 and sets -1. The next call ejects and ends after four pages.
      if (duplex) ++state_.feederEnd;
    } else if (s2 == kErrOptionCover) {
      messages_.ShowMessage(kErrOptionCover);
      context_.setMessageCode(kErrOptionCover);
      return 0;
    } else if (s2 == kErrPaperJam) {
      if (!ports_.boxes.AskRetry(kStrPaperJam)) return 0;
      dev.EnableOption(r.documentSource);
      continue;
    } else if (s2 == kErrFeederEmpty) {
      if (state_.feederEnd == -1) {
        dev.Eject();
        return 0;
      }
      if (!duplex) {
        // The sheet just fed is still to be scanned, so this call promises a page and the next
        // one, finding -1, ends the acquisition.
        state_.feederEnd = -1;
      } else if (state_.feederEnd % 2 != 0) {
        ++state_.feederEnd;  // the back side of the last sheet is still to come
      } else {
        state_.feederEnd = -1;
      }
      count = kMorePages;
    } else {
      // Any other condition of the feeder ends the acquisition with its
      // message rather than promising a page that may never come.
      messages_.ShowMessage(s2);
      context_.setMessageCode(s2);
      return 0;
    }
    // The next page: its size is read, the capability frame follows the
    // fed sheet and the device area is fitted to it.
    if (!FitFedPage(false, true)) {
      messages_.ShowMessage(context_.messageCode());
      return 0;
    }
    return count;
  }
}

void ScanSession::EndTransfers(int16_t* countOut) {
  ScanRecord& r = *context_.scanRecord();
  PmDevice& dev = context_.device();
  ports_.host.ReleasePostProcessing();
  // The meter of the finished image is closed, not cancelled: a cancel
  // would abort the scan and end a feeder acquisition.
  meter_.Close();

  int16_t count = *countOut;
  if (r.optionUnit != kFeederUnit || !caps_.autoFeed.IsTrue()) {
    count = 0;
  } else if (!r.adfPresent) {
    // Feeding asked for without a feeder: one page and no more.
    dev.AbortScan();
    count = 0;
  } else if (!r.adfAllPages) {
    if (dev.GetOptionStatus(r.optionUnit) == kErrPaperJam) ports_.boxes.ShowNotice(kStrPaperJam);
    count = 0;
  } else {
    count = FeederPages();
  }

  // Read after FeederPages, whose feeding and waiting take time, so that a cancel during them
  // withdraws the page it promised.
  const bool cancelled = meter_.cancelled();
  if ((ports_.host.UiCreated() && !r.adfAllPages) || cancelled) count = 0;
  if (count != 0 && count != -1) --count;
  *countOut = count;
  if (count != 0) {
    // The meter's status line shows this counter plus one, so it has to advance before the next
    // page starts.
    r.pageCounter += 1;
    ports_.host.SetState(kStateTransferReady);
    return;
  }
  ports_.host.SetState(kStateEnabled);
  if (ports_.dialog.Found()) {
    ports_.dialog.ScanNotify(kScanNotifyDone, cancelled ? kScanNotifyCancelled : 0);
    // A batch goes on to its next frame only from command level 2 and only if this one was not
    // cancelled.
    if (r.commandLevel >= 2 && r.batchScanRunning && !cancelled) ports_.dialog.BatchScanNext();
  } else {
    dev.AbortScan();
    if (caps_.indicators.IsTrue()) meter_.Close();
    r.pageCounter = 0;
  }
}

TW_UINT16 ScanSession::PendingTransfers(TW_UINT16 msg, TW_PENDINGXFERS* data,
                                        TW_UINT16* conditionCode) {
  auto fail = [&](TW_UINT16 cc) {
    *conditionCode = cc;
    return static_cast<TW_UINT16>(TWRC_FAILURE);
  };
  const int32_t state = ports_.host.State();
  switch (msg) {
    case MSG_GET: {
      if (state < kStateOpen || state > kStateTransferReady) return fail(TWCC_SEQERROR);
      if (!data) return fail(TWCC_BADVALUE);
      int16_t count = 0;
      if (caps_.autoFeed.IsTrue() || caps_.feederEnabled.IsTrue()) {
        // The number of sheets in a feeder is unknown, which TWAIN expresses as -1, stored as
        // 0xFFFF in the unsigned field.
        count = -1;
      } else if (state == kStateTransferReady) {
        count = 1;  // the transfer that is ready is pending
      }
      data->Count = static_cast<TW_UINT16>(count);
      return TWRC_SUCCESS;
    }
    case MSG_RESET:
      if (!data) return fail(TWCC_BADVALUE);
      data->Count = 0;
      if (ports_.host.UiShown()) NotifyDialog(meter_.cancelled() ? kScanNotifyCancelled : 0);
      // Other states are left as they are, so a reset with nothing ready does not change the
      // source's state.
      if (state == kStateTransferReady) ports_.host.SetState(kStateEnabled);
      return TWRC_SUCCESS;
    case MSG_ENDXFER: {
      if (state != kStateEnabled && state != kStateTransferReady) return fail(TWCC_SEQERROR);
      if (!data) return fail(TWCC_BADVALUE);
      // EndTransfers uses the record without a check of its own, so it has to exist here.
      if (!context_.scanRecord()) return fail(TWCC_SEQERROR);
      int16_t count = static_cast<int16_t>(data->Count);
      EndTransfers(&count);
      data->Count = static_cast<TW_UINT16>(count);
      return TWRC_SUCCESS;
    }
    default:
      return fail(TWCC_BADPROTOCOL);
  }
}

}  // namespace qv
