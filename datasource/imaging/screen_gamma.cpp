/*
 * Estimates the screen gamma from a single entry of the calibration file. The file is opened
 * through the opener passed in, the curves are read in sequence, and the blue one's middle entry
 * is looked up among the values each position would give. A failed open, seek or read gives the
 * same 1.0 as a value without a match.
 */
#include "screen_gamma.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qv {
namespace {

// CalibrationFile: name char[16], display name char[33], then the red,
// green and blue curves of 256 bytes each, then the colour matrix.
const uint32_t kRedCurveOffset = 16 + 33;
const size_t kCurveBytes = 256;

// Level 128 through the gamma curve of each calibration position:
// round(255 x (128 / 255)^(1 / (1 + 0.1 i))), i = 0 .. 20.
const uint8_t kMidGreyByPosition[21] = {128, 136, 144, 150, 156, 161, 166,
                                        170, 174, 177, 181, 184, 186, 189,
                                        191, 194, 196, 198, 199, 201, 203};

// Owns the open handle: destroying the object closes it, so each return path of ScreenGamma
// releases the file.
class StdioFile : public InputFile {
 public:
  explicit StdioFile(std::FILE* f) : f_(f) {}
  ~StdioFile() override { std::fclose(f_); }
  bool Seek(uint32_t offset) override { return std::fseek(f_, static_cast<long>(offset), SEEK_SET) == 0; }
  size_t Read(void* buffer, size_t size) override { return std::fread(buffer, 1, size, f_); }

 private:
  std::FILE* f_;
};

class MemoryFile : public InputFile {
 public:
  explicit MemoryFile(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  bool Seek(uint32_t offset) override {
    // A position past the end is accepted here; the next Read then answers 0.
    pos_ = offset;
    return true;
  }
  size_t Read(void* buffer, size_t size) override {
    if (pos_ >= bytes_.size()) return 0;
    // The check above keeps pos_ below the size, so this subtraction cannot wrap.
    const size_t n = std::min(size, bytes_.size() - pos_);
    std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  // Refers to the bytes held by the FakeFileOpener, which must therefore outlive the file.
  const std::vector<uint8_t>& bytes_;
  size_t pos_ = 0;
};

}  // namespace

std::unique_ptr<InputFile> StdioFileOpener::OpenForReading(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return nullptr;
  return std::unique_ptr<InputFile>(new StdioFile(f));
}

std::unique_ptr<InputFile> FakeFileOpener::OpenForReading(const std::string& path) {
  // Recorded before the lookup, so paths that are not found are listed too.
  opened_.push_back(path);
  auto it = files_.find(path);
  if (it == files_.end()) return nullptr;
  return std::unique_ptr<InputFile>(new MemoryFile(it->second));
}

std::string ScreenCalibrationPath(const std::string& windowsFolder) {
  return windowsFolder + "\\" + "twain\\calibrat" + "\\" + "screen.cal";
}

float ScreenGamma(FileOpener& files, const std::string& windowsFolder) {
  std::unique_ptr<InputFile> file = files.OpenForReading(ScreenCalibrationPath(windowsFolder));
  if (!file || !file->Seek(kRedCurveOffset)) return 1.0f;
  uint8_t red[kCurveBytes], green[kCurveBytes], blue[kCurveBytes];
  // The reads run left to right, each continuing where the last stopped, so red and green must be
  // read to reach blue.
  if (file->Read(red, kCurveBytes) != kCurveBytes ||
      file->Read(green, kCurveBytes) != kCurveBytes ||
      file->Read(blue, kCurveBytes) != kCurveBytes)
    return 1.0f;
  // The match is exact: 156 is position 4 and gives 1.4, while 157 matches nothing.
  for (int i = 0; i < 21; ++i)
    if (kMidGreyByPosition[i] == blue[128]) return 1.0f + 0.1f * i;
  return 1.0f;
}

}  // namespace qv
