// The Tone Correction dialog ("GAMMA"): the graph of the four channel curves,
// dragging and typing their points, and saving, choosing and deleting named
// curves in the dialog's working copy of the tone-curve list.
#include <cstdio>
#include <cstring>
#include <string>

#include "win32_controls.h"

namespace qv {

namespace {

// Index of the dialog's left edge in the host's DialogPositions array, with the top edge at 11.
// InitToneDialog reads the pair and WM_DESTROY writes it.
constexpr int kGammaPosition = 10;  // "Gamma X", "Gamma Y"

// Null until WM_INITDIALOG has stored the pointer, so a caller has to test the result.
ControlsState* StateOf(HWND d) {
  return reinterpret_cast<ControlsState*>(GetWindowLongPtr(d, DWLP_USER));
}

// LoadStringA returns the number of characters copied and 0 when the resource is missing, which
// selects the fallback. Text beyond 255 characters is cut off.
std::string LoadText(HINSTANCE inst, UINT id, const char* fallback) {
  char buf[256];
  const int n = LoadStringA(inst, id, buf, sizeof buf);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string(fallback);
}

std::string UserDefined(ControlsState& s) {
  return LoadText(s.host->Instance(), IDS_USER_DEFINED, "User Defined");
}

// The count is also a marker: a selected index equal to it means that the working curve is none of
// the list's entries but an unsaved one. Indices from 0 to count - 1 name entries.
int EntryCount(const ControlsState& s) { return static_cast<int>(s.toneEditor.entries.size()); }

// This is the host's own record, not a copy, so each edit made through it changes the host's
// current curve at once. That is why the dialog keeps toneBackup for Cancel.
ToneCurveRecord& Working(ControlsState& s) { return *s.host->CurrentToneCurve(); }

// The graph's rectangle in the dialog's client coordinates.
RECT GraphRect(HWND d) {
  RECT r = {0, 0, 0, 0};
  if (HWND g = GetDlgItem(d, IDC_TONE_GRAPH)) {
    GetWindowRect(g, &r);
    // GetWindowRect gives screen coordinates. The call treats the rectangle as two points and
    // converts both corners to the dialog's client area.
    MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&r), 2);
  }
  return r;
}

COLORREF ChannelColour(int ch) {
  switch (ch) {
    case 0: return RGB(255, 0, 0);
    case 1: return RGB(0, 255, 0);
    case 2: return RGB(0, 0, 255);
    default: return RGB(0, 0, 0);
  }
}

void DrawPolyline(HDC dc, const RECT& g, const uint8_t curve[256], COLORREF colour) {
  const int32_t w = g.right - g.left, h = g.bottom - g.top;
  POINT pts[256];
  // One vertex for each input value, so the line passes exactly through the table's 256 outputs.
  for (int i = 0; i < 256; ++i) {
    pts[i].x = g.left + ToneGraphX(i, w);
    pts[i].y = g.top + ToneGraphY(curve[i], h);
  }
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  Polyline(dc, pts, 256);
  // The pen has to be out of the device context before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(pen);
}

// The gradient bitmap of the selected channel stretched over its control:
// along the input below the graph ("GMBMP?H", dark to light from left to
// right) and along the output beside it ("GMBMP?V", light at the top).
void DrawGradient(HINSTANCE inst, HWND d, int id, int ch, bool horizontal) {
  HWND c = GetDlgItem(d, id);
  if (!c) return;
  static const char kChannel[kToneChannels] = {'R', 'G', 'B', 'M'};
  char name[8] = "GMBMP";
  // A channel outside 0..3 takes the master's letter. Channel 1 with horizontal set gives
  // "GMBMPGH"; the eighth byte stays zero and ends the name.
  name[5] = kChannel[ch >= 0 && ch < kToneChannels ? ch : kToneMasterChannel];
  name[6] = horizontal ? 'H' : 'V';
  HBITMAP bmp = LoadBitmapA(inst, name);
  if (!bmp) return;
  RECT r;
  GetClientRect(c, &r);
  HDC dc = GetDC(c);
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, bmp);
  SetStretchBltMode(dc, COLORONCOLOR);
  const int along = 256, across = 8;  // the bitmaps' size
  // The source is 256 x 8 for the horizontal bitmap and 8 x 256 for the vertical one, hence the
  // swapped arguments.
  StretchBlt(dc, 0, 0, r.right, r.bottom, mem, 0, 0, horizontal ? along : across,
             horizontal ? across : along, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(c, dc);
  DeleteObject(bmp);
}

// Works out the curves of rec, copies them into the host's maps and paints directly on the dialog,
// outside any paint cycle. Code that changes the working curve calls this afterwards, as otherwise
// the maps would still hold the old curve.
void DrawToneCurves(ControlsState& s, HWND d, const ToneCurveRecord& rec) {
  const RECT g = GraphRect(d);
  const int32_t w = g.right - g.left, h = g.bottom - g.top;
  const int sel = SelectedToneChannel(rec);
  uint8_t* maps = s.host->ToneCurveMaps();
  uint8_t curves[kToneChannels][256];
  // All four channels are computed even if one is drawn, because the maps hold 256 bytes for each,
  // in channel order.
  for (int ch = 0; ch < kToneChannels; ++ch) {
    ToneChannelCurve(rec, ch, curves[ch]);
    if (maps) std::memcpy(maps + ch * 256, curves[ch], 256);
  }
  HDC dc = GetDC(d);
  HBRUSH grey = CreateSolidBrush(RGB(192, 192, 192));
  // The point boxes reach three pixels beyond their centre, so a point at output 0 or 255 sticks
  // out of the graph. Clearing these strips removes what an earlier drawing left there.
  RECT above = {g.left, g.top - 3, g.right, g.top}, below = {g.left, g.bottom, g.right, g.bottom + 3};
  FillRect(dc, &above, grey);
  FillRect(dc, &below, grey);
  DeleteObject(grey);
  FillRect(dc, &g, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  FrameRect(dc, &g, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  if (sel != kToneMasterChannel)
    for (int ch = 0; ch < 3; ++ch) DrawPolyline(dc, g, curves[ch], ChannelColour(ch));
  // Drawn last so that the selected channel lies on top where curves coincide. For the master it
  // is the one curve shown.
  DrawPolyline(dc, g, curves[sel], ChannelColour(sel));
  // values[20] to values[23] hold the point masks of the four channels, and values[24] the control
  // id of the selected channel.
  const int32_t mask = rec.values[20 + sel];
  for (int p = 0; p < kTonePoints; ++p) {
    const int i = kTonePointInputs[p];
    const int x = g.left + ToneGraphX(i, w), y = g.top + ToneGraphY(curves[sel][i], h);
    // The end points take part whatever the mask says. With a mask of 10 (binary 01010) points 1
    // and 3 are filled black as well, and point 2 stays white.
    const bool part = p == 0 || p == 4 || (mask >> p & 1) != 0;
    RECT box = {x - 3, y - 3, x + 3, y + 3};
    FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(part ? BLACK_BRUSH : WHITE_BRUSH)));
    FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  ReleaseDC(d, dc);
  // The gradients and output fields are touched only while d is the registered dialog, so s.tone
  // must be set before the first drawing.
  if (s.tone == d) {
    DrawGradient(s.host->Instance(), d, IDC_TONE_INPUT_GRADIENT, sel, true);
    DrawGradient(s.host->Instance(), d, IDC_TONE_OUTPUT_GRADIENT, sel, false);
    for (int p = 0; p < kTonePoints; ++p)
      SetDlgItemInt(d, IDC_TONE_OUTPUT_FIRST + p, curves[sel][kTonePointInputs[p]], FALSE);
  }
}

void CheckChannelAndPoints(HWND d, const ToneCurveRecord& rec) {
  const int sel = SelectedToneChannel(rec);
  // The radio buttons have consecutive ids in channel order, so red's id plus the channel index is
  // the button to check.
  CheckRadioButton(d, kToneChannelIdRed, kToneChannelIdMaster, kToneChannelIdRed + sel);
  const int32_t mask = rec.values[20 + sel];
  // Buttons exist for the three inner points, bits 1 to 3 of the mask.
  for (int b = 1; b <= 3; ++b)
    CheckDlgButton(d, IDC_TONE_POINT_FIRST + b - 1, (mask >> b & 1) ? BST_CHECKED : BST_UNCHECKED);
}

// Only the master can be chosen for an image type other than 24-bit colour.
void ApplyColourRule(ControlsState& s, HWND d) {
  if (s.host->ImageBitsPerPixel() == 24) return;
  for (int id = kToneChannelIdRed; id < kToneChannelIdMaster; ++id)
    EnableWindow(GetDlgItem(d, id), FALSE);
  // The selected channel is part of the record, so loading a list entry can bring back a colour
  // channel. The rule therefore has to be applied again after each load.
  Working(s).values[24] = kToneChannelIdMaster;
}

void EnableSaveDelete(HWND d, bool on) {
  EnableWindow(GetDlgItem(d, IDC_TONE_SAVE), on);
  EnableWindow(GetDlgItem(d, IDC_TONE_DELETE), on);
}

// Rebuilds the box in the order of the entries, so that an item's position is also its index in
// the list. NameBox and DeleteTone rely on this.
void FillNames(ControlsState& s, HWND d) {
  HWND box = GetDlgItem(d, IDC_TONE_NAME);
  SendMessageA(box, CB_RESETCONTENT, 0, 0);
  for (const ToneCurveRecord& e : s.toneEditor.entries) {
    // The extra zero byte ends a name that fills the record's whole name field.
    char name[kNamedListNameSize + 1] = {};
    std::memcpy(name, e.name, kNamedListNameSize);
    SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
  // The unsaved curve has no entry, so it gets one more item behind the last name. Its position
  // equals the entry count, which makes the selection below valid.
  if (s.toneEditor.selected == EntryCount(s))
    SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(UserDefined(s).c_str()));
  SendMessageA(box, CB_SETCURSEL, static_cast<WPARAM>(s.toneEditor.selected), 0);
}

void LoadToneCurve(ControlsState& s, HWND d) {
  // The unsaved curve's index equals the count and stops here, which leaves the working curve as
  // it is.
  if (s.toneEditor.selected < 0 || s.toneEditor.selected >= EntryCount(s)) return;
  Working(s) = s.toneEditor.entries[static_cast<size_t>(s.toneEditor.selected)];
  DrawToneCurves(s, d, Working(s));
  s.host->PlacePreviewWindow();
  s.host->RefreshPreview();
}

// Called before a built-in curve is changed, to show the result as user defined and let it be
// saved. Curves past the built-in ones keep their name and selection.
void MarkToneCustom(ControlsState& s, HWND d) {
  if (s.toneEditor.selected > kToneBuiltInLast) return;
  HWND box = GetDlgItem(d, IDC_TONE_NAME);
  const std::string user = UserDefined(s);
  const LRESULT at = SendMessageA(box, CB_FINDSTRINGEXACT, static_cast<WPARAM>(s.toneEditor.selected),
                                  reinterpret_cast<LPARAM>(user.c_str()));
  // Without such an item just the displayed text changes and the selected index still names the
  // built-in entry. Otherwise the selection moves to the item found.
  if (at == CB_ERR) {
    SetWindowTextA(box, user.c_str());
  } else {
    SendMessageA(box, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    s.toneEditor.selected = static_cast<int32_t>(at);
  }
  EnableWindow(GetDlgItem(d, IDC_TONE_SAVE), TRUE);
}

// Moves point k of the selected curve to output v and redraws. The preview is left to the callers,
// so that a drag can refresh it once at its end.
void MoveToneHandle(ControlsState& s, HWND d, int k, int32_t v) {
  if (k < 0) return;
  MarkToneCustom(s, d);
  MoveTonePoint(&Working(s), k, v);
  DrawToneCurves(s, d, Working(s));
}

std::string NameText(HWND d) {
  char buf[60] = {};
  GetDlgItemTextA(d, IDC_TONE_NAME, buf, sizeof buf);
  return buf;
}

// False when nothing was saved: the list is full, the name is a built-in
// curve's, or the person chose not to replace a curve of that name.
bool SaveTone(ControlsState& s, HWND d) {
  const std::string name = NameText(d);
  const ToneSavePlan plan = PlanToneSave(s.toneEditor, name.c_str());
  // The entry count as index means a new entry at the end; replacing an entry overrides it with
  // plan.index below.
  int index = EntryCount(s);
  if (plan.action == ToneSaveAction::kFull) {
    MessageBeep(0xFFFFFFFF);  // the working list has no room left
    SetFocus(GetDlgItem(d, IDC_TONE_NAME));
    return false;
  }
  if (plan.action == ToneSaveAction::kAskReplace) {
    if (plan.index <= kToneBuiltInLast) {
      // The built-in curves are never overwritten.
      MessageBeep(0xFFFFFFFF);
      SetFocus(GetDlgItem(d, IDC_TONE_NAME));
      return false;
    }
    HINSTANCE inst = s.host->Instance();
    // With the fallback texts and the name Soft this reads: The Tone Correction "Soft" already
    // exists, do you want to replace it?
    const std::string text =
        LoadText(inst, IDS_TONE_NAME_PREFIX, "The Tone Correction \"") + name + "\"" +
        LoadText(inst, IDS_TONE_EXISTS, " already exists,\n do you want to replace it?");
    const std::string caption = LoadText(inst, IDS_PRODUCT_CAPTION, "ORVEX Quiral Scan FB");
    // Anything but Yes, including a message box that could not be shown, leaves the list
    // unchanged.
    if (MessageBoxA(d, text.c_str(), caption.c_str(), MB_YESNO) != IDYES) {
      SetFocus(GetDlgItem(d, IDC_TONE_NAME));
      return false;
    }
    index = plan.index;
  }
  if (!StoreToneEntry(&s.toneEditor, index, name.c_str(), Working(s))) return false;
  // The list may have grown or an entry may have changed, so the box is rebuilt to keep positions
  // and indices equal.
  FillNames(s, d);
  DrawToneCurves(s, d, Working(s));
  s.host->RefreshPreview();
  EnableWindow(GetDlgItem(d, IDC_TONE_DELETE), TRUE);
  return true;
}

void DeleteTone(ControlsState& s, HWND d) {
  HWND box = GetDlgItem(d, IDC_TONE_NAME);
  const LRESULT sel = SendMessageA(box, CB_GETCURSEL, 0, 0);
  // There is no current item when the box holds typed text that was not chosen from its list.
  if (sel == CB_ERR) return;
  HINSTANCE inst = s.host->Instance();
  const std::string text = LoadText(inst, IDS_TONE_DELETE, "Are you sure you want to delete?");
  const std::string caption = LoadText(inst, IDS_PRODUCT_CAPTION, "ORVEX Quiral Scan FB");
  if (MessageBoxA(d, text.c_str(), caption.c_str(), MB_YESNO) != IDYES) {
    SetFocus(box);
    return;
  }
  // A refused deletion returns before the box is touched, so box and list stay in step.
  if (!DeleteToneEntry(&s.toneEditor, static_cast<int>(sel))) return;
  SendMessageA(box, CB_DELETESTRING, static_cast<WPARAM>(sel), 0);
  // Loads the entry that the editor has selected after the deletion, which replaces the deleted
  // curve as the working one.
  LoadToneCurve(s, d);
  if (s.toneEditor.selected <= kToneBuiltInLast) {
    EnableSaveDelete(d, false);
    SetFocus(box);
  }
  // The box is set again from the editor's index, since removing an item can disturb its own
  // selection.
  SendMessageA(box, CB_SETCURSEL, static_cast<WPARAM>(s.toneEditor.selected), 0);
  CheckChannelAndPoints(d, Working(s));
}

// EntryCount is 0 from here on, so whatever still needs the list has to run first. The cleared
// flag keeps WM_DESTROY from freeing it again.
void FreeEditor(ControlsState& s) {
  s.toneEditor.entries.clear();
  s.toneEditor.entries.shrink_to_fit();
  s.toneEditorHeld = false;
}

// The dialog's WM_DESTROY forgets it, clears the active modeless dialog and
// the preview and redraws it.
void CloseTone(ControlsState& s, HWND d) {
  FreeEditor(s);
  s.toneClosing = true;  // the edits' last loss of focus changes nothing
  // WM_DESTROY is handled inside this call, and the focus messages it causes arrive while
  // toneClosing is still set.
  DestroyWindow(d);
  s.toneClosing = false;
}

void ToneOk(ControlsState& s, HWND d) {
  const std::string name = NameText(d);
  const int prefix = FindTonePrefix(s.toneEditor, name.c_str());
  const int sel = s.toneEditor.selected;
  // A name that matches no entry is saved as new. A name that matches is saved only if the
  // selected entry's outputs differ from the working curve. An unsaved selection with a matching
  // name fails the range test and is handed to the host without an entry.
  const bool save =
      (prefix < 0 && !name.empty()) ||
      (prefix >= 0 && sel >= 0 && sel < EntryCount(s) &&
       ToneOutputsDiffer(Working(s), s.toneEditor.entries[static_cast<size_t>(sel)]));
  // A curve that could not be saved (the person would not replace the one
  // of that name) keeps the dialog open on its name, so that the edit is
  // not dropped with the dialog.
  if (save && !SaveTone(s, d)) return;
  // Has to come before CloseTone, which empties the working list.
  s.host->CommitToneCurves(s.toneEditor.entries, s.toneEditor.selected);
  if (s.toneEditor.selected == EntryCount(s)) s.toneBackup = Working(s);
  const int32_t index = s.toneEditor.selected;
  CloseTone(s, d);
  s.host->SetToneCurveIndex(index);
}

// Puts back the curve from before the dialog. The host's index still serves as the old selection
// because this dialog sets it on OK alone, and list changes vanish with the working copy.
void ToneCancel(ControlsState& s, HWND d) {
  const int32_t index = s.host->ToneCurveIndex();
  if (index != EntryCount(s)) {
    s.toneEditor.selected = index;
    LoadToneCurve(s, d);
  }
  // The backup has the last word over the entry just loaded. Drawing it then restores the host's
  // maps, which needs the window and so precedes CloseTone.
  Working(s) = s.toneBackup;
  DrawToneCurves(s, d, Working(s));
  CloseTone(s, d);
}

// Gaining focus remembers the field's value and losing it applies the new one, so half-typed
// numbers never reach the curve.
void OutputEdit(ControlsState& s, HWND d, int id, int code) {
  if (s.toneClosing) return;
  const int p = id - IDC_TONE_OUTPUT_FIRST;
  BOOL ok = FALSE;
  const int32_t v = LimitToneOutput(static_cast<int32_t>(GetDlgItemInt(d, id, &ok, TRUE)));
  if (code == EN_SETFOCUS) {
    s.toneRemembered[p] = ok ? v : 0;
    return;
  }
  if (!ok) {
    MessageBeep(0xFFFFFFFF);
    SetDlgItemInt(d, id, 0, TRUE);
    s.host->PlacePreviewWindow();
    return;
  }
  // Comparing with the remembered value lets a person tab through the fields without turning a
  // built-in curve into a custom one. If 128 was remembered, leaving with 128 moves nothing and
  // 140 moves the point.
  const bool changed = v != s.toneRemembered[p];
  if (changed) MoveToneHandle(s, d, p, v);
  // Written even when nothing changed, since the limit may have altered the number that was typed.
  SetDlgItemInt(d, id, static_cast<UINT>(v), TRUE);
  s.host->PlacePreviewWindow();
  if (changed) s.host->RefreshPreview();
}

void NameBox(ControlsState& s, HWND d, int code) {
  if (s.toneClosing) return;
  if (code == CBN_KILLFOCUS) {
    const std::string name = NameText(d);
    if (!name.empty() && FindTonePrefix(s.toneEditor, name.c_str()) < 0)
      EnableWindow(GetDlgItem(d, IDC_TONE_SAVE), TRUE);
  } else if (code == CBN_SELCHANGE) {
    const LRESULT sel = SendMessageA(GetDlgItem(d, IDC_TONE_NAME), CB_GETCURSEL, 0, 0);
    if (sel == CB_ERR) return;
    s.toneEditor.selected = static_cast<int32_t>(sel);
    // Built-in curves and the extra item for the unsaved curve offer neither saving nor deleting.
    EnableSaveDelete(d, sel > kToneBuiltInLast && sel < EntryCount(s));
    LoadToneCurve(s, d);
    // The loaded record may name a colour channel, so the rule comes before the buttons and graph
    // are updated. The drawing below also serves the unsaved item, for which LoadToneCurve returns
    // early.
    ApplyColourRule(s, d);
    CheckChannelAndPoints(d, Working(s));
    DrawToneCurves(s, d, Working(s));
    s.host->RefreshPreview();
  }
}

// The point under pt (dialog client coordinates), or -1.
int HitToneHandle(ControlsState& s, HWND d, POINT pt) {
  const RECT g = GraphRect(d);
  // The hit test works relative to the graph, so its corner is subtracted from the point.
  return HitTonePoint(Working(s), g.right - g.left, g.bottom - g.top, pt.x - g.left, pt.y - g.top);
}

void DragTo(ControlsState& s, HWND d, LPARAM l) {
  const RECT g = GraphRect(d);
  // The cast keeps the sign, because a captured mouse can report positions above the client area
  // as negative. Only the height counts, as a point's input is fixed.
  const int y = static_cast<short>(HIWORD(l));
  MoveToneHandle(s, d, s.toneDragPoint, ToneValueAt(y - g.top, g.bottom - g.top));
}

void InitToneDialog(ControlsState& s, HWND d) {
  ControlsHost& h = *s.host;
  SendDlgItemMessageA(d, IDC_TONE_NAME, CB_LIMITTEXT, 32, 0);
  EnableSaveDelete(d, false);
  // This copy stays the backup when the current curve is not in the list; otherwise the entry's
  // copy replaces it below.
  s.toneBackup = Working(s);
  const int32_t index = h.ToneCurveIndex();
  if (index >= 0 && index < EntryCount(s)) {
    Working(s) = s.toneEditor.entries[static_cast<size_t>(index)];
    s.toneBackup = Working(s);
  }
  FillNames(s, d);
  if (s.toneEditor.selected != EntryCount(s)) LoadToneCurve(s, d);
  SendDlgItemMessageA(d, IDC_TONE_NAME, CB_SETCURSEL, static_cast<WPARAM>(s.toneEditor.selected), 0);
  if (s.toneEditor.selected > kToneBuiltInLast && s.toneEditor.selected < EntryCount(s))
    EnableSaveDelete(d, true);
  ApplyColourRule(s, d);
  CheckChannelAndPoints(d, Working(s));
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  const int32_t* pos = h.DialogPositions() + kGammaPosition;
  // A zero in either coordinate counts as no remembered position and leaves the dialog where it
  // was created.
  if (pos[0] != 0 && pos[1] != 0)
    SetWindowPos(d, nullptr, pos[0], pos[1], 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetFocus(GetDlgItem(d, IDOK));
}

INT_PTR CALLBACK ToneDialogProc(HWND d, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_INITDIALOG) {
    SetWindowLongPtr(d, DWLP_USER, l);
    auto* s = reinterpret_cast<ControlsState*>(l);
    // Must precede InitToneDialog, since DrawToneCurves compares s.tone with the window before
    // filling the output fields.
    s->tone = d;
    InitToneDialog(*s, d);
    // FALSE tells Windows to keep the focus that InitToneDialog has set.
    return FALSE;
  }
  ControlsState* s = StateOf(d);
  // Drops messages that arrive before WM_INITDIALOG or after WM_DESTROY has cleared s->tone.
  if (!s || s->tone != d) return FALSE;
  switch (m) {
    case WM_ACTIVATE:
      if (LOWORD(w) != WA_INACTIVE) {
        s->host->SetActiveModeless(d);
        // The dialog is modeless, so the image type may have changed while another window was
        // active.
        ApplyColourRule(*s, d);
      } else {
        s->host->SetActiveModeless(nullptr);
      }
      return FALSE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The empty paint cycle validates the window, which stops further WM_PAINT messages.
      // DrawToneCurves then draws through its own device context, free of the update region.
      BeginPaint(d, &ps);
      EndPaint(d, &ps);
      DrawToneCurves(*s, d, Working(*s));
      return TRUE;
    }
    case WM_SETCURSOR: {
      POINT pt;
      GetCursorPos(&pt);
      ScreenToClient(d, &pt);
      const bool over = HitToneHandle(*s, d, pt) >= 0;
      SetCursor(LoadCursor(nullptr, over ? IDC_CROSS : IDC_ARROW));
      // The return value only says that the message was handled. The result 1 stored here keeps
      // Windows from setting another cursor.
      SetWindowLongPtr(d, DWLP_MSGRESULT, 1);
      return TRUE;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(l);
      if (item->CtlID == IDC_TONE_INPUT_GRADIENT || item->CtlID == IDC_TONE_OUTPUT_GRADIENT)
        DrawGradient(s->host->Instance(), d, static_cast<int>(item->CtlID),
                     SelectedToneChannel(Working(*s)),
                     item->CtlID == IDC_TONE_INPUT_GRADIENT);
      else
        s->host->DrawOwnerButton(d, item);
      return TRUE;
    }
    case WM_LBUTTONDOWN: {
      const POINT pt = {static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
      s->toneDragPoint = HitToneHandle(*s, d, pt);
      if (s->toneDragPoint >= 0) {
        // With the capture, the button's release reaches the dialog wherever it happens.
        // ClipCursor needs screen coordinates, hence the conversion, and confines the pointer to
        // the graph.
        SetCapture(d);
        RECT g = GraphRect(d);
        MapWindowPoints(d, nullptr, reinterpret_cast<POINT*>(&g), 2);
        ClipCursor(&g);
        s->toneDragging = true;
      }
      return TRUE;
    }
    case WM_MOUSEMOVE:
      if (s->toneDragging) DragTo(*s, d, l);
      return TRUE;
    case WM_LBUTTONUP:
      if (s->toneDragging) {
        // Applies the release position before the capture and the cursor limits are lifted, and
        // refreshes the preview once for the whole drag.
        DragTo(*s, d, l);
        ReleaseCapture();
        ClipCursor(nullptr);
        s->toneDragging = false;
        s->host->PlacePreviewWindow();
        s->host->RefreshPreview();
      }
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(w);
      const int code = HIWORD(w);
      if (id >= kToneChannelIdRed && id <= kToneChannelIdMaster) {
        // The record stores the button's control id itself, not the channel index 0..3.
        Working(*s).values[24] = id;
        CheckChannelAndPoints(d, Working(*s));
        DrawToneCurves(*s, d, Working(*s));
        return TRUE;
      }
      if (id >= IDC_TONE_POINT_FIRST && id <= IDC_TONE_POINT_FIRST + 2) {
        // Button 614 gives bit 2, so the toggle below flips the value 4 and turns a mask of 10
        // into 14.
        const int bit = id - IDC_TONE_POINT_FIRST + 1;
        MarkToneCustom(*s, d);
        ToneCurveRecord& r = Working(*s);
        int32_t& mask = ToneMask(r, SelectedToneChannel(r));
        mask ^= 1 << bit;
        CheckDlgButton(d, id, (mask >> bit & 1) ? BST_CHECKED : BST_UNCHECKED);
        DrawToneCurves(*s, d, r);
        return TRUE;
      }
      if (id >= IDC_TONE_OUTPUT_FIRST && id < IDC_TONE_OUTPUT_FIRST + kTonePoints) {
        // Other notifications are ignored, among them the change messages caused when
        // DrawToneCurves writes these fields itself.
        if (code == EN_SETFOCUS || code == EN_KILLFOCUS) OutputEdit(*s, d, id, code);
        return TRUE;
      }
      switch (id) {
        case IDC_TONE_NAME: NameBox(*s, d, code); return TRUE;
        case IDC_TONE_SAVE: SaveTone(*s, d); return TRUE;
        case IDC_TONE_DELETE: DeleteTone(*s, d); return TRUE;
        case IDOK: ToneOk(*s, d); return TRUE;
        case IDCANCEL: ToneCancel(*s, d); return TRUE;
        default: return FALSE;  // 0 and 3..439 are ignored
      }
    }
    // Closing the window counts as OK, so it may save the curve or leave the dialog open.
    case WM_CLOSE: ToneOk(*s, d); return TRUE;
    case WM_DESTROY: {
      RECT r;
      if (GetWindowRect(d, &r)) {
        int32_t* pos = s->host->DialogPositions() + kGammaPosition;
        pos[0] = r.left;
        pos[1] = r.top;
      }
      // Still held when the window is destroyed without CloseTone, for example together with its
      // owner.
      if (s->toneEditorHeld) FreeEditor(*s);
      s->host->SetActiveModeless(nullptr);
      s->tone = nullptr;
      s->toneOpen = false;
      s->host->ClearPreview();
      if (HWND p = s->host->PreviewWindow()) InvalidateRect(p, nullptr, TRUE);
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace

HWND OpenToneDialog(ControlsState& s, HWND owner, const std::vector<ToneCurveRecord>& list) {
  // An open dialog is just activated; its working list stays and the list passed in is not used.
  if (s.tone) {
    SetActiveWindow(s.tone);
    return s.tone;
  }
  // The editor must be filled first, because WM_INITDIALOG runs inside CreateDialogParamA and
  // already reads it.
  BeginToneEditor(&s.toneEditor, list, s.host->ToneCurveIndex());
  s.toneEditorHeld = true;
  HWND d = CreateDialogParamA(s.host->Instance(), "GAMMA", owner, ToneDialogProc,
                              reinterpret_cast<LPARAM>(&s));
  if (!d) {
    FreeEditor(s);
    s.tone = nullptr;
    return nullptr;
  }
  s.toneOpen = true;
  ShowWindow(d, SW_SHOW);
  s.host->SetActiveModeless(d);
  return d;
}

}  // namespace qv
