// The picture buttons of the library's dialogs and the status line of the
// advanced main dialog: which bitmap a button shows, the splash screen's
// version text, the colour swatch's fill, and the status line's table and
// redraw decisions. The GDI drawing is in win32_owner_button.cpp.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

// How a button's bitmap is put into the item.
enum class ButtonFit { kNone, kCorner, kStretchWhole, kStretchSquare };

struct ButtonBitmap {
  const char* name = nullptr;  // resource name; null: nothing drawn
  int32_t width = 0, height = 0;
  ButtonFit fit = ButtonFit::kNone;
  bool focusRect = false;  // a focused item gets a focus rectangle
};

struct ButtonState {
  bool selected = false;
  bool disabled = false;
  bool sizeLockOn = false;  // 197 and 726 show the lock's state
};

// The bitmap of control id at the given full-screen width. For buttons with
// variants the selected one wins over the disabled one, and that over the
// normal one.
ButtonBitmap OwnerButtonBitmap(int id, int32_t screenWidth, const ButtonState& state);

// The splash button's version token: the part of the version string (only its
// first 40 characters are searched) from its first digit to the next blank
// or the end; "0" when none of them is a digit.
std::string VersionToken(const char* version);

struct TextPos {
  int32_t x = 0, y = 0;
};
// Where "Ver. %s" goes on a bitmap of the given size.
TextPos VersionTextPos(int32_t bitmapWidth, int32_t bitmapHeight, const std::string& token,
                       bool largeFonts);

// The swatch's fill colour (0x00BBGGRR): the colour, or its grey equivalent
// under a grey image type.
uint32_t SwatchFillColour(uint32_t colour, bool greyImageType);

// Status line of the advanced main dialog.
constexpr int kStatusLineId = 188;
constexpr int kStatusEntries = 28;
struct StatusEntry {
  int controlId;
  int stringId;
};
extern const StatusEntry kStatusTable[kStatusEntries];

// The string shown for a marquee cursor state and text index n.
int StatusStringId(int32_t cursorState, int32_t n);

// The shown-entry mark: the table position last drawn, or kStatusNone after
// "Ready" was drawn.
constexpr int kStatusNone = -1;

struct StatusDecision {
  bool draw = false;
  int32_t n = 0;  // text index for DrawStatusLine (state 0)
};

// One WM_SETCURSOR of the status line. dialogActive: the dialog is the active
// window; hit: the table position under the cursor, or kStatusNone. Updates
// the mark.
StatusDecision TrackStatus(bool dialogActive, int hit, int* mark);

}  // namespace qv
