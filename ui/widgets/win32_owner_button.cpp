/*
 * Draws picture buttons, colour swatches and the status line with GDI objects that are made for
 * one drawing and deleted before it returns. DrawOwnerButton turns the item state into a bitmap
 * choice and also carries the size lock's switching, so drawing that button changes state in the
 * geometry and the host. TrackStatusLine finds the control under the cursor and has DrawStatusLine
 * draw when TrackStatus asks for it. The mark that TrackStatus works on is shared by the whole
 * module.
 */
#include "win32_owner_button.h"

#include <string>

#include "owner_buttons.h"

namespace qv {
namespace {

// The table position of the status entry last drawn (kStatusNone after
// "Ready"); module-wide, 0 when the library is loaded.
int g_statusMark = 0;

// A missing string gives an empty result, which DrawStatusLine relies on when it looks at the
// first letter.
std::string LoadText(HINSTANCE module, UINT id) {
  char buf[256] = {};
  const int n = LoadStringA(module, id, buf, sizeof buf);
  return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

void FillSolid(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  if (brush == nullptr) return;
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// Copies the bitmap into dc at (x, y) in its own size, or stretched to w x h.
void PutBitmap(HDC dc, HBITMAP bitmap, int x, int y, int bw, int bh, int w, int h) {
  // The bitmap is copied through a memory DC; bw and bh come from the caller and are not read from
  // the bitmap.
  HDC mem = CreateCompatibleDC(dc);
  if (mem == nullptr) return;
  HGDIOBJ old = SelectObject(mem, bitmap);
  if (w == bw && h == bh) {
    BitBlt(dc, x, y, bw, bh, mem, 0, 0, SRCCOPY);
  } else {
    // COLORONCOLOR drops surplus rows and columns when shrinking instead of combining them, which
    // would spoil the colours.
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, x, y, w, h, mem, 0, 0, bw, bh, SRCCOPY);
  }
  // The bitmap has to leave the DC here, because the caller deletes it next and a selected bitmap
  // cannot be deleted.
  SelectObject(mem, old);
  DeleteDC(mem);
}

void DrawVersionText(HINSTANCE module, HWND button, int bw, int bh) {
  const std::string token = VersionToken(LoadText(module, 4).c_str());
  const TextPos pos = VersionTextPos(bw, bh, token, LargeFonts());
  const std::string text = "Ver. " + token;
  // Draws through the button's own DC, so the position is relative to the button and not to the
  // item rectangle.
  HDC dc = GetDC(button);
  if (dc == nullptr) return;
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  TextOutA(dc, pos.x, pos.y, text.c_str(), static_cast<int>(text.size()));
  SetBkMode(dc, oldMode);
  ReleaseDC(button, dc);
}

}  // namespace

// An aspect of 96 counts as small and 120 as large; if the DC or the metrics cannot be had, the
// answer is small.
bool LargeFonts() {
  HDC dc = GetDC(nullptr);
  if (dc == nullptr) return false;
  TEXTMETRICA tm = {};
  const bool ok = GetTextMetricsA(dc, &tm) != 0;
  ReleaseDC(nullptr, dc);
  return ok && tm.tmDigitizedAspectX > 96;
}

// The order matters: background, lock switching, bitmap, then version text and focus frame on top.
// Without a bitmap for the control, just the background is drawn.
void DrawOwnerButton(OwnerDrawHost* host, HWND dialog, const DRAWITEMSTRUCT* item) {
  if (item == nullptr) return;
  HDC dc = item->hDC;
  const RECT area = item->rcItem;
  FillSolid(dc, area, GetBkColor(dc));

  const int id = static_cast<int>(item->CtlID);
  ButtonState state;
  state.selected = (item->itemState & ODS_SELECTED) != 0;
  state.disabled = (item->itemState & ODS_DISABLED) != 0;
  PreviewGeometry* g = host->Geometry();
  if (id == 197) {
    FillSolid(dc, area, RGB(0xC0, 0xC0, 0xC0));
    bool lock = g->sizeLock != 0;
    // A draw in the pressed state switches the lock; other draws just show it.
    // PreviewWindow::DoubleClick uses this to release the lock. The size fields are refreshed
    // before locking, and the geometry's three flags and the host's locks change together.
    if (state.selected) {
      if (!lock) host->RefreshSizeFieldsClean();
      lock = !lock;
      g->sizeLock = g->widthLock = g->heightLock = lock ? 1 : 0;
      host->SetSizeLocks(lock);
    }
    // Set on each draw of this button, so that both edit fields follow the lock even when it was
    // changed elsewhere.
    SendDlgItemMessageA(dialog, 131, EM_SETREADONLY, lock ? TRUE : FALSE, 0);
    SendDlgItemMessageA(dialog, 136, EM_SETREADONLY, lock ? TRUE : FALSE, 0);
  }
  // Read after the switching above, so that the bitmap shows the new state.
  state.sizeLockOn = g->sizeLock != 0;

  const ButtonBitmap b = OwnerButtonBitmap(id, GetSystemMetrics(SM_CXSCREEN), state);
  if (b.name == nullptr) return;
  HBITMAP bitmap = LoadBitmapA(host->Module(), b.name);
  if (bitmap == nullptr) return;
  const int itemW = area.right - area.left, itemH = area.bottom - area.top;
  switch (b.fit) {
    case ButtonFit::kStretchWhole:
      PutBitmap(dc, bitmap, area.left, area.top, b.width, b.height, itemW, itemH);
      break;
    case ButtonFit::kStretchSquare: {
      // The shorter side counts: an item of 40 x 30 gets a 30 x 30 picture at its top left.
      const int side = itemW < itemH ? itemW : itemH;
      PutBitmap(dc, bitmap, area.left, area.top, b.width, b.height, side, side);
      break;
    }
    default:
      PutBitmap(dc, bitmap, area.left, area.top, b.width, b.height, b.width, b.height);
      break;
  }
  DeleteObject(bitmap);
  if (id == 449) DrawVersionText(host->Module(), item->hwndItem, b.width, b.height);
  if ((item->itemState & ODS_FOCUS) && b.focusRect) {
    // Follows the bitmap's size, not the item's: a 32 x 32 bitmap at (0, 0) gets a frame from 4 to
    // 28.
    RECT focus = {area.left + 4, area.top + 4, area.left + b.width - 4, area.top + b.height - 4};
    DrawFocusRect(dc, &focus);
  }
}

void DrawColourSwatch(OwnerDrawHost* host, HDC dc, int controlId, COLORREF colour, int32_t width,
                      int32_t height, HWND window) {
  HWND control = nullptr;
  // Without a DC the control is looked up, and its window size replaces the width and height
  // passed in.
  if (dc == nullptr) {
    HWND parent = window;
    if (controlId == 232 || controlId == 233) parent = host->ToolsDialog();
    else if (controlId == 433) parent = host->ColorDialog();
    control = parent != nullptr ? GetDlgItem(parent, controlId) : nullptr;
    if (control == nullptr) return;
    RECT r;
    GetWindowRect(control, &r);
    width = r.right - r.left;
    height = r.bottom - r.top;
    dc = GetDC(control);
    if (dc == nullptr) return;
  }
  const COLORREF fill = SwatchFillColour(colour, host->GreyImageType());
  HBRUSH brush = CreateSolidBrush(fill);
  HGDIOBJ oldBrush = brush != nullptr ? SelectObject(dc, brush) : nullptr;
  // Starting at -3 keeps the left and top outline outside a control's DC, so that the fill reaches
  // those edges.
  Rectangle(dc, -3, -3, width, height);
  if (oldBrush != nullptr) SelectObject(dc, oldBrush);
  if (brush != nullptr) DeleteObject(brush);

  HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  HPEN dark = CreatePen(PS_SOLID, 1, RGB(0x3F, 0x3F, 0x3F));
  HPEN light = CreatePen(PS_SOLID, 1, RGB(0xC0, 0xC0, 0xC0));
  HGDIOBJ oldPen = SelectObject(dc, white);
  MoveToEx(dc, -2, height - 1, nullptr);
  LineTo(dc, -2, -2);
  LineTo(dc, width - 1, -2);
  // The dark and light lines form the lower right edge: for 20 x 10 the dark ones lie at x 18 and
  // y 8, the light ones at x 17 and y 7. Lines at negative coordinates fall outside a control's
  // DC.
  SelectObject(dc, dark);
  MoveToEx(dc, width - 2, -2, nullptr);
  LineTo(dc, width - 2, height - 2);
  LineTo(dc, -2, height - 2);
  SelectObject(dc, light);
  MoveToEx(dc, -1, -1, nullptr);
  LineTo(dc, -1, height - 3);
  LineTo(dc, width - 3, height - 3);
  LineTo(dc, width - 3, -1);
  LineTo(dc, -1, -1);
  SelectObject(dc, oldPen);
  DeleteObject(white);
  DeleteObject(dark);
  DeleteObject(light);
  // A DC passed in by the caller stays with the caller.
  if (control != nullptr) ReleaseDC(control, dc);
}

void DrawStatusLine(HINSTANCE module, HWND dialog, int32_t cursorState, int32_t n) {
  HWND line = dialog != nullptr ? GetDlgItem(dialog, kStatusLineId) : nullptr;
  if (line == nullptr) return;
  HDC dc = GetDC(line);
  if (dc == nullptr) return;
  RECT r;
  GetClientRect(line, &r);
  InflateRect(&r, -2, -2);
  FillSolid(dc, r, RGB(0xC0, 0xC0, 0xC0));
  HFONT font = nullptr;
  const std::string language = LoadText(module, 6);
  // The small font is for screens narrower than 1000 pixels, 800 for example, unless string 6
  // begins with J; a missing string 6 does not prevent it.
  if ((language.empty() || language[0] != 'J') && GetSystemMetrics(SM_CXSCREEN) < 1000) {
    font = CreateFontA(8, 6, 0, 0, 100, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Helv");
  }
  HGDIOBJ oldFont = font != nullptr ? SelectObject(dc, font) : nullptr;
  const std::string text = LoadText(module, static_cast<UINT>(StatusStringId(cursorState, n)));
  const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
  const COLORREF oldBack = SetBkColor(dc, RGB(0xC0, 0xC0, 0xC0));
  TextOutA(dc, 2, 2, text.c_str(), static_cast<int>(text.size()));
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBack);
  // The font must be out of the DC before it is deleted.
  if (oldFont != nullptr) SelectObject(dc, oldFont);
  if (font != nullptr) DeleteObject(font);
  ReleaseDC(line, dc);
}

LRESULT TrackStatusLine(HINSTANCE module, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (GetActiveWindow() != dialog) {
    // An inactive dialog counts as having no control under the cursor, so the status text can go
    // back.
    const StatusDecision d = TrackStatus(false, kStatusNone, &g_statusMark);
    if (d.draw) DrawStatusLine(module, dialog, 0, d.n);
    DefWindowProcA(dialog, message, wParam, lParam);
    return 0;
  }
  POINT cursor = {};
  GetCursorPos(&cursor);
  int hit = kStatusNone;
  // Stops at the first table entry whose control contains the cursor, so the table order decides
  // between overlapping controls; entries without a control in this dialog are skipped.
  for (int i = 0; i < kStatusEntries && hit == kStatusNone; ++i) {
    HWND control = GetDlgItem(dialog, kStatusTable[i].controlId);
    if (control == nullptr) continue;
    RECT r;
    if (GetWindowRect(control, &r) && PtInRect(&r, cursor)) hit = i;
  }
  if (hit == kStatusNone) SetCursor(LoadCursor(nullptr, IDC_ARROW));
  const StatusDecision d = TrackStatus(true, hit, &g_statusMark);
  if (d.draw) DrawStatusLine(module, dialog, 0, d.n);
  return 1;
}

}  // namespace qv
