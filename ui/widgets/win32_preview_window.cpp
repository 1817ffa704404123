/*
 * Runs the preview child window: it paints the preview and turns mouse input into the selected
 * area. WM_SETCURSOR hit-tests the cursor and stores the result in mouse_.cursorState, from which
 * ButtonDown chooses between moving a marquee and drawing a new one. MouseMove carries the drag
 * on, and ButtonUp ends it and records the result. The selection in g_, the marquee list and the
 * frames on screen describe the same area and have to change together. The owner dialog hears of
 * changes through posted messages. The class must be registered before the window is created.
 */
#include "win32_preview_window.h"

#include "win32_owner_button.h"

namespace qv {

const char kPreviewClassName[] = "PREVIEW";

namespace {

// Coordinates are signed: during capture a point left of the window arrives as 0xFFFB, which must
// become -5 and not 65531.
POINT SplitPointParam(LPARAM lParam) {
  POINT p;
  p.x = static_cast<int16_t>(LOWORD(lParam));
  p.y = static_cast<int16_t>(HIWORD(lParam));
  return p;
}

HCURSOR LoadOwnCursor(HINSTANCE module, const char* name) {
  // Not shared, so that the window can destroy it again.
  return static_cast<HCURSOR>(LoadImageA(module, name, IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE));
}

}  // namespace

bool PreviewWindow::RegisterPreviewClass(WNDPROC stub) {
  WNDCLASSA wc = {};
  // Without CS_DBLCLKS the window would get no WM_LBUTTONDBLCLK, and DoubleClick would not run.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = stub;
  wc.hInstance = module_;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = kPreviewClassName;
  classRegistered_ = RegisterClassA(&wc) != 0;
  g_->fullViewShort = 0;
  g_->fullViewLong = 0;
  return classRegistered_;
}

// Windows of the class have to be destroyed first, since UnregisterClassA fails while one exists.
void PreviewWindow::UnregisterPreviewClass() {
  if (classRegistered_) UnregisterClassA(kPreviewClassName, module_);
  classRegistered_ = false;
}

// The room runs from the frame's top left to the dialog's right edge and the status line's top.
// With the frame at (300, 100), the dialog's right at 700 and the status line at 500, it is 399 x
// 396. On false the outputs are untouched.
bool PreviewWindow::MeasurePreviewRoom(HWND dialog, int32_t* width, int32_t* height) {
  HWND frame = dialog != nullptr ? GetDlgItem(dialog, kPreviewFrameId) : nullptr;
  HWND status = dialog != nullptr ? GetDlgItem(dialog, 188) : nullptr;
  if (frame == nullptr || status == nullptr) return false;
  RECT d, f, s;
  GetWindowRect(dialog, &d);
  GetWindowRect(frame, &f);
  GetWindowRect(status, &s);
  *width = d.right - f.left - 1;
  *height = s.top - f.top - 4;
  return true;
}

bool PreviewWindow::CreatePreviewWindow(HWND mainDialog) {
  HWND frame = mainDialog != nullptr ? GetDlgItem(mainDialog, kPreviewFrameId) : nullptr;
  if (frame == nullptr) return false;
  RECT d, f;
  GetWindowRect(mainDialog, &d);
  GetWindowRect(frame, &f);
  // Screen positions become child positions by taking off the dialog's corner, and in y the
  // caption as well: frame top 150, dialog top 50 and a caption of 20 give 79.
  const int x = f.left - d.left - 1;
  const int y = f.top - d.top - GetSystemMetrics(SM_CYCAPTION) - 1;
  int32_t w = 0, h = 0;
  g_->PreviewWindowSize(&w, &h);
  HWND before = window_;
  // Cleared so that WindowProc adopts the new window on its first creation message; with the old
  // handle still set, it would pass WM_CREATE to default handling. The old handle returns if
  // creation fails.
  window_ = nullptr;
  HWND created = CreateWindowExA(0, kPreviewClassName, "", WS_CHILD | WS_VISIBLE | WS_BORDER, x, y,
                                 w, h, mainDialog, nullptr, module_, nullptr);
  if (created == nullptr) {
    window_ = before;
    return false;
  }
  window_ = created;
  owner_ = mainDialog;
  EnableWindow(GetDlgItem(mainDialog, kSettingsButtonId), TRUE);
  ShowWindow(created, SW_SHOW);
  UpdateWindow(created);
  return true;
}

// DestroyWindow delivers WM_DESTROY before it returns, and WindowProc needs window_ still set then
// to free the cursors.
void PreviewWindow::DestroyPreviewWindow() {
  if (window_ != nullptr) DestroyWindow(window_);
  window_ = nullptr;
  if (owner_ != nullptr) EnableWindow(GetDlgItem(owner_, kSettingsButtonId), FALSE);
}

void PreviewWindow::PlacePreviewWindow(bool /*keepContents*/) {
  if (window_ == nullptr || owner_ == nullptr) return;
  HWND frame = GetDlgItem(owner_, kPreviewFrameId);
  if (frame == nullptr) return;
  RECT d, f;
  GetWindowRect(owner_, &d);
  GetWindowRect(frame, &f);
  int32_t w = 0, h = 0;
  g_->PreviewWindowSize(&w, &h);
  // Same position arithmetic as in CreatePreviewWindow. The last argument suppresses repainting,
  // so the caller has to see to that.
  MoveWindow(window_, f.left - d.left - 1, f.top - d.top - GetSystemMetrics(SM_CYCAPTION) - 1, w, h,
             FALSE);
}

void PreviewWindow::ClearPreview() {
  if (window_ != nullptr) {
    HDC dc = GetDC(window_);
    if (dc != nullptr) {
      RECT r;
      GetClientRect(window_, &r);
      InflateRect(&r, 1, 1);
      FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      ReleaseDC(window_, dc);
    }
  }
  // The white fill has wiped the frames, so they no longer count as shown.
  band_->framesShown = 0;
}

// Gives the outer rectangle and the client origin separately, both in screen coordinates, because
// the window's border lies between them.
PreviewPlacement PreviewWindow::Placement() const {
  PreviewPlacement p;
  RECT r = {};
  GetWindowRect(window_, &r);
  p.windowLeft = r.left;
  p.windowTop = r.top;
  p.windowWidth = r.right - r.left;
  p.windowHeight = r.bottom - r.top;
  POINT origin = {0, 0};
  ClientToScreen(window_, &origin);
  p.clientLeft = origin.x;
  p.clientTop = origin.y;
  return p;
}

// States without a cursor of their own, and cursors that failed to load, get the arrow.
void PreviewWindow::SetCursorForState(int32_t state) {
  HCURSOR c = nullptr;
  switch (state) {
    case kCursorMove: c = hand_; break;
    case kCursorNewArea: c = cross_; break;
    case kCursorPicker: c = picker_; break;
    case kCursorTop: case kCursorBottom: c = LoadCursor(nullptr, IDC_SIZENS); break;
    case kCursorLeft: case kCursorRight: c = LoadCursor(nullptr, IDC_SIZEWE); break;
    case kCursorTopLeft: case kCursorBottomRight: c = LoadCursor(nullptr, IDC_SIZENWSE); break;
    case kCursorTopRight: case kCursorBottomLeft: c = LoadCursor(nullptr, IDC_SIZENESW); break;
    default: break;
  }
  SetCursor(c != nullptr ? c : LoadCursor(nullptr, IDC_ARROW));
}

void PreviewWindow::PostAreaChanged() {
  host_->MarkSizesDirty();
  // Posted, not sent, so the owner reacts after the current mouse message has been dealt with.
  PostMessageA(owner_, kWmAreaChanged, 0, 0);
}

// Undoes the capture and the cursor clipping that ButtonDown set up; each way out of a drag has to
// come through here.
void PreviewWindow::ReleaseDrag() {
  ClipCursor(nullptr);
  ReleaseCapture();
  mouse_.dragging = 0;
}

// Right and bottom are inclusive: a preview of 400 x 300 gives 0, 0, 399, 299. The selected size
// becomes that of the view.
void PreviewWindow::WholeViewSelected() {
  g_->selection = UiRect{0, 0, static_cast<int32_t>(g_->previewWidth) - 1,
                         static_cast<int32_t>(g_->previewHeight) - 1};
  g_->selectedWidth = g_->viewWidth;
  g_->selectedHeight = g_->viewHeight;
}

void PreviewWindow::EnableZoom(bool on) {
  EnableWindow(GetDlgItem(owner_, kZoomButtonId), on ? TRUE : FALSE);
}

// False without a current marquee; otherwise its full-view rectangle has to equal the host's zoom
// source.
bool PreviewWindow::ZoomSourceMatches() {
  const MarqueeNode* current = marquees_->current();
  return current != nullptr && current->fullViewRect10 == host_->ZoomSourceRect10();
}

// The scroll bar 141 and the number 142 show the same magnification and are set together.
void PreviewWindow::ShowScale() {
  SetScrollPos(GetDlgItem(owner_, 141), SB_CTL, g_->magnification, TRUE);
  SetDlgItemInt(owner_, 142, static_cast<UINT>(g_->magnification), FALSE);
}

void PreviewWindow::Paint() {
  PAINTSTRUCT ps;
  // BeginPaint and EndPaint are needed even when the image is drawn elsewhere, because they
  // validate the window; otherwise WM_PAINT would keep coming.
  HDC dc = BeginPaint(window_, &ps);
  if (dc != nullptr) {
    RECT r = {0, 0, g_->paintWidth, g_->paintHeight};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  EndPaint(window_, &ps);
  // Fills the whole client area through a DC of its own, as the DC above is clipped to the part
  // being updated.
  ClearPreview();
  // With an image ready, the host draws the preview; the frames below are for a preview without
  // one.
  if (!g_->previewPending && host_->HasPreviewImage()) {
    host_->RefreshPreview();
    return;
  }
  const UiRect& s = g_->selection;
  if (!s.AllZero() && (static_cast<int64_t>(s.right) - s.left != g_->previewWidth ||
                       static_cast<int64_t>(s.bottom) - s.top != g_->previewHeight)) {
    band_->framesShown = 1;
    DrawMarqueeFrames(window_, *marquees_);
  }
}

// The high word of lParam is the id of the field that changed, the low word its new length. The
// old frame is erased first, while the selection still describes it.
void PreviewWindow::SetMarqueeSize(LPARAM lParam) {
  if (!g_->selection.AllZero()) {
    EraseFrame();
    band_->framesShown = 0;
  }
  const int field = HIWORD(lParam);
  const bool limited = ApplyMarqueeLength(g_, field, LOWORD(lParam));
  if (limited) host_->MarkSizesDirty();
  const bool fitted = g_->FitSelectionToSourceSize(field, marquees_);
  if (g_->sizeLock && (field == 191 || field == 192)) ShowScale();
  // Tells the owner that the length was limited or the selection fitted, so the fields may need
  // new values.
  const WPARAM refresh = (fitted || limited) ? 1 : 0;
  if (g_->ComputeSelectedSize(*marquees_)) PostMessageA(owner_, kWmSizeFields, refresh, lParam);
  DrawFrame();
  band_->framesShown = 0;
}

void PreviewWindow::ButtonDown(WPARAM wParam, POINT p) {
  // Pressing in the new-area state replaces the current marquee: it is deleted here, and ButtonUp
  // adds the new one. The size lock prevents this.
  if (marquees_->count() > 0 && mouse_.cursorState == kCursorNewArea && !g_->sizeLock) {
    marquees_->DeleteCurrent();
    if (band_->framesShown) band_->framesShown = 0;
    else InvalidateRect(window_, nullptr, FALSE);
    PostAreaChanged();
  }
  mouse_.shiftHeld = (wParam & MK_SHIFT) ? 1 : 0;
  if (!mouse_.shiftHeld) mouse_.moveAxis = 0;
  for (int id : {115, 113, 138}) SendDlgItemMessageA(owner_, id, CB_SHOWDROPDOWN, FALSE, 0);
  // Colour picking and choosing another marquee happen on button-up, so no drag or capture starts
  // here.
  if (mouse_.eyedropperActive || mouse_.hitOther) return;
  if (mouse_.cursorState != kCursorNewArea && !g_->selection.AllZero()) {
    mouse_.moving = 1;
    mouse_.anchorX = p.x;
    mouse_.anchorY = p.y;
    band_->framesShown = 0;
  } else {
    // Leaves before the capture is taken, so there is nothing to release.
    if (g_->sizeLock) return;
    mouse_.moving = 0;
    // The point (-100, -100) stands for "no tracked point yet"; ButtonUp tests for it.
    mouse_.rubberX = mouse_.rubberY = -100;
    if (host_->FeederSource()) {
      const LONG maxX = static_cast<LONG>(g_->previewWidth) - 1;
      const LONG maxY = static_cast<LONG>(g_->previewHeight) - 1;
      // Keeps the start inside the preview: with a width of 400, an x of 420 becomes 399.
      if (p.x > maxX) p.x = maxX;
      if (p.y > maxY) p.y = maxY;
    }
    band_->Begin(window_, p, &g_->selection, kFrameXor | ((wParam & MK_SHIFT) ? kFrameExtend : 0));
  }
  // The capture brings the button-up here wherever it happens, and the clipping keeps the cursor
  // within the window until then.
  SetCapture(window_);
  RECT r;
  GetWindowRect(window_, &r);
  ClipCursor(&r);
  mouse_.dragging = 1;
}

// One step of moving or resizing. The scale can change even when the step yields no new rectangle,
// so it is shown before the early return.
void PreviewWindow::DragStepAt(POINT p) {
  const DragStep d = ApplyMarqueeDrag(g_, &mouse_, p.x, p.y);
  if (d.scaleShown) ShowScale();
  if (!d.applied) return;
  // Erase, change, draw: the frame has to be erased while the selection still holds the old
  // rectangle. The list follows last.
  EraseFrame();
  g_->selection = d.rect;
  DrawFrame();
  marquees_->UpdateCurrent(g_->selection);
}

void PreviewWindow::MouseMove(LPARAM lParam, POINT p) {
  if (mouse_.moving) {
    DragStepAt(p);
  } else {
    POINT q = p;
    // An lParam of 0 repeats the last tracked point instead of jumping to the corner (0, 0).
    if (lParam == 0) {
      q.x = mouse_.rubberX;
      q.y = mouse_.rubberY;
    }
    POINT screen = q;
    ClientToScreen(window_, &screen);
    // Points outside the image are ignored, so the band stays at the last point inside and
    // ButtonUp can use that one.
    if (IsOverPreviewImage(*g_, Placement(), screen.x, screen.y)) {
      band_->Track(window_, q, &g_->selection, kFrameXor);
      mouse_.rubberX = q.x;
      mouse_.rubberY = q.y;
    }
  }
  // With the move cursor nothing is posted here, even if a size was computed.
  if (g_->ComputeSelectedSize(*marquees_) && mouse_.cursorState != kCursorMove) PostAreaChanged();
  if (marquees_->current() != nullptr && g_->fullViewShown) EnableZoom(ZoomSourceMatches());
}

// Ends one of four actions: choosing another marquee, picking a colour, moving or resizing, or
// drawing a new area. A button-up without a drag passes through the last two.
void PreviewWindow::ButtonUp(WPARAM wParam, POINT p) {
  mouse_.moveAxis = 0;
  EnableZoom(marquees_->current() != nullptr);
  uint8_t snapshot[kSnapshotBytes] = {};
  if (mouse_.hitOther) {
    // The present settings are captured before SelectHit changes the current marquee; the settings
    // of the new current one are applied afterwards.
    host_->CaptureSnapshot(snapshot);
    marquees_->SelectHit(snapshot);
    band_->framesShown = 0;
    if (marquees_->current() != nullptr) g_->selection = marquees_->current()->viewRect;
    band_->framesShown = 1;
    mouse_.hitOther = 0;
    host_->MarkSizesDirty();
    if (marquees_->current() != nullptr) host_->ApplySnapshotFrom(marquees_->current()->settings);
    EnableZoom(g_->fullViewShown && ZoomSourceMatches());
    return;
  }
  if (mouse_.eyedropperActive) {
    ClipCursor(nullptr);
    ReleaseCapture();
    host_->EyedropperPick(window_, p);
    // The eyedropper serves for one pick and then switches itself off.
    mouse_.eyedropperActive = 0;
    return;
  }
  UiRect& sel = g_->selection;
  const bool wasDragging = mouse_.dragging != 0;
  if (wasDragging && mouse_.moving) {
    // An area dragged down to nothing selects the whole view and removes the marquees.
    if (g_->selectedWidth == 0 || g_->selectedHeight == 0) {
      EraseFrame();
      WholeViewSelected();
      ReleaseDrag();
      marquees_->Clear();
      PostAreaChanged();
      EnableZoom(false);
      return;
    }
    // An edge dragged past its opposite leaves the rectangle reversed, for instance left 200 and
    // right 150. It is put in order and replaces the old marquee in the list.
    if (sel.left > sel.right || sel.top > sel.bottom) {
      if (marquees_->count() > 0) marquees_->DeleteCurrent();
      OrderRect(&sel);
      host_->CaptureSnapshot(snapshot);
      marquees_->Add(sel, snapshot, host_->ZoomMode());
    }
  } else if (wasDragging) {
    POINT corner = p;
    // Uses the last point tracked inside the image, as the button may be released outside it;
    // without one the release point counts.
    if (!(mouse_.rubberX == -100 && mouse_.rubberY == -100)) {
      corner.x = mouse_.rubberX;
      corner.y = mouse_.rubberY;
    }
    band_->End(corner, &sel);
    // A band without width or height is a plain click: the whole view is selected if there are no
    // marquees, otherwise the current marquee's rectangle comes back.
    if (sel.top == sel.bottom || sel.left == sel.right) {
      EraseFrame();
      if (marquees_->count() == 0) {
        WholeViewSelected();
        ReleaseDrag();
        PostAreaChanged();
        EnableZoom(false);
        return;
      }
      if (marquees_->current() != nullptr) sel = marquees_->current()->viewRect;
    } else {
      // Clamped before the size is computed and before Add, so that the list gets a rectangle
      // inside the preview.
      ClampRectToPreview(&sel, g_->previewWidth, g_->previewHeight);
      if (!g_->ComputeSelectedSize(*marquees_)) {
        EraseFrame();
        WholeViewSelected();
        ReleaseDrag();
        PostAreaChanged();
        EnableZoom(false);
        return;
      }
      if (!host_->HasPreviewImage()) {
        // Without an image the list is given the present view's mapping here, ahead of Add.
        marquees_->SetTransform(g_->viewOriginX, g_->viewOriginY, static_cast<int32_t>(g_->viewWidth),
                                static_cast<int32_t>(g_->viewHeight),
                                static_cast<int32_t>(g_->previewWidth),
                                static_cast<int32_t>(g_->previewHeight), g_->fullWidth,
                                g_->fullHeight, g_->fullViewShort, g_->fullViewLong);
      }
      host_->CaptureSnapshot(snapshot);
      marquees_->Add(sel, snapshot, host_->ZoomMode());
      if (marquees_->count() > 0) EnableZoom(true);
    }
  }
  if (wasDragging) {
    band_->framesShown = 1;
    ReleaseDrag();
  }
  // The button-up that the image controls send after a scale change, with
  // the selection's right and bottom as the point.
  if (static_cast<uint32_t>(wParam) == 0xFFFFFFFFu && marquees_->count() > 0) {
    // The point takes the same path as a mouse move. The cast in the test keeps the low 32 bits,
    // so a WPARAM of -1 matches in 64-bit builds too.
    DragStepAt(p);
    band_->framesShown = 1;
  }
}

// Resets to the whole view at 100 percent. It acts when the size lock is on, or when a marquee
// exists and the cursor is in its move state. The second press of a double click arrives here
// instead of in ButtonDown.
void PreviewWindow::DoubleClick() {
  if (!g_->sizeLock && !(marquees_->count() > 0 && mouse_.cursorState == kCursorMove)) return;
  marquees_->DeleteCurrent();
  if (!g_->selection.AllZero()) EraseFrame();
  g_->selection = UiRect{};
  if (g_->sizeLock) {
    // The owner-drawn lock button switches the lock when drawn pressed.
    HWND lock = GetDlgItem(owner_, kSizeLockButtonId);
    if (lock != nullptr) {
      // The pressed draw switches the lock off, and setting the state back to FALSE draws the
      // button released without switching again.
      SendMessageA(lock, BM_SETSTATE, TRUE, 0);
      SendMessageA(lock, BM_SETSTATE, FALSE, 0);
    }
  }
  g_->magnification = 100;
  SetDlgItemInt(owner_, 142, 100, FALSE);
  host_->UpdateScaleRange();
  // The selection is now all zero, so the size is set to that of the whole view directly.
  g_->selectedWidth = g_->viewWidth;
  g_->selectedHeight = g_->viewHeight;
  PostAreaChanged();
}

LRESULT PreviewWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Adopts the handle during creation, before CreateWindowExA has returned it; messages for other
  // windows get default handling.
  if (window_ == nullptr && (message == WM_NCCREATE || message == WM_CREATE)) window_ = window;
  if (window != window_) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_CREATE:
      mouse_.hitOther = 0;
      mouse_.previewScanRunning = 0;
      mouse_.dragging = 0;
      mouse_.eyedropperActive = 0;
      mouse_.cursorState = 0;
      mouse_.moveAxis = 0;
      palette = replacedPalette = nullptr;
      hand_ = LoadOwnCursor(module_, "HAND");
      cross_ = LoadOwnCursor(module_, "WCROSS");
      picker_ = LoadOwnCursor(module_, "PICKER");
      // A return of -1 would stop the creation; 1 lets it go on.
      return 1;
    case WM_DESTROY:
    case WM_CLOSE:
      // WM_CLOSE comes here as well and does not destroy the window, so handles are cleared once
      // freed and a later WM_DESTROY finds nothing to free twice.
      for (HCURSOR* c : {&hand_, &cross_, &picker_}) {
        if (*c != nullptr) DestroyCursor(*c);
        *c = nullptr;
      }
      if (palette != nullptr) {
        HDC dc = GetDC(window);
        if (dc != nullptr) {
          // The former palette goes back into the DC first, because a palette in use must not be
          // deleted.
          SelectPalette(dc, replacedPalette, FALSE);
          ReleaseDC(window, dc);
        }
        DeleteObject(palette);
        palette = nullptr;
      }
      return 1;
    case WM_NCDESTROY:
      // The window is gone (also when its dialog went first): forget it.
      window_ = nullptr;
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_PAINT:
      DrawStatusLine(module_, owner_, mouse_.cursorState, 0);
      Paint();
      return 1;
    case WM_SETCURSOR: {
      const int32_t old = mouse_.cursorState;
      int32_t state = 0;
      // While another window is active or a preview scan runs, the state stays 0 and the arrow is
      // shown.
      if (GetActiveWindow() == owner_ && !host_->PreviewScanRunning()) {
        POINT cursor = {};
        GetCursorPos(&cursor);
        state = HitTestCursor(*g_, marquees_, &mouse_, Placement(), cursor.x, cursor.y);
      }
      // An active eyedropper overrides whatever the hit test found.
      if (mouse_.eyedropperActive) state = kCursorPicker;
      mouse_.cursorState = state;
      SetCursorForState(state);
      // Windows sends no WM_SETCURSOR while the mouse is captured, so this does not cut off a drag
      // in progress.
      if (state == 0) {
        ReleaseCapture();
        ClipCursor(nullptr);
      }
      // Redrawn on a change of state alone, as this message comes with nearly every mouse
      // movement.
      if (state != old) DrawStatusLine(module_, owner_, state, 0);
      return 1;
    }
    case WM_KEYDOWN:
      // The key is passed on as the owner's delete command, so the deletion itself is the dialog's
      // work; it is ignored while something is busy or no marquee exists.
      if (wParam == VK_DELETE && !mouse_.busy && !host_->Busy() && marquees_->count() > 0) {
        SendMessageA(owner_, WM_COMMAND, kIdDeleteMarquee, 0);
        return 0;
      }
      return 1;
    case WM_COMMAND:
      if (LOWORD(wParam) == kIdSetMarqueeSize) {
        SetMarqueeSize(lParam);
        return 1;
      }
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_MOUSEMOVE:
      // Moves outside a drag need no work here, because WM_SETCURSOR already follows the cursor.
      if (mouse_.dragging) MouseMove(lParam, SplitPointParam(lParam));
      return 1;
    case WM_LBUTTONDOWN:
      ButtonDown(wParam, SplitPointParam(lParam));
      return 1;
    case WM_LBUTTONUP:
      ButtonUp(wParam, SplitPointParam(lParam));
      return 1;
    case WM_LBUTTONDBLCLK:
      DoubleClick();
      return 1;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace qv
