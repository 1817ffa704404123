// Fakes of the monitor core's seams: an INI file in memory with the profile
// reader's semantics, a clock that only records, application facts from a
// table, and a QVCOMX whose port carries the bytes to an emulated scanner.
#pragma once

#include <algorithm>
#include <cctype>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "emulator.h"
#include "monitor_seams.h"
#include "scan_error.h"

namespace qv::mon::test {

class MemoryIni : public IniStore {
 public:
  // Sections and keys are found ignoring case, as in a profile file.
  void Set(const std::string& section, const std::string& key, const std::string& value) {
    values_[Lower(section) + "\n" + Lower(key)] = value;
  }
  bool Has(const std::string& section, const std::string& key) const {
    return values_.count(Lower(section) + "\n" + Lower(key)) != 0;
  }
  std::string Value(const std::string& section, const std::string& key) const {
    auto it = values_.find(Lower(section) + "\n" + Lower(key));
    return it == values_.end() ? std::string() : it->second;
  }
  int GetInt(const std::string& section, const std::string& key, int def) override {
    ++reads_;
    if (!Has(section, key)) return def;
    // Leading digits only, like the profile integer reader.
    const std::string v = Value(section, key);
    size_t i = 0;
    bool negative = i < v.size() && v[i] == '-';
    if (negative) ++i;
    long long n = 0;
    // Saturated as it is read: a long run of digits must not overflow.
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i)
      n = std::min<long long>(n * 10 + (v[i] - '0'), 0x7FFFFFFF);
    return static_cast<int>(negative ? -n : n);
  }
  std::string GetString(const std::string& section, const std::string& key,
                        const std::string& def) override {
    ++reads_;
    keysRead.push_back(key);
    return Has(section, key) ? Value(section, key) : def;
  }
  void WriteString(const std::string& section, const std::string& key,
                   const std::string& value) override {
    Set(section, key, value);
  }
  int reads() const { return reads_; }
  std::vector<std::string> keysRead;

 private:
  static std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }
  std::map<std::string, std::string> values_;
  int reads_ = 0;
};

class FakeClock : public Clock {
 public:
  void Sleep(uint32_t ms) override { sleeps.push_back(ms); }
  std::vector<uint32_t> sleeps;
};

class FakeApps : public AppInfo {
 public:
  bool FileVersion(const std::string& path, std::string* text) override {
    auto it = versions.find(path);
    if (it == versions.end()) return false;
    *text = it->second;
    return true;
  }
  std::string LauncherPath() override { return launcher; }
  std::map<std::string, std::string> versions;  // path -> FileVersion text
  std::string launcher;
};

struct DdCall {
  std::string key, folder;
  int useLock = -1, openMode = -1;
};

// One QVCOMX over an emulated scanner. Opens give the scripted codes in
// turn (then 0); a read that the scanner cannot fill fails with code 4.
class FakeDd : public DdApi {
 public:
  FakeDd(emu::Emulator& scanner, std::deque<int>& openCodes, std::vector<DdCall>& inits,
         int& exits)
      : scanner_(scanner), openCodes_(openCodes), inits_(inits), exits_(exits) {}
  int Init(RegistryRoot, const char* key, const char* section, int useLock,
           const char* driverFolder, int openMode) override {
    inits_.push_back({key, driverFolder, useLock, openMode});
    return last_ = 0;
  }
  void Exit() override { ++exits_; }
  int Open(int) override {
    if (open_) return last_ = 0;
    int code = 0;
    if (!openCodes_.empty()) {
      code = openCodes_.front();
      openCodes_.pop_front();
    }
    open_ = code == 0;
    return last_ = code;
  }
  int Close(int) override {
    open_ = false;
    return 0;
  }
  int Read(void* buffer, uint32_t n) override {
    if (!open_) return last_ = kErrOpenDevice;
    size_t got = 0;
    auto* p = static_cast<uint8_t*>(buffer);
    while (got < n) {
      size_t k = scanner_.HostRead(p + got, n - got);
      if (k == 0) break;
      got += k;
    }
    return last_ = got == n ? 0 : kErrRead;
  }
  int Write(const void* buffer, uint32_t n) override {
    if (!open_) return last_ = kErrOpenDevice;
    scanner_.HostWrite(static_cast<const uint8_t*>(buffer), n);
    return last_ = 0;
  }
  int GetError() override { return last_; }

 private:
  emu::Emulator& scanner_;
  std::deque<int>& openCodes_;
  std::vector<DdCall>& inits_;
  int& exits_;
  bool open_ = false;
  int last_ = 0;
};

class FakeLoader : public DdLoader {
 public:
  explicit FakeLoader(const emu::EmulatorConfig& config) : scanner(config) {}
  std::unique_ptr<DdApi> Load() override {
    ++loads;
    if (missing) return nullptr;
    return std::unique_ptr<DdApi>(new FakeDd(scanner, openCodes, inits, exits));
  }
  emu::Emulator scanner;
  std::deque<int> openCodes;
  std::vector<DdCall> inits;
  int exits = 0;
  int loads = 0;
  bool missing = false;
};

}  // namespace qv::mon::test
