// The benchmarks' allocation pair: zeroed blocks from the C library, with
// the most bytes held at once counted (counter peak_bytes).
#pragma once

#include <algorithm>
#include <cstdlib>
#include <map>

#include "filter_memory.h"

namespace qv {
namespace bench {

class PeakMemory : public ZeroedMemorySource {
 public:
  void* Alloc(size_t size) override {
    void* p = std::calloc(size ? size : 1, 1);
    if (p) {
      sizes_[p] = size;
      live_ += size;
      peak_ = std::max(peak_, live_);
    }
    return p;
  }
  void Free(void* block) override {
    live_ -= sizes_[block];
    sizes_.erase(block);
    std::free(block);
  }
  size_t peak() const { return peak_; }

 private:
  std::map<void*, size_t> sizes_;
  size_t live_ = 0, peak_ = 0;
};

}  // namespace bench
}  // namespace qv
