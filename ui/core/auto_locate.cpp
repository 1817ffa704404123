/*
 * Turns the preview bitmap into a light/dark mask and makes the bounds of its dark pixels the new
 * selection. AutoLocateSelection builds the mask, settles a search window and, in a full search,
 * opens each side whose border touches something dark. FindDarkBounds then searches that window,
 * and again for each opened side. Rectangles count lines from the top while mask rows count from
 * the bottom, so a line becomes row height - 1 - line.
 */
#include "auto_locate.h"

#include <new>

namespace qv {

bool LocationMask::Build(const uint8_t* pixels, size_t size, int32_t width, int32_t height,
                         int threshold) {
  if (!pixels || width <= 0 || height <= 0 || width > 65535 || height > 65535) return false;
  // Rows are padded to four bytes: a width of 5 needs 15 bytes and takes 16.
  const size_t srcRow = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
  // Dividing avoids a product of row size and height that could overflow.
  if (size / srcRow < static_cast<size_t>(height)) return false;
  rowBytes_ = (static_cast<size_t>(width) + 31) / 32 * 4;
  try {
    bits_.assign(rowBytes_ * (static_cast<size_t>(height) + 1) + 16, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  width_ = width;
  height_ = height;
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* p = pixels + srcRow * static_cast<size_t>(row);
    uint8_t* m = bits_.data() + rowBytes_ * static_cast<size_t>(row);
    // The loop also covers the padding bits and sets them light, so they never count as part of
    // the document.
    for (size_t x = 0; x < rowBytes_ * 8; ++x) {
      bool light = true;  // past the last pixel: light
      if (x < static_cast<size_t>(width)) {
        const int b = p[3 * x], g = p[3 * x + 1], r = p[3 * x + 2];
        // Green has three fifths of the weight. Red 100, green 150 and blue 100 give 130, which is
        // light at threshold 127 and dark at 192.
        light = (r + 3 * g + b) / 5 > threshold;
      }
      if (light) m[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  return true;
}

uint8_t LocationMask::Byte(int32_t row, int32_t index) const {
  if (row < 0 || index < 0) return 0xFF;
  const size_t at = rowBytes_ * static_cast<size_t>(row) + static_cast<size_t>(index);
  // Positions outside the buffer read as fully light, so searches need no bounds check of their
  // own.
  return at < bits_.size() ? bits_[at] : 0xFF;
}

bool LocationMask::Dark(int32_t row, int32_t x) const {
  if (x < 0) return false;
  return (Byte(row, x / 8) & (0x80 >> (x % 8))) == 0;
}

UiRect FindDarkBounds(const LocationMask& mask, const UiRect& w, uint32_t previewWidth,
                      uint32_t previewHeight) {
  const int32_t h = mask.height();
  const int32_t top = w.top < 0 ? 0 : w.top;
  const int32_t bottom = w.bottom > h ? h : w.bottom;
  const int32_t firstByte = w.left < 0 ? 0 : w.left / 8;
  // Whole bytes are searched: a window from 10 to 17 covers bytes 1 and 2, pixels 8 to 23. Pixels
  // found outside the window are cut off when the result is made.
  int32_t endByte = (w.right + 7) / 8;
  if (endByte > static_cast<int32_t>(mask.rowBytes())) endByte = static_cast<int32_t>(mask.rowBytes());
  bool found = false;
  int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (int32_t line = bottom - 1; line >= top; --line) {
    const int32_t row = h - 1 - line;
    for (int32_t i = firstByte; i < endByte; ++i) {
      const uint8_t byte = mask.Byte(row, i);
      if (byte == 0xFF) continue;
      for (int bit = 0; bit < 8; ++bit) {
        if (byte & (0x80 >> bit)) continue;
        const int32_t x = i * 8 + bit;
        if (!found) {
          minX = maxX = x;
          minY = maxY = line;
          found = true;
        }
        if (x < minX) minX = x;
        if (x > maxX) maxX = x;
        if (line < minY) minY = line;
        if (line > maxY) maxY = line;
      }
    }
  }
  if (!found) return UiRect{};
  UiRect r;
  r.left = minX < w.left ? w.left : minX;
  // The right edge is exclusive, so a last dark pixel at 20 gives 21.
  r.right = (maxX < w.right ? maxX : w.right) + 1;
  // The 64-bit comparison keeps a preview width of 0 from wrapping round. With a width of 100 the
  // edge ends at 98 at most.
  if (r.right >= static_cast<int64_t>(previewWidth) - 1) r.right = static_cast<int32_t>(previewWidth) - 2;
  r.top = minY < 0 ? 0 : minY;
  r.bottom = maxY + 1;
  if (r.bottom - r.top >= h) r.bottom = r.top + h - 1;
  if (r.bottom >= static_cast<int64_t>(previewHeight) - 1) r.bottom = static_cast<int32_t>(previewHeight) - 2;
  return r;
}

bool AutoLocateSelection(const uint8_t* pixels, size_t size, int32_t width, int32_t height,
                         bool bwImageType, bool fullSearch, uint32_t previewWidth,
                         uint32_t previewHeight, UiRect* selection) {
  if (!fullSearch && selection->IsEmpty()) return false;
  LocationMask mask;
  // The higher threshold for black-and-white types counts more of the greys as dark.
  if (!mask.Build(pixels, size, width, height, bwImageType ? 192 : 127)) return false;
  UiRect sel = *selection;
  if (fullSearch && sel.IsEmpty()) sel = UiRect{17, 4, width - 17, height - 30};
  if (sel.IsEmpty()) return false;
  UiRect win = sel;
  bool topDark = false, bottomDark = false, leftDark = false, rightDark = false;
  if (fullSearch) {
    auto lineDark = [&](int32_t line) {
      int32_t row = height - 1 - line;  // the line above the window: height - top
      if (row < 0) row = 0;
      for (int32_t i = sel.left / 8; i < (sel.right + 1) / 8; ++i)
        if (mask.Byte(row, i) != 0xFF) return true;
      return false;
    };
    auto columnDark = [&](int32_t x) {
      for (int32_t line = sel.top; line < sel.bottom; ++line)
        if (mask.Dark(height - 1 - line, x)) return true;
      return false;
    };
    topDark = lineDark(sel.top - 1);
    bottomDark = lineDark(sel.bottom - 1);
    leftDark = columnDark(sel.left);
    rightDark = columnDark(sel.right);
    if (topDark) win.top = 0;
    if (bottomDark) win.bottom = height;
    if (leftDark) win.left = 0;
    if (rightDark) win.right = width;
  }
  UiRect r = FindDarkBounds(mask, win, previewWidth, previewHeight);
  // The opened window may have taken in dark marks from the margin that push the other edges out.
  // Searching again from the original top keeps the new top edge and takes the other three from
  // the narrower window. The remaining sides do the same in turn, each starting from the previous
  // result.
  if (topDark) {
    UiRect n = FindDarkBounds(mask, {r.left, sel.top, r.right, r.bottom}, previewWidth, previewHeight);
    r = UiRect{n.left, r.top, n.right, n.bottom};
  }
  if (bottomDark) {
    UiRect n = FindDarkBounds(mask, {r.left, r.top, r.right, sel.bottom}, previewWidth, previewHeight);
    r = UiRect{n.left, n.top, n.right, r.bottom};
  }
  if (leftDark) {
    UiRect n = FindDarkBounds(mask, {sel.left, r.top, r.right, r.bottom}, previewWidth, previewHeight);
    r = UiRect{r.left, n.top, n.right, n.bottom};
  }
  if (rightDark) {
    UiRect n = FindDarkBounds(mask, {r.left, r.top, sel.right, r.bottom}, previewWidth, previewHeight);
    r = UiRect{n.left, n.top, r.right, n.bottom};
  }
  // Nothing usable was found, so the caller's selection stays as it was.
  if (r.IsEmpty()) return false;
  *selection = r;
  return true;
}

}  // namespace qv
