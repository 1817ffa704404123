#include "emulated_scanner.h"

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace qv {

namespace {

// The exchange log file of this process's scanner, opened with it.
FILE* g_logFile = nullptr;
size_t g_logged = 0;

void OpenLogFile() {
  char path[MAX_PATH] = {};
  DWORD n = GetEnvironmentVariableA(kEmulatorLogVariable, path, sizeof path);
  if (n == 0 || n >= sizeof path) return;
  g_logFile = std::fopen(path, "wb");
  if (!g_logFile) std::fprintf(stderr, "emulated scanner: cannot write %s\n", path);
}

void PutBytes(FILE* f, const void* data, size_t n) {
  const uint32_t v = static_cast<uint32_t>(n);
  const unsigned char len[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16),
                                static_cast<unsigned char>(v >> 24)};
  std::fwrite(len, 1, 4, f);
  if (n) std::fwrite(data, 1, n, f);
}

// The exchanges from `first` on, with their bytes, appended to the file
// QV_EMULATOR_BYTES names (opened for each write, so that a test may
// remove it between scans).
void AppendExchangeBytes(const std::vector<emu::Exchange>& log, size_t first) {
  char path[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableA(kEmulatorBytesVariable, path, sizeof path);
  if (n == 0 || n >= sizeof path) return;
  FILE* f = std::fopen(path, "ab");
  if (!f) return;
  for (size_t i = first; i < log.size(); ++i) {
    PutBytes(f, log[i].command.data(), log[i].command.size());
    PutBytes(f, log[i].sent.data(), log[i].sent.size());
    PutBytes(f, log[i].reply.data(), log[i].reply.size());
  }
  std::fclose(f);
}

}  // namespace

emu::Emulator* EmulatedScanner() {
  static std::unique_ptr<emu::Emulator> scanner;
  static bool tried = false;
  if (!tried) {
    tried = true;
    emu::EmulatorConfig config = emu::DefaultEmulatorConfig();
    // The process environment as it is now, not the C runtime's copy from
    // start-up: a test may name the file after the program started.
    char path[MAX_PATH] = {};
    DWORD n = GetEnvironmentVariableA(kEmulatorConfigVariable, path, sizeof path);
    std::string error;
    if (n >= sizeof path) {
      std::fprintf(stderr, "emulated scanner: %s is too long\n", kEmulatorConfigVariable);
      return nullptr;
    }
    if (n > 0 && !emu::LoadEmulatorConfig(path, &config, &error)) {
      std::fprintf(stderr, "emulated scanner: %s: %s\n", path, error.c_str());
      return nullptr;
    }
    scanner.reset(new emu::Emulator(config));
    OpenLogFile();
  }
  return scanner.get();
}

void WriteToScanner(emu::Emulator& scanner, const void* data, size_t n) {
  // The emulator's log keeps every reply byte; nothing reads it here once
  // the exchange is written to the log file, so it goes at once (a page's
  // image would otherwise stay in the process to its end).
  scanner.ClearLog();
  g_logged = 0;
  scanner.HostWrite(static_cast<const uint8_t*>(data), n);
  AppendExchangeBytes(scanner.Log(), 0);
  if (!g_logFile) return;
  const std::vector<emu::Exchange>& log = scanner.Log();
  for (; g_logged < log.size(); ++g_logged) {
    const emu::Exchange& e = log[g_logged];
    std::fprintf(g_logFile, "%s %u %u %u\n", e.command.c_str(), unsigned(e.sent.size()),
                 unsigned(e.reply.size()), unsigned(e.unread));
  }
  // Flushed at once: the reader is another program, mid-scan.
  std::fflush(g_logFile);
}

size_t ReadFromScanner(emu::Emulator& scanner, void* out, size_t n) {
  // The reply may be collected in pieces; take what is pending up to n.
  uint8_t* p = static_cast<uint8_t*>(out);
  size_t got = 0;
  while (got < n) {
    size_t k = scanner.HostRead(p + got, n - got);
    if (k == 0) break;
    got += k;
  }
  return got;
}

}  // namespace qv
