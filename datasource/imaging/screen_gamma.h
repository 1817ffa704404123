// The screen gamma that the screen calibration stored in SCREEN.CAL, read
// through a small file seam.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qv {

// A file opened for reading.
class InputFile {
 public:
  virtual ~InputFile() = default;
  // Moves to `offset` from the start; false when that fails.
  virtual bool Seek(uint32_t offset) = 0;
  // Reads up to `size` bytes, answering how many were read.
  virtual size_t Read(void* buffer, size_t size) = 0;
};

class FileOpener {
 public:
  virtual ~FileOpener() = default;
  // nullptr when the file cannot be opened.
  virtual std::unique_ptr<InputFile> OpenForReading(const std::string& path) = 0;
};

// The C library's files; paths as the platform spells them.
class StdioFileOpener : public FileOpener {
 public:
  std::unique_ptr<InputFile> OpenForReading(const std::string& path) override;
};

// Files held in memory, for tests.
class FakeFileOpener : public FileOpener {
 public:
  void Put(const std::string& path, std::vector<uint8_t> bytes) { files_[path] = std::move(bytes); }
  std::unique_ptr<InputFile> OpenForReading(const std::string& path) override;
  // Every path asked for, in order.
  const std::vector<std::string>& opened() const { return opened_; }

 private:
  std::map<std::string, std::vector<uint8_t>> files_;
  std::vector<std::string> opened_;
};

// The calibration file's place below the Windows folder.
std::string ScreenCalibrationPath(const std::string& windowsFolder);

// 1.0 + 0.1 x i for the first calibration position i (0 .. 20) whose gamma
// curve maps level 128 to the blue curve's entry 128 in
// <windowsFolder>\twain\calibrat\screen.cal; 1.0 when the file is missing,
// short or matches no position.
float ScreenGamma(FileOpener& files, const std::string& windowsFolder);

}  // namespace qv
