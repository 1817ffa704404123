// A plain driver for a fuzz target, for builds without libFuzzer: runs every
// file given (or every file of a folder given), then a fixed number of
// deterministic mutations of each, through LLVMFuzzerTestOneInput. The same
// inputs give the same runs on every machine, so a failure is repeatable; the
// input that failed is written to replay-failure-<target> in the folder
// it was started in.
#include <sanitizer/common_interface_defs.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_input.h"

namespace {

std::string g_target = "target";
std::string g_current;  // what is running, for the failure note
std::vector<uint8_t> g_input;
std::string g_failureFile;

void KeepFailingInput() {
  const std::string& name = g_failureFile;
  if (FILE* f = std::fopen(name.c_str(), "wb")) {
    std::fwrite(g_input.data(), 1, g_input.size(), f);
    std::fclose(f);
  }
  std::fprintf(stderr, "%s: failed on %s (input kept as %s)\n", g_target.c_str(), g_current.c_str(),
               name.c_str());
}

void OnAbort(int sig) {
  KeepFailingInput();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// xorshift64: the same sequence everywhere.
struct Random {
  uint64_t s;
  uint64_t Next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
  size_t Below(size_t n) { return n ? static_cast<size_t>(Next() % n) : 0; }
};

std::vector<uint8_t> Mutate(std::vector<uint8_t> b, Random& r) {
  static const uint8_t kInteresting[] = {0, 1, 0x7F, 0x80, 0xFF, 0x10, 0x20, 0x40};
  const int edits = 1 + static_cast<int>(r.Below(4));
  for (int e = 0; e < edits; ++e) {
    const size_t at = r.Below(b.size() + 1);
    switch (r.Below(7)) {
      case 0:
        if (!b.empty()) b[std::min(at, b.size() - 1)] ^= static_cast<uint8_t>(1u << r.Below(8));
        break;
      case 1:
        if (!b.empty()) b[std::min(at, b.size() - 1)] = static_cast<uint8_t>(r.Next());
        break;
      case 2:
        if (!b.empty()) b[std::min(at, b.size() - 1)] = kInteresting[r.Below(sizeof kInteresting)];
        break;
      case 3:
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(r.Next()));
        break;
      case 4:
        if (at < b.size()) b.erase(b.begin() + static_cast<std::ptrdiff_t>(at));
        break;
      case 5:
        b.resize(at);
        break;
      default: {  // a copy of a run of bytes elsewhere
        if (b.empty()) break;
        const size_t from = r.Below(b.size());
        const size_t n = std::min<size_t>(1 + r.Below(8), b.size() - from);
        std::vector<uint8_t> run(b.begin() + static_cast<std::ptrdiff_t>(from),
                                 b.begin() + static_cast<std::ptrdiff_t>(from + n));
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(std::min(at, b.size())), run.begin(), run.end());
        break;
      }
    }
  }
  return b;
}

void Run(const std::vector<uint8_t>& input, const std::string& what) {
  g_input = input;
  g_current = what;
  LLVMFuzzerTestOneInput(g_input.data(), g_input.size());
}

}  // namespace

int main(int argc, char** argv) {
  int mutations = 0;
  std::vector<std::filesystem::path> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--mutations" && i + 1 < argc) {
      mutations = std::atoi(argv[++i]);
    } else if (a == "--name" && i + 1 < argc) {
      g_target = argv[++i];
    } else if (std::filesystem::is_directory(a)) {
      for (const auto& e : std::filesystem::directory_iterator(a))
        if (e.is_regular_file()) files.push_back(e.path());
    } else if (std::filesystem::is_regular_file(a)) {
      files.push_back(a);
    } else {
      std::fprintf(stderr, "%s: no such file or folder: %s\n", g_target.c_str(), a.c_str());
      return 2;
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "%s: no inputs\n", g_target.c_str());
    return 2;
  }
  std::sort(files.begin(), files.end());
  // Everything is read before the first run: a target may change folder.
  std::vector<std::vector<uint8_t>> seeds;
  for (const auto& path : files) {
    std::ifstream in(path, std::ios::binary);
    seeds.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
      std::fprintf(stderr, "%s: cannot read %s\n", g_target.c_str(), path.string().c_str());
      return 2;
    }
  }
  g_failureFile = std::filesystem::absolute("replay-failure-" + g_target).string();
  __sanitizer_set_death_callback(&KeepFailingInput);
  std::signal(SIGABRT, &OnAbort);

  size_t runs = 0;
  Run({}, "the empty input");
  ++runs;
  for (size_t f = 0; f < files.size(); ++f) {
    const std::vector<uint8_t>& seed = seeds[f];
    Run(seed, files[f].string());
    ++runs;
    Random r{0x9E3779B97F4A7C15ull ^ (f + 1) * 0x100000001B3ull};
    std::vector<uint8_t> m = seed;
    for (int k = 0; k < mutations; ++k) {
      // Mostly a fresh mutation of the seed, sometimes one more step away.
      m = Mutate(k % 4 == 3 ? m : seed, r);
      Run(m, files[f].string() + " mutation " + std::to_string(k));
      ++runs;
    }
  }
  std::printf("%s: %zu runs (%zu files, %d mutations each), 0 crashes\n", g_target.c_str(), runs,
              files.size(), mutations);
  return 0;
}
