// The source's message boxes in a whole-stack test: a hook on the test's
// thread reads each box once its dialog is initialised and answers it OK.
#pragma once

#include <string>
#include <vector>

namespace qv {
namespace test {

struct AnsweredBox {
  std::string caption, text;
};

// Installs the hook and empties the list; with a caption, only dialogs of
// that caption count as message boxes (the progress meter, a dialog with a
// caption of its own, is then left alone). False when the hook failed.
bool AnswerMessageBoxes(const char* onlyCaption = nullptr);
void StopAnsweringMessageBoxes();

// The boxes answered since the hook was installed or the list emptied.
std::vector<AnsweredBox>& AnsweredBoxes();
std::vector<std::string> AnsweredBoxTexts();

}  // namespace test
}  // namespace qv
