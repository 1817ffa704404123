/*
 * Turns a slider position into a gamma, its text and a grey, and carries the chosen gamma through
 * to the calibration file on disk. The dialog holds the position and a flag that tells the next
 * paint whether the checkerboard is needed; Init must come first, as it loads the stored position.
 * Ok hands the gamma to a callback and stores the position only on success. The writer encodes the
 * whole file in memory, writes it field by field to a temporary file and then lets PutInPlace swap
 * it in.
 */
#include "screen_calibration.h"

#include <algorithm>
#include <cstdio>

#include "calibration_file.h"

namespace qv::cpl {
namespace {

// Each within one step of 255 x 0.5^(1 / (0.6 + 0.1 x position)).
const uint8_t kGreyLevels[kMaxPosition + 1] = {81,  95,  108, 118, 128, 136, 144,
                                               150, 156, 161, 166, 170, 174, 177,
                                               181, 183, 186, 189, 191, 194, 196};

int Clamp(int position) { return std::clamp(position, 0, kMaxPosition); }

}  // namespace

double GammaOfPosition(int position) { return 1.0 + 0.1 * Clamp(position); }

std::string GammaText(int position) {
  char text[16];
  std::snprintf(text, sizeof text, "%2.1f", GammaOfPosition(position));
  return text;
}

uint8_t GreyLevel(int position) { return kGreyLevels[Clamp(position)]; }

// The comparison is made unsigned, before the cast, so 0xFFFFFFFF reads as 0 and not as -1. Unlike
// Clamp, which would turn 35 into 20, this drops a value out of range altogether.
int PositionFromStored(bool present, uint32_t stored) {
  return present && stored <= uint32_t(kMaxPosition) ? int(stored) : 0;
}

// Page codes move one step, just like line codes. Other codes, such as the end-of-scroll notice,
// return the position unchanged, which Scroll takes as nothing to do.
int ScrollTo(int position, int code, int thumb) {
  switch (code) {
    case kLineUp:
    case kPageUp: return position > 0 ? position - 1 : position;
    case kLineDown:
    case kPageDown: return position < kMaxPosition ? position + 1 : position;
    case kThumbPosition:
    case kThumbTrack: return Clamp(thumb);
    default: return position;
  }
}

int BandCount(int controlHeight) {
  // A band counts when its checkerboard top lies inside the control: height 96 gives 3, height 97
  // gives 4, and zero or less gives 0.
  int n = 0;
  while (n < 4 && CheckerBandTop(n) < controlHeight) ++n;
  return n;
}

std::string CalibrationFolderPath(const std::string& windowsFolder) {
  return windowsFolder + "\\TWAIN\\CALIBRAT";
}

std::string ScreenCalibrationPath(const std::string& windowsFolder) {
  return CalibrationFolderPath(windowsFolder) + "\\SCREEN.CAL";
}

namespace {

bool PutInPlace(CalibrationFolder& files, const std::string& temp, const std::string& target,
                const std::string& aside) {
  switch (files.Replace(temp, target)) {
    case CalibrationFolder::kReplaced: return true;
    // A failed replace ends here; only a system without that move goes on to the renames below.
    case CalibrationFolder::kNotReplaced: return false;
    case CalibrationFolder::kNoReplace: break;
  }
  // Move needs a free target name, so a SCREEN.OLD left from an earlier run has to go first.
  files.Remove(aside);
  // False is normal when no calibration exists yet; there is then nothing to restore or remove.
  const bool hadPrevious = files.Move(target, aside);
  if (!files.Move(temp, target)) {
    if (hadPrevious) files.Move(aside, target);
    return false;
  }
  if (hadPrevious) files.Remove(aside);
  return true;
}

}  // namespace

int WriteScreenCalibration(CalibrationFolder& files, const std::string& windowsFolder,
                           double gamma, const std::string& displayName) {
  if (!files.EnsureFolder(windowsFolder + "\\TWAIN") ||
      !files.EnsureFolder(CalibrationFolderPath(windowsFolder)))
    return kCalNotCreated;
  const std::string target = ScreenCalibrationPath(windowsFolder);
  const std::string temp = CalibrationFolderPath(windowsFolder) + "\\SCREEN.TMP";
  std::unique_ptr<OutputFile> out = files.Create(temp);
  if (!out) return kCalNotCreated;

  const auto bytes = EncodeCalibration(ScreenCalibration(gamma, displayName));
  bool complete = true;
  for (const CalField& field : kCalFields) {
    if (out->Write(bytes.data() + field.offset, field.size) != field.size) {
      complete = false;
      break;
    }
  }
  if (!out->Close()) complete = false;
  // The file object is released before the temporary file is removed or renamed, because Windows
  // can refuse either on an open file.
  out.reset();
  if (!complete) {
    files.Remove(temp);
    return kCalShortWrite;
  }
  if (!PutInPlace(files, temp, target, CalibrationFolderPath(windowsFolder) + "\\SCREEN.OLD")) {
    files.Remove(temp);
    return kCalNotCreated;
  }
  return kCalWritten;
}

void CalibrationDialog::Init(CalibrationView& view, GammaIndexStore& store) {
  uint32_t stored = 0;
  const bool present = store.Read(&stored);
  position_ = PositionFromStored(present, stored);
  drawn_ = true;
  view.SetSliderRange(0, kMaxPosition);
  view.SetSliderPosition(position_);
  view.SetGammaText(GammaText(position_));
}

void CalibrationDialog::Scroll(CalibrationView& view, int code, int thumb) {
  const int next = ScrollTo(position_, code, thumb);
  if (next == position_) return;
  // Position and flag change before the view is called, so a paint set off by these calls already
  // uses the new grey.
  position_ = next;
  drawn_ = false;
  view.InvalidateBands();
  view.SetSliderPosition(position_);
  view.SetGammaText(GammaText(position_));
}

void CalibrationDialog::Ok(CalibrationView& view, GammaIndexStore& store,
                           const std::function<int(double)>& write) {
  if (write(GammaOfPosition(position_)) == kCalWritten)
    store.Write(uint32_t(position_));
  else
    view.ReportNotSaved();
  view.End();
}

bool CalibrationDialog::BeginPaint() {
  // After a scroll the flag is false, so that one paint draws the grey bands alone; the next one,
  // for instance after the window was covered, draws both again.
  const bool checkerboard = drawn_;
  drawn_ = true;
  return checkerboard;
}

}  // namespace qv::cpl
