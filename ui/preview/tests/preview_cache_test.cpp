/*
 * Round-trips packed 24-bit DIBs through WritePreviewCacheFile and ReadPreviewCacheFile, and
 * checks the screen width bands of PreviewCacheTrusted. Images come from Dib(), go to a temporary
 * file that the fixture names and removes, and are compared as raw bytes. Damaged input is made by
 * truncating or patching a valid file, where every DIB offset is shifted by the 14 bytes of the
 * file header in front.
 */
#include "preview_cache.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "le_bytes.h"

namespace qv {
namespace {

// A packed 24-bit DIB of w x h with pixel bytes numbered.
std::vector<uint8_t> Dib(int w, int h, int32_t sizeField = -1) {
  // Rows are padded to a multiple of four bytes: w = 3 gives 9 pixel bytes and (9 + 3) / 4 * 4 =
  // 12, w = 10 gives 32.
  const int row = (3 * w + 3) / 4 * 4;
  std::vector<uint8_t> d(40 + row * h);
  PutI32(&d[0], 40);
  PutI32(&d[4], w);
  PutI32(&d[8], h);
  d[12] = 1;
  d[14] = 24;
  // A negative sizeField, the default, stores the real pixel size; 0 is stored as given, which a
  // DIB header allows for uncompressed images.
  PutI32(&d[20], sizeField < 0 ? row * h : sizeField);
  // The numbering covers the row padding too, so a comparison also notices padding bytes that were
  // lost or cleared.
  for (size_t i = 40; i < d.size(); ++i) d[i] = static_cast<uint8_t>(i * 7);
  return d;
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

void PutFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct CacheFixture : ::testing::Test {
  void SetUp() override {
    char tmpl[] = "/tmp/qv_preview_cacheXXXXXX";
    // mkstemp creates the file as well as the name, so each test starts with an empty file already
    // at path.
    int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    close(fd);
    path = tmpl;
  }
  void TearDown() override { std::remove(path.c_str()); }
  std::string path;
};

TEST_F(CacheFixture, A100By100PreviewIs30054Bytes) {
  const std::vector<uint8_t> dib = Dib(100, 100);
  ASSERT_TRUE(WritePreviewCacheFile(path, dib.data(), dib.size()));
  const std::vector<uint8_t> f = FileBytes(path);
  ASSERT_EQ(f.size(), 30054u);
  EXPECT_EQ(f[0], 'B');
  EXPECT_EQ(f[1], 'M');
  EXPECT_EQ(GetI32(&f[2]), 30054);
  EXPECT_EQ(GetI32(&f[6]), 0);
  EXPECT_EQ(GetI32(&f[10]), 54);
  EXPECT_TRUE(std::equal(dib.begin(), dib.end(), f.begin() + 14));
  std::vector<uint8_t> back;
  ASSERT_TRUE(ReadPreviewCacheFile(path, &back));
  EXPECT_EQ(back, dib);
}

TEST_F(CacheFixture, PreviewWhoseSizeFieldIsZeroIsWrittenWithItsRows) {
  // 3 x 2: rows of 12 bytes; the header stays as it was.
  const std::vector<uint8_t> dib = Dib(3, 2, 0);
  ASSERT_TRUE(WritePreviewCacheFile(path, dib.data(), dib.size()));
  const std::vector<uint8_t> f = FileBytes(path);
  ASSERT_EQ(f.size(), 54u + 24u);
  EXPECT_EQ(GetI32(&f[2]), 78);
  EXPECT_EQ(GetI32(&f[14 + 20]), 0);
}

TEST_F(CacheFixture, NothingIsWrittenForAPreviewThatDoesNotFitItsMemory) {
  // The empty file from SetUp has to go first, or the last check could not tell that nothing was
  // created.
  std::remove(path.c_str());
  std::vector<uint8_t> dib = Dib(10, 10);
  // One byte short of the 40 + 10 * 32 = 360 that the header calls for.
  dib.resize(dib.size() - 1);
  EXPECT_FALSE(WritePreviewCacheFile(path, dib.data(), dib.size()));
  std::vector<uint8_t> grey = Dib(4, 4);
  grey[14] = 8;
  EXPECT_FALSE(WritePreviewCacheFile(path, grey.data(), grey.size()));
  EXPECT_FALSE(std::ifstream(path).good());
}

TEST_F(CacheFixture, DamagedFilesReadNothing) {
  const std::vector<uint8_t> dib = Dib(4, 3);
  ASSERT_TRUE(WritePreviewCacheFile(path, dib.data(), dib.size()));
  const std::vector<uint8_t> good = FileBytes(path);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"short header", std::vector<uint8_t>(good.begin(), good.begin() + 10)});
  cases.push_back({"short pixels", std::vector<uint8_t>(good.begin(), good.end() - 1)});
  std::vector<uint8_t> b = good;
  PutI32(&b[2], 0x7FFFFFF0);
  cases.push_back({"huge size field", b});
  b = good;
  // Less than the 54 bytes that the two headers take up together.
  PutI32(&b[2], 20);
  cases.push_back({"size below a header", b});
  b = good;
  b[0] = 'X';
  cases.push_back({"not a bitmap", b});
  b = good;
  PutI32(&b[14 + 8], 1000);  // rows beyond the file
  cases.push_back({"height past the pixels", b});
  b = good;
  PutI32(&b[14 + 4], -4);
  cases.push_back({"negative width", b});
  b = good;
  b[14 + 14] = 8;
  cases.push_back({"not 24 bits", b});
  for (const Case& c : cases) {
    PutFile(path, c.bytes);
    // Starts non-empty so that the check below proves a failed read clears the output.
    std::vector<uint8_t> back = {1, 2, 3};
    EXPECT_FALSE(ReadPreviewCacheFile(path, &back)) << c.what;
    EXPECT_TRUE(back.empty()) << c.what;
  }
  std::remove(path.c_str());
  std::vector<uint8_t> back;
  EXPECT_FALSE(ReadPreviewCacheFile(path, &back));
}

TEST(PreviewCache, TrustedOnlyOnTheSameScreenClass) {
  // The pairs sit on the band edges: 640 holds up to width 799, 800 from 800 to 1000, and 1024
  // from 1001.
  struct Case { int src, width; bool want; } cases[] = {
      {640, 799, true}, {640, 800, false}, {800, 800, true}, {800, 1000, true},
      {800, 1001, false}, {1024, 1001, true}, {800, 1024, false}, {1024, 640, false}};
  for (const Case& c : cases)
    EXPECT_EQ(PreviewCacheTrusted(c.src, c.width), c.want) << c.src << " " << c.width;
}

}  // namespace
}  // namespace qv
