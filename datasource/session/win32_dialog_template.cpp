#include "win32_dialog_template.h"

namespace qv {

DialogTemplate::DialogTemplate(DWORD style, short cx, short cy, WORD pointSize) {
  // DLGTEMPLATE: style, extended style, item count, x, y, cx, cy.
  style |= DS_SETFONT;
  Word(LOWORD(style));
  Word(HIWORD(style));
  Word(0);
  Word(0);
  Word(0);  // item count, filled in by get()
  Word(0);
  Word(0);
  Word(static_cast<WORD>(cx));
  Word(static_cast<WORD>(cy));
  Word(0);  // no menu
  Word(0);  // the standard dialog class
  Word(0);  // no caption text
  Word(pointSize);
  Text("MS Sans Serif");
}

void DialogTemplate::Text(const char* text) {
  for (const char* p = text; *p; ++p) Word(static_cast<WORD>(static_cast<unsigned char>(*p)));
  Word(0);
}

void DialogTemplate::Add(WORD id, WORD cls, DWORD style, short x, short y, short cx, short cy,
                         const char* text) {
  AlignDword();
  style |= WS_CHILD;
  Word(LOWORD(style));
  Word(HIWORD(style));
  Word(0);
  Word(0);
  Word(static_cast<WORD>(x));
  Word(static_cast<WORD>(y));
  Word(static_cast<WORD>(cx));
  Word(static_cast<WORD>(cy));
  Word(id);
  Word(0xFFFF);
  Word(cls);
  Text(text);
  Word(0);  // no creation data
  ++count_;
}

const DLGTEMPLATE* DialogTemplate::get() {
  words_[4] = count_;
  return reinterpret_cast<const DLGTEMPLATE*>(words_.data());
}

}  // namespace qv
