/*
 * Implements the image file seam on C streams: a successful create hands the caller an object that
 * owns the stream and closes it on destruction.
 */
#include <cstdio>

#include "transfer_seams.h"

namespace qv {

namespace {

class StdioImageFile : public ImageFile {
 public:
  explicit StdioImageFile(FILE* f) : file_(f) {}
  ~StdioImageFile() override { Close(); }

  bool WriteAt(uint64_t offset, const uint8_t* data, uint32_t bytes) override {
    // fseek takes a long, which may have only 32 bits, so larger offsets are refused before the
    // cast.
    if (file_ == nullptr || offset > 0x7FFFFFFFu) return false;
    if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) return false;
    return std::fwrite(data, 1, bytes, file_) == bytes;
  }

  bool Close() override {
    if (file_ == nullptr) return true;
    const bool ok = std::fclose(file_) == 0;
    // Clearing the pointer keeps the destructor from closing the stream again after an explicit
    // Close.
    file_ = nullptr;
    return ok;
  }

 private:
  FILE* file_;
};

}  // namespace

std::unique_ptr<ImageFile> StdioFileSystem::Create(const char* name) {
  if (name == nullptr || name[0] == '\0') return nullptr;
  FILE* f = std::fopen(name, "w+b");
  if (f == nullptr) return nullptr;
  return std::unique_ptr<ImageFile>(new StdioImageFile(f));
}

bool StdioFileSystem::Remove(const char* name) { return name != nullptr && std::remove(name) == 0; }

}  // namespace qv
