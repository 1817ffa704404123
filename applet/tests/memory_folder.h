// An in-memory calibration folder for the writer's tests, with failures on
// request.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "screen_calibration.h"

namespace qv::cpl::test {

// Keeps each file as a byte vector under its full path, with the folders in a set of their own
// that Create does not consult. An open file appends straight to its map entry, so its bytes are
// visible before Close and stay there when Close fails. Replace overwrites its target while Move
// refuses one that exists, which lets the writer's two ways of changing files be tested apart.
class MemoryFolder : public CalibrationFolder {
 public:
  std::set<std::string> folders;
  std::map<std::string, std::vector<uint8_t>> files;
  std::vector<std::string> created;  // folders made, in order
  std::string refuseFolder;          // EnsureFolder fails for this path
  bool refuseCreate = false, refuseReplace = false, failClose = false;
  bool noReplace = false;            // Replace reports kNoReplace, as on Windows 95/98
  std::string refuseMoveFrom;        // Move from this path fails
  int shortWriteAt = -1;             // this write (from 0) stores one byte less

  bool EnsureFolder(const std::string& path) override {
    if (path == refuseFolder) return false;
    // Only the first insertion counts, so a folder asked for twice is listed once.
    if (folders.insert(path).second) created.push_back(path);
    return true;
  }
  std::unique_ptr<OutputFile> Create(const std::string& path) override {
    if (refuseCreate) return nullptr;
    files[path].clear();
    // The file refers to the vector in the map: adding other files leaves it valid, removing this
    // path does not.
    return std::unique_ptr<OutputFile>(new File(*this, files[path]));
  }
  ReplaceResult Replace(const std::string& from, const std::string& to) override {
    // Comes first, so it wins over refuseReplace and a missing source.
    if (noReplace) return kNoReplace;
    if (refuseReplace || !files.count(from)) return kNotReplaced;
    files[to] = files[from];
    files.erase(from);
    return kReplaced;
  }
  bool Move(const std::string& from, const std::string& to) override {
    if (from == refuseMoveFrom || !files.count(from) || files.count(to)) return false;
    files[to] = files[from];
    files.erase(from);
    return true;
  }
  void Remove(const std::string& path) override { files.erase(path); }

 private:
  class File : public OutputFile {
   public:
    File(MemoryFolder& folder, std::vector<uint8_t>& bytes) : folder_(folder), bytes_(bytes) {}
    size_t Write(const void* data, size_t size) override {
      // Counted per file: a chosen write of 256 bytes stores 255 and returns 255, while the
      // default of -1 matches no write.
      size_t n = writes_++ == folder_.shortWriteAt && size > 0 ? size - 1 : size;
      const uint8_t* p = static_cast<const uint8_t*>(data);
      bytes_.insert(bytes_.end(), p, p + n);
      return n;
    }
    bool Close() override { return !folder_.failClose; }

   private:
    MemoryFolder& folder_;
    std::vector<uint8_t>& bytes_;
    int writes_ = 0;
  };
};

}  // namespace qv::cpl::test
