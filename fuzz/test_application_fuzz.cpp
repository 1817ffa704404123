// The test application's readers of outside input: its command line, the
// containers a source answers and the native images it hands over. The
// first byte picks which. Promised: a refused line says why, a taken one
// gives values in their ranges and one-value containers of the type asked
// for; a container of any bytes is described in a line; a BMP built from a
// DIB is that DIB behind a file header whose sizes match.
#include <cstring>
#include <string>
#include <vector>

#include "bmp_image.h"
#include "command_line.h"
#include "container_text.h"
#include "fuzz_input.h"

namespace {

using namespace qvscan;

// Arguments separated by zero bytes.
std::vector<std::string> Arguments(const uint8_t* data, size_t size) {
  std::vector<std::string> args;
  std::string arg;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(arg);
      arg.clear();
    } else {
      arg += static_cast<char>(data[i]);
    }
  }
  if (!arg.empty()) args.push_back(arg);
  return args;
}

void CommandLine(const uint8_t* data, size_t size) {
  Options o;
  std::string error;
  if (!ParseCommandLine(Arguments(data, size), &o, &error)) {
    QV_FUZZ_CHECK(!error.empty());
    return;
  }
  QV_FUZZ_CHECK(!o.commands.empty());
  const ScanOptions& s = o.scan;
  QV_FUZZ_CHECK(s.pages >= 1 && s.pages <= 1000);
  QV_FUZZ_CHECK(s.dpi == 0 || (s.dpi >= 1 && s.dpi <= 32767));
  QV_FUZZ_CHECK(!s.output.empty());
  if (s.hasFrame) QV_FUZZ_CHECK(s.frame[2] > s.frame[0] && s.frame[3] > s.frame[1]);
  for (const Command& c : o.commands) {
    if (c.kind != CommandKind::kSet) continue;
    QV_FUZZ_CHECK(c.container.size() >= 6);
    uint16_t type;
    std::memcpy(&type, c.container.data(), 2);
    QV_FUZZ_CHECK(type == c.itemType);
  }
  for (int page = 1; page <= 3; ++page) {
    const std::string name = PageFileName(s.output, page);
    QV_FUZZ_CHECK(page == 1 ? name == s.output : name.find("-" + std::to_string(page)) != std::string::npos);
  }
}

void Bmp(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bmp;
  std::string error;
  if (!BmpFromPackedDib(data, size, &bmp, &error)) {
    QV_FUZZ_CHECK(!error.empty());
    return;
  }
  QV_FUZZ_CHECK(bmp.size() >= 14 && bmp[0] == 'B' && bmp[1] == 'M');
  uint32_t fileSize, offset;
  std::memcpy(&fileSize, bmp.data() + 2, 4);
  std::memcpy(&offset, bmp.data() + 10, 4);
  QV_FUZZ_CHECK(fileSize == bmp.size());
  QV_FUZZ_CHECK(offset >= 14 + 40 && offset <= bmp.size());
  QV_FUZZ_CHECK(bmp.size() - 14 <= size && std::memcmp(bmp.data() + 14, data, bmp.size() - 14) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t pick = data[0] % 3;
  ++data;
  --size;
  if (pick == 0) {
    CommandLine(data, size);
  } else if (pick == 1) {
    const uint16_t conType = size >= 2 ? static_cast<uint16_t>(data[0] | data[1] << 8) : 0;
    const size_t skip = size >= 2 ? 2 : size;
    QV_FUZZ_CHECK(!DescribeContainer(conType, data + skip, size - skip).empty());
  } else {
    Bmp(data, size);
  }
  return 0;
}
