/*
 * Keeps the preview's marquees in a linked list and converts their rectangles between the current
 * view, the full view and the scan area. New or edited rectangles go outward from view pixels to
 * the scan area; when the view changes, the view rectangles are worked out again from the scan
 * area. Both directions use transform_, so SetTransform must describe the view before positions
 * are computed. The current, hit and zoom pointers name nodes inside the list, which works because
 * std::list never moves its elements. zoomed_ is set by EnterZoom and lasts until Clear or
 * Restore.
 */
#include "marquee_list.h"

#include <cstring>
#include <new>

#include "le_bytes.h"

namespace qv {
namespace {

// (a + d / 2) / d with C's truncating division; 0 for a zero divisor, which
// a transform set from an empty view can carry.
int32_t RoundDiv(int64_t a, int64_t d) {
  if (d == 0) return 0;
  // Adding half the divisor rounds positive quotients to the nearest: 7 / 2 gives (7 + 1) / 2 = 4.
  // The 64-bit operands leave room for products of two 32-bit values.
  return static_cast<int32_t>((a + d / 2) / d);
}

void PutRect(uint8_t* p, const UiRect& r) {
  PutI32(p, r.left);
  PutI32(p + 4, r.top);
  PutI32(p + 8, r.right);
  PutI32(p + 12, r.bottom);
}

UiRect GetRect(const uint8_t* p) {
  UiRect r;
  r.left = GetI32(p);
  r.top = GetI32(p + 4);
  r.right = GetI32(p + 8);
  r.bottom = GetI32(p + 12);
  return r;
}

UiRect Times10(const UiRect& r) {
  return UiRect{r.left * 10, r.top * 10, r.right * 10, r.bottom * 10};
}

}  // namespace

// The layout is four rectangles of 16 bytes (0 to 63), 382 settings bytes from 64, twelve zoom
// integers from 446, the zoom selection at 494 and eight closing bytes from 510, 518 in all.
void EncodeMarqueeNode(const MarqueeNode& n, uint8_t out[kMarqueeNodeBytes]) {
  PutRect(out + 0, n.viewRect);
  PutRect(out + 16, n.viewRect10);
  PutRect(out + 32, n.fullViewRect10);
  PutRect(out + 48, n.scanRect1000);
  std::memcpy(out + 64, n.settings, kSnapshotBytes);
  const ZoomRecord& z = n.zoom;
  // The order here is the stored order and must match the pointer table in DecodeMarqueeNode.
  const int32_t zoom[12] = {z.originX,       z.originY,        z.areaWidth,  z.areaHeight,
                            z.previewWidth,  z.previewHeight,  z.fullViewWidth,
                            z.fullViewHeight, z.resolution,    z.scale,      z.frameWidth,
                            z.frameHeight};
  for (int i = 0; i < 12; ++i) PutI32(out + 446 + 4 * i, zoom[i]);
  PutRect(out + 494, n.zoomSelection);
  PutI32(out + 510, 0);
  PutI32(out + 514, 0);
}

void DecodeMarqueeNode(const uint8_t in[kMarqueeNodeBytes], MarqueeNode* n) {
  n->viewRect = GetRect(in + 0);
  n->viewRect10 = GetRect(in + 16);
  n->fullViewRect10 = GetRect(in + 32);
  n->scanRect1000 = GetRect(in + 48);
  std::memcpy(n->settings, in + 64, kSnapshotBytes);
  int32_t* zoom[12] = {&n->zoom.originX,       &n->zoom.originY,       &n->zoom.areaWidth,
                       &n->zoom.areaHeight,    &n->zoom.previewWidth,  &n->zoom.previewHeight,
                       &n->zoom.fullViewWidth, &n->zoom.fullViewHeight, &n->zoom.resolution,
                       &n->zoom.scale,         &n->zoom.frameWidth,    &n->zoom.frameHeight};
  for (int i = 0; i < 12; ++i) *zoom[i] = GetI32(in + 446 + 4 * i);
  n->zoomSelection = GetRect(in + 494);
}

// The pointers must go with the nodes they name. transform_ is kept, and Restore depends on that
// when it remaps after clearing.
void MarqueeList::Clear() {
  nodes_.clear();
  current_ = hit_ = zoomNode_ = nullptr;
  zoomed_ = false;
}

void MarqueeList::SetPositions(MarqueeNode* node, const UiRect& view, bool zoomed) const {
  const MarqueeTransform& t = transform_;
  node->viewRect = view;
  node->viewRect10 = Times10(view);
  const UiRect& v = node->viewRect10;
  if (zoomed) {
    // Zoomed: adding the origin gives tenths of a pixel on the whole area at this zoom, which are
    // then scaled to the target size. With originX10 1000, fullAreaWidthPx 850 and fullWidth 850,
    // view x 100 becomes 1000 + 1000 = 2000, so 2000 in scanRect1000, or 2 inches.
    auto fx = [&](int32_t x, int32_t scale) {
      return RoundDiv((static_cast<int64_t>(x) + t.originX10) * scale, t.fullAreaWidthPx);
    };
    auto fy = [&](int32_t y, int32_t scale) {
      return RoundDiv((static_cast<int64_t>(y) + t.originY10) * scale, t.fullAreaHeightPx);
    };
    node->fullViewRect10 = UiRect{fx(v.left, t.fullViewWidth), fy(v.top, t.fullViewHeight),
                                  fx(v.right, t.fullViewWidth), fy(v.bottom, t.fullViewHeight)};
    node->scanRect1000 = UiRect{fx(v.left, t.fullWidth), fy(v.top, t.fullHeight),
                                fx(v.right, t.fullWidth), fy(v.bottom, t.fullHeight)};
  } else {
    // Unzoomed, the current view is the full view, so the tenths carry over unchanged. With
    // fullWidth 850 and fullViewWidth 425, x 100 gives 1000 * 850 / 425 = 2000.
    node->fullViewRect10 = v;
    auto sx = [&](int32_t x) {
      return RoundDiv(static_cast<int64_t>(x) * t.fullWidth, t.fullViewWidth);
    };
    auto sy = [&](int32_t y) {
      return RoundDiv(static_cast<int64_t>(y) * t.fullHeight, t.fullViewHeight);
    };
    node->scanRect1000 = UiRect{sx(v.left), sy(v.top), sx(v.right), sy(v.bottom)};
  }
}

MarqueeNode* MarqueeList::Add(const UiRect& view, const uint8_t snapshot[kSnapshotBytes],
                              bool viewZoomed) {
  // Copy first: the snapshot may be the current node's own settings.
  uint8_t copy[kSnapshotBytes];
  std::memcpy(copy, snapshot, kSnapshotBytes);
  // The marquee being left keeps the settings in force up to now. This happens before the
  // allocation, so it holds even when Add returns null and the old node stays current.
  if (current_) std::memcpy(current_->settings, copy, kSnapshotBytes);
  try {
    nodes_.emplace_front();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  MarqueeNode* node = &nodes_.front();
  std::memcpy(node->settings, copy, kSnapshotBytes);
  current_ = node;
  SetPositions(node, view, viewZoomed || zoomed_);
  return node;
}

MarqueeNode* MarqueeList::Duplicate(const UiRect& view, bool viewZoomed) {
  if (!current_) return nullptr;
  // This passes the current node's own settings, the case for which Add makes its copy.
  return Add(view, current_->settings, viewZoomed);
}

void MarqueeList::Remove(MarqueeNode* node) {
  if (!node) return;
  // The search compares addresses only, so a pointer that is not in the list is never
  // dereferenced.
  auto it = nodes_.begin();
  while (it != nodes_.end() && &*it != node) ++it;
  if (it == nodes_.end()) return;  // not one of ours
  auto next = std::next(it);
  // The successor becomes current, and the tail wraps to the head. In a list A, B, C, removing A
  // selects B, removing B selects C and removing C selects A; removing the sole node leaves none.
  if (current_ == node) {
    if (it == nodes_.begin()) {
      current_ = next == nodes_.end() ? nullptr : &*next;
    } else if (next == nodes_.end()) {
      current_ = &nodes_.front();
    } else {
      current_ = &*next;
    }
  }
  // No pointer may outlive the node it names.
  if (hit_ == node) hit_ = nullptr;
  if (zoomNode_ == node) zoomNode_ = nullptr;
  nodes_.erase(it);
}

void MarqueeList::UpdateCurrent(const UiRect& view) {
  if (!current_) return;
  SetPositions(current_, view, zoomed_);
  // Marks the zoomed marquee as changed, so the next SetZoomRecord goes to it even if another node
  // is current by then.
  if (current_ == zoomNode_) zoomNodeEdited_ = true;
  // The zoom data belonged to the old rectangle. Zeroing it also lets FillCurrentZoomRecord fill
  // it again.
  ClearZoomRecord(current_);
}

// Only the frame counts, with one pixel of tolerance on either side; the interior does not. For a
// rectangle 10, 10, 50, 40 the point (11, 20) hits and (12, 20) misses. Where frames overlap, the
// node nearest the head wins.
MarqueeNode* MarqueeList::FindFrameAt(int32_t x, int32_t y) {
  for (MarqueeNode& n : nodes_) {
    const UiRect& r = n.viewRect;
    if (!PointInRect(UiRect{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1}, x, y)) continue;
    if (PointInRect(UiRect{r.left - 1, r.top, r.left + 1, r.bottom}, x, y) ||
        PointInRect(UiRect{r.right - 1, r.top, r.right + 1, r.bottom}, x, y) ||
        PointInRect(UiRect{r.left, r.top - 1, r.right, r.top + 1}, x, y) ||
        PointInRect(UiRect{r.left, r.bottom - 1, r.right, r.bottom + 1}, x, y))
      return &n;
  }
  return nullptr;
}

bool MarqueeList::HitTest(int32_t x, int32_t y) {
  hit_ = FindFrameAt(x, y);
  return hit_ != nullptr;
}

int MarqueeList::SelectHit(const uint8_t snapshot[kSnapshotBytes]) {
  if (!hit_) return 0;
  // The snapshot goes to the marquee being left, so it must be stored before current_ changes.
  if (current_) std::memcpy(current_->settings, snapshot, kSnapshotBytes);
  current_ = hit_;
  // A hit is used up by one selection; a second call without a new HitTest returns 0.
  hit_ = nullptr;
  return 1;
}

void MarqueeList::SetTransform(int32_t x, int32_t y, int32_t w, int32_t h,
                               int32_t previewWidth, int32_t previewHeight, int32_t fullWidth,
                               int32_t fullHeight, int32_t fullViewWidth,
                               int32_t fullViewHeight) {
  // x, y, w and h give the shown part in the units of fullWidth and fullHeight. For x 100, w 425,
  // previewWidth 425 and fullWidth 850, the whole area is 850 pixels wide at this zoom and the
  // origin is 1000 tenths. Node positions stay as they are until Remap or EnterZoom.
  MarqueeTransform& t = transform_;
  t.fullViewWidth = fullViewWidth;
  t.fullViewHeight = fullViewHeight;
  t.fullWidth = fullWidth;
  t.fullHeight = fullHeight;
  t.fullAreaWidthPx = RoundDiv(static_cast<int64_t>(fullWidth) * previewWidth, w);
  t.fullAreaHeightPx = RoundDiv(static_cast<int64_t>(fullHeight) * previewHeight, h);
  t.originX10 = RoundDiv(static_cast<int64_t>(x) * previewWidth * 10, w);
  t.originY10 = RoundDiv(static_cast<int64_t>(y) * previewHeight * 10, h);
}

void MarqueeList::ClearZoomRecord(MarqueeNode* node) {
  if (node) node->zoom = ZoomRecord{};
}

void MarqueeList::SetZoomRecord(const ZoomRecord& zoom, const UiRect* selection) {
  MarqueeNode* target = (zoomNodeEdited_ && zoomNode_) ? zoomNode_ : current_;
  if (!target) return;
  target->zoom = zoom;
  if (selection) target->zoomSelection = *selection;
  // A record with no area width does not end the edited state, so the following record still goes
  // to the zoom node.
  if (zoom.areaWidth != 0) zoomNodeEdited_ = false;
}

bool MarqueeList::FillCurrentZoomRecord(const ZoomRecord& zoom) {
  if (!current_) return false;
  // No zoom data is a record of zeros: a zoom at the left edge of the area
  // has an origin of 0 and still keeps what it stored.
  const ZoomRecord none{};
  // Comparing bytes works because the record is twelve int32_t members with no padding.
  if (std::memcmp(&current_->zoom, &none, sizeof none) != 0) return false;
  current_->zoom = zoom;
  current_->zoomSelection = current_->viewRect;
  return true;
}

// The inverse of the zoomed branch of SetPositions: scan x 2000 gives 2000 * 850 / 850 - 1000 =
// 1000 tenths, then pixel 100. scanRect1000 is only read, so repeated remapping does not
// accumulate rounding errors.
void MarqueeList::ViewFromScanArea(MarqueeNode* n) const {
  const MarqueeTransform& t = transform_;
  auto x10 = [&](int32_t x) {
    return RoundDiv(static_cast<int64_t>(x) * t.fullAreaWidthPx, t.fullWidth) - t.originX10;
  };
  auto y10 = [&](int32_t y) {
    return RoundDiv(static_cast<int64_t>(y) * t.fullAreaHeightPx, t.fullHeight) - t.originY10;
  };
  const UiRect& s = n->scanRect1000;
  n->viewRect10 = UiRect{x10(s.left), y10(s.top), x10(s.right), y10(s.bottom)};
  const UiRect& v = n->viewRect10;
  n->viewRect = UiRect{(v.left + 5) / 10, (v.top + 5) / 10, (v.right + 5) / 10, (v.bottom + 5) / 10};
}

void MarqueeList::EnterZoom(const UiRect& selection) {
  if (!current_) return;
  zoomed_ = true;
  zoomNode_ = current_;
  for (MarqueeNode& n : nodes_) {
    if (&n == current_) {
      // The current node takes the given selection exactly instead of a recomputed one; its
      // scan-area position stays unchanged.
      n.viewRect = selection;
      n.viewRect10 = Times10(selection);
      continue;
    }
    ViewFromScanArea(&n);
  }
}

void MarqueeList::Remap() {
  for (MarqueeNode& n : nodes_) ViewFromScanArea(&n);
}

void MarqueeList::Restore(std::vector<MarqueeNode> nodes, int32_t current, bool zoomed) {
  // The nodes are copied into the list first and current_ is set afterwards, since it must name a
  // list element and not one of the vector.
  Clear();
  for (MarqueeNode& n : nodes) nodes_.push_back(n);
  int32_t i = 0;
  for (MarqueeNode& n : nodes_) {
    if (i++ == current) current_ = &n;
  }
  if (!current_ && !nodes_.empty()) current_ = &nodes_.front();
  zoomed_ = zoomed && !nodes_.empty();
  Remap();
}

int32_t MarqueeList::IndexOfCurrent() const {
  int32_t i = 0;
  for (const MarqueeNode& n : nodes_) {
    if (&n == current_) return i;
    ++i;
  }
  // With no current node this returns the node count, an index that Restore turns into the head.
  return i;
}

}  // namespace qv
