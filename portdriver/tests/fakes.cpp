/*
 * Backs the port code with in-memory devices and services, so that tests can script replies and
 * inspect what was sent. The parallel and ASPI libraries are plain functions found through Loader
 * by path and entry name, so their state lives in the globals g_device and g_aspi, which carry
 * over from test to test until ResetDevice or ResetAspi runs. The other fakes keep their state in
 * their own objects. ASPI requests and class-driver pass-through both end in UnitCommand, which
 * consumes and changes a ScsiUnit. Tests fill toRead and the failure settings first, then run the
 * transport and check written and the recorded calls.
 */
#include "fakes.h"

#include <algorithm>
#include <cstring>

#include "aspi.h"
#include "parallel_libraries.h"

namespace qv {
namespace fake {

namespace {

// The section counts only when root is null; under a registry root, two sections of one key share
// a store. A null root with key "DEV0.INI" and section "Port" gives "0|DEV0.INI|Port".
std::string LocationKey(RegistryRoot root, const std::string& key, const std::string& section) {
  return std::to_string(reinterpret_cast<uintptr_t>(root)) + "|" + key + "|" +
         (root ? std::string() : section);
}

// Refers to values held in the map of Stores, so what is written outlasts this object and the next
// Open sees it. It must not outlive its Stores; adding other stores is harmless, as std::map keeps
// references valid.
class Store : public SettingsStore {
 public:
  explicit Store(StoreValues& v) : v_(v) {}
  // Texts and integers are looked up apart: a name written with WriteInt still reads as empty text
  // here.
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

// Reports 1 for any port. Tests get a failing open by leaving out the library or an entry point.
uint16_t QV_STDCALL FakeBidiOpen(uint16_t port) {
  g_device.bidiOpens.push_back(port);
  return 1;
}

// Stops when the queue runs dry and leaves the rest of the buffer untouched: 4 bytes asked with 2
// queued sets out[0] and out[1] only.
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

// The scripted result does not hold back the data: queued bytes are consumed even when the result
// reports failure.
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
  // As with a failed open, a negative result leaves the caller's handle as it was.
  if (result >= 0) *handle = g_device.handleGiven;
  return result;
}

// Subtracts in 64 bits, so that a shortfall above the length gives 0 and does not wrap: length 1
// less 4 is 0.
uint32_t Counted(uint32_t length) {
  return uint32_t(std::max<int64_t>(0, int64_t(length) - g_device.countShortBy));
}

int32_t QV_STDCALL FakeReadScan(int32_t handle, void* buffer, uint32_t length, uint32_t* count) {
  g_device.transferHandles.push_back(handle);
  *count = Counted(length);
  // Takes only the reduced count. With length 4 and countShortBy 1, three bytes are delivered and
  // the fourth stays queued.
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
  // The iterator points into stores_, so the Store works on the kept values and not on a copy.
  return std::unique_ptr<SettingsStore>(new Store(it->second));
}

// Creates the store when absent, so a test can fill in settings before the code under test opens
// them.
StoreValues& Stores::At(RegistryRoot root, const std::string& key, const std::string& section) {
  return stores_[LocationKey(root, key, section)];
}

PortLocks::Handle Locks::CreateOrOpen(const std::string& name) {
  if (failCreate) return 0;
  // emplace leaves an existing count alone, so a second opener joins a semaphore that may already
  // be taken.
  counts_.emplace(name, 1);
  Handle h = next_++;
  handles_[h] = name;
  return h;
}

PortLocks::Handle Locks::OpenExisting(const std::string& name) {
  // Names stay in counts_ after their handles are closed, so a semaphore once created can be
  // opened for the rest of the test.
  if (!counts_.count(name)) return 0;
  Handle h = next_++;
  handles_[h] = name;
  return h;
}

PortLocks::WaitResult Locks::Wait(Handle lock, uint32_t ms) {
  waits.push_back(ms);
  auto it = handles_.find(lock);
  // An unknown handle fails at once, with no time passing, though its timeout has been recorded.
  if (it == handles_.end()) return kFailed;
  int& count = counts_[it->second];
  if (count > 0) {
    --count;
    return kObtained;
  }
  // Nobody can release the lock during this call, so the full timeout is charged to the virtual
  // clock and no real time is spent.
  clock_.now += ms;
  return kTimedOut;
}

void Locks::Release(Handle lock) {
  auto it = handles_.find(lock);
  // The count is capped at 1, so a surplus Release cannot let two holders in.
  if (it != handles_.end() && counts_[it->second] < 1) ++counts_[it->second];
}

// Closing does not give the semaphore back: a lock closed while held stays at 0.
void Locks::Close(Handle lock) { handles_.erase(lock); }

int Locks::Count(const std::string& name) const {
  auto it = counts_.find(name);
  return it == counts_.end() ? -1 : it->second;
}

ParallelDevice& Device() { return g_device; }
// Assigns in place, so references from Device() stay valid and see the defaults again.
void ResetDevice() { g_device = ParallelDevice(); }

Loader::Loader() {}

LibraryLoader::Handle Loader::Load(const std::string& path) {
  // Recorded before the check, so that the search order shows failed paths too.
  loadAttempts.push_back(path);
  if (!installed_.count(path)) return 0;
  // Loading one path twice gives two handles, and each must be freed before live returns to its
  // former value.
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
  // Only a handle still loaded lowers live, so a second Free of it changes nothing.
  if (loaded_.erase(library)) --live;
}

void Loader::InstallBidi(const std::string& path, const char* missing) {
  auto& s = installed_[path];
  s["BidiOpen"] = reinterpret_cast<void*>(&FakeBidiOpen);
  s["BidiRead"] = reinterpret_cast<void*>(&FakeBidiRead);
  s["BidiWrite"] = reinterpret_cast<void*>(&FakeBidiWrite);
  // Erased last, after all entries are set, so the entry is missing even if an earlier install at
  // this path had it.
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

CompletionEvents::Handle Events::Create() {
  if (failCreate) return 0;
  Handle h = next_++;
  live.insert(h);
  return h;
}

void Events::Wait(Handle event) {
  ++waits;
  // A wait uses up its signal, so a second wait on the same event needs a new one. Without a
  // signal the wait is counted and returns, which keeps a test from hanging.
  if (!signalled.erase(event)) ++waitsUnsignalled;
}

namespace {

AspiBus g_aspi;

// Lays the reply out as device type in byte 0, vendor in bytes 8 to 15 and product from byte 16.
// The vendor is padded or cut to 8 characters to keep the product in place. With n = 36, a
// 16-character product fills bytes 16 to 31 and the rest stay zero. n must be at least 1.
std::vector<uint8_t> InquiryReply(const ScsiUnit& u, size_t n) {
  std::vector<uint8_t> r(n, 0);
  std::string text = (u.vendor + std::string(8, ' ')).substr(0, 8) + u.product;
  r[0] = u.deviceType;
  for (size_t i = 0; i < text.size() && 8 + i < n; ++i) r[8 + i] = uint8_t(text[i]);
  return r;
}

// What a unit makes of one CDB; true when it completes.
bool UnitCommand(ScsiUnit& u, const uint8_t* cdb, uint8_t* data, uint32_t bufLen) {
  // The transfer length of SEND and RECEIVE, high byte first: 0x00, 0x01, 0x00 means 256. The
  // other commands do not use it.
  uint32_t count = (uint32_t(cdb[2]) << 16) | (uint32_t(cdb[3]) << 8) | cdb[4];
  switch (cdb[0]) {
    case 0x00:
      if (u.notReadyTests > 0) {
        --u.notReadyTests;
        return false;
      }
      return true;
    case 0x12: {
      std::vector<uint8_t> r = InquiryReply(u, cdb[4]);
      // The reply is as long as the CDB allows, but the copy also stops at the caller's buffer.
      std::memcpy(data, r.data(), std::min<size_t>(r.size(), bufLen));
      return true;
    }
    case 0x0A:
      if (u.failingSends > 0) {
        --u.failingSends;
        return false;
      }
      u.written.insert(u.written.end(), data, data + std::min(count, bufLen));
      return true;
    case 0x08:
      // All or nothing: asking for more than is queued fails and leaves the queue intact.
      if (u.failReceive || u.toRead.size() < count) return false;
      for (uint32_t i = 0; i < count && i < bufLen; ++i) {
        data[i] = u.toRead.front();
        u.toRead.pop_front();
      }
      return true;
  }
  return false;
}

uint32_t QV_CDECL FakeSupportInfo() {
  // Status sits in bits 8 to 15 and the adapter count in the low byte: status 1 with two adapters
  // gives 0x0102.
  return (uint32_t(g_aspi.supportStatus) << 8) | g_aspi.hostAdapters;
}

uint32_t QV_CDECL FakeSendAspi(void* srb) {
  ++g_aspi.requests;
  uint8_t cmd = *static_cast<uint8_t*>(srb);
  if (cmd == kScGetDevType) {
    auto* g = static_cast<SrbGetDevType*>(srb);
    auto it = g_aspi.units.find({g->haId, g->target});
    g->status = it == g_aspi.units.end() ? 0x82 : kSsComp;  // SS_NO_DEVICE
    if (it != g_aspi.units.end()) g->deviceType = it->second.deviceType;
    return g->status;
  }
  auto* x = static_cast<SrbExecScsiCmd*>(srb);
  auto it = g_aspi.units.find({x->haId, x->target});
  uint8_t status = 0x82;
  if (it != g_aspi.units.end()) {
    ScsiUnit& u = it->second;
    // Recorded before the command runs, so that refused commands and retries appear in cdbs as
    // well.
    u.cdbs.emplace_back(x->cdb, x->cdb + x->cdbLen);
    u.flags.push_back(x->flags);
    uint32_t bufLen = x->bufLen;
    u.bufLens.push_back(bufLen);
    status = UnitCommand(u, x->cdb, x->bufPointer, x->bufLen) ? kSsComp : kSsErr;
  }
  x->status = status;
  // The work is already done and x->status already final here. Pending only changes how the caller
  // learns of it: the event named by postProc is signalled before the return, so a later wait
  // finds it. Without the notify flag or an Events object, the final status is returned directly.
  if (g_aspi.pending && (x->flags & kSrbEventNotify) && g_aspi.events) {
    g_aspi.events->signalled.insert(reinterpret_cast<uintptr_t>(x->postProc));
    return kSsPending;
  }
  return status;
}

}  // namespace

AspiBus& Aspi() { return g_aspi; }
void ResetAspi() { g_aspi = AspiBus(); }

void InstallAspi(Loader& loader, bool withSupportInfo) {
  std::map<std::string, void*> s;
  s["SendASPI32Command"] = reinterpret_cast<void*>(&FakeSendAspi);
  if (withSupportInfo) s["GetASPI32SupportInfo"] = reinterpret_cast<void*>(&FakeSupportInfo);
  // The path is built now, so a test that changes systemFolder must do so before this call.
  loader.Install(loader.systemFolder + "\\WNASPI32.DLL", s);
}

// Null for a handle that is not open, and also when its scanner has been removed from scanners
// since.
ScsiDevices::Entry* ScsiDevices::At(Handle h) {
  auto it = open_.find(h);
  if (it == open_.end()) return nullptr;
  auto e = scanners.find(it->second);
  return e == scanners.end() ? nullptr : &e->second;
}

ScsiClassDevices::Handle ScsiDevices::Open(const std::string& name) {
  opened.push_back(name);
  const std::string prefix = "\\\\.\\Scanner";
  if (name.compare(0, prefix.size(), prefix) != 0) return 0;
  std::string digits = name.substr(prefix.size());
  // Exactly one digit is accepted: Scanner3 opens number 3, while Scanner12 is refused.
  if (digits.size() != 1 || digits[0] < '0' || digits[0] > '9') return 0;
  int n = digits[0] - '0';
  if (!scanners.count(n)) return 0;
  Handle h = next_++;
  open_[h] = n;
  return h;
}

bool ScsiDevices::GetAddress(Handle h, uint8_t* pathId, uint8_t* targetId) {
  Entry* e = At(h);
  if (!e) return false;
  *pathId = e->pathId;
  *targetId = e->targetId;
  return true;
}

bool ScsiDevices::PassThroughIn(Handle h, const uint8_t* cdb, uint8_t cdbLength, uint8_t* data,
                                uint32_t length, uint32_t, uint32_t* transferred) {
  Entry* e = At(h);
  // A refusal here leaves no trace in cdbs; only a CDB of six bytes on a working device gets as
  // far as being recorded.
  if (!e || e->failInquiry || cdbLength != 6) return false;
  e->unit.cdbs.emplace_back(cdb, cdb + cdbLength);
  if (!UnitCommand(e->unit, cdb, data, length)) return false;
  *transferred = std::min(length, e->inquiryReported);
  return true;
}

bool ScsiDevices::Read(Handle h, void* buffer, uint32_t length, uint32_t* moved) {
  Entry* e = At(h);
  readLengths.push_back(length);
  if (!e || e->unit.failReceive) return false;
  uint32_t n = uint32_t(std::max<int64_t>(0, std::min<int64_t>(length - e->shortBy,
                                                                 int64_t(e->unit.toRead.size()))));
  // Fewer bytes than asked still count as success, and an empty queue moves 0. RECEIVE in
  // UnitCommand fails in that case.
  uint8_t* out = static_cast<uint8_t*>(buffer);
  for (uint32_t i = 0; i < n; ++i) {
    out[i] = e->unit.toRead.front();
    e->unit.toRead.pop_front();
  }
  *moved = n;
  return true;
}

bool ScsiDevices::Write(Handle h, const void* buffer, uint32_t length, uint32_t* moved) {
  Entry* e = At(h);
  // Unlike SEND in UnitCommand, this does not count failingSends down, so writes fail until the
  // test clears it.
  if (!e || e->unit.failingSends > 0) return false;
  uint32_t n = uint32_t(std::max<int64_t>(0, int64_t(length) - e->shortBy));
  const uint8_t* in = static_cast<const uint8_t*>(buffer);
  e->unit.written.insert(e->unit.written.end(), in, in + n);
  *moved = n;
  return true;
}

// Widens char by char without decoding, which suits ASCII text.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

namespace {

// Works directly on the StillImageFake, so all sessions share its devices and counters, and the
// fake must outlive them.
class StiSession : public StillImageSession {
 public:
  explicit StiSession(StillImageFake& f) : f_(f) {}
  bool GetDeviceList(std::vector<StiDeviceInfo>* out) override {
    if (f_.listFails) return false;
    out->clear();
    for (auto& d : f_.devices) out->push_back(d.info);
    return true;
  }
  bool GetLaunchDevice(std::u16string* name) override {
    if (f_.launchDevice.empty()) return false;
    *name = f_.launchDevice;
    return true;
  }
  Device CreateDevice(const std::u16string& name, Mode mode) override {
    for (size_t i = 0; i < f_.devices.size(); ++i) {
      if (f_.devices[i].info.internalName != name) continue;
      // Noted before the creatable check, so refused attempts and their modes can be checked too.
      f_.creations.push_back({int(i), int(mode)});
      if (!f_.devices[i].creatable) return 0;
      ++f_.liveDevices;
      // The handle is the index plus one, which keeps 0 free to mean no device. The raw transfers
      // subtract the one again, so devices must not be reordered while a handle is in use.
      return Device(i + 1);
    }
    return 0;
  }
  void LockDevice(Device, uint32_t) override { ++f_.locks; }
  void ResetDevice(Device) override { ++f_.resets; }
  void UnlockDevice(Device) override { ++f_.unlocks; }
  bool RawRead(Device d, void* buffer, uint32_t* count) override {
    auto& dev = f_.devices[d - 1];
    if (dev.failRaw) return false;
    // The inner min keeps the subtraction from wrapping: a count of 4 with shortBy 6 gives 0. The
    // outer one stops at the queued bytes.
    uint32_t n = std::min<uint32_t>(*count - std::min(*count, dev.shortBy),
                                    uint32_t(dev.toRead.size()));
    for (uint32_t i = 0; i < n; ++i) {
      static_cast<uint8_t*>(buffer)[i] = dev.toRead.front();
      dev.toRead.pop_front();
    }
    *count = n;
    return true;
  }
  bool RawWrite(Device d, const void* buffer, uint32_t count) override {
    auto& dev = f_.devices[d - 1];
    if (dev.failRaw) return false;
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    dev.written.insert(dev.written.end(), in, in + count);
    return true;
  }
  // Counts without looking at the handle; liveDevices is back at 0 when creations and releases
  // balance.
  void Release(Device) override { --f_.liveDevices; }

 private:
  StillImageFake& f_;
};

}  // namespace

std::unique_ptr<StillImageSession> StillImageFake::Connect() {
  if (connectFails) return nullptr;
  return std::unique_ptr<StillImageSession>(new StiSession(*this));
}

}  // namespace fake
}  // namespace qv
