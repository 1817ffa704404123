// Reading a fuzzer's input as a stream of small decisions: integers, counts
// and byte runs taken from the front. An exhausted input answers zeros, so
// that every input is a complete, deterministic run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace qv::fuzz {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  size_t Remaining() const { return size_ - pos_; }
  size_t Position() const { return pos_; }
  bool Empty() const { return pos_ >= size_; }

  uint8_t U8() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint16_t U16() {
    const uint16_t low = U8();
    return static_cast<uint16_t>(low | U8() << 8);
  }
  uint32_t U32() {
    const uint32_t low = U16();
    return low | static_cast<uint32_t>(U16()) << 16;
  }
  bool Bit() { return (U8() & 1) != 0; }
  // A value in 0 .. n-1 (n > 0).
  uint32_t Below(uint32_t n) { return n <= 256 ? U8() % n : n <= 65536 ? U16() % n : U32() % n; }

  // Up to n bytes (fewer when the input ends), copied out.
  std::vector<uint8_t> Bytes(size_t n) {
    const size_t k = n < Remaining() ? n : Remaining();
    std::vector<uint8_t> out(data_ + pos_, data_ + pos_ + k);
    pos_ += k;
    return out;
  }
  // Fills exactly n bytes at out: from the input, zeros once it ends.
  void Fill(void* out, size_t n) {
    uint8_t* p = static_cast<uint8_t*>(out);
    for (size_t i = 0; i < n; ++i) p[i] = U8();
  }
  // A string of at most maxLength bytes, its length first.
  std::string Text(size_t maxLength) {
    const size_t n = Below(static_cast<uint32_t>(maxLength + 1));
    const std::vector<uint8_t> b = Bytes(n);
    return std::string(b.begin(), b.end());
  }
  // Everything left.
  std::vector<uint8_t> Rest() { return Bytes(Remaining()); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// A broken promise: says which and stops the run, so that the fuzzer keeps
// the input as a crash.
[[noreturn]] inline void Broken(const char* file, int line, const char* what) {
  std::fprintf(stderr, "%s:%d: promise broken: %s\n", file, line, what);
  std::abort();
}

}  // namespace qv::fuzz

#define QV_FUZZ_CHECK(cond) \
  do { \
    if (!(cond)) ::qv::fuzz::Broken(__FILE__, __LINE__, #cond); \
  } while (0)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
