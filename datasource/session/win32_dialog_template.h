// Dialog templates built in memory, so that the source's small windows need
// no resource script of their own.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace qv {

class DialogTemplate {
 public:
  // Dialog units; the font is "MS Sans Serif" at pointSize.
  DialogTemplate(DWORD style, short cx, short cy, WORD pointSize);
  // cls: 0x0080 button, 0x0082 static.
  void Add(WORD id, WORD cls, DWORD style, short x, short y, short cx, short cy,
           const char* text);
  const DLGTEMPLATE* get();

 private:
  void Word(WORD w) { words_.push_back(w); }
  void Text(const char* text);
  void AlignDword() {
    if (words_.size() % 2) words_.push_back(0);
  }
  std::vector<WORD> words_;
  WORD count_ = 0;
};

}  // namespace qv
