// The screen calibration: the slider position and what follows from it (the
// gamma, its text, the grey of the bands), the dialog's decisions behind a
// small view, and the writer of SCREEN.CAL over a file seam.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qv::cpl {

constexpr int kMaxPosition = 20;

// 1.0 + 0.1 x position.
double GammaOfPosition(int position);
// "%2.1f" of the gamma: "1.0" .. "3.0".
std::string GammaText(int position);
// The grey of the bands that matches the checkerboard at this gamma.
uint8_t GreyLevel(int position);
// A stored GammaIndex: values outside 0..20 are no position and read as 0,
// like a missing value.
int PositionFromStored(bool present, uint32_t stored);

// Scroll-bar codes as the horizontal scroll message carries them.
enum ScrollCode {
  kLineUp = 0,
  kLineDown = 1,
  kPageUp = 2,
  kPageDown = 3,
  kThumbPosition = 4,
  kThumbTrack = 5,
};
// The position after a scroll message; the thumb position is kept inside the
// slider's range.
int ScrollTo(int position, int code, int thumb);

// Bands of the calibration control: up to four grey bands at y = 16, 48, 80,
// 112 and four checkerboard bands at y = 0, 32, 64, 96, each 16 pixels high,
// while their rows start inside the control.
constexpr int kBandHeight = 16;
int BandCount(int controlHeight);
inline int GreyBandTop(int band) { return 32 * band + 16; }
inline int CheckerBandTop(int band) { return 32 * band; }
// White where column + row is even.
inline bool CheckerWhite(int column, int row) { return ((column + row) & 1) == 0; }

// The file system as the writer needs it.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // Bytes written.
  virtual size_t Write(const void* data, size_t size) = 0;
  // False when the data could not be committed.
  virtual bool Close() = 0;
};
class CalibrationFolder {
 public:
  virtual ~CalibrationFolder() = default;
  // Creates the folder when it is missing; true when it exists afterwards.
  virtual bool EnsureFolder(const std::string& path) = 0;
  // Creates or truncates; nullptr on failure.
  virtual std::unique_ptr<OutputFile> Create(const std::string& path) = 0;
  // Puts `from` in the place of `to`, replacing it in one step; kNoReplace
  // where the system has no such move (Windows 95 and 98).
  enum ReplaceResult { kReplaced, kNotReplaced, kNoReplace };
  virtual ReplaceResult Replace(const std::string& from, const std::string& to) = 0;
  // Renames `from` to `to`, which must not exist.
  virtual bool Move(const std::string& from, const std::string& to) = 0;
  virtual void Remove(const std::string& path) = 0;
};

constexpr int kCalWritten = 0;
constexpr int kCalNotCreated = -2;
constexpr int kCalShortWrite = -3;

std::string CalibrationFolderPath(const std::string& windowsFolder);  // ...\TWAIN\CALIBRAT
std::string ScreenCalibrationPath(const std::string& windowsFolder);  // ...\SCREEN.CAL

// Writes SCREEN.CAL for `gamma` with `displayName`: into a temporary file
// beside it, which then replaces the old file, so that readers never see a
// file half written and a failure leaves the previous calibration as it was.
// Without a replacing move the old file steps aside (SCREEN.OLD) while the
// new one takes its name, and comes back when that fails.
// 0 written, -2 the folder or file could not be created or put in place, -3 a
// write was short (the temporary file is removed).
int WriteScreenCalibration(CalibrationFolder& files, const std::string& windowsFolder,
                           double gamma, const std::string& displayName);

// GammaIndex in the registry.
class GammaIndexStore {
 public:
  virtual ~GammaIndexStore() = default;
  virtual bool Read(uint32_t* value) = 0;
  virtual void Write(uint32_t value) = 0;
};

// The dialog's controls as its decisions touch them.
class CalibrationView {
 public:
  virtual ~CalibrationView() = default;
  virtual void SetSliderRange(int low, int high) = 0;
  virtual void SetSliderPosition(int position) = 0;
  virtual void SetGammaText(const std::string& text) = 0;
  virtual void InvalidateBands() = 0;  // without erasing
  // Tells the user that SCREEN.CAL could not be written.
  virtual void ReportNotSaved() = 0;
  virtual void End() = 0;
};

// The position and the drawn flag, for as long as the applet is loaded.
class CalibrationDialog {
 public:
  // A new dialog has nothing on the screen yet, so its first paint draws
  // the checkerboard too, even when the last dialog ended between a slider
  // move and its repaint.
  void Init(CalibrationView& view, GammaIndexStore& store);
  void Scroll(CalibrationView& view, int code, int thumb);
  // OK: writes the file (`write` gives WriteScreenCalibration's result) and
  // then stores GammaIndex, so that the slider opens where the file on disk
  // says; a file not written is reported and GammaIndex left as it was.
  // The dialog ends either way. A failure to store GammaIndex is ignored.
  void Ok(CalibrationView& view, GammaIndexStore& store, const std::function<int(double)>& write);
  void Cancel(CalibrationView& view) { view.End(); }
  // A full repaint of the bands: whether the checkerboard is to be drawn too;
  // the flag is set again afterwards.
  bool BeginPaint();

  int position() const { return position_; }
  bool drawn() const { return drawn_; }

 private:
  int position_ = 0;
  bool drawn_ = true;
};

}  // namespace qv::cpl
