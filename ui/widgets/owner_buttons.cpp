/*
 * Turns control ids, button states and cursor hits into plain values for a caller to draw: a
 * bitmap name with its size, a text token with its position, a colour, a string id. The functions
 * keep no state of their own; TrackStatus remembers the last drawn entry only through the mark
 * that its caller owns and passes in again. The index it returns goes to StatusStringId, which
 * adds the 300 that TrackStatus took off. VersionToken comes before VersionTextPos, which depends
 * on the token's length.
 */
#include "owner_buttons.h"

#include <cctype>
#include <cstring>

namespace qv {

// A row's position is the hit value of TrackStatus, so hits must be counted in this same order.
// String ids must stay 300 plus a text index up to 33; 318 and 327 have no row here.
// kStatusEntries must match the number of rows, since a missing row would be filled with zeros.
const StatusEntry kStatusTable[kStatusEntries] = {
    {111, 301}, {112, 302}, {113, 303}, {114, 304}, {115, 305}, {372, 306}, {191, 307},
    {192, 308}, {138, 309}, {197, 310}, {131, 311}, {136, 312}, {141, 313}, {142, 314},
    {941, 315}, {944, 316}, {947, 317}, {953, 319}, {956, 320}, {354, 321}, {196, 322},
    {180, 323}, {184, 324}, {186, 325}, {2, 326},   {1, 328},   {373, 329}, {125, 330},
};

namespace {

struct Variants {
  const char* normal;
  const char* disabled;
  const char* selected;
};

const char* Pick(const Variants& v, const ButtonState& s) {
  if (s.selected) return v.selected;
  if (s.disabled) return v.disabled;
  return v.normal;
}

ButtonBitmap Corner(const char* name, int32_t w, int32_t h) {
  return ButtonBitmap{name, w, h, ButtonFit::kCorner, true};
}

// The five tool buttons of the advanced dialog: large above 600 pixels of
// screen, small ("B" names) otherwise.
struct ToolButton {
  int id;
  Variants large, small;
};
const ToolButton kToolButtons[] = {
    {941, {"TOOLS", "TOOLSD", "TOOLSS"}, {"BTOOLS", "BTOOLSD", "BTOOLSS"}},
    {944, {"GAMMA", "GAMMAD", "GAMMAS"}, {"BGAMMA", "BGAMMAD", "BGAMMAS"}},
    {947, {"COLOR", "COLORD", "COLORS"}, {"BCOLOR", "BCOLORD", "BCOLORS"}},
    {953, {"EXPOSE", "EXPOSED", "EXPOSES"}, {"BEXPOSE", "BEXPOSED", "BEXPOSES"}},
    {956, {"LOCATE", "LOCATED", "LOCATES"}, {"BLOCATE", "BLOCATED", "BLOCATES"}},
};

}  // namespace

// Fixed ids are settled in the switch, the tool buttons by a search of their table afterwards. An
// id found in neither gives the default bitmap, whose null name means nothing is drawn.
ButtonBitmap OwnerButtonBitmap(int id, int32_t screenWidth, const ButtonState& s) {
  switch (id) {
    case 169: return Corner("ADVANBT", 16, 16);
    case 171: return Corner("SCAN", 16, 16);
    case 174: return Corner("SETTINGS", 16, 16);
    case 175: return Corner("CONFIGURATION", 16, 16);
    case 176: return Corner("CLOSEBTN", 16, 16);
    case 198: return Corner("TITLE", 143, 18);
    case 199: return Corner("LOGO", 88, 28);
    case 184:
      // This limit differs from the tool buttons' one: a screen 800 wide gets the 27 pixel picture
      // here but the 42 pixel tool buttons, and one exactly 600 wide gets the small set for both.
      return screenWidth >= 1000 ? Corner(Pick({"PREVW", "PREVWD", "PREVWS"}, s), 42, 42)
                                 : Corner(Pick({"PREVIEW", "PREVIEWD", "PREVIEWS"}, s), 27, 27);
    case 186:
      return screenWidth >= 1000 ? Corner(Pick({"ZOOMN", "ZOOMND", "ZOOMNS"}, s), 42, 42)
                                 : Corner(Pick({"ZOOMIN", "ZOOMIND", "ZOOMINS"}, s), 27, 27);
    // There is no disabled picture for this button, so the disabled flag has no effect on it.
    case 373: return Corner(s.selected ? "HELPS" : "HELP", 24, 24);
    case 197:
      // The lock chooses the pair of pictures first, and the selected flag then chooses within the
      // pair.
      if (s.sizeLockOn) return Corner(s.selected ? "LSHUTS" : "LSHUT", 21, 21);
      return Corner(s.selected ? "LOPENS" : "LOPEN", 21, 21);
    case 300: case 303: case 306: case 309: case 315: {
      const char* name = id == 300 ? "BRIGHT" : id == 303 ? "CONTRAST" : id == 306 ? "HGLIGHT"
                         : id == 309 ? "SHADOW" : "THRESHOLD";
      ButtonBitmap b = Corner(name, 32, 32);
      b.focusRect = false;  // decorations
      return b;
    }
    case 321: case 324: {
      ButtonBitmap b = Corner(id == 321 ? "GRAY" : "SATUR", 32, 32);
      b.focusRect = false;
      return b;
    }
    case 431: case 436: case 438: return Corner("EYEDROP", 32, 32);
    case 449: return Corner("FINALWIN", 480, 200);
    case 612: case 616: return ButtonBitmap{"GMCBSH", 16, 16, ButtonFit::kStretchWhole, false};
    case 726:
      return ButtonBitmap{s.sizeLockOn ? "LSHUT" : "LOPEN", 21, 21, ButtonFit::kStretchSquare,
                          false};
    default: break;
  }
  for (const ToolButton& t : kToolButtons) {
    if (t.id != id) continue;
    return screenWidth > 600 ? Corner(Pick(t.large, s), 42, 42) : Corner(Pick(t.small, s), 24, 24);
  }
  return ButtonBitmap{};
}

std::string VersionToken(const char* version) {
  if (version == nullptr) return "0";
  // Only the search for the first digit is bounded. The token itself runs on to a blank or the
  // terminator, even past 40 characters, so the string must be terminated if it holds a digit.
  // "Version 2.10 beta" gives "2.10".
  const size_t searched = strnlen(version, 40);
  size_t start = 0;
  while (start < searched && !isdigit(static_cast<unsigned char>(version[start]))) ++start;
  if (start == searched) return "0";
  size_t end = start;
  while (version[end] != '\0' && !isspace(static_cast<unsigned char>(version[end]))) ++end;
  return std::string(version + start, end - start);
}

TextPos VersionTextPos(int32_t bitmapWidth, int32_t bitmapHeight, const std::string& token,
                       bool largeFonts) {
  TextPos p{bitmapWidth - 90, bitmapHeight - 115};
  // A token that is not five characters long moves the text left. On a 480 by 200 bitmap "2.10"
  // with large fonts lands at x = 480 - 90 - 10 - 20 = 360 and y = 85.
  if (token.size() != 5) p.x -= 10;
  if (largeFonts) p.x -= 20;
  return p;
}

uint32_t SwatchFillColour(uint32_t colour, bool greyImageType) {
  if (!greyImageType) return colour & 0x00FFFFFFu;
  const uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
  // A plain average with the fraction dropped: pure red, 0x0000FF, gives 255 / 3 = 85 and so
  // 0x555555.
  const uint32_t grey = (r + g + b) / 3;
  return grey | (grey << 8) | (grey << 16);
}

int StatusStringId(int32_t cursorState, int32_t n) {
  // A cursor state other than 0 overrides the index passed in: 1 gives string 332, 2 gives 331 and
  // the rest 333.
  if (cursorState == 1) n = 32;
  else if (cursorState == 2) n = 31;
  else if (cursorState != 0) n = 33;
  if (n < 0 || n > 33) n = 0;
  return 300 + n;
}

StatusDecision TrackStatus(bool dialogActive, int hit, int* mark) {
  StatusDecision d;
  if (!dialogActive || hit < 0 || hit >= kStatusEntries) {
    // Leaving the table draws the idle text once; while the mark stays at kStatusNone, later calls
    // ask for no drawing.
    if (*mark != kStatusNone) {
      d.draw = true;
      d.n = 0;
      *mark = kStatusNone;
    }
    return d;
  }
  if (hit != *mark) {
    d.draw = true;
    // Position 17 holds string 319, so n becomes 19. The mark changes along with it, which keeps a
    // pointer resting on one control from causing a redraw at each message.
    d.n = kStatusTable[hit].stringId - 300;
    *mark = hit;
  }
  return d;
}

}  // namespace qv
