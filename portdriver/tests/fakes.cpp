#include "fakes.h"

#include <algorithm>
#include <cstring>

#include "parallel_libraries.h"

namespace qv {
namespace fake {

namespace {

std::string LocationKey(RegistryRoot root, const std::string& key, const std::string& section) {
  return std::to_string(reinterpret_cast<uintptr_t>(root)) + "|" + key + "|" +
         (root ? std::string() : section);
}

class Store : public SettingsStore {
 public:
  explicit Store(StoreValues& v) : v_(v) {}
  std::string ReadText(const char* name) override {
    auto it = v_.text.find(name);
    return it == v_.text.end() ? std::string() : it->second;
  }
  void WriteText(const char* name, const std::string& text) override { v_.text[name] = text; }
  int ReadInt(const char* name, int def) override {
    auto it = v_.ints.find(name);
    return it == v_.ints.end() ? def : it->second;
  }
  void WriteInt(const char* name, int value) override { v_.ints[name] = value; }

 private:
  StoreValues& v_;
};

ParallelDevice g_device;

uint16_t QV_STDCALL FakeBidiOpen(uint16_t port) {
  g_device.bidiOpens.push_back(port);
  return 1;
}

void Take(void* buffer, uint32_t n) {
  uint8_t* out = static_cast<uint8_t*>(buffer);
  for (uint32_t i = 0; i < n && !g_device.toRead.empty(); ++i) {
    out[i] = g_device.toRead.front();
    g_device.toRead.pop_front();
  }
}

void Put(const void* buffer, uint32_t n) {
  const uint8_t* in = static_cast<const uint8_t*>(buffer);
  g_device.written.insert(g_device.written.end(), in, in + n);
}

uint16_t QV_STDCALL FakeBidiRead(void* buffer, uint32_t length) {
  Take(buffer, length);
  return g_device.bidiTransferResult;
}

uint16_t QV_STDCALL FakeBidiWrite(const void* buffer, uint32_t length) {
  Put(buffer, length);
  return g_device.bidiTransferResult;
}

int32_t QV_STDCALL FakeOpenScan(const char* port, int32_t mode, int32_t* handle) {
  g_device.openNames.push_back(port);
  g_device.openModes.push_back(mode);
  auto it = g_device.openResults.find(port);
  int32_t result = it == g_device.openResults.end() ? 0 : it->second;
  if (result >= 0) *handle = g_device.handleGiven;
  return result;
}

uint32_t Counted(uint32_t length) {
  return uint32_t(std::max<int64_t>(0, int64_t(length) - g_device.countShortBy));
}

int32_t QV_STDCALL FakeReadScan(int32_t handle, void* buffer, uint32_t length, uint32_t* count) {
  g_device.transferHandles.push_back(handle);
  *count = Counted(length);
  Take(buffer, *count);
  return g_device.transferResult;
}

int32_t QV_STDCALL FakeWriteScan(int32_t handle, const void* buffer, uint32_t length,
                                 uint32_t* count) {
  g_device.transferHandles.push_back(handle);
  *count = Counted(length);
  Put(buffer, *count);
  return g_device.transferResult;
}

int32_t QV_STDCALL FakeCloseScan(int32_t handle) {
  g_device.closedHandles.push_back(handle);
  return 0;
}

}  // namespace

std::unique_ptr<SettingsStore> Stores::Open(const SettingsLocation& location) {
  ++opens;
  auto it = stores_.find(LocationKey(location.root, location.key, location.section));
  if (it == stores_.end()) {
    // A missing store reads as defaults; writes create it.
    it = stores_.emplace(LocationKey(location.root, location.key, location.section),
                         StoreValues())
             .first;
  }
  return std::unique_ptr<SettingsStore>(new Store(it->second));
}

StoreValues& Stores::At(RegistryRoot root, const std::string& key, const std::string& section) {
  return stores_[LocationKey(root, key, section)];
}

PortLocks::Handle Locks::CreateOrOpen(const std::string& name) {
  if (failCreate) return 0;
  counts_.emplace(name, 1);
  Handle h = next_++;
  handles_[h] = name;
  return h;
}

PortLocks::WaitResult Locks::Wait(Handle lock, uint32_t ms) {
  waits.push_back(ms);
  auto it = handles_.find(lock);
  if (it == handles_.end()) return kFailed;
  int& count = counts_[it->second];
  if (count > 0) {
    --count;
    return kObtained;
  }
  clock_.now += ms;
  return kTimedOut;
}

void Locks::Release(Handle lock) {
  auto it = handles_.find(lock);
  if (it != handles_.end() && counts_[it->second] < 1) ++counts_[it->second];
}

void Locks::Close(Handle lock) { handles_.erase(lock); }

int Locks::Count(const std::string& name) const {
  auto it = counts_.find(name);
  return it == counts_.end() ? -1 : it->second;
}

ParallelDevice& Device() { return g_device; }
void ResetDevice() { g_device = ParallelDevice(); }

Loader::Loader() {}

LibraryLoader::Handle Loader::Load(const std::string& path) {
  loadAttempts.push_back(path);
  if (!installed_.count(path)) return 0;
  Handle h = next_++;
  loaded_[h] = path;
  ++live;
  return h;
}

void* Loader::Symbol(Handle library, const char* name) {
  auto it = loaded_.find(library);
  if (it == loaded_.end()) return nullptr;
  auto& symbols = installed_[it->second];
  auto s = symbols.find(name);
  return s == symbols.end() ? nullptr : s->second;
}

void Loader::Free(Handle library) {
  if (loaded_.erase(library)) --live;
}

void Loader::InstallBidi(const std::string& path, const char* missing) {
  auto& s = installed_[path];
  s["BidiOpen"] = reinterpret_cast<void*>(&FakeBidiOpen);
  s["BidiRead"] = reinterpret_cast<void*>(&FakeBidiRead);
  s["BidiWrite"] = reinterpret_cast<void*>(&FakeBidiWrite);
  if (missing) s.erase(missing);
}

void Loader::InstallScanIo(const std::string& path, const char* missing) {
  auto& s = installed_[path];
  s["OpenSCAN"] = reinterpret_cast<void*>(&FakeOpenScan);
  s["ReadSCAN"] = reinterpret_cast<void*>(&FakeReadScan);
  s["WriteSCAN"] = reinterpret_cast<void*>(&FakeWriteScan);
  s["CloseSCAN"] = reinterpret_cast<void*>(&FakeCloseScan);
  if (missing) s.erase(missing);
}

}  // namespace fake
}  // namespace qv
