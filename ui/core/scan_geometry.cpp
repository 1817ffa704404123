/*
 * Converts between areas in 1/100 inch and preview pixels, and picks the resolution and scale of
 * the preview scan. fullWidth and fullHeight have to be set before InitPreviewGeometry, which
 * makes the whole area the view; SetViewArea and RestoreZoomedView then move the view. These go
 * through FitPreviewScan, which trims the preview size and fills the scan record. The selection is
 * in pixels of the present preview, so it has to be worked out again when the view or the preview
 * size changes. The lock methods go the other way, from a target size to magnification and
 * selection.
 */
#include "scan_geometry.h"

#include <cstdlib>

namespace qv {
namespace {

// A zero divisor gives 0, so an area without width or height yields an empty preview instead of a
// division fault.
uint32_t UDiv(uint64_t a, uint64_t d) { return d == 0 ? 0 : static_cast<uint32_t>(a / d); }

// The fit shrinks the preview until the chosen resolution is within twice the
// optical maximum. A resolution that no shrinking can change would loop for
// ever, so the passes are bounded.
constexpr int kFitPasses = 4;

}  // namespace

void PreviewGeometry::SetFullArea(const ScanRecord& rec, int32_t docSource) {
  if (docSource >= 1 && rec.optionUnit != 2) {
    fullWidth = rec.optionMaxWidth;
    fullHeight = rec.optionMaxHeight;
  } else {
    fullWidth = rec.flatbedMaxWidth;
    fullHeight = rec.flatbedMaxHeight;
  }
}

void PreviewGeometry::InitPreviewGeometry(int32_t roomWidth, int32_t roomHeight,
                                          bool filmSource, ScanRecord* rec) {
  maxPreviewWidth = roomWidth - (filmSource ? 8 : 0);
  maxPreviewHeight = roomHeight;
  viewOriginX = viewOriginY = 0;
  viewWidth = selectedWidth = static_cast<uint32_t>(fullWidth);
  viewHeight = selectedHeight = static_cast<uint32_t>(fullHeight);
  previewPending = 1;
  selection = UiRect{};
  uint32_t maxW = maxPreviewWidth > 0 ? static_cast<uint32_t>(maxPreviewWidth) : 0;
  uint32_t maxH = maxPreviewHeight > 0 ? static_cast<uint32_t>(maxPreviewHeight) : 0;
  previewWidth = maxW;
  // Fits the width first and goes over to the height when that comes out too tall: a view of 850 x
  // 1100 in a room of 400 x 400 would need 517 rows, so it becomes 309 x 400.
  previewHeight = UDiv(static_cast<uint64_t>(viewHeight) * maxW, viewWidth);
  if (previewHeight > maxH) {
    previewHeight = maxH;
    previewWidth = UDiv(static_cast<uint64_t>(maxH) * viewWidth, viewHeight);
  }
  // The paint size is taken before the fit, which can only make the preview smaller, so it may
  // exceed previewWidth and previewHeight.
  paintWidth = static_cast<int32_t>(previewWidth);
  paintHeight = static_cast<int32_t>(previewHeight);
  FitPreviewScan(&previewWidth, &previewHeight, 0, 0, viewWidth, viewHeight, rec);
  if (fullViewShort == 0) {
    fullViewShort = static_cast<int32_t>(previewWidth);
    fullViewLong = static_cast<int32_t>(previewHeight);
  }
}

// Walks up from the lowest resolution, pairing each candidate with the scale that brings it near
// d, and stops at the first that is no improvement. With d 120, minResolution 75 and a limit of
// 200, 75 goes with 160 percent, 76 with 158 and so on to 80 with 150, all giving 120; 81 with 148
// gives 119 and ends the walk, so the answer is 80 and 150.
void PreviewGeometry::ChooseResolution(uint32_t d, int32_t* r, int32_t* s) const {
  const uint32_t limit = fullViewShown ? 200 : 100;
  int32_t bestR = resolution, bestS = magnification;
  int64_t bestDistance = 30000;
  const int64_t end = 2 * static_cast<int64_t>(maxResolution);
  // The candidate is a divisor, so the walk starts at 1 when minResolution is not positive. With
  // maxResolution 0 the body does not run and the current resolution and magnification are
  // returned.
  for (int64_t cand = minResolution > 0 ? minResolution : 1; cand < end; ++cand) {
    // The quotient is in hundredths of a percent; adding 49 rounds to the nearest percent, an
    // exact half going down.
    uint32_t sc = static_cast<uint32_t>((static_cast<uint64_t>(d) * 10000 / cand + 49) / 100);
    if (sc < 50) sc = 50;
    if (sc > limit) sc = limit;
    int64_t distance = std::llabs(static_cast<int64_t>(d) - cand * sc / 100);
    bool taken = distance < bestDistance ||
                 (distance == bestDistance &&
                  std::llabs(static_cast<int64_t>(sc) - 100) < std::llabs(bestS - 100));
    if (!taken) break;
    bestDistance = distance;
    bestR = static_cast<int32_t>(cand);
    bestS = static_cast<int32_t>(sc);
  }
  *r = bestR;
  *s = bestS;
}

void PreviewGeometry::FitPreviewScan(uint32_t* w, uint32_t* h, int32_t x, int32_t y,
                                     uint32_t a, uint32_t b, ScanRecord* rec) {
  if (a == 0 || b == 0) return;
  // Pixels per inch: 309 pixels over 850 hundredths give 36. The smaller density is used so that
  // the image fits both ways.
  uint32_t d = static_cast<uint32_t>(*w) * 100u / a;
  uint32_t dh = static_cast<uint32_t>(*h) * 100u / b;
  if (dh < d) d = dh;
  int32_t r, s;
  ChooseResolution(d, &r, &s);
  // The density that resolution and scale really give, which can differ from d. With minResolution
  // 75 and d 36 the scale stops at 50 and e is 37, so a view of 850 x 1100 would need 314 x 407
  // pixels in a preview of 309 x 400; the frame is cut to 835 x 1081 and the preview to 308 x 399.
  uint64_t e = static_cast<uint64_t>(r > 0 ? r : 0) * static_cast<uint64_t>(s > 0 ? s : 0) / 100;
  rec->xResolution = rec->yResolution = r;
  rec->xScale = rec->yScale = s;
  if (e != 0) {
    if (a * e / 100 > *w) a = static_cast<uint32_t>(static_cast<uint64_t>(*w) * 100 / e);
    if (b * e / 100 > *h) b = static_cast<uint32_t>(static_cast<uint64_t>(*h) * 100 / e);
  }
  *w = static_cast<uint32_t>(a * e / 100);
  *h = static_cast<uint32_t>(b * e / 100);
  frameWidth100 = static_cast<int32_t>(a);
  frameHeight100 = static_cast<int32_t>(b);
  rec->frameWidth = frameWidth100;
  rec->frameHeight = frameHeight100;
  rec->frameLeft = x;
  rec->frameTop = y;
  rec->adfAllPages = 0;
}

// A further pass is needed only when ChooseResolution took no candidate and handed back a
// resolution beyond twice maxResolution, because its own candidates stay below that.
void PreviewGeometry::FitLoop(ScanRecord* rec, int32_t x, int32_t y, uint32_t a, uint32_t b,
                              int32_t resolutionLimit) {
  for (int pass = 0; pass < kFitPasses; ++pass) {
    FitPreviewScan(&previewWidth, &previewHeight, x, y, a, b, rec);
    if (resolution > resolutionLimit) {
      previewWidth = UDiv(static_cast<uint64_t>(maxResolution > 0 ? maxResolution : 0) * a, 100);
      previewHeight = UDiv(static_cast<uint64_t>(b) * previewWidth, a);
    }
    if (rec->xResolution <= 2 * maxResolution) break;
  }
}

bool PreviewGeometry::SetViewArea(ScanRecord* rec, MarqueeList* marquees) {
  const uint32_t maxW = maxPreviewWidth > 0 ? static_cast<uint32_t>(maxPreviewWidth) : 0;
  const uint32_t maxH = maxPreviewHeight > 0 ? static_cast<uint32_t>(maxPreviewHeight) : 0;
  // Without a selection the view is fitted as it stands. Origin and view size are not reset here,
  // so a return to the full area needs them set before the call.
  if (selection.IsEmpty()) {
    previewWidth = maxW;
    previewHeight = UDiv(static_cast<uint64_t>(viewHeight) * maxW, viewWidth);
    if (previewHeight > maxH) {
      previewHeight = maxH;
      previewWidth = UDiv(static_cast<uint64_t>(maxH) * viewWidth, viewHeight);
    }
    FitLoop(rec, viewOriginX, viewOriginY, viewWidth, viewHeight, 2 * maxResolution);
    if (fullViewShort == 0) {
      fullViewShort = static_cast<int32_t>(previewWidth);
      fullViewLong = static_cast<int32_t>(previewHeight);
    }
    SetViewTransform(marquees);
    return true;
  }
  if (previewWidth == 0 || previewHeight == 0) return false;
  // Both edge pixels belong to the selection: 10 to 109 is 100 pixels wide.
  const int64_t wp = static_cast<int64_t>(selection.right) - selection.left + 1;
  const int64_t hp = static_cast<int64_t>(selection.bottom) - selection.top + 1;
  const int64_t pw = previewWidth, ph = previewHeight;
  const int64_t sw = (wp * viewWidth + pw / 2) / pw;
  const int64_t sh = (hp * viewHeight + ph / 2) / ph;
  if (sw <= 0 || sh <= 0) return false;
  const int64_t sx = (static_cast<int64_t>(viewWidth) * selection.left + pw / 2) / pw;
  const int64_t sy = (static_cast<int64_t>(viewHeight) * selection.top + ph / 2) / ph;
  // The border is a twentieth of the side that is longer in pixels, and at least 1: for a length
  // of 276 hundredths it is 13.
  int64_t m = (wp < hp ? sh : sw) / 20;
  if (m < 1) m = 1;
  // One axis: margin before the selection, origin offset and new length.
  auto axis = [m](int64_t origin, int64_t s, int64_t len, int64_t full, int64_t* margin,
                  int64_t* offset, int64_t* area) {
    // The offset counts from the present origin and can be negative, which moves the view out
    // beyond its old edge: origin 100, s 5 and m 20 give -15 and a new origin of 85.
    if (origin + s < m) {
      *margin = origin + s;
      *offset = 0;
    } else {
      *margin = m;
      *offset = s - m;
    }
    // A selection reaching past the area's end leaves no room either.
    int64_t room = full - origin - *offset - (len + *margin);
    *area = room < m ? full - origin - *offset : len + *margin + m;
  };
  int64_t lm, ox, a, tm, oy, b;
  axis(viewOriginX, sx, sw, fullWidth, &lm, &ox, &a);
  axis(viewOriginY, sy, sh, fullHeight, &tm, &oy, &b);
  // Last exit before anything is changed: up to here a false result leaves view, selection and
  // record alone.
  if (a <= 0 || b <= 0) return false;
  viewOriginX += static_cast<int32_t>(ox);
  viewOriginY += static_cast<int32_t>(oy);
  viewWidth = selectedWidth = static_cast<uint32_t>(a);
  viewHeight = selectedHeight = static_cast<uint32_t>(b);
  // The fit reads fullViewShown through ChooseResolution, and this method does not set it, so the
  // caller has to set it beforehand.
  FitZoomedView(rec);
  const int64_t npw = previewWidth, nph = previewHeight;
  int64_t left = lm * npw / a, top = tm * nph / b;
  int64_t width = sw * npw / a, height = sh * nph / b;
  // Keeps right at npw - 2 or less and bottom at nph - 2 or less; FitSelectionToSourceSize already
  // takes the last pixel as over the edge.
  if (left + width >= npw - 1) width = npw - left - 2;
  if (top + height >= nph - 1) height = nph - top - 2;
  selection = UiRect{static_cast<int32_t>(left), static_cast<int32_t>(top),
                     static_cast<int32_t>(left + width), static_cast<int32_t>(top + height)};
  SetViewTransform(marquees);
  marquees->SetZoomRecord(ZoomState(), &selection);
  return true;
}

ZoomRecord PreviewGeometry::ZoomState() const {
  ZoomRecord z;
  z.originX = viewOriginX;
  z.originY = viewOriginY;
  z.areaWidth = static_cast<int32_t>(viewWidth);
  z.areaHeight = static_cast<int32_t>(viewHeight);
  z.previewWidth = static_cast<int32_t>(previewWidth);
  z.previewHeight = static_cast<int32_t>(previewHeight);
  z.fullViewWidth = fullViewShort;
  z.fullViewHeight = fullViewLong;
  z.resolution = resolution;
  z.scale = magnification;
  z.frameWidth = frameWidth100;
  z.frameHeight = frameHeight100;
  return z;
}

void PreviewGeometry::FitZoomedView(ScanRecord* rec) {
  const uint32_t maxW = maxPreviewWidth > 0 ? static_cast<uint32_t>(maxPreviewWidth) : 0;
  const uint32_t maxH = maxPreviewHeight > 0 ? static_cast<uint32_t>(maxPreviewHeight) : 0;
  // Leaves ten pixels of the width free; a narrower room gives 0, as the unsigned subtraction
  // would wrap.
  previewWidth = maxW >= 10 ? maxW - 10 : 0;
  previewHeight = UDiv(static_cast<uint64_t>(viewHeight) * previewWidth, viewWidth);
  if (previewHeight > maxH) {
    previewHeight = maxH;
    previewWidth = UDiv(static_cast<uint64_t>(viewWidth) * maxH, viewHeight);
  }
  FitLoop(rec, viewOriginX, viewOriginY, viewWidth, viewHeight, 2 * maxResolution);
}

void PreviewGeometry::SetViewTransform(MarqueeList* marquees) const {
  marquees->SetTransform(viewOriginX, viewOriginY, static_cast<int32_t>(viewWidth),
                         static_cast<int32_t>(viewHeight), static_cast<int32_t>(previewWidth),
                         static_cast<int32_t>(previewHeight), fullWidth, fullHeight,
                         fullViewShort, fullViewLong);
}

bool PreviewGeometry::RestoreZoomedView(int32_t originX, int32_t originY, int32_t width,
                                        int32_t height, ScanRecord* rec, MarqueeList* marquees) {
  // The view comes from the settings file: it must lie inside the area.
  if (width <= 0 || height <= 0 || originX < 0 || originY < 0 ||
      static_cast<int64_t>(originX) + width > fullWidth ||
      static_cast<int64_t>(originY) + height > fullHeight)
    return false;
  viewOriginX = originX;
  viewOriginY = originY;
  viewWidth = selectedWidth = static_cast<uint32_t>(width);
  viewHeight = selectedHeight = static_cast<uint32_t>(height);
  // Has to be cleared before the fit: ChooseResolution allows up to 200 percent for the full view
  // but 100 for a zoomed one.
  fullViewShown = 0;
  FitZoomedView(rec);
  if (previewWidth == 0 || previewHeight == 0) return false;
  SetViewTransform(marquees);
  return true;
}

bool PreviewGeometry::ComputeScanArea(ScanRecord* rec, UiRect* out) {
  if (previewWidth == 0 || previewHeight == 0) return false;
  UiRect s = selection;
  if (s.IsEmpty())
    s = UiRect{0, 0, static_cast<int32_t>(previewWidth) - 1, static_cast<int32_t>(previewHeight) - 1};
  // A selection from 77 to 231 in a 308 pixel preview showing 850 hundredths gives w 154 * 850 /
  // 308 = 425 and x 212; with the view at 100, out runs from 312 to 737.
  const uint32_t w = UDiv(static_cast<uint64_t>(static_cast<uint32_t>(s.right - s.left)) * viewWidth,
                          previewWidth);
  const uint32_t h = UDiv(static_cast<uint64_t>(static_cast<uint32_t>(s.bottom - s.top)) * viewHeight,
                          previewHeight);
  if (w == 0 || h == 0) return false;
  const uint32_t x = UDiv(static_cast<uint64_t>(viewWidth) * static_cast<uint32_t>(s.left), previewWidth);
  const uint32_t y = UDiv(static_cast<uint64_t>(viewHeight) * static_cast<uint32_t>(s.top), previewHeight);
  // A trial fit of this area: only the record's preview fields and the
  // trimmed frame change, the view's preview size stays.
  const uint32_t maxW = maxPreviewWidth > 0 ? static_cast<uint32_t>(maxPreviewWidth) : 0;
  const uint32_t maxH = maxPreviewHeight > 0 ? static_cast<uint32_t>(maxPreviewHeight) : 0;
  uint32_t pw = maxW, ph = UDiv(static_cast<uint64_t>(maxW) * h, w);
  if (ph > maxH) {
    ph = maxH;
    pw = UDiv(static_cast<uint64_t>(maxH) * w, h);
  }
  for (int pass = 0; pass < kFitPasses; ++pass) {
    FitPreviewScan(&pw, &ph, static_cast<int32_t>(x), static_cast<int32_t>(y), w, h, rec);
    if (resolution > maxResolution) {
      pw = UDiv(static_cast<uint64_t>(maxResolution > 0 ? maxResolution : 0) * w, 100);
      ph = UDiv(static_cast<uint64_t>(h) * pw, w);
    }
    if (rec->xResolution <= 2 * maxResolution) break;
  }
  out->left = viewOriginX + static_cast<int32_t>(x);
  out->right = out->left + static_cast<int32_t>(w);
  out->top = viewOriginY + static_cast<int32_t>(y);
  out->bottom = out->top + static_cast<int32_t>(h);
  return true;
}

bool PreviewGeometry::ComputeSelectedSize(const MarqueeList& marquees) {
  const UiRect point = selection;
  bool substituted = false;
  // A point has no size of its own, so the current marquee's rectangle, held in tenths of a pixel,
  // stands in while the size is worked out.
  if (selection.IsPoint() && marquees.current()) {
    const UiRect& f = marquees.current()->fullViewRect10;
    selection = UiRect{f.left / 10, f.top / 10, f.right / 10, f.bottom / 10};
    substituted = true;
  }
  if (selection.AllZero() || selection.IsPoint() || previewWidth == 0 || previewHeight == 0) {
    selectedWidth = viewWidth;
    selectedHeight = viewHeight;
    return true;
  }
  const uint32_t w = static_cast<uint32_t>(std::llabs(static_cast<int64_t>(selection.right) - selection.left));
  const uint32_t h = static_cast<uint32_t>(std::llabs(static_cast<int64_t>(selection.bottom) - selection.top));
  selectedWidth = UDiv(static_cast<uint64_t>(w) * viewWidth, previewWidth);
  selectedHeight = UDiv(static_cast<uint64_t>(h) * viewHeight, previewHeight);
  const int64_t pw = previewWidth, ph = previewHeight;
  // The last pixel is not counted in w and h, so a complete selection falls one short: 307 of 308
  // pixels would come to 847 of 850 hundredths. The height is then set to the whole view, the
  // width only when the rectangle matches the preview exactly.
  if (h >= ph - 1 && w >= pw - 1) {
    selectedHeight = viewHeight;
    if (selection == UiRect{0, 0, static_cast<int32_t>(pw - 1), static_cast<int32_t>(ph - 1)})
      selectedWidth = viewWidth;
    return true;
  }
  // Two pixels short still counts as everything: the selection is reset, but the computed size
  // stands. For a borrowed rectangle the point is put back instead.
  if (h >= ph - 2 && w >= pw - 2) {
    if (substituted) {
      selection = point;
      return true;
    }
    selection = UiRect{};
  }
  if (substituted) selection = point;
  return selectedWidth != 0 && selectedHeight != 0;
}

// Fields 131 and 191 are measured along the width, any other along the height. Half the divisor is
// added to round: 427 hundredths in a 308 pixel preview of 850 are 154.7 and give 155.
uint32_t PreviewGeometry::HundredthsToPreviewPx(int fieldId, uint32_t length) const {
  if (fieldId == 131 || fieldId == 191)
    return UDiv(static_cast<uint64_t>(length) * previewWidth + viewWidth / 2, viewWidth);
  return UDiv(static_cast<uint64_t>(length) * previewHeight + viewHeight / 2, viewHeight);
}

int32_t PreviewGeometry::ClampScale(int64_t s, int32_t lo, int32_t hi) const {
  if (s < lo) s = lo;
  if (s > hi) s = hi;
  return s < 1 ? 1 : static_cast<int32_t>(s);  // a scale is a divisor
}

// The scale is the target size in pixels over the rectangle's width. For 154 pixels and a width of
// 77 it is 200; a width of 50 would ask for 308, so with maxScale 200 the scale stays at 200 and
// the rectangle becomes 77 wide.
void PreviewGeometry::ScaleFromWidth(UiRect* r) {
  int64_t w = static_cast<int64_t>(r->right) - r->left;
  if (w == 0) {
    r->right = r->left + 1;
    w = 1;
  }
  const uint64_t c =
      static_cast<uint64_t>(HundredthsToPreviewPx(131, static_cast<uint16_t>(targetWidth))) * 100;
  const uint32_t uw = static_cast<uint32_t>(w);
  magnification = static_cast<int32_t>(c / uw);
  if (magnification < minScale || magnification > maxScale) {
    magnification = ClampScale(magnification, minScale, maxScale);
    const int32_t nw = static_cast<int32_t>(c / static_cast<uint64_t>(magnification));
    if (r->left == selection.left)
      r->right = r->left + nw;
    else
      r->left = r->right - nw;
  }
}

void PreviewGeometry::ScaleFromHeight(UiRect* r) {
  int64_t h = static_cast<int64_t>(r->bottom) - r->top;
  if (h == 0) {
    r->bottom = r->top + 1;
    h = 1;
  }
  const uint64_t c =
      static_cast<uint64_t>(HundredthsToPreviewPx(136, static_cast<uint16_t>(targetHeight))) * 100;
  const int64_t res = resolution > 0 ? resolution : 1;
  // Besides minScale and maxScale, resolution times scale has to stay between half of
  // minResolution and twice maxResolution. At resolution 1200 with maxResolution 600 the upper
  // bound is 100 percent.
  int64_t lo = 50 * static_cast<int64_t>(minResolution) / res;
  if (lo < 1) lo = 1;
  if (lo < minScale) lo = minScale;
  int64_t hi = 200 * static_cast<int64_t>(maxResolution) / res;
  if (hi > maxScale) hi = maxScale;
  magnification = static_cast<int32_t>(c / static_cast<uint32_t>(h));
  if (magnification < lo || magnification > hi) {
    magnification = ClampScale(magnification, static_cast<int32_t>(lo), static_cast<int32_t>(hi));
    const int32_t nh = static_cast<int32_t>(c / static_cast<uint64_t>(magnification));
    if (r->top == selection.top)
      r->bottom = r->top + nh;
    else
      r->top = r->bottom - nh;
  }
}

// A higher scale needs a smaller source area for the same target, so when the rectangle passes the
// preview's edge the loop raises magnification and tries again, three passes at most. With the
// left edge at 8, a target worth 400 pixels and a preview 308 wide, 100 percent would end at 408;
// the room of 297 asks for 134 percent, and the next pass ends at 306.
bool PreviewGeometry::FitSelectionToScale(MarqueeList* marquees,
                                          const uint8_t snapshot[kSnapshotBytes]) {
  if (!widthLock && !heightLock) return true;
  const int32_t pw = static_cast<int32_t>(previewWidth), ph = static_cast<int32_t>(previewHeight);
  if (selection.IsEmpty()) selection = UiRect{0, 0, pw, ph};
  if (marquees->count() == 0) marquees->Add(selection, snapshot);
  const int32_t l = selection.left, t = selection.top;
  int32_t r2 = selection.right, b2 = selection.bottom;
  if (magnification < 1) magnification = 1;
  for (int pass = 0; pass < 3; ++pass) {
    int64_t w = selection.right - l, h = selection.bottom - t;
    if (widthLock) {
      w = static_cast<int64_t>(HundredthsToPreviewPx(131, static_cast<uint16_t>(targetWidth))) * 100 /
          magnification;
      if (w < 1) w = 1;
    }
    if (heightLock) {
      h = static_cast<int64_t>(HundredthsToPreviewPx(136, static_cast<uint16_t>(targetHeight))) * 100 /
          magnification;
      if (h < 1) h = 1;
    }
    r2 = static_cast<int32_t>(l + w);
    b2 = static_cast<int32_t>(t + h);
    uint16_t sx = 0, sy = 0;
    if (r2 > pw) {
      int64_t room = pw - l - 3;
      sx = static_cast<uint16_t>(static_cast<int64_t>(UDiv(static_cast<uint64_t>(static_cast<uint16_t>(targetWidth)) * previewWidth, viewWidth)) * 100 / (room > 0 ? room : 1));
    }
    if (b2 > ph) {
      int64_t room = ph - t - 3;
      sy = static_cast<uint16_t>(static_cast<int64_t>(UDiv(static_cast<uint64_t>(static_cast<uint16_t>(targetHeight)) * previewHeight, viewHeight)) * 100 / (room > 0 ? room : 1));
    }
    if (r2 <= pw && b2 <= ph) break;
    // A side that fits contributes 0, so the larger factor belongs to the side that needs more
    // reduction.
    magnification = ClampScale(sx > sy ? sx : sy, minScale, maxScale);
  }
  selection = UiRect{l, t, r2, b2};
  // May reset a selection that nearly fills the preview, so it runs before the rectangle goes to
  // the marquee.
  ComputeSelectedSize(*marquees);
  marquees->UpdateCurrent(selection);
  return true;
}

bool PreviewGeometry::FitSelectionToSourceSize(int fieldId, MarqueeList* marquees) {
  if (!sizeLock || (fieldId != 191 && fieldId != 192)) return false;
  const int32_t pw = static_cast<int32_t>(previewWidth), ph = static_cast<int32_t>(previewHeight);
  if (selection.IsEmpty()) selection = UiRect{0, 0, pw, ph};
  // The scale method may change the rectangle it is given; only magnification is wanted from it,
  // as the selection is worked out afresh below from left and top.
  UiRect copy = selection;
  if (fieldId == 191)
    ScaleFromWidth(&copy);
  else
    ScaleFromHeight(&copy);
  if (magnification < 1) magnification = 1;
  const int32_t l = selection.left, t = selection.top;
  int32_t r2 = l, b2 = t;
  bool limited = false;
  for (int pass = 0; pass < 3; ++pass) {
    r2 = static_cast<int32_t>(l + static_cast<int64_t>(HundredthsToPreviewPx(131, static_cast<uint16_t>(targetWidth))) * 100 / magnification);
    b2 = static_cast<int32_t>(t + static_cast<int64_t>(HundredthsToPreviewPx(136, static_cast<uint16_t>(targetHeight))) * 100 / magnification);
    uint16_t sx = 0, sy = 0;
    const bool overX = r2 >= pw - 1, overY = b2 >= ph - 1;
    if (overX) {
      int64_t room = pw - l - 3;
      sx = static_cast<uint16_t>(static_cast<int64_t>(UDiv(static_cast<uint64_t>(previewWidth) * static_cast<uint16_t>(targetWidth), viewWidth)) * 100 / (room > 0 ? room : 1));
    }
    if (overY) {
      int64_t room = ph - t - 3;
      sy = static_cast<uint16_t>(static_cast<int64_t>(UDiv(static_cast<uint64_t>(previewHeight) * static_cast<uint16_t>(targetHeight), viewHeight)) * 100 / (room > 0 ? room : 1));
    }
    if (!overX && !overY) break;
    limited = true;
    magnification = ClampScale(sx > sy ? sx : sy, minScale, maxScale);
  }
  selection = UiRect{l, t, r2, b2};
  ComputeSelectedSize(*marquees);
  marquees->UpdateCurrent(selection);
  return limited;
}

// While frozen, the stored sides stay but the orientation still follows the present preview:
// stored 309 and 400 with a preview of 380 x 200 give a window of 400 x 309.
void PreviewGeometry::PreviewWindowSize(int32_t* width, int32_t* height) {
  if (!freezeWindowSize) {
    const int32_t pw = static_cast<int32_t>(previewWidth), ph = static_cast<int32_t>(previewHeight);
    fullViewShort = pw < ph ? pw : ph;
    fullViewLong = pw < ph ? ph : pw;
  }
  if (previewHeight < previewWidth) {
    *width = fullViewLong;
    *height = fullViewShort;
  } else {
    *width = fullViewShort;
    *height = fullViewLong;
  }
}

}  // namespace qv
