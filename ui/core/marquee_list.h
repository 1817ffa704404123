// The marquees of the preview: each one a selected area with its own scan
// settings, kept in three coordinate systems (pixels of the current view,
// tenths of a pixel of the full view, 1/1000 inch of the scan area) so that
// zooming the preview in and out never loses a position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

#include "ui_rect.h"

namespace qv {

constexpr size_t kSnapshotBytes = 382;
constexpr size_t kMarqueeNodeBytes = 518;

// Zoom data of a marquee (all zero while it has none).
struct ZoomRecord {
  int32_t originX = 0, originY = 0;              // 1/100 inch
  int32_t areaWidth = 0, areaHeight = 0;         // 1/100 inch
  int32_t previewWidth = 0, previewHeight = 0;   // pixels
  int32_t fullViewWidth = 0, fullViewHeight = 0; // pixels
  int32_t resolution = 0, scale = 0;             // dpi, percent
  int32_t frameWidth = 0, frameHeight = 0;       // 1/100 inch
};

struct MarqueeNode {
  UiRect viewRect;
  UiRect viewRect10;
  UiRect fullViewRect10;
  UiRect scanRect1000;
  uint8_t settings[kSnapshotBytes] = {};  // the marquee's SettingsSnapshot bytes
  ZoomRecord zoom;
  UiRect zoomSelection;
};

// The 518-byte stored form of a node, little-endian; the two link fields are
// written as 0 and ignored when read.
void EncodeMarqueeNode(const MarqueeNode& node, uint8_t out[kMarqueeNodeBytes]);
void DecodeMarqueeNode(const uint8_t in[kMarqueeNodeBytes], MarqueeNode* node);

struct MarqueeTransform {
  int32_t fullViewWidth = 0, fullViewHeight = 0;
  int32_t fullAreaWidthPx = 0, fullAreaHeightPx = 0;
  int32_t originX10 = 0, originY10 = 0;
  int32_t fullWidth = 0, fullHeight = 0;
};

class MarqueeList {
 public:
  MarqueeList() = default;
  MarqueeList(const MarqueeList&) = delete;
  MarqueeList& operator=(const MarqueeList&) = delete;

  void Clear();
  // New node at the head, made current. viewZoomed is the module's zoom mode;
  // the list's own zoomed flag counts too. None when memory runs out.
  MarqueeNode* Add(const UiRect& view, const uint8_t snapshot[kSnapshotBytes],
                   bool viewZoomed = false);
  MarqueeNode* Duplicate(const UiRect& view, bool viewZoomed = false);
  void Remove(MarqueeNode* node);
  void DeleteCurrent() { Remove(current_); }
  void UpdateCurrent(const UiRect& view);
  // Client coordinates of the preview window.
  bool HitTest(int32_t x, int32_t y);
  int SelectHit(const uint8_t snapshot[kSnapshotBytes]);
  void SetTransform(int32_t x, int32_t y, int32_t w, int32_t h, int32_t previewWidth,
                    int32_t previewHeight, int32_t fullWidth, int32_t fullHeight,
                    int32_t fullViewWidth, int32_t fullViewHeight);
  static void ClearZoomRecord(MarqueeNode* node);
  void SetZoomRecord(const ZoomRecord& zoom, const UiRect* selection);
  // A current node without zoom data gets zoom as its zoom data and its own
  // view rectangle as its zoom selection; one that has zoom data keeps it.
  // False when nothing was filled.
  bool FillCurrentZoomRecord(const ZoomRecord& zoom);
  void EnterZoom(const UiRect& selection);
  // Every node's view position again from its place on the scan area, for
  // the view the transform describes now.
  void Remap();
  // The list made of nodes (head first), as a settings file gives them:
  // node current made current (the head when current is outside the list),
  // the view positions from their places on the scan area; zoomed: the view
  // is a zoomed one.
  void Restore(std::vector<MarqueeNode> nodes, int32_t current, bool zoomed);
  int32_t IndexOfCurrent() const;
  static bool PointInRect(const UiRect& r, int32_t x, int32_t y) {
    return r.left <= x && x <= r.right && r.top <= y && y <= r.bottom;
  }

  MarqueeNode* FindFrameAt(int32_t x, int32_t y);

  int32_t count() const { return static_cast<int32_t>(nodes_.size()); }
  MarqueeNode* current() const { return current_; }
  MarqueeNode* head() { return nodes_.empty() ? nullptr : &nodes_.front(); }
  MarqueeNode* hit() const { return hit_; }
  MarqueeNode* zoomNode() const { return zoomNode_; }
  bool zoomed() const { return zoomed_; }
  bool zoomNodeEdited() const { return zoomNodeEdited_; }
  const MarqueeTransform& transform() const { return transform_; }
  // Nodes from the head (newest) to the tail.
  const std::list<MarqueeNode>& nodes() const { return nodes_; }

 private:
  void SetPositions(MarqueeNode* node, const UiRect& view, bool zoomed) const;
  void ViewFromScanArea(MarqueeNode* node) const;

  std::list<MarqueeNode> nodes_;  // front = head
  MarqueeNode* current_ = nullptr;
  MarqueeNode* hit_ = nullptr;
  MarqueeNode* zoomNode_ = nullptr;
  bool zoomed_ = false;
  bool zoomNodeEdited_ = false;
  MarqueeTransform transform_;
};

}  // namespace qv
