/*
 * Runs the Image Controls and Color Adjustment dialogs, along with the automatic exposure,
 * eyedropper picks and screen calibration that work on the same ControlsState. Each dialog gets
 * the state's address when it is created, and the slider table in it ties scroll bars and edits to
 * the image settings. A scroll, a typed number or a pick changes the state, the controls are
 * brought in line, and the host is asked to redraw the preview. Opening a dialog notes the current
 * values, Cancel puts them back, and WM_DESTROY clears the stored handles.
 */
#include "win32_controls.h"

#include <cstring>

#include "auto_exposure.h"

namespace qv {

namespace {

// Dialog positions: Main, Settings, Configuration, Preview, Tools, Gamma,
// Color, X and Y each.
constexpr int kToolsPosition = 8;
constexpr int kColorPosition = 12;

HWND Bar(const SliderEntry& e) { return reinterpret_cast<HWND>(e.scrollBar); }

// An edit's id is one above its scroll bar's, so slider 200 shows its number in edit 201. The last
// argument, TRUE, makes Windows read the UINT as signed, so negative values keep their minus sign.
void ShowValue(HWND dialog, const SliderEntry& e) {
  HWND bar = Bar(e);
  if (bar) SetScrollPos(bar, SB_CTL, e.current, TRUE);
  if (dialog) SetDlgItemInt(dialog, e.controlId + 1, static_cast<UINT>(e.current), TRUE);
}

void MoveToRemembered(HWND d, const int32_t* pos) {
  // Zero in either coordinate counts as nothing remembered, and the dialog stays where it was
  // created.
  if (pos[0] != 0 && pos[1] != 0)
    SetWindowPos(d, nullptr, pos[0], pos[1], 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void RememberPosition(HWND d, int32_t* pos) {
  RECT r;
  if (!GetWindowRect(d, &r)) return;
  pos[0] = r.left;
  pos[1] = r.top;
}

// The slider's scroll bar in dialog (none when the dialog has no such
// control), set to the entry's range and value, both controls enabled by the
// entry.
void AttachSlider(HWND d, SliderEntry& e, bool enableEdit = true) {
  // Cancel restores this value, so it has to be noted before the dialog can change the entry.
  e.opening = e.current;
  HWND bar = GetDlgItem(d, e.controlId);
  e.scrollBar = reinterpret_cast<intptr_t>(bar);
  if (bar) {
    SetScrollRange(bar, SB_CTL, e.minimum, e.maximum, FALSE);
    SetScrollPos(bar, SB_CTL, e.current, FALSE);
    EnableWindow(bar, e.enabled != 0);
  }
  if (HWND edit = GetDlgItem(d, e.controlId + 1)) {
    SetDlgItemInt(d, e.controlId + 1, static_cast<UINT>(e.current), TRUE);
    if (enableEdit) EnableWindow(edit, e.enabled != 0);
  }
}

// Capture and confine the cursor to the preview window for a pick.
void ArmEyedropper(ControlsState& s, HWND d, uint16_t kind) {
  Eyedropper(s) = kind;
  s.eyedropDialog = d;
  HWND preview = s.host->PreviewWindow();
  if (!preview) return;
  // The capture sends the coming click to the preview although the dialog was in use. The cursor
  // is put in the middle, at x = 300 for a preview from 100 to 500, and then confined to the same
  // rectangle.
  SetCapture(preview);
  RECT r;
  GetWindowRect(preview, &r);
  SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  if (kind == kPickGreyBalance) s.host->SetEyedropperCursor(true);
  ClipCursor(&r);
}

void DisarmEyedropper(ControlsState& s) {
  // The flag is read before it is cleared, so a call with no pick armed leaves the capture and the
  // cursor clip alone.
  const bool was = Eyedropper(s) != 0;
  Eyedropper(s) = 0;
  s.eyedropDialog = nullptr;
  if (!was) return;
  ClipCursor(nullptr);
  ReleaseCapture();
}

void InvalidatePreview(ControlsState& s, BOOL erase) {
  if (HWND p = s.host->PreviewWindow()) InvalidateRect(p, nullptr, erase);
}

// ---- Image Controls -------------------------------------------------------

void InitToolsDialog(ControlsState& s, HWND d) {
  ControlsHost& h = *s.host;
  const int32_t level = h.CommandLevel();
  // Must run before the sliders are attached, because AttachSlider copies each entry's enabled
  // flag to its controls. The two pick buttons below read the same flags.
  ApplyToolsEnableRules(&s.sliders, h.ImageBitsPerPixel(), h.ImageBwOption(), level);
  for (int i = 0; i <= kSliderGreyBalance; ++i) AttachSlider(d, s.sliders.e[i]);
  const int32_t marker = s.colour.gains[0] >= 0.0f ? 0xFFFFFF : 0;
  s.colour.highlightMarker = s.colour.shadowMarker = marker;
  if (HWND b = GetDlgItem(d, IDC_TOOLS_HIGHLIGHT_PICK))
    EnableWindow(b, s.sliders.e[kSliderHighlight].enabled != 0);
  if (HWND b = GetDlgItem(d, IDC_TOOLS_SHADOW_PICK))
    EnableWindow(b, s.sliders.e[kSliderShadow].enabled != 0);
  MoveToRemembered(d, h.DialogPositions() + kToolsPosition);
  SetFocus(GetDlgItem(d, IDOK));
}

void ToolsEditDone(ControlsState& s, HWND d, int editId) {
  // OpenModeless stores the handle only after the dialog is created, so this test also drops focus
  // changes that come during its setup.
  if (s.tools != d) return;  // closing: the focus leaves the edit as the dialog goes
  const int k = SliderForControl(s.sliders, editId - 1);
  if (k < 0 || k > kSliderThreshold) return;  // 241 matches no entry here
  SliderEntry& e = s.sliders.e[k];
  BOOL ok = FALSE;
  const int v = static_cast<int>(GetDlgItemInt(d, editId, &ok, TRUE));
  const TypedSliderResult r = TypedToolsValue(e, ok != FALSE, ok ? v : 0);
  SetDlgItemInt(d, editId, static_cast<UINT>(r.shown), TRUE);
  if (r.beep) {
    MessageBeep(0xFFFFFFFF);
    SetFocus(GetDlgItem(d, editId));
    return;
  }
  if (!r.changed) return;
  e.current = r.value;
  // The sliders up to kSliderShadow can affect one another, so they are linked and all shown
  // again. Any other slider needs just its own bar moved, as its edit already shows the number.
  if (k <= kSliderShadow)
    LinkExposureSliders(s, d, k);
  else if (HWND bar = Bar(e))
    SetScrollPos(bar, SB_CTL, e.current, TRUE);
  s.host->RefreshPreviewAfterVariation();
}

// Cancel drops the capture and clip even with no pick armed and puts the opening values back;
// otherwise the current values stay. s.tools is cleared before DestroyWindow because the closing
// can take the focus from an edit, and ToolsEditDone would then store its text, even after a
// Cancel.
void CloseTools(ControlsState& s, HWND d, bool cancel) {
  if (cancel) {
    ClipCursor(nullptr);
    ReleaseCapture();
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    // A pick armed from this dialog would land after it is gone.
    Eyedropper(s) = 0;
    s.eyedropDialog = nullptr;
  } else {
    DisarmEyedropper(s);
  }
  for (int i = 0; i <= kSliderGreyBalance; ++i) {
    s.sliders.e[i].scrollBar = 0;
    if (cancel) s.sliders.e[i].current = s.sliders.e[i].opening;
  }
  s.tools = nullptr;
  DestroyWindow(d);
  s.host->PlacePreviewWindow();
  InvalidatePreview(s, TRUE);
}

// The state pointer comes with WM_INITDIALOG and is kept in DWLP_USER. Messages sent before that
// find null there and are left to the default handling.
INT_PTR CALLBACK ToolsDialogProc(HWND d, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_INITDIALOG) {
    SetWindowLongPtr(d, DWLP_USER, l);
    InitToolsDialog(*reinterpret_cast<ControlsState*>(l), d);
    return FALSE;  // the focus is on OK
  }
  auto* s = reinterpret_cast<ControlsState*>(GetWindowLongPtr(d, DWLP_USER));
  if (!s) return FALSE;
  switch (m) {
    case WM_HSCROLL:
      // The thumb position has 16 bits, and the cast to short keeps its sign: 0xFFFB becomes -5,
      // not 65531.
      OnSliderScroll(*s, d, LOWORD(w), static_cast<short>(HIWORD(w)), reinterpret_cast<HWND>(l));
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(w);
      const int code = HIWORD(w);
      switch (id) {
        case 201: case 211: case 221: case 231: case 241: case 251:
          if (code == EN_KILLFOCUS) ToolsEditDone(*s, d, id);
          return TRUE;
        case IDC_TOOLS_HIGHLIGHT_PICK: ArmEyedropper(*s, d, kPickHighlight); return TRUE;
        case IDC_TOOLS_SHADOW_PICK: ArmEyedropper(*s, d, kPickShadow); return TRUE;
        case IDOK: CloseTools(*s, d, false); return TRUE;
        case IDCANCEL: CloseTools(*s, d, true); return TRUE;
        default: return FALSE;  // the picture buttons start nothing
      }
    }
    case WM_CLOSE: CloseTools(*s, d, false); return TRUE;
    // CloseDisabledToolDialogs destroys the window without CloseTools, so the handles are cleared
    // here as well. The window still exists at this point, so its position can be read.
    case WM_DESTROY:
      RememberPosition(d, s->host->DialogPositions() + kToolsPosition);
      for (int i = 0; i <= kSliderGreyBalance; ++i) s->sliders.e[i].scrollBar = 0;
      s->tools = nullptr;
      s->toolsOpen = false;
      s->host->SetActiveModeless(nullptr);
      return TRUE;
    case WM_ACTIVATE: s->host->SetActiveModeless(LOWORD(w) != WA_INACTIVE ? d : nullptr); return FALSE;
    case WM_DRAWITEM:
      s->host->DrawOwnerButton(d, reinterpret_cast<const DRAWITEMSTRUCT*>(l));
      return TRUE;
  }
  return FALSE;
}

// ---- Color Adjustment -----------------------------------------------------

void InitColorDialog(ControlsState& s, HWND d) {
  // Only the scroll bars follow the entries: the grey-balance edit keeps the
  // template's state until a grey pick enables it, the saturation pair is
  // enabled below.
  for (int i : {kSliderGreyBalance, kSliderSaturation}) AttachSlider(d, s.sliders.e[i], false);
  // The wheel has no scroll bar to attach, so its two opening values are noted directly for
  // Cancel.
  s.sliders.e[kSliderWheelX].opening = s.sliders.e[kSliderWheelX].current;
  s.sliders.e[kSliderWheelY].opening = s.sliders.e[kSliderWheelY].current;
  s.colour.greyBalanceColour = s.colour.gains[0] >= 0.0f ? 0xFFFFFF : 0;
  if (HWND b = GetDlgItem(d, 270)) EnableWindow(b, TRUE);
  if (HWND b = GetDlgItem(d, 271)) EnableWindow(b, TRUE);
  // Cancel copies this back, undoing what grey picks did to the balance while the dialog was open.
  std::memcpy(s.greyBalanceSave, s.colour.greyBalance, sizeof s.greyBalanceSave);
  MoveToRemembered(d, s.host->DialogPositions() + kColorPosition);
}

void ColorEditDone(ControlsState& s, HWND d, int editId) {
  if (s.color != d) return;  // closing: the focus leaves the edit as the dialog goes
  // Only 261 and 271 are sent here, so anything but 261 is the saturation edit.
  const int k = editId == 261 ? kSliderGreyBalance : kSliderSaturation;
  SliderEntry& e = s.sliders.e[k];
  BOOL ok = FALSE;
  const int v = static_cast<int>(GetDlgItemInt(d, editId, &ok, TRUE));
  const TypedSliderResult r = TypedColorValue(e, ok != FALSE, ok ? v : 0);
  SetDlgItemInt(d, editId, static_cast<UINT>(r.shown), TRUE);
  if (r.beep) {
    MessageBeep(0xFFFFFFFF);
    SetFocus(GetDlgItem(d, editId));
    return;
  }
  if (!r.changed) return;
  e.current = r.value;
  if (HWND bar = Bar(e)) SetScrollPos(bar, SB_CTL, e.current, TRUE);
  s.host->RefreshPreviewAfterVariation();
}

// Runs twice when CloseColor closes the dialog, the second time from WM_DESTROY, so it has to stay
// harmless to repeat. colorOpen is left to WM_DESTROY.
void ForgetColor(ControlsState& s) {
  s.sliders.e[kSliderGreyBalance].scrollBar = 0;
  s.sliders.e[kSliderSaturation].scrollBar = 0;
  s.color = nullptr;
  s.host->SetActiveModeless(nullptr);
}

// Both branches call ForgetColor before DestroyWindow: it clears s.color, which makes
// ColorEditDone ignore a focus change caused by the closing. WM_DESTROY is handled inside
// DestroyWindow, so the position is saved before the last two calls run.
void CloseColor(ControlsState& s, HWND d, bool cancel) {
  if (cancel) {
    std::memcpy(s.colour.greyBalance, s.greyBalanceSave, sizeof s.greyBalanceSave);
    for (int i : {kSliderGreyBalance, kSliderSaturation, kSliderWheelX, kSliderWheelY})
      s.sliders.e[i].current = s.sliders.e[i].opening;
    ForgetColor(s);
    Eyedropper(s) = 0;
    s.eyedropDialog = nullptr;
    ClipCursor(nullptr);
    ReleaseCapture();
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    s.host->SetEyedropperCursor(false);
  } else {
    if (Eyedropper(s)) {
      DisarmEyedropper(s);
      s.host->SetEyedropperCursor(false);
    }
    ForgetColor(s);
  }
  DestroyWindow(d);
  s.host->ClearPreview();
  InvalidatePreview(s, FALSE);
}

INT_PTR CALLBACK ColorDialogProc(HWND d, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_INITDIALOG) {
    SetWindowLongPtr(d, DWLP_USER, l);
    InitColorDialog(*reinterpret_cast<ControlsState*>(l), d);
    return TRUE;
  }
  auto* s = reinterpret_cast<ControlsState*>(GetWindowLongPtr(d, DWLP_USER));
  if (!s) return FALSE;
  switch (m) {
    case WM_PAINT:
      // The wheel has no control of its own; the paint derives the colour
      // balance from the kept wheel position and leaves the drawing to the
      // dialog.
      SetColourWheel(&s->colour, WheelCoordinate(s->sliders.e[kSliderWheelX].current),
                     WheelCoordinate(s->sliders.e[kSliderWheelY].current));
      return FALSE;
    case WM_HSCROLL:
      OnSliderScroll(*s, d, LOWORD(w), static_cast<short>(HIWORD(w)), reinterpret_cast<HWND>(l));
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(w);
      switch (id) {
        case 261: case 271:
          if (HIWORD(w) == EN_KILLFOCUS) ColorEditDone(*s, d, id);
          return TRUE;
        case IDC_COLOR_GREY_PICK: ArmEyedropper(*s, d, kPickGreyBalance); return TRUE;
        case IDOK: CloseColor(*s, d, false); return TRUE;
        case IDCANCEL: CloseColor(*s, d, true); return TRUE;
        default: return FALSE;
      }
    }
    case WM_CLOSE: CloseColor(*s, d, false); return TRUE;
    case WM_DESTROY:
      RememberPosition(d, s->host->DialogPositions() + kColorPosition);
      ForgetColor(*s);
      s->colorOpen = false;
      s->host->ClearPreview();
      InvalidatePreview(*s, FALSE);
      return TRUE;
    case WM_ACTIVATE: s->host->SetActiveModeless(LOWORD(w) != WA_INACTIVE ? d : nullptr); return FALSE;
    case WM_DRAWITEM:
      if (reinterpret_cast<const DRAWITEMSTRUCT*>(l)->CtlID == IDC_COLOR_GREY_SAMPLE)
        DrawGreyBalanceSwatch(*s);
      else
        s->host->DrawOwnerButton(d, reinterpret_cast<const DRAWITEMSTRUCT*>(l));
      return TRUE;
  }
  return FALSE;
}

}  // namespace

// ---- Sliders ----------------------------------------------------------------

uint16_t& Eyedropper(ControlsState& s) {
  // The flag is read and written through this reference, so a host that offers its own flag
  // replaces the local field altogether. A null host or a null flag falls back to that field.
  uint16_t* shared = s.host ? s.host->EyedropperFlag() : nullptr;
  return shared ? *shared : s.eyedropperActive;
}

// Without a host, command level 2 is assumed. tables holds three runs of 256 bytes and maps four,
// each set to the identity, so tables[256 + 10] becomes 10; a null pointer is skipped. The dialog
// handles are only forgotten here, no window is destroyed.
void ResetImageControls(ControlsState& s, uint8_t* tables, uint8_t* maps) {
  InitSliderTable(&s.sliders, s.host ? s.host->CommandLevel() : 2);
  for (int i = 0; i < 3; ++i) {
    s.colour.colorBalance[i] = 0;
    s.colour.colorSwitches[i] = i == 2 ? 1 : 0;
  }
  s.colour.greyBalanceColour = 0xFFFFFF;
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; tables && c < 3; ++c) tables[c * 256 + i] = static_cast<uint8_t>(i);
    for (int c = 0; maps && c < 4; ++c) maps[c * 256 + i] = static_cast<uint8_t>(i);
  }
  s.tools = s.color = s.tone = nullptr;
  s.toolsOpen = s.colorOpen = s.toneOpen = false;
}

// Codes below kScrollEnd move the bar by ScrollStep, and kScrollEnd moves nothing. Either way the
// value is read back from the bar, so the entry and the edit agree with the position the control
// really took. A null bar leaves the value untouched.
void ScrollSlider(HWND dialog, int code, int thumb, int32_t* value, HWND bar, int32_t lo,
                  int32_t hi, int32_t line, int32_t page, int editId) {
  if (!bar) return;
  if (code < kScrollEnd) {
    const int32_t pos = ScrollStep(code, thumb, GetScrollPos(bar, SB_CTL), lo, hi, line, page);
    SetScrollPos(bar, SB_CTL, pos, TRUE);
  }
  *value = GetScrollPos(bar, SB_CTL);
  char text[32];
  FormatSliderValue(editId, *value, text, sizeof text);
  SetDlgItemTextA(dialog, editId, text);
}

bool OnSliderScroll(ControlsState& s, HWND dialog, int code, int thumb, HWND bar) {
  // An entry without a control holds 0 as its bar, so a null handle would match the first such
  // entry.
  if (!bar) return false;
  for (int k = 0; k < kImageSliderCount; ++k) {
    SliderEntry& e = s.sliders.e[k];
    if (Bar(e) != bar) continue;
    ScrollSlider(dialog, code, thumb, &e.current, bar, e.minimum, e.maximum, e.lineStep,
                 e.pageStep, e.controlId + 1);
    // While scrolling goes on, only the bar and its number follow. The linking and the preview
    // refresh wait for the end, which saves a redraw at each step.
    if (code == kScrollEnd) {
      s.host->PlacePreviewWindow();
      if (k == kSliderExposure || k == kSliderHighlight) LinkExposureSliders(s, dialog, k);
      s.host->RefreshPreviewAfterVariation();
    }
    return true;
  }
  return false;
}

// The overload that takes the slider table works out the linked values. This one then shows the
// whole group, since a change to one may have moved the others.
void LinkExposureSliders(ControlsState& s, HWND dialog, int k) {
  LinkExposureSliders(&s.sliders, k);
  for (int i = 0; i <= kSliderShadow; ++i) ShowValue(dialog, s.sliders.e[i]);
}

// ---- Opening and closing ------------------------------------------------------

namespace {

// The one modeless dialog of a kind: activated when it exists, else created
// from its template and made the active modeless dialog.
HWND OpenModeless(ControlsState& s, HWND owner, const char* name, DLGPROC proc, HWND* window,
                  bool* open) {
  if (*window) {
    SetActiveWindow(*window);
    return *window;
  }
  *window = CreateDialogParamA(s.host->Instance(), name, owner, proc, reinterpret_cast<LPARAM>(&s));
  *open = *window != nullptr;
  // After a failed creation the handle is null and the open flag false, so the next request tries
  // again.
  if (*window) {
    ShowWindow(*window, SW_SHOW);
    s.host->SetActiveModeless(*window);
  }
  return *window;
}

}  // namespace

HWND OpenToolsDialog(ControlsState& s, HWND owner) {
  return OpenModeless(s, owner, "TOOLS", ToolsDialogProc, &s.tools, &s.toolsOpen);
}

HWND OpenColorDialog(ControlsState& s, HWND owner) {
  return OpenModeless(s, owner, "COLOR", ColorDialogProc, &s.color, &s.colorOpen);
}

// A button missing from the main dialog does not count as disabled, so its tool dialog stays. The
// windows are destroyed directly, without the Cancel step, so the tools and color sliders keep
// their current values.
void CloseDisabledToolDialogs(ControlsState& s) {
  HWND main = s.host->MainDialog();
  if (!main) return;
  auto disabled = [main](int id) {
    HWND b = GetDlgItem(main, id);
    return b && !IsWindowEnabled(b);
  };
  if (s.tools && disabled(941)) DestroyWindow(s.tools);
  if (s.tone && disabled(944)) DestroyWindow(s.tone);
  if (s.color && disabled(947)) DestroyWindow(s.color);
}

// ---- Automatic exposure and the eyedropper -------------------------------------

void AutoExposure(ControlsState& s, HWND dialog, bool noRefresh) {
  (void)dialog;
  ControlsHost& h = *s.host;
  size_t size = 0;
  const uint8_t* dib = h.LockPreview(&size);
  if (!dib) return;
  AutoExposureInput in;
  in.dib = dib;
  in.dibSize = size;
  in.selection = h.Selection();
  in.optionUnit = h.OptionUnit();
  in.docSource = h.DocSource();
  in.colorMatchingActive = h.ColorMatchingActive();
  // Has to come before the next line, because it passes s.screenCalibrationLevel on to be filled
  // from the table's second entry. With a shorter table the level already held is used.
  if (s.calibrations.size() > 1) ReadCalibrationLevel(s, s.calibrations[1].displayName);
  in.screenCalibrationLevel = s.screenCalibrationLevel;
  const bool done = RunAutoExposure(in, &s.sliders, &s.colour);
  // Unlocked before the result is tested, so a failed run releases the preview too.
  h.UnlockPreview();
  if (!done) return;
  s.postFit = 1;
  if (s.tools)
    for (int i = 0; i <= kSliderShadow; ++i) ShowValue(s.tools, s.sliders.e[i]);
  if (h.PreviewWindow() && !noRefresh) h.RefreshPreview();
}

void PickColour(ControlsState& s, int32_t x, int32_t y) {
  ControlsHost& h = *s.host;
  s.eyedropSize = 1;
  const uint16_t kind = Eyedropper(s);
  HWND dialog = kind == kPickGreyBalance ? s.color : s.tools;
  size_t size = 0;
  const uint8_t* dib = h.LockPreview(&size);
  const PickedColour c = SamplePick(dib, dib ? size : 0, x, y);
  if (dib) h.UnlockPreview();
  const uint8_t* t = h.WorkingToneTables();
  // The tables for red, green and blue lie one after another, 256 bytes each. The swatch shows the
  // colour after these tables, while the calculations below use the sampled values as they are.
  const COLORREF shown = RGB(t[c.r], t[256 + c.g], t[512 + c.b]);
  if (dialog && (kind == kPickGreyBalance || kind == kPickHighlight || kind == kPickShadow))
    h.DrawColourSwatch(dialog, kind, shown);
  if (kind == kPickGreyBalance) {
    s.colour.greyBalanceColour = c.packed;
    GreyBalanceFromColour(s.colour.gains, s.colour.offsets, s.colour.greyBalance, c.r, c.g, c.b);
    h.RenderPreview();
    if (s.color) {
      // DrawGreyBalanceSwatch does nothing while edit 261 is disabled, so the controls are enabled
      // before it is called.
      if (HWND b = GetDlgItem(s.color, 260)) EnableWindow(b, TRUE);
      if (HWND b = GetDlgItem(s.color, 261)) EnableWindow(b, TRUE);
    }
    DrawGreyBalanceSwatch(s);
  } else if (kind == kPickHighlight || kind == kPickShadow) {
    SliderEntry* e = s.sliders.e;
    (kind == kPickHighlight ? s.colour.highlightMarker : s.colour.shadowMarker) = c.packed;
    // The sliders hold exposure in tenths and gamma in hundredths, so 15 means 1.5 and 220 means
    // 2.2. LevelsFromPick gets copies, and only those that belong to the kind of pick are written
    // back; gamma is not taken over for either.
    float exposure = e[kSliderExposure].current * 0.1f;
    float gamma = e[kSliderGamma].current * 0.01f;
    int32_t highlight = e[kSliderHighlight].current, shadow = e[kSliderShadow].current;
    LevelsFromPick(&exposure, &gamma, &highlight, &shadow, s.colour.gains, s.colour.offsets, c.g,
                   kind == kPickHighlight ? 2 : 3);
    if (kind == kPickHighlight) {
      // The cast cuts toward zero, so an exposure of 1.57 is stored as 15.
      e[kSliderExposure].current = static_cast<int32_t>(exposure * 10.0f);
      e[kSliderHighlight].current = highlight;
    } else {
      e[kSliderShadow].current = shadow;
    }
    if (s.tools)
      for (int i = 0; i <= kSliderShadow; ++i) ShowValue(s.tools, e[i]);
    h.RefreshPreview();
  }
}

void DrawGreyBalanceSwatch(ControlsState& s) {
  if (!s.color) return;
  HWND edit = GetDlgItem(s.color, 261);
  HWND sample = GetDlgItem(s.color, IDC_COLOR_GREY_SAMPLE);
  if (!edit || !IsWindowEnabled(edit) || !sample) return;
  const uint8_t* t = s.host->WorkingToneTables();
  const int32_t c = s.colour.greyBalanceColour;
  // The packed colour has red in its lowest byte: 0xC08040 splits into red 0x40, green 0x80 and
  // blue 0xC0, and each then goes through its own table.
  const COLORREF fill = RGB(t[c & 0xFF], t[256 + ((c >> 8) & 0xFF)], t[512 + ((c >> 16) & 0xFF)]);
  HDC dc = GetDC(sample);
  RECT r;
  GetClientRect(sample, &r);
  HBRUSH brush = CreateSolidBrush(fill);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  // Each pass draws down the right edge and back along the bottom, the dark line outside and the
  // light one a pixel further in. In a 40 by 20 sample the dark line runs from (39, 0) to (39, 19)
  // and on to x = -1; LineTo leaves out its end point, so x = 0 is the last pixel drawn.
  const COLORREF lines[2] = {RGB(0x3F, 0x3F, 0x3F), RGB(0xC0, 0xC0, 0xC0)};
  for (int i = 0; i < 2; ++i) {
    HPEN pen = CreatePen(PS_SOLID, 1, lines[i]);
    HGDIOBJ old = SelectObject(dc, pen);
    const int inset = i + 1;
    MoveToEx(dc, r.right - inset, r.top + inset - 1, nullptr);
    LineTo(dc, r.right - inset, r.bottom - inset);
    LineTo(dc, r.left + inset - 2, r.bottom - inset);
    // A pen must not be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  ReleaseDC(sample, dc);
}

// ---- Calibration ------------------------------------------------------------

std::vector<std::string> ListCalibrationFiles(const std::string& folder) {
  // The names come without the folder and in the order Windows finds them. No match gives an empty
  // list.
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((folder + "\\*.cal").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.emplace_back(found.cFileName);
  } while (FindNextFileA(h, &found));
  FindClose(h);
  return names;
}

void BuildCalibrationTable(ControlsState& s) {
  ControlsHost& h = *s.host;
  char names[kBuiltInCalibrations][40];
  const char* display[kBuiltInCalibrations];
  for (int i = 0; i < kBuiltInCalibrations; ++i) {
    // A string that cannot be loaded is replaced by the fixed name, which must fit into 40 bytes
    // with its terminator.
    if (LoadStringA(h.Instance(), kCalibrationNameStringId + i, names[i], sizeof names[i]) <= 0)
      std::strcpy(names[i], kCalibrationDisplayNames[i]);
    display[i] = names[i];
  }
  const std::string folder = h.WindowsFolder() + h.CalibrationFolder();
  // Below command level 2 the folder is not searched, and the table is built without calibration
  // files.
  const std::vector<std::string> files =
      h.CommandLevel() < 2 ? std::vector<std::string>() : ListCalibrationFiles(folder);
  StdioFileOpener opener;
  s.calibrations =
      qv::BuildCalibrationTable(h.CommandLevel(), h.BuiltInCalibrationCount(), display, files,
                                folder, opener);
}

int ReadCalibrationLevel(ControlsState& s, const char* displayName) {
  StdioFileOpener opener;
  const std::string folder = s.host->WindowsFolder() + s.host->CalibrationFolder();
  return qv::ReadCalibrationLevel(s.calibrations, displayName, folder, opener,
                                  &s.screenCalibrationLevel);
}

void ApplyScreenCalibration(ControlsState& s) {
  // Starts as failed, so a table without a second entry ends in the identity curve.
  int failed = 1;
  if (s.calibrations.size() > 1) failed = ReadCalibrationLevel(s, s.calibrations[1].displayName);
  // A result of 0 counts as success. From level 2 up it leaves the maps alone; at lower levels the
  // identity is built even after a good read.
  if (!failed && s.host->CommandLevel() >= 2) return;
  // The identity curve on every channel, the master shown.
  s.host->BuildToneCurveMaps(IdentityToneCurve());
}

}  // namespace qv
