// Status codes of StripFilter::Process: parameters, strips that break the
// limits, pixel sizes and memory that cannot be had. A refused strip leaves
// the output bytes untouched.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

#include "reference_filter.h"
#include "strip_driver.h"
#include "strip_filter.h"

namespace qv::test {
namespace {

constexpr uint8_t kUntouched = 0xA5;

struct StatusCase {
  const char* what;
  uint8_t mode;
  uint32_t radius;
  int32_t strength;
  int32_t clipping;
  FilterStatus want;
};

const StatusCase kParameterCases[] = {
    {"radius 2, mode 1", 1, 2, 100, 0, kFilterBadParameter},
    {"radius 2, mode 2", 2, 2, 100, 0, kFilterBadParameter},
    {"radius 2, mode 3", 3, 2, 100, 0, kFilterBadParameter},
    {"radius 31, mode 1", 1, 31, 100, 0, kFilterBadParameter},
    {"radius 31, mode 2", 2, 31, 100, 0, kFilterBadParameter},
    {"radius 31, mode 3", 3, 31, 100, 0, kFilterBadParameter},
    {"radius 3, mode 1", 1, 3, 100, 0, kFilterOk},
    {"radius 30, mode 3", 3, 30, 100, 0, kFilterOk},
    {"strength 501, mode 1", 1, 5, 501, 0, kFilterBadParameter},
    {"strength 501, mode 3", 3, 5, 501, 0, kFilterBadParameter},
    {"strength 500, mode 1", 1, 5, 500, 0, kFilterOk},
    {"negative strength, mode 1", 1, 5, -1, 0, kFilterBadParameter},
    {"clipping 256, mode 1", 1, 5, 100, 256, kFilterBadParameter},
    {"clipping 256, mode 3", 3, 5, 100, 256, kFilterBadParameter},
    {"clipping 255, mode 3", 3, 5, 100, 255, kFilterOk},
    {"negative clipping, mode 3", 3, 5, 100, -1, kFilterBadParameter},
    {"strength and clipping ignored in mode 2", 2, 5, 100000, -7, kFilterOk},
    {"mode 0", 0, 5, 100, 0, kFilterBadParameter},
    {"mode 4", 4, 5, 100, 0, kFilterBadParameter},
};

class ParameterStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(ParameterStatus, Process) {
  const StatusCase& c = GetParam();
  TestImage image = RandomImage(8, 12, 3, 9);
  StripFilter filter(GeometryOf(image), FilterParams{c.strength, c.radius, c.clipping},
                     static_cast<FilterMode>(c.mode));
  std::vector<uint8_t> outBytes(image.bytes.size(), kUntouched);
  ImageStrip in{image.bytes.data(), 8, 12, static_cast<uint32_t>(image.bytesPerLine), 24};
  ImageStrip out{outBytes.data()};
  EXPECT_EQ(c.want, filter.Process(in, out)) << c.what;
  if (c.want != kFilterOk) {
    EXPECT_EQ(std::vector<uint8_t>(image.bytes.size(), kUntouched), outBytes) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ParameterStatus, ::testing::ValuesIn(kParameterCases));

// Bytes per line divided by width is the pixel size: narrow lines whose
// padding dominates give neither 1 nor 3.
TEST(StripFilterStatus, UnsupportedPixelSizes) {
  const struct {
    int width, pixelBytes;
    FilterStatus want;
  } cases[] = {{1, 1, kFilterNoMemory}, {2, 1, kFilterNoMemory}, {3, 1, kFilterOk},
               {1, 3, kFilterNoMemory}, {2, 3, kFilterNoMemory}, {3, 3, kFilterNoMemory},
               {4, 3, kFilterOk}};
  for (const auto& c : cases)
    for (uint8_t mode : {1, 2, 3}) {
      const TestImage image = RandomImage(c.width, 5, c.pixelBytes, 4);
      EXPECT_EQ(c.want, RunStrips(image, {5}, static_cast<FilterMode>(mode), 5, 100, 0).status)
          << "width " << c.width << " bytes " << c.pixelBytes << " mode " << int(mode);
    }
}

// Strips that break the callers' limits are refused before anything is read.
TEST(StripFilterStatus, StripsOutsideTheLimits) {
  const TestImage image = RandomImage(8, 30, 1, 2);
  // Radius 9: margin 2, c = 4. A middle strip shorter than 4 cannot carry
  // the context of the next one.
  EXPECT_EQ(kFilterFirstStripShort,
            RunStrips(image, {10, 3, 17}, FilterMode::UnsharpMask, 9, 100, 0).status);
  EXPECT_EQ(kFilterOk, RunStrips(image, {10, 4, 16}, FilterMode::UnsharpMask, 9, 100, 0).status);
  EXPECT_EQ(kFilterOk, RunStrips(image, {10, 19, 1}, FilterMode::UnsharpMask, 9, 100, 0).status);
  // More lines than the image has.
  const StripRun tooMany = RunStrips(image, {10, 10, 11}, FilterMode::UnsharpMask, 9, 100, 0);
  EXPECT_EQ(kFilterBadParameter, tooMany.status);
  EXPECT_EQ(2, tooMany.failedStrip);
}

TEST(StripFilterStatus, StripThatDoesNotMatchTheGeometry) {
  TestImage image = RandomImage(8, 12, 1, 2);
  StripFilter filter(GeometryOf(image), FilterParams{100, 5, 0}, FilterMode::UnsharpMask);
  std::vector<uint8_t> outBytes(image.bytes.size() * 2, kUntouched);
  ImageStrip out{outBytes.data()};
  ImageStrip wider{image.bytes.data(), 8, 6, 16, 8};  // longer lines than the geometry's
  EXPECT_EQ(kFilterBadParameter, filter.Process(wider, out));
  ImageStrip empty{image.bytes.data(), 8, 0, 8, 8};
  EXPECT_EQ(kFilterBadParameter, filter.Process(empty, out));
  ImageStrip noWidth{image.bytes.data(), 0, 12, 8, 8};
  EXPECT_EQ(kFilterBadParameter, filter.Process(noWidth, out));
  ImageStrip noData{nullptr, 8, 12, 8, 8};
  EXPECT_EQ(kFilterBadParameter, filter.Process(noData, out));
  EXPECT_EQ(std::vector<uint8_t>(outBytes.size(), kUntouched), outBytes);
  // The filter is still at the start of the image.
  ImageStrip whole{image.bytes.data(), 8, 12, 8, 8};
  EXPECT_EQ(kFilterOk, filter.Process(whole, out));
}

TEST(StripFilterStatus, GeometryWithoutLineLengthHasNoBuffers) {
  TestImage image = RandomImage(8, 12, 1, 2);
  ScalingDescriptor geometry = GeometryOf(image);
  geometry.inBytesPerLine = 0;
  StripFilter filter(geometry, FilterParams{100, 5, 0}, FilterMode::UnsharpMask);
  std::vector<uint8_t> outBytes(image.bytes.size());
  ImageStrip in{image.bytes.data(), 8, 12, 8, 8};
  ImageStrip out{outBytes.data()};
  EXPECT_EQ(kFilterNoMemory, filter.Process(in, out));
}

// Memory that fails from the Nth allocation on, counting what is live.
class FailingMemory : public ZeroedMemorySource {
 public:
  // With `only`, the allocation after the allowed ones fails alone and the
  // later ones succeed again.
  explicit FailingMemory(int allowed, bool only = false) : allowed_(allowed), only_(only) {}
  void* Alloc(size_t size) override {
    const int n = allowed_--;
    if (only_ ? n == 0 : n <= 0) return nullptr;
    void* block = std::calloc(size ? size : 1, 1);
    live_.insert(block);
    return block;
  }
  void Free(void* block) override {
    EXPECT_EQ(1u, live_.erase(block)) << "freed a block twice or not ours";
    std::free(block);
  }
  size_t Live() const { return live_.size(); }
  int Left() const { return allowed_; }
  void Recover() { allowed_ = 1 << 30; }

 private:
  int allowed_;
  bool only_;
  std::set<void*> live_;
};

// The filters leave the padding at the end of an output line alone.
std::vector<uint8_t> WithoutPadding(const TestImage& image, std::vector<uint8_t> bytes) {
  for (int y = 0; y < image.height; ++y)
    for (int i = image.width * image.pixelBytes; i < image.bytesPerLine; ++i)
      bytes[y * image.bytesPerLine + i] = 0;
  return bytes;
}

// Fails each allocation in turn: line buffers, the filter object, its weight
// tables, its ring lines. Each failure is status 1 with the output untouched
// and nothing leaked; the same filter then succeeds once memory is back.
TEST(StripFilterStatus, EveryAllocationFailureIsStatusOne) {
  for (uint8_t mode : {1, 2, 3})
    for (int radius : {4, 25}) {
      TestImage image = RandomImage(9, 20, 3, 6, true);
      const TestImage want = ReferenceFilter(image, mode, radius, 200, 1);
      bool succeeded = false;
      for (int allowed = 0; !succeeded; ++allowed) {
        ASSERT_LT(allowed, 100);
        FailingMemory memory(allowed);
        ZeroedMemorySource* previous = SetZeroedMemorySource(&memory);
        {
          FilterParams params{200, static_cast<uint32_t>(radius), 1};
          StripFilter filter(GeometryOf(image), params, static_cast<FilterMode>(mode));
          std::vector<uint8_t> outBytes(image.bytes.size(), kUntouched);
          ImageStrip in{image.bytes.data(), 9, 20, static_cast<uint32_t>(image.bytesPerLine), 24};
          ImageStrip out{outBytes.data()};
          const FilterStatus status = filter.Process(in, out);
          succeeded = memory.Left() >= 0 && status == kFilterOk;
          if (!succeeded) {
            EXPECT_EQ(kFilterNoMemory, status) << "allocation " << allowed;
            EXPECT_EQ(std::vector<uint8_t>(outBytes.size(), kUntouched), outBytes);
            if (allowed >= 2) {
              // The line buffers exist: with memory back the same filter
              // finishes the image from its start.
              memory.Recover();
              EXPECT_EQ(kFilterOk, filter.Process(in, out)) << "allocation " << allowed;
              EXPECT_EQ(want.bytes, WithoutPadding(image, outBytes)) << "allocation " << allowed;
            }
          } else {
            EXPECT_EQ(want.bytes, WithoutPadding(image, outBytes));
          }
        }
        SetZeroedMemorySource(previous);
        EXPECT_EQ(0u, memory.Live()) << "allocation " << allowed;
      }
    }
}

// One allocation failing while those after it succeed: a weight table
// missing in the middle of the set (the centre table first of all) must not
// let the kernel run with it, nor may the failure pass as success.
TEST(StripFilterStatus, ASingleFailedAllocationIsStatusOne) {
  for (uint8_t mode : {1, 2, 3})
    for (int radius : {4, 25}) {
      TestImage image = RandomImage(9, 20, 3, 6, true);
      const TestImage want = ReferenceFilter(image, mode, radius, 200, 1);
      for (int failing = 0; failing < 40; ++failing) {
        FailingMemory memory(failing, true);
        ZeroedMemorySource* previous = SetZeroedMemorySource(&memory);
        {
          FilterParams params{200, static_cast<uint32_t>(radius), 1};
          StripFilter filter(GeometryOf(image), params, static_cast<FilterMode>(mode));
          std::vector<uint8_t> outBytes(image.bytes.size(), kUntouched);
          ImageStrip in{image.bytes.data(), 9, 20, static_cast<uint32_t>(image.bytesPerLine), 24};
          ImageStrip out{outBytes.data()};
          const FilterStatus status = filter.Process(in, out);
          if (memory.Left() >= 0) {
            // Fewer allocations than `failing`: nothing failed.
            EXPECT_EQ(kFilterOk, status);
          }
          if (status == kFilterOk) {
            EXPECT_EQ(want.bytes, WithoutPadding(image, outBytes))
                << "mode " << +mode << " radius " << radius << " allocation " << failing;
          } else {
            EXPECT_EQ(kFilterNoMemory, status) << "allocation " << failing;
            EXPECT_EQ(std::vector<uint8_t>(outBytes.size(), kUntouched), outBytes);
          }
        }
        SetZeroedMemorySource(previous);
        EXPECT_EQ(0u, memory.Live()) << "allocation " << failing;
      }
    }
}

}  // namespace
}  // namespace qv::test
